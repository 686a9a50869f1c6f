#pragma once

#include "core/model/date_time.hpp"
#include "core/utils/task_clock.hpp"
#include "core/utils/wakeup.hpp"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace quillon {

struct PeriodicTaskSettings {
    QString name;
    std::chrono::seconds interval;
    // The longest a run is waited for.
    std::chrono::seconds timeout;
    std::chrono::seconds minimumSleep;
    std::chrono::seconds maximumSleep;
};

// Runs a task again and again: at once when started, then `interval` after
// the start of a run that finished, or `timeout` after the start of one that
// failed or outlasted its time-out. Between checks it sleeps half the limit
// that applies, kept between the minimum and maximum sleep. Its status is
// kept in memory only. Runs never overlap: a run that outlasted its time-out
// is waited for before the next one starts.
class PeriodicTask : public std::enable_shared_from_this<PeriodicTask> {
public:
    enum class State { idle, running, finished };
    struct Status {
        State state = State::idle;
        QString owner;     // who started the latest run
        DateTime started;  // the epoch before any run
    };
    using Body = std::function<QCoro::Task<>()>;

    static std::shared_ptr<PeriodicTask> make(PeriodicTaskSettings settings, Body body,
                                              std::shared_ptr<TaskClock> clock);

    const PeriodicTaskSettings& settings() const { return m_settings; }
    const Status& status() const { return m_status; }
    bool started() const { return m_started; }

    // Starts the loop; the first turn runs at once. Only the first call counts.
    void start();
    // Ends a sleep at once and the loop before its next turn; completes once
    // the loop ended, waiting for a running task at most until its time-out.
    // Completes at once when the loop never started.
    QCoro::Task<> stop();

private:
    PeriodicTask(PeriodicTaskSettings settings, Body body, std::shared_ptr<TaskClock> clock);

    static QCoro::Task<> loop(std::shared_ptr<PeriodicTask> self);
    static QCoro::Task<> runBody(std::shared_ptr<PeriodicTask> self);
    // Fires `to` once `from` fired.
    static QCoro::Task<> relay(std::shared_ptr<Wakeup> from, std::shared_ptr<Wakeup> to);
    // Waits for `wake`, which `stop` may fire when `interruptible`.
    QCoro::Task<> wait(std::shared_ptr<Wakeup> wake, bool interruptible);

    PeriodicTaskSettings m_settings;
    Body m_body;
    std::shared_ptr<TaskClock> m_clock;
    Status m_status;
    bool m_started = false;
    bool m_stopping = false;
    std::shared_ptr<Wakeup> m_ended = Wakeup::make();
    // What the loop waits for, and whether stopping may cut the wait short.
    std::shared_ptr<Wakeup> m_waiting;
    bool m_interruptible = false;
    // The latest run, until it ended.
    std::shared_ptr<Wakeup> m_runEnded;
    bool m_runSucceeded = false;
};

}  // namespace quillon
