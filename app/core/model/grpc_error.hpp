#pragma once

#include <QString>

#include <optional>

namespace quillon {

// An error answered by, or raised in reaching, the engine's gRPC API.
struct GrpcError {
    int code = 2;  // UNKNOWN
    std::optional<QString> message;

    // The canonical name of the status code ("UNAVAILABLE"), or "UNKNOWN".
    QString codeName() const;
    QString toString() const;
    bool operator==(const GrpcError&) const = default;
};

}  // namespace quillon
