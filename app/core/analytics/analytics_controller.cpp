/*
 * Keeps the user's analytics choice, the crash reporter and the reporter's log printer in step
 * with one another. The state is first read from the settings store; after that both public
 * switches go through switchTo, which marks the state as loading, writes the setting, then starts
 * or closes the reporter. If something on that path raises, the finished parts are undone and the
 * previous state comes back. The loading state also serves as the lock: a second switch made
 * meanwhile returns at once.
 */
#include "core/analytics/analytics_controller.hpp"

#include "core/analytics/crash_report_filters.hpp"
#include "core/analytics/crash_report_printer.hpp"
#include "core/logger/stack_trace.hpp"
#include "core/analytics/offline_crash_reporter.hpp"
#include "core/logger/logger_controller.hpp"
#include "core/logger/state_log_observer.hpp"
#include "core/preferences/preferences_store.hpp"

#include <algorithm>
#include <stdexcept>

namespace quillon {

const QString AnalyticsController::kSettingKey = QStringLiteral("enable_analytics");

namespace {

// Both the check for an earlier printer and the removal go by this name, so they must keep using
// the same one.
const QString kPrinterName = QStringLiteral("analytics");

QCoro::Task<> store(std::shared_ptr<platform::KeyValueStore> settings, bool value) {
    const bool written = co_await settings->set(AnalyticsController::kSettingKey, value);
    // set reports a refused write as false; raising it lets switchTo treat it like any other
    // failure and undo the switch.
    if (!written)
        throw FailureException(PlainError{QStringLiteral("could not store %1").arg(AnalyticsController::kSettingKey)});
}

// Puts the printer in place; false when one was there already.
bool addPrinter(std::shared_ptr<LogPrinter> printer) {
    auto controller = LoggerController::instance();
    if (!controller) return false;  // nothing logs through a controller yet
    // Taken before the add, because a list taken afterwards could contain the new printer itself
    // and hide whether there was an earlier one.
    const auto before = controller->printers();
    controller->addPrinter(std::move(printer));
    return std::ranges::none_of(before, [](const auto& entry) { return entry.first == kPrinterName; });
}

void removePrinter() {
    if (auto controller = LoggerController::instance()) controller->removePrinter(kPrinterName);
}

CrashReporterOptions reporterOptions(std::shared_ptr<CrashReportPrinter> printer) {
    CrashReporterOptions options;
    options.address = QString();  // this build reports nowhere
    options.debug = false;
    options.serverName = QString();
    options.attachThreads = true;
    options.tracesSampleRate = 0.2;
    // The printer goes in as an integration because it gets its hub through install; without a hub
    // it drops what it is given.
    options.integrations = {std::move(printer)};
    options.beforeSend = crashReportBeforeSend;
    return options;
}

}  // namespace

AnalyticsController::AnalyticsController(Container& container)
    : AnalyticsController(container, std::make_shared<OfflineCrashReporter>()) {}

AnalyticsController::AnalyticsController(Container& container, std::shared_ptr<CrashReporter> reporter)
    : AsyncNotifier(container), m_reporter(std::move(reporter)) {}

// A missing value and a value of another type both count as on; only a stored boolean false gives
// false.
bool AnalyticsController::storedValue(const platform::KeyValueStore& store) {
    const auto value = store.get(kSettingKey);
    const bool* flag = value ? std::get_if<bool>(&*value) : nullptr;
    return flag ? *flag : true;
}

QString AnalyticsController::describeState() const {
    return describeAsyncValue(state(), [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); });
}

std::shared_ptr<platform::KeyValueStore> AnalyticsController::openStore() const {
    const auto& prefs = container().get<PreferencesStore>();
    // switchTo calls this inside its try, so a store that is not open becomes a failed switch.
    if (!prefs.state().hasValue()) throw std::logic_error("the settings store is not open");
    return prefs.state().value();
}

FallibleFlow<bool> AnalyticsController::build() {
    auto opened = co_await container().get<PreferencesStore>().future();
    if (!opened) co_return fail(opened.error());
    co_return storedValue(**opened);
}

Fallible<void> AnalyticsController::enableAnalytics() { return switchTo(true); }

Fallible<void> AnalyticsController::disableAnalytics() { return switchTo(false); }

void AnalyticsController::captureException(const Failure& error, const QString& stackTrace) {
    CrashReportEvent event;
    event.throwable = error;
    // The clock's own precision is cut down to whole microseconds.
    event.timestamp = std::chrono::time_point_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now());
    event.level = CrashReportLevel::error;
    event.message = error.toString();
    m_reporter->captureEvent(std::move(event), stackTrace);
}

// Example: switching on from off stores true and adds the printer, then start raises. The printer
// is removed, false is stored again, the state returns to false and the caller gets the error from
// start.
FallibleFlow<void> AnalyticsController::switchTo(bool on) {
    if (!state().hasValue()) co_return Result<void>{};
    // Read before the state is set to loading below, which discards the value.
    const bool previous = state().value();
    logger().debug(on ? QStringLiteral("enabling analytics") : QStringLiteral("disabling analytics"));
    setState(AsyncValue<bool>());

    // A local copy keeps the reporter alive across the awaits.
    const auto reporter = m_reporter;
    std::shared_ptr<platform::KeyValueStore> settings;
    bool stored = false, added = false;
    std::optional<Failure> failure;
    try {
        settings = openStore();
        // Switching off always writes. Switching on writes only when the state was off, so
        // enabling at start-up leaves a missing setting missing.
        if (!on || !previous) {  // a missing value already counts as on
            co_await store(settings, on);
            stored = true;
        }
        if (on) {
            auto printer = std::make_shared<CrashReportPrinter>();
            added = addPrinter(printer);
            co_await reporter->start(reporterOptions(printer));
        } else {
            co_await reporter->close();
        }
    } catch (...) {
        // The caller logs the failure with where it was raised.
        const auto [error, trace] = currentFailure();
        failure = error;
        m_lastFailureTrace = trace.isEmpty() ? captureStackTrace() : trace;
    }
    // The undo is placed after the handler because C++ does not allow co_await inside a catch
    // block. On success the printer goes only after close has finished, so a failed close leaves
    // it in place.
    if (!failure) {
        if (!on) removePrinter();
        setValue(on);
        co_return Result<void>{};
    }
    // Undo what was done, so the state, the setting and the printers agree.
    if (added) removePrinter();
    // When the stored value equals the previous one there is nothing to put back. If writing the
    // old value fails too, that error is dropped and the caller still gets the first one.
    if (stored && previous != on) {
        try {
            co_await store(settings, previous);
        } catch (...) {
        }
    }
    setValue(previous);
    co_return fail(*failure);
}

}  // namespace quillon
