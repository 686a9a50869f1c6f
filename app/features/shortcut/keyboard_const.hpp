#pragma once

#include <QSet>

namespace quillon {

// The key sets that views use for their own key handling.
class KeyboardConst {
public:
    static const QSet<int>& horizontalArrows() {
        static const QSet<int> keys{Qt::Key_Left, Qt::Key_Right};
        return keys;
    }
    static const QSet<int>& verticalArrows() {
        static const QSet<int> keys{Qt::Key_Up, Qt::Key_Down};
        return keys;
    }
    static const QSet<int>& select() {
        static const QSet<int> keys{Qt::Key_Select, Qt::Key_Enter, Qt::Key_Return, Qt::Key_Tab};
        return keys;
    }
};

}  // namespace quillon
