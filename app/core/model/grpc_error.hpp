#pragma once

#include <QString>

#include <optional>

namespace quillon {

// An error of a gRPC call: its numeric status code and the server's message,
// when it sent one.
struct GrpcError {
    static constexpr int kCancelled = 1;
    static constexpr int kUnavailable = 14;
    static constexpr int kUnauthenticated = 16;

    int code = 0;
    std::optional<QString> message;

    // The status code's name, e.g. "UNAVAILABLE"; "UNKNOWN" for numbers gRPC
    // does not define.
    static QString codeName(int code);

    QString toString() const;
    bool operator==(const GrpcError&) const = default;
};

}  // namespace quillon
