#pragma once

#include "core/state/container.hpp"
#include "core/utils/task_clock.hpp"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillon {

// Where start-up's logging goes at its three stages: console only, then
// also app.log, then info and above only. Tests put a recorder in place.
struct LoggingStages {
    std::function<void()> preInit;
    std::function<void(const QString& logFile)> init;
    std::function<QCoro::Task<>()> postInit;

    // The logger controller's stages.
    static LoggingStages controller();
};

// The start-up sequence: brings the services of the container up in their
// fixed order of labelled, timed and logged steps. An unguarded step that
// fails ends the sequence with its error; the two guarded steps ("active
// profile", "system tray") may take 1000 ms, after which start-up goes on
// and what they give later is dropped.
class Bootstrap : public std::enable_shared_from_this<Bootstrap> {
public:
    static constexpr std::chrono::milliseconds guardLimit{1000};

    // Runs the steps over `container`; its owner may go at any time, after
    // which no step starts.
    static std::shared_ptr<Bootstrap> make(Container& container,
                                           std::shared_ptr<TaskClock> clock = TaskClock::system(),
                                           LoggingStages logging = LoggingStages::controller());

    // Every step in order; raises the error of a failed unguarded step.
    QCoro::Task<> run();

    // The container's owner is going: no further step starts, and steps
    // woken by its holders' release find no container.
    void abandon() { m_abandoned = true; }

    // The application's log file, once logging writes to it.
    const QString& logFile() const { return m_logFile; }

private:
    Bootstrap(Container& container, std::shared_ptr<TaskClock> clock, LoggingStages logging);

    static QCoro::Task<> steps(std::shared_ptr<Bootstrap> self);
    // One step: logged, timed, and its failure logged and raised again.
    // The body starts only once the step is logged.
    template <class T>
    QCoro::Task<T> init(QString label, std::function<QCoro::Task<T>()> body,
                        std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // A guarded step: its failure, the time limit included, is swallowed.
    QCoro::Task<> safeInit(QString label, std::function<QCoro::Task<>()> body);

    // The container; raises once its owner is gone or going.
    Container& container() const;

    QPointer<Container> m_container;
    std::shared_ptr<TaskClock> m_clock;
    LoggingStages m_logging;
    QString m_logFile;
    bool m_abandoned = false;
};

}  // namespace quillon
