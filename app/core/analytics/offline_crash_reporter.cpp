/*
 * Keeps crash reports in memory and sends none. Both halves share one `Hub`: callers reach it
 * through `hub()`, and the reporter's own methods read and change its fields under its mutex.
 * `start` installs the integrations, stores the options and only then sets `running`, and `close`
 * clears just that flag. Events and breadcrumbs gathered so far therefore stay readable after
 * `close`.
 */
#include "core/analytics/offline_crash_reporter.hpp"

namespace quillon {

class OfflineCrashReporter::Hub : public CrashReportHub {
public:
    void captureEvent(CrashReportEvent event, const QString&, const CrashReportHint& hint) override {
        // The filter is copied under the lock and called without it. The mutex is not recursive,
        // so a filter that reported through this hub, or read the reporter's state, would
        // otherwise deadlock.
        decltype(CrashReporterOptions::beforeSend) beforeSend;
        {
            std::lock_guard lock(mutex);
            if (!running) return;
            beforeSend = options.beforeSend;
        }
        std::optional<CrashReportEvent> kept = beforeSend ? beforeSend(std::move(event), hint) : std::move(event);
        if (!kept) return;
        std::lock_guard lock(mutex);
        keep(events, std::move(*kept));
    }

    void addBreadcrumb(CrashReportBreadcrumb breadcrumb, const CrashReportHint&) override {
        std::lock_guard lock(mutex);
        if (running) keep(breadcrumbs, std::move(breadcrumb));
    }

    // Drops from the front once the list exceeds `kKept`: with 100 entries held, the 101st pushes
    // out the oldest. Callers hold the mutex.
    template <class T>
    static void keep(std::deque<T>& list, T value) {
        list.push_back(std::move(value));
        while (list.size() > kKept) list.pop_front();
    }

    mutable std::mutex mutex;
    bool running = false;
    CrashReporterOptions options;
    std::deque<CrashReportEvent> events;
    std::deque<CrashReportBreadcrumb> breadcrumbs;
};

OfflineCrashReporter::OfflineCrashReporter() : m_hub(std::make_shared<Hub>()) {}

std::shared_ptr<CrashReportHub> OfflineCrashReporter::hub() const { return m_hub; }

QCoro::Task<> OfflineCrashReporter::start(CrashReporterOptions options) {
    // Integrations install outside the lock: they may report right away.
    for (const auto& integration : options.integrations) integration->install(hub(), options);
    std::lock_guard lock(m_hub->mutex);
    m_hub->options = std::move(options);
    m_hub->running = true;
    co_return;
}

QCoro::Task<> OfflineCrashReporter::close() {
    std::lock_guard lock(m_hub->mutex);
    m_hub->running = false;
    co_return;
}

bool OfflineCrashReporter::isRunning() const {
    std::lock_guard lock(m_hub->mutex);
    return m_hub->running;
}

CrashReporterOptions OfflineCrashReporter::options() const {
    std::lock_guard lock(m_hub->mutex);
    return m_hub->options;
}

// Returns a copy made under the lock, oldest first, so the caller can walk it while other threads
// report.
std::vector<CrashReportEvent> OfflineCrashReporter::events() const {
    std::lock_guard lock(m_hub->mutex);
    return {m_hub->events.begin(), m_hub->events.end()};
}

std::vector<CrashReportBreadcrumb> OfflineCrashReporter::breadcrumbs() const {
    std::lock_guard lock(m_hub->mutex);
    return {m_hub->breadcrumbs.begin(), m_hub->breadcrumbs.end()};
}

}  // namespace quillon
