#include "core/utils/periodic_task.hpp"

#include "core/logger/logger.hpp"

#include <QUuid>

#include <algorithm>

namespace quillon {

namespace {

constexpr NamedLogger log{u"PeriodicTask"};

}  // namespace

std::shared_ptr<PeriodicTask> PeriodicTask::make(PeriodicTaskSettings settings, Body body,
                                                 std::shared_ptr<TaskClock> clock) {
    return std::shared_ptr<PeriodicTask>(
        new PeriodicTask(std::move(settings), std::move(body), std::move(clock)));
}

PeriodicTask::PeriodicTask(PeriodicTaskSettings settings, Body body,
                           std::shared_ptr<TaskClock> clock)
    : m_settings(std::move(settings)), m_body(std::move(body)), m_clock(std::move(clock)) {
    m_status.started = DateTime().toUtc();
}

void PeriodicTask::start() {
    if (m_started || m_stopping) return;
    m_started = true;
    loop(shared_from_this());
}

QCoro::Task<> PeriodicTask::stop() {
    m_stopping = true;
    if (!m_started || m_ended->fired()) co_return;
    // At once: the owner may be going away with the event loop. A run that
    // has ended holds the wait no longer, though its end is still on its way.
    const bool runOver = m_runEnded && m_runEnded->fired();
    if (m_waiting && (m_interruptible || runOver)) m_waiting->fireNow();
    if (runOver) m_runEnded->fireNow();
    auto ended = m_ended;
    co_await *ended;
}

QCoro::Task<> PeriodicTask::wait(std::shared_ptr<Wakeup> wake, bool interruptible) {
    m_waiting = wake;
    m_interruptible = interruptible;
    if (interruptible && m_stopping) wake->fire();
    co_await *wake;
    m_waiting.reset();
    m_interruptible = false;
}

QCoro::Task<> PeriodicTask::runBody(std::shared_ptr<PeriodicTask> self) {
    auto ended = self->m_runEnded;
    bool succeeded = false;
    try {
        co_await self->m_body();
        succeeded = true;
    } catch (...) {
        auto [error, trace] = currentFailure();
        log().warning(QStringLiteral("[%1] run failed").arg(self->m_settings.name), error, trace);
    }
    self->m_runSucceeded = succeeded;
    if (!self->m_stopping) {
        ended->fire();
        co_return;
    }
    // Stopping: the owner may be going away with the event loop, so the loop
    // hears of the end at once.
    ended->fireNow();
    if (auto waiting = self->m_waiting) waiting->fireNow();
}

QCoro::Task<> PeriodicTask::loop(std::shared_ptr<PeriodicTask> self) {
    const auto& s = self->m_settings;
    while (!self->m_stopping) {
        const DateTime now = self->m_clock->now();
        const auto limit = self->m_status.state == State::finished ? s.interval : s.timeout;
        auto wake = Wakeup::make();
        if (now.difference(self->m_status.started) < limit) {
            const auto pause =
                std::clamp<std::chrono::milliseconds>(limit / 2, s.minimumSleep, s.maximumSleep);
            auto alarm = self->m_clock->schedule(pause, [wake] { wake->fire(); });
            co_await self->wait(wake, true);
            continue;
        }
        // A run that outlasted its time-out still runs: it ends first.
        if (self->m_runEnded && !self->m_runEnded->fired()) {
            relay(self->m_runEnded, wake);
            co_await self->wait(wake, true);
            continue;
        }
        self->m_status =
            Status{State::running, QUuid::createUuid().toString(QUuid::WithoutBraces), now};
        self->m_runEnded = Wakeup::make();
        self->m_runSucceeded = false;
        auto runEnded = self->m_runEnded;
        runBody(self);
        // The run or its time-out, whichever comes first; stopping waits too.
        relay(runEnded, wake);
        auto alarm = self->m_clock->schedule(s.timeout, [wake] { wake->fire(); });
        co_await self->wait(wake, false);
        if (!runEnded->fired())
            log().warning(QStringLiteral("[%1] run outlasted its time-out").arg(s.name));
        else if (self->m_runSucceeded)
            self->m_status.state = State::finished;
    }
    self->m_ended->fireNow();
}

QCoro::Task<> PeriodicTask::relay(std::shared_ptr<Wakeup> from, std::shared_ptr<Wakeup> to) {
    co_await *from;
    to->fire();
}

}  // namespace quillon
