#pragma once

#include "core/logger/logger.hpp"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quillon {

enum class CrashReportLevel { debug, info, warning, error, fatal };

// Extra data of an event or a breadcrumb, in order.
using CrashReportData = std::vector<std::pair<QString, QVariant>>;

struct CrashReportUser {
    QString username;
    QString email;
    QString ipAddress;
    QString id;
    bool operator==(const CrashReportUser&) const = default;
};

struct CrashReportEvent {
    std::optional<Failure> throwable;
    LogTime timestamp;
    QString logger;
    std::optional<CrashReportLevel> level;
    QString message;
    CrashReportData extra;
    std::optional<CrashReportUser> user;
    bool operator==(const CrashReportEvent&) const = default;
};

struct CrashReportBreadcrumb {
    QString message;
    QString category;
    QString type;
    LogTime timestamp;
    CrashReportLevel level = CrashReportLevel::info;
    CrashReportData data;
    bool operator==(const CrashReportBreadcrumb&) const = default;
};

// What came with an event or breadcrumb, for the filters.
struct CrashReportHint {
    std::optional<LogRecord> record;
};

// Takes events and breadcrumbs while the reporter runs; ignores them otherwise.
class CrashReportHub {
public:
    virtual ~CrashReportHub() = default;
    virtual void captureEvent(CrashReportEvent event, const QString& stackTrace, const CrashReportHint& hint) = 0;
    virtual void addBreadcrumb(CrashReportBreadcrumb breadcrumb, const CrashReportHint& hint) = 0;
};

struct CrashReporterOptions;

// Something the reporter installs at start: it gets the hub to report to.
class CrashReportIntegration {
public:
    virtual ~CrashReportIntegration() = default;
    virtual void install(std::shared_ptr<CrashReportHub> hub, CrashReporterOptions& options) = 0;
};

struct CrashReporterOptions {
    QString address;  // where reports go; empty sends nothing
    bool debug = false;
    QString serverName;
    bool attachThreads = true;
    double tracesSampleRate = 0.2;
    std::vector<std::shared_ptr<CrashReportIntegration>> integrations;
    QStringList integrationNames;  // filled in by the integrations as they install
    // The last filter before sending: gives the event to send, or none to drop it.
    std::function<std::optional<CrashReportEvent>(CrashReportEvent, const CrashReportHint&)> beforeSend;
};

// The crash and error reporter, an outside facility.
class CrashReporter {
public:
    virtual ~CrashReporter() = default;

    virtual QCoro::Task<> start(CrashReporterOptions options) = 0;
    virtual QCoro::Task<> close() = 0;
    virtual std::shared_ptr<CrashReportHub> hub() const = 0;

    void captureEvent(CrashReportEvent event, const QString& stackTrace = {}, const CrashReportHint& hint = {}) {
        hub()->captureEvent(std::move(event), stackTrace, hint);
    }
    void addBreadcrumb(CrashReportBreadcrumb breadcrumb, const CrashReportHint& hint = {}) {
        hub()->addBreadcrumb(std::move(breadcrumb), hint);
    }
};

}  // namespace quillon
