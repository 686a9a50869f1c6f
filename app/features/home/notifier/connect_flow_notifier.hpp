#pragma once

#include "core/state/holder.hpp"
#include "core/utils/task_clock.hpp"
#include "features/home/model/connection_window_view.hpp"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace quillon {

// The road behind the home screen's connect control, kept here so it can
// outlive the control: a tap lock that lets one action run at a time and
// stays set until the connection has settled, and the connect itself. The
// state is whether the lock is set.
class ConnectFlowNotifier : public Notifier<bool> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kProfileWait{2000};

    // `clock` times the wait for an active profile.
    explicit ConnectFlowNotifier(Container& c, std::shared_ptr<TaskClock> clock = TaskClock::system());
    ~ConnectFlowNotifier() override;

    bool tapLocked() const { return state(); }

    // A press of the control while it offers `action`; dropped while locked.
    void press(ConnectionWindowView::Action action);

    // Runs `action` under the tap lock; dropped while the lock is set. Once
    // the action ends, or throws, the lock opens unless the connection is
    // then connecting or disconnecting; an exception goes on to the hook for
    // uncaught errors.
    void runLocked(std::function<QCoro::Task<>()> action);

    QString describeState() const override {
        return tapLocked() ? QStringLiteral("locked") : QStringLiteral("open");
    }

protected:
    void created() override;

private:
    // VPN mode first, then an active profile (after a subscription check and
    // a bounded wait), the experimental notice, and the connect.
    Flow<> connectOrPrompt();
    // Not a coroutine: it hands on the dialog's own task.
    QCoro::Task<> showWhyNoProfile(bool loadFailed);
    Flow<> runThenSettle(std::function<QCoro::Task<>()> action);
    // Opens the lock unless the connection is on its way somewhere.
    void releaseIfSettled();

    std::shared_ptr<TaskClock> m_clock;
};

}  // namespace quillon
