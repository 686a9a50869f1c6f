#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace quillon {

// The repaint tick of an animated widget. It runs only while it is wanted
// and the widget can be seen: a hidden widget or a hidden or minimised
// window stops it, since a 60 Hz tick nobody sees keeps the process awake.
class FrameTicker : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 16;

    FrameTicker(QWidget* host, std::function<void()> onTick);

    void setWanted(bool wanted);
    // Ticks this far apart; a slow picture needs fewer frames than a tween.
    void setInterval(int ms) { m_timer.setInterval(ms); }
    bool isRunning() const { return m_timer.isActive(); }

Q_SIGNALS:
    // The tick started or stopped.
    void runningChanged(bool running);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    void watchWindow();

    QWidget* m_host;
    QPointer<QWidget> m_window;
    std::function<void()> m_onTick;
    QTimer m_timer;
    bool m_wanted = false;
};

}  // namespace quillon
