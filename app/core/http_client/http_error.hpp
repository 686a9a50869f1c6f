#pragma once

#include "core/http_client/http_response.hpp"
#include "core/model/failure.hpp"

#include <QString>
#include <QUrl>

#include <optional>

namespace quillon {

enum class HttpErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    badResponse,  // a status outside 200 to 299; carries the response
    cancelled,
    connectionError,
    unknown,
};

QString toString(HttpErrorKind kind);

// An error of the HTTP client. Its message and text form never show the
// address's query or user information.
struct HttpError {
    HttpErrorKind kind = HttpErrorKind::unknown;
    QString message;
    QUrl url;  // the request's address, kept whole for callers
    std::optional<HttpResponse> response;
    std::optional<Failure> underlying;

    std::optional<int> status() const;
    QString toString() const;
    bool operator==(const HttpError&) const = default;
};

}  // namespace quillon
