#pragma once

#include "core/model/closed_family.hpp"
#include "core/model/failure.hpp"

#include <optional>

namespace quillon {

// An error while preparing the log files, with its stack trace.
struct LogUnexpectedFailure {
    std::optional<Failure> error;
    std::optional<QString> stackTrace;
    bool operator==(const LogUnexpectedFailure&) const = default;
};

// Why the log files could not be prepared.
class LogFailure : public ClosedFamily<LogUnexpectedFailure> {
public:
    using ClosedFamily::ClosedFamily;

    // The unexpected member from an error and its stack trace; an empty trace is none.
    static LogFailure unexpected(Failure error, const QString& stackTrace = {});

    QString toString() const;
    FailurePresentation present(const Translations& t) const;
    FailureMarker marker() const { return FailureMarker::unexpected; }
    std::optional<Failure> wrappedError() const { return as<LogUnexpectedFailure>()->error; }

    bool operator==(const LogFailure&) const = default;
};

}  // namespace quillon
