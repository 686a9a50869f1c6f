#pragma once

#include "core/analytics/crash_reporter.hpp"

#include <mutex>

namespace quillon {

std::optional<CrashReportLevel> toCrashReportLevel(const LoggerLevel& level);
CrashReportEvent toCrashReportEvent(const LogRecord& record);
CrashReportBreadcrumb toCrashReportBreadcrumb(const LogRecord& record);

// Feeds log records to the crash reporter: error records become events, and
// info records and above become breadcrumbs. Until the reporter installs it,
// it has no hub and lets records pass.
class CrashReportPrinter : public LogPrinter, public CrashReportIntegration {
public:
    static const QString kIntegrationName;

    void install(std::shared_ptr<CrashReportHub> hub, CrashReporterOptions& options) override;
    void onLog(const LogRecord& record) override;

private:
    std::mutex m_mutex;
    std::weak_ptr<CrashReportHub> m_hub;  // the reporter's options hold this printer
};

}  // namespace quillon
