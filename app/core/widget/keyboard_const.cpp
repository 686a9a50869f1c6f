/*
 * Sorts keys without acting on them: fixed sets to test a key against, and a function that maps a
 * press and its modifiers to an intent.
 */
#include "core/widget/keyboard_const.hpp"

namespace quillon {

const QSet<int>& KeyboardConst::horizontalArrows() {
    static const QSet<int> keys{Qt::Key_Left, Qt::Key_Right};
    return keys;
}

const QSet<int>& KeyboardConst::verticalArrows() {
    static const QSet<int> keys{Qt::Key_Up, Qt::Key_Down};
    return keys;
}

const QSet<int>& KeyboardConst::select() {
    static const QSet<int> keys{Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab};
    return keys;
}

ShortcutIntent shortcutIntent(int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    // Tested before the Ctrl line, which turns away every press without Ctrl and so would drop a
    // plain Select.
    if (key == Qt::Key_Select && held == Qt::NoModifier) return ShortcutIntent::activate;
    if (held != Qt::ControlModifier) return ShortcutIntent::none;
    if (key == Qt::Key_W) return ShortcutIntent::closeWindow;
    if (key == Qt::Key_Comma) return ShortcutIntent::openSettings;
    return ShortcutIntent::none;
}

}  // namespace quillon
