#include "features/window/data/qt_window_control.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWindowStateChangeEvent>

#include <stdexcept>

namespace quillon {

QtWindowControl::QtWindowControl(QWidget* window, std::shared_ptr<TaskClock> clock,
                                 QObject* parent)
    : WindowControl(parent), m_window(window), m_clock(std::move(clock)) {}

QtWindowControl::~QtWindowControl() {
    if (m_window) m_window->removeEventFilter(this);
}

QWidget& QtWindowControl::window() const {
    if (!m_window) throw std::logic_error("the application window is gone");
    return *m_window;
}

void QtWindowControl::ensureInitialized() {
    if (m_initialized) return;
    QWidget& w = window();
    // Hiding the last window must not end the program: only exit does.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_title = w.windowTitle();
    w.installEventFilter(this);
    m_initialized = true;
}

void QtWindowControl::prepare(QSizeF size, bool center, QSizeF minimumSize) {
    QWidget& w = window();
    w.setWindowState(w.windowState() &
                     ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    w.resize(size.toSize());
    if (center) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (screen) w.move(WindowGeometry::centredIn(screen->availableGeometry(), size).toPoint());
    }
    w.setMinimumSize(minimumSize.toSize());
}

void QtWindowControl::setPosition(QPointF position) {
    // The client area's place, as `bounds` reports it: a frame position is
    // only known once the window manager has framed the window, so placing
    // a hidden window by it would put its client area there instead.
    QWidget& w = window();
    w.setGeometry(QRect(position.toPoint(), w.size()));
}

void QtWindowControl::maximize() {
    QWidget& w = window();
    // Without showing: a hidden window takes the state when it is shown.
    w.setWindowState((w.windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

bool QtWindowControl::isMaximized() const { return window().isMaximized(); }

WindowBounds QtWindowControl::bounds() const {
    const QWidget& w = window();
    return {QPointF(w.geometry().topLeft()), QSizeF(w.size())};
}

void QtWindowControl::show() {
    QWidget& w = window();
    if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    w.show();
    w.raise();
}

void QtWindowControl::focus() {
    QWidget& w = window();
    w.activateWindow();
    w.raise();
}

void QtWindowControl::hide() { window().hide(); }

void QtWindowControl::minimize() { window().showMinimized(); }

bool QtWindowControl::isVisible() const {
    const QWidget& w = window();
    return w.isVisible() && !w.isMinimized();
}

void QtWindowControl::setSkipTaskbar(bool skip) {
    // A hidden window is not listed on Linux desktops anyway, and switching
    // Qt::Tool on a live window re-creates it; so only the wish is kept.
    m_skipTaskbar = skip;
}

void QtWindowControl::setPreventClose(bool prevent) { m_preventClose = prevent; }

void QtWindowControl::setBadgeLabel(const QString& label) {
    QWidget& w = window();
    if (!m_initialized) m_title = w.windowTitle();
    w.setWindowTitle(label.isEmpty() ? m_title : m_title + QStringLiteral(" · ") + label);
}

void QtWindowControl::destroy() {
    m_destroyed = true;
    if (m_window) m_window->hide();
    // The loop returns to the host's main, which tears everything down.
    QCoreApplication::exit(0);
}

std::vector<DisplayArea> QtWindowControl::displays() const {
    std::vector<DisplayArea> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        areas.push_back({QPointF(area.topLeft()), QSizeF(area.size())});
    }
    return areas;
}

void QtWindowControl::settleLater(std::shared_ptr<void>& alarm, void (WindowControl::*ended)()) {
    alarm = m_clock->schedule(kSettle, [this, ended] { Q_EMIT(this->*ended)(); });
}

bool QtWindowControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) return false;
    switch (event->type()) {
        case QEvent::Close:
            // The session ending closes the window for real.
            if (m_preventClose && !m_destroyed && !qGuiApp->isSavingSession()) {
                event->ignore();
                Q_EMIT closeRequested();
                return true;
            }
            break;
        case QEvent::Move:
            settleLater(m_moveAlarm, &WindowControl::moveEnded);
            break;
        case QEvent::Resize:
            settleLater(m_resizeAlarm, &WindowControl::resizeEnded);
            break;
        case QEvent::WindowStateChange: {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            const bool was = change->oldState().testFlag(Qt::WindowMaximized);
            const bool now = m_window->isMaximized();
            if (now && !was) Q_EMIT maximized();
            if (was && !now) Q_EMIT unmaximized();
            break;
        }
        case QEvent::ActivationChange:
            if (m_window->isActiveWindow()) Q_EMIT focused();
            break;
        default:
            break;
    }
    return false;
}

}  // namespace quillon
