#pragma once

#include <QString>
#include <QUrl>

#include <utility>
#include <vector>

namespace quillon {

// Query parameters in the order they are sent.
using QueryItems = std::vector<std::pair<QString, QString>>;

// `path` (starting with "/") appended to the path of `base`, with `query`
// percent-encoded in the order given.
QUrl serviceUrl(const QUrl& base, const QString& path, const QueryItems& query = {});

// The addresses of the maker's services: the account API (its path ends in
// "/api/v1"), the web site with the sign-in and billing pages, and the host of
// the managed configuration.
struct ServiceEndpoints {
    QUrl apiBase;
    QUrl webBase;
    QUrl configBase;

    // The build's addresses, each replaced by the environment variable
    // QUILLON_API_BASE, QUILLON_WEB_BASE or QUILLON_CONFIG_BASE when that is
    // set. An override that is not HTTPS is taken only for a loopback host,
    // so tokens never cross the network in the clear.
    static ServiceEndpoints current();

    // `path` (starting with "/") appended to the API's base path, with the
    // query parameters in the order given.
    QUrl api(const QString& path, const QueryItems& query = {}) const;
    // The sign-in page: "/login" with "cb", "state" and "source".
    QUrl signInPage(const QString& state) const;
    QUrl billingPage() const;
    // The managed configuration of a subscription token: "/get_server" with
    // the one query parameter "token".
    QUrl subscriptionUrl(const QString& token) const;
    // The web site's name as shown in the sign-in hint.
    QString webSiteName() const;
};

// The callback link the sign-in page returns to.
inline constexpr auto kAuthCallbackLink = "quillon://auth";

}  // namespace quillon
