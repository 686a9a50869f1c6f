#pragma once

#include "core/state/container.hpp"
#include "core/utils/task_clock.hpp"
#include "features/common/widget/tween.hpp"
#include "features/home/widget/connection_window_view.hpp"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace quillon {

class ConnectionNotifier;
class ConnectionWindow;
class FadeText;
class Holder;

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

    explicit ConnectionButton(Container& container, ConnectionButtonClocks clocks = {}, QWidget* parent = nullptr);
    ~ConnectionButton() override;

    const ConnectionWindowView& view() const { return m_view; }
    bool isTapLocked() const { return m_tapLocked; }
    bool isEnabledForTaps() const { return m_view.enabled(m_tapLocked); }
    ConnectionWindow* window() const { return m_window; }

    // Runs `action` under the tap lock of `button`; a tap while it is set is
    // dropped. Once the action ends, or throws, the lock opens unless the
    // connection is then connecting or disconnecting; an exception goes on to
    // the caller.
    static QCoro::Task<> runTapLocked(QPointer<ConnectionButton> button,
                                      std::function<QCoro::Task<>()> action);

Q_SIGNALS:
    // The tap lock was set or cleared.
    void tapLockChanged(bool locked);

protected:
    void changeEvent(QEvent* event) override;

private:
    void redraw();
    void connectionChanged();
    void tapped();
    void setTapLocked(bool locked);
    static QCoro::Task<> connectOrPrompt(QPointer<ConnectionButton> button);

    Container& m_container;
    ConnectionButtonClocks m_clocks;
    ConnectionNotifier& m_connection;
    Holder& m_serviceMode;
    Holder* m_proxy = nullptr;
    std::optional<AsyncValue<ConnectionStatus>> m_lastStatus;
    ConnectionWindowView m_view;
    bool m_tapLocked = false;
    ConnectionWindow* m_window;
    FadeText* m_title;
    FadeText* m_subtitle;
    // Declared last: released first, so nothing redraws into a half-gone view.
    std::vector<Container::Ref> m_watch;
    Container::Ref m_proxyWatch;
};

}  // namespace quillon
