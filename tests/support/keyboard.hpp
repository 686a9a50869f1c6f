#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace quillon::test {

// Keys as a keyboard sends them: to the window, which hands them to
// whatever holds the focus, through every filter on the way. A held key
// repeats as pairs of a release and a press marked as repeats.
inline void windowKey(QWidget* anyInWindow, QEvent::Type type, Qt::Key key, bool autoRepeat = false,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWindow* window = anyInWindow->window()->windowHandle();
    QString text;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) text = QStringLiteral("\r");
    if (key == Qt::Key_Space) text = QStringLiteral(" ");
    qt_handleKeyEvent(window, type, key, modifiers, text, autoRepeat);
    QApplication::processEvents();
}

inline void windowPress(QWidget* w, Qt::Key key) { windowKey(w, QEvent::KeyPress, key); }
inline void windowRelease(QWidget* w, Qt::Key key) { windowKey(w, QEvent::KeyRelease, key); }
inline void windowClick(QWidget* w, Qt::Key key) {
    windowPress(w, key);
    windowRelease(w, key);
}
// The repeats of a key held down after its press.
inline void windowRepeats(QWidget* w, Qt::Key key, int count) {
    for (int i = 0; i < count; ++i) {
        windowKey(w, QEvent::KeyRelease, key, true);
        windowKey(w, QEvent::KeyPress, key, true);
    }
}

// The repeats of a held key as the X server tells them once asked
// (detectable auto-repeat): presses alone, none marked; one release ends
// the hold.
inline void windowServerRepeats(QWidget* w, Qt::Key key, int count) {
    for (int i = 0; i < count; ++i) windowKey(w, QEvent::KeyPress, key);
}

}  // namespace quillon::test
