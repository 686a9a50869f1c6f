/*
 * Gives a gRPC status its name and its text form, with toString relying on codeName for any code,
 * known or not.
 */
#include "core/model/grpc_error.hpp"

#include <array>

namespace quillon {

QString GrpcError::codeName() const {
    // The position in the list is the status code, so the order must not change: code 14 gives
    // "UNAVAILABLE".
    static constexpr std::array<const char*, 17> names{"OK",
                                                       "CANCELLED",
                                                       "UNKNOWN",
                                                       "INVALID_ARGUMENT",
                                                       "DEADLINE_EXCEEDED",
                                                       "NOT_FOUND",
                                                       "ALREADY_EXISTS",
                                                       "PERMISSION_DENIED",
                                                       "RESOURCE_EXHAUSTED",
                                                       "FAILED_PRECONDITION",
                                                       "ABORTED",
                                                       "OUT_OF_RANGE",
                                                       "UNIMPLEMENTED",
                                                       "INTERNAL",
                                                       "UNAVAILABLE",
                                                       "DATA_LOSS",
                                                       "UNAUTHENTICATED"};
    // Rejects codes outside 0 to 16 before they are used as an index.
    if (code < 0 || code >= static_cast<int>(names.size())) return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(names[static_cast<size_t>(code)]);
}

QString GrpcError::toString() const {
    // The name and the message go in by one arg call, so a "%1" inside the message stays as it is.
    // A missing message reads "null".
    return QStringLiteral("gRPC Error (code: %1, codeName: %2, message: %3)")
        .arg(code)
        .arg(codeName(), message.value_or(QStringLiteral("null")));
}

}  // namespace quillon
