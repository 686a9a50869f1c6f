#pragma once

#include "core/analytics/crash_reporter.hpp"

namespace quillon {

// Errors of the network layers (the HTTP client, sockets, TLS): expected on a
// flaky connection, never reported.
bool isNetworkError(const Failure& error);

// Whether an error may reach the reporter as an event. Unexpected failures
// are judged by what they wrap; expected failures and network errors never go.
bool canSendEvent(const std::optional<Failure>& error);
// Whether a record with this error may reach the reporter at all: expected
// measured failures still go to the trail.
bool canLogEvent(const std::optional<Failure>& error);
// The last filter: drops what may not be sent and blanks the user.
std::optional<CrashReportEvent> crashReportBeforeSend(CrashReportEvent event, const CrashReportHint& hint);

}  // namespace quillon
