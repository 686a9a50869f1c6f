/*
 * Runs a timer for a host widget only while ticks are wanted, the host is visible and its window
 * is not minimised. Event filters on the host and its window lead to update(), as setWanted()
 * does, and there the timer is started or stopped.
 */
#include "core/widget/frame_ticker.hpp"

#include <QEvent>

namespace quillon {

FrameTicker::FrameTicker(QWidget* host, std::function<void()> onTick)
    : QObject(host), m_host(host), m_onTick(std::move(onTick)) {
    m_timer.setInterval(kIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_onTick(); });
    m_host->installEventFilter(this);
    watchWindow();
}

void FrameTicker::setWanted(bool wanted) {
    m_wanted = wanted;
    update();
}

void FrameTicker::watchWindow() {
    // Widgets are often built before they get a parent: the window is only
    // known once the host is shown, and changes when an ancestor moves.
    QWidget* window = m_host->window();
    if (window == m_window) return;
    // The host's own filter comes from the constructor and must stay even when the host was its
    // own window, or later show and parent changes would go unnoticed.
    if (m_window && m_window != m_host) m_window->removeEventFilter(this);
    m_window = window;
    if (m_window != m_host) m_window->installEventFilter(this);
}

bool FrameTicker::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ParentChange:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange: update(); break;
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

void FrameTicker::update() {
    watchWindow();
    const bool run = m_wanted && m_host->isVisible() && m_window && !m_window->isMinimized();
    // An unchanged state neither restarts the interval under way nor emits the signal again.
    if (run == m_timer.isActive()) return;
    if (run)
        m_timer.start();
    else
        m_timer.stop();
    Q_EMIT runningChanged(run);
}

}  // namespace quillon
