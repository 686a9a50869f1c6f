/*
 * Turns log records into crash report events and breadcrumbs. install hands over the hub, and
 * onLog then filters each record and passes it on by level; without a living hub records are
 * dropped.
 */
#include "core/analytics/crash_report_printer.hpp"

#include "core/analytics/crash_report_filters.hpp"

namespace quillon {

const QString CrashReportPrinter::kIntegrationName = QStringLiteral("LoggingIntegration");

std::optional<CrashReportLevel> toCrashReportLevel(const LoggerLevel& level) {
    // Tested from the highest priority down, so the first match wins. Off must come before error,
    // or it would be reported as an error.
    if (level.priority >= LoggerLevel::off.priority) return std::nullopt;
    if (level.priority >= LoggerLevel::error.priority) return CrashReportLevel::error;
    if (level.priority >= LoggerLevel::warning.priority) return CrashReportLevel::warning;
    if (level.priority >= LoggerLevel::info.priority) return CrashReportLevel::info;
    return CrashReportLevel::debug;
}

CrashReportEvent toCrashReportEvent(const LogRecord& record) {
    CrashReportData extra;
    if (record.object) extra.emplace_back(QStringLiteral("LogRecord.object"), *record.object);
    extra.emplace_back(QStringLiteral("LogRecord.sequenceNumber"), record.sequenceNumber);
    return {record.error, record.time,     record.loggerName, toCrashReportLevel(record.level),
            record.message, std::move(extra), std::nullopt};
}

CrashReportBreadcrumb toCrashReportBreadcrumb(const LogRecord& record) {
    CrashReportData data;
    if (record.object) data.emplace_back(QStringLiteral("LogRecord.object"), *record.object);
    if (record.error) data.emplace_back(QStringLiteral("LogRecord.error"), record.error->toString());
    if (!record.stackTrace.isEmpty()) data.emplace_back(QStringLiteral("LogRecord.stackTrace"), record.stackTrace);
    data.emplace_back(QStringLiteral("LogRecord.loggerName"), record.loggerName);
    data.emplace_back(QStringLiteral("LogRecord.sequenceNumber"), record.sequenceNumber);
    return {record.message,
            QStringLiteral("log"),
            QStringLiteral("debug"),
            record.time,
            toCrashReportLevel(record.level).value_or(CrashReportLevel::info),
            std::move(data)};
}

void CrashReportPrinter::install(std::shared_ptr<CrashReportHub> hub, CrashReporterOptions& options) {
    {
        std::lock_guard lock(m_mutex);
        // Held weakly, so the printer does not keep the hub alive.
        m_hub = hub;
    }
    options.integrationNames << kIntegrationName;
}

void CrashReportPrinter::onLog(const LogRecord& record) {
    std::shared_ptr<CrashReportHub> hub;
    {
        // The lock covers only the copy of the pointer. The hub is called outside it, so a hub
        // that logs in turn can enter onLog again without a deadlock.
        std::lock_guard lock(m_mutex);
        hub = m_hub.lock();
    }
    if (!hub || !canLogEvent(record.error)) return;
    if (record.level == LoggerLevel::off) return;
    const CrashReportHint hint{record};
    // An error record becomes both an event and a breadcrumb, an info or warning record only a
    // breadcrumb, and anything lower neither. An expected measured failure logged as an error
    // passes canLogEvent, but crashReportBeforeSend refuses its event, which leaves the
    // breadcrumb.
    if (record.level.priority >= LoggerLevel::error.priority)
        hub->captureEvent(toCrashReportEvent(record), record.stackTrace, hint);
    if (record.level.priority >= LoggerLevel::info.priority) hub->addBreadcrumb(toCrashReportBreadcrumb(record), hint);
}

}  // namespace quillon
