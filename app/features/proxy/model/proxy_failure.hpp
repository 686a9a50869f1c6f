#pragma once

#include "core/model/closed_family.hpp"
#include "core/model/failure.hpp"

#include <optional>

namespace quillon {

// An error of the engine's outbound report or URL test, with its stack trace.
struct ProxyUnexpectedFailure {
    std::optional<Failure> error;
    std::optional<QString> stackTrace;
    bool operator==(const ProxyUnexpectedFailure&) const = default;
};

// Nothing to report: the connection is not up.
struct ServiceNotRunning {
    bool operator==(const ServiceNotRunning&) const = default;
};

// The failures of the active proxy and its URL test.
class ProxyFailure : public ClosedFamily<ProxyUnexpectedFailure, ServiceNotRunning> {
public:
    using ClosedFamily::ClosedFamily;

    // The unexpected member from an error and its stack trace; an empty trace is none.
    static ProxyFailure unexpected(Failure error, const QString& stackTrace = {});

    QString toString() const;
    FailurePresentation present(const Translations& t) const;
    FailureMarker marker() const;
    std::optional<Failure> wrappedError() const;

    bool operator==(const ProxyFailure&) const = default;
};

}  // namespace quillon
