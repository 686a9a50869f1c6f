#pragma once

#include "core/model/closed_family.hpp"
#include "core/model/failure.hpp"

#include <optional>

namespace quillon {

struct AppUpdateUnexpectedFailure {
    std::optional<Failure> error;
    std::optional<QString> stackTrace;
    bool operator==(const AppUpdateUnexpectedFailure&) const = default;
};

// Why the update check found nothing to report.
class AppUpdateFailure : public ClosedFamily<AppUpdateUnexpectedFailure> {
public:
    using ClosedFamily::ClosedFamily;

    // From an error and its stack trace; an empty trace is none.
    static AppUpdateFailure unexpected(std::optional<Failure> error = {},
                                       const QString& stackTrace = {});

    QString toString() const;
    // The catalogue's unexpected-error text, with the error's text when there is one.
    FailurePresentation present(const Translations& t) const;
    FailureMarker marker() const { return FailureMarker::unexpected; }
    std::optional<Failure> wrappedError() const;

    bool operator==(const AppUpdateFailure&) const = default;
};

}  // namespace quillon
