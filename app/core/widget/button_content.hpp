#pragma once

#include <QRect>

namespace quillon {

// Where a button draws its icon and its text: side by side, centred as one
// group in `area`, the icon first in reading order, so it stands right of
// the text in right-to-left. A text wider than the room is cut to it.
struct ButtonContent {
    QRect icon;
    QRect text;
    bool operator==(const ButtonContent&) const = default;

    static ButtonContent place(const QRect& area, int iconSide, int gap, int textWidth,
                               Qt::LayoutDirection direction);
};

}  // namespace quillon
