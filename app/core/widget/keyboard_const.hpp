#pragma once

#include <QSet>

namespace quillon {

// Key sets that views test their key events against.
class KeyboardConst {
public:
    static const QSet<int>& horizontalArrows();
    static const QSet<int>& verticalArrows();
    // Releasing one of these on a focused link opens it: Select, Return,
    // the keypad's Enter, and Tab.
    static const QSet<int>& select();
};

// The application-wide shortcuts' intents.
enum class ShortcutIntent { none, activate, closeWindow, openSettings };

// The intent of a key press: Select alone activates the focused control;
// Ctrl+W hides the window and Ctrl+, is taken. Ctrl must be the only
// modifier held (the keypad flag does not count), so Ctrl+Shift+W does
// nothing.
ShortcutIntent shortcutIntent(int key, Qt::KeyboardModifiers modifiers);

}  // namespace quillon
