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

// A held key as X11 hands it over when Qt misses every repeat: each repeat
// a release and a press of one time, neither marked, with the keyboard's
// scan code, to whatever holds the focus (as the window passes them on).
// The press that began it came at `time`.
inline void x11Key(QWidget* anyInWindow, QEvent::Type type, Qt::Key key, quint64 time) {
    constexpr quint32 kScanCode = 36;  // Return's on a PC keyboard
    QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : anyInWindow->window();
    const QString text = key == Qt::Key_Return || key == Qt::Key_Enter ? QStringLiteral("\r") : QString();
    QKeyEvent event(type, key, Qt::NoModifier, kScanCode, 0, 0, text);
    event.setTimestamp(time);
    QApplication::sendEvent(to, &event);
    QApplication::processEvents();
}
inline void x11UnmarkedRepeats(QWidget* w, Qt::Key key, int count, quint64 pressedAt) {
    for (int i = 1; i <= count; ++i) {
        const quint64 time = pressedAt + 500 + 33 * quint64(i);
        x11Key(w, QEvent::KeyRelease, key, time);
        x11Key(w, QEvent::KeyPress, key, time);
    }
}

}  // namespace quillon::test
