/*
 * Decides by an error's marker and type what the crash reporter may receive, with a looser rule
 * for log records than for events.
 */
#include "core/analytics/crash_report_filters.hpp"

#include "core/http_client/http_error.hpp"

namespace quillon {

bool isNetworkError(const Failure& error) {
    // Transport, socket and TLS problems all reach us as HTTP client errors.
    return error.is<HttpError>();
}

bool canSendEvent(const std::optional<Failure>& error) {
    if (!error) return true;
    switch (error->marker()) {
        case FailureMarker::unexpected:
            // Judged again by its cause: an unexpected failure around an HttpError is refused, one
            // that wraps nothing is sent.
            return canSendEvent(error->wrappedError());
        case FailureMarker::expected:
        case FailureMarker::expectedMeasured:
            return false;
        case FailureMarker::none:
            break;
    }
    return !isNetworkError(*error);
}

bool canLogEvent(const std::optional<Failure>& error) {
    // Looks at the outermost marker only; a measured failure wrapped in an unexpected one is still
    // refused.
    if (error && error->marker() == FailureMarker::expectedMeasured) return true;
    return canSendEvent(error);
}

std::optional<CrashReportEvent> crashReportBeforeSend(CrashReportEvent event, const CrashReportHint&) {
    if (!canSendEvent(event.throwable)) return std::nullopt;
    event.user = CrashReportUser{QString(""), QString(""), QStringLiteral("0.0.0.0"), {}};
    return event;
}

}  // namespace quillon
