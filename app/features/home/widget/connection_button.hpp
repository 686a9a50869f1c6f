#pragma once

#include "core/state/container.hpp"
#include "core/utils/task_clock.hpp"
#include "core/widget/holder_watch.hpp"
#include "features/common/widget/tween.hpp"
#include "features/home/widget/connection_window_view.hpp"

#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quillon {

class ConnectionWindow;
class FadeText;

// The time sources of the connection control: its animations and its wait
// for an active profile.
struct ConnectionButtonClocks {
    AnimationClock animation = steadyAnimationClock();
    std::shared_ptr<TaskClock> tasks = TaskClock::system();
};

// The home screen's connect and disconnect control: the window picture of
// the connection, its title and subtitle, and the tap action. A tap lock
// lets one action run at a time and keeps the control disabled until the
// connection has settled.
class ConnectionButton : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kProfileWait{2000};
    static constexpr std::chrono::milliseconds kTextFade{350};
    static constexpr int kTitleGap = 20;
    static constexpr int kSubtitleGap = 2;

    explicit ConnectionButton(Container& container, ConnectionButtonClocks clocks = {}, QWidget* parent = nullptr);
    ~ConnectionButton() override;

    const ConnectionWindowView& view() const { return m_view; }
    bool isTapLocked() const { return m_tapLocked; }
    bool isEnabledForTaps() const { return m_view.enabled(m_tapLocked); }
    ConnectionWindow* window() const { return m_window; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Runs `action` under the tap lock; a tap while it is set is dropped.
    // Once the action ends, or throws, the lock opens unless the connection
    // is then connecting or disconnecting; an exception goes on to the hook
    // for uncaught errors.
    void runTapLocked(std::function<QCoro::Task<>()> action);

    // The connect action: VPN mode first, then an active profile (after a
    // subscription check and a bounded wait), the experimental notice, and
    // the connect itself.
    static QCoro::Task<> connectOrPrompt(Container& container, std::shared_ptr<TaskClock> clock);

Q_SIGNALS:
    // The tap lock was set or cleared.
    void tapLockChanged(bool locked);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int titleTop() const;
    void redraw();
    void statusChanged(const AsyncValue<ConnectionStatus>& status);
    void tapped();
    void setTapLocked(bool locked);
    // Opens the lock unless the connection is on its way somewhere.
    void releaseIfSettled();

    ConnectionButtonClocks m_clocks;
    std::optional<AsyncValue<ConnectionStatus>> m_status;
    bool m_tun = true;
    int m_delay = 0;
    bool m_watchingProxy = false;
    ConnectionWindowView m_view;
    bool m_tapLocked = false;
    ConnectionWindow* m_window;
    FadeText* m_title;
    FadeText* m_subtitle;
    HolderWatch m_watch;
};

}  // namespace quillon
