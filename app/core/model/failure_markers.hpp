#pragma once

#include "core/model/failure.hpp"

#include <QString>

#include <optional>

namespace quillon {

// Bases a failure record derives from to carry its marker (at most one).

// Wraps an unexpected error; the crash reporter and the presenters look
// through it to `error`.
struct UnexpectedFailure {
    std::optional<Failure> error;
    QString stackTrace;

    FailureMarker marker() const { return FailureMarker::unexpected; }
    std::optional<Failure> wrappedError() const { return error; }
    bool operator==(const UnexpectedFailure&) const = default;
};

// A known condition, never sent to the crash reporter.
struct ExpectedFailure {
    FailureMarker marker() const { return FailureMarker::expected; }
    bool operator==(const ExpectedFailure&) const = default;
};

// A known condition kept only in the crash reporter's trail.
struct ExpectedMeasuredFailure {
    FailureMarker marker() const { return FailureMarker::expectedMeasured; }
    bool operator==(const ExpectedMeasuredFailure&) const = default;
};

}  // namespace quillon
