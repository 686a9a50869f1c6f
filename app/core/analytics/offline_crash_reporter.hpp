#pragma once

#include "core/analytics/crash_reporter.hpp"

#include <deque>
#include <mutex>

namespace quillon {

// The reporter of this build: its report address is empty, so it sends
// nothing. It keeps the latest events that passed the filters and the latest
// breadcrumbs in memory, as the trail a real reporter would attach.
class OfflineCrashReporter : public CrashReporter {
public:
    static constexpr size_t kKept = 100;

    OfflineCrashReporter();

    QCoro::Task<> start(CrashReporterOptions options) override;
    QCoro::Task<> close() override;
    std::shared_ptr<CrashReportHub> hub() const override;

    bool isRunning() const;
    CrashReporterOptions options() const;
    std::vector<CrashReportEvent> events() const;
    std::vector<CrashReportBreadcrumb> breadcrumbs() const;

private:
    class Hub;
    std::shared_ptr<Hub> m_hub;
};

}  // namespace quillon
