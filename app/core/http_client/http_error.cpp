/*
 * Turns the client's errors into text: a name for each kind, and one line joining kind, status and
 * message.
 */
#include "core/http_client/http_error.hpp"

namespace quillon {

QString toString(HttpErrorKind kind) {
    switch (kind) {
        case HttpErrorKind::connectionTimeout:
            return QStringLiteral("connectionTimeout");
        case HttpErrorKind::sendTimeout:
            return QStringLiteral("sendTimeout");
        case HttpErrorKind::receiveTimeout:
            return QStringLiteral("receiveTimeout");
        case HttpErrorKind::badCertificate:
            return QStringLiteral("badCertificate");
        case HttpErrorKind::badResponse:
            return QStringLiteral("badResponse");
        case HttpErrorKind::cancelled:
            return QStringLiteral("cancelled");
        case HttpErrorKind::connectionError:
            return QStringLiteral("connectionError");
        case HttpErrorKind::unknown:
            return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("unknown");
}

std::optional<int> HttpError::status() const {
    if (response) return response->status;
    return std::nullopt;
}

QString HttpError::toString() const {
    const auto s = status();
    // `url` is left out because it holds the whole address, query included. The three texts go in
    // by one `arg` call, so a "%20" or "%1" inside the message is not taken for a placeholder. A
    // 404 gives "HttpError.badResponse(status: 404, message: ...)".
    return QStringLiteral("HttpError.%1(status: %2, message: %3)")
        .arg(quillon::toString(kind), s ? QString::number(*s) : QStringLiteral("null"), message);
}

}  // namespace quillon
