/*
 * Builds the addresses of the service's API and pages. The three bases are picked once by current,
 * each from an environment variable that passes the check in chosen, otherwise from the build. The
 * address methods then go through serviceUrl, which joins the path to the base first and adds the
 * encoded parameters last, because joining drops the query.
 */
#include "features/auth/data/service_endpoints.hpp"

#include "core/logger/logger.hpp"

#include <QHostAddress>
#include <QStringList>

#ifndef QUILLON_API_BASE
#error "the service addresses come from auth.cmake"
#endif

namespace quillon {

namespace {

bool isLoopback(const QUrl& url) {
    // QHostAddress parses literal addresses and stays null for a name, so no lookup takes place
    // and localhost has to be matched as text.
    const QHostAddress address(url.host());
    return url.host() == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

QUrl chosen(const char* variable, const char* built) {
    const QUrl fallback(QString::fromUtf8(built));
    const QString value = qEnvironmentVariable(variable).trimmed();
    // An unset or blank variable falls back silently; a refused one falls back with a warning that
    // names the variable but not its value.
    if (value.isEmpty()) return fallback;
    const QUrl url(value);
    const bool https = url.scheme() == QLatin1String("https");
    const bool localHttp = url.scheme() == QLatin1String("http") && isLoopback(url);
    if (url.isValid() && !url.host().isEmpty() && (https || localHttp)) return url;
    Logger::named(QStringLiteral("ServiceEndpoints"))
        .warning(QStringLiteral("ignoring %1: only HTTPS, or HTTP on this machine, is accepted")
                     .arg(QString::fromLatin1(variable)));
    return fallback;
}

QUrl withPath(QUrl base, const QString& path) {
    // Trailing slashes go because path brings its own: "/api/v1/" and "/auth/me/" give
    // "/api/v1/auth/me/".
    QString joined = base.path();
    while (joined.endsWith(QLatin1Char('/'))) joined.chop(1);
    base.setPath(joined + path);
    base.setQuery(QString());
    base.setFragment(QString());
    return base;
}

// Every character but the unreserved ones percent-encoded, so a "+" or "&"
// in a token reaches the service as it is.
QUrl withQuery(QUrl url, const QueryItems& items) {
    if (items.empty()) return url;
    QStringList parts;
    for (const auto& [name, value] : items)
        parts << QString::fromLatin1(QUrl::toPercentEncoding(name) + '=' +
                                     QUrl::toPercentEncoding(value));
    // The parts are encoded already, with a value "a+b&c" standing here as "a%2Bb%26c", so the
    // joining "&" is the only bare one.
    url.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return url;
}

}  // namespace

QUrl serviceUrl(const QUrl& base, const QString& path, const QueryItems& query) {
    return withQuery(withPath(base, path), query);
}

ServiceEndpoints ServiceEndpoints::current() {
    return {chosen("QUILLON_API_BASE", QUILLON_API_BASE),
            chosen("QUILLON_WEB_BASE", QUILLON_WEB_BASE),
            chosen("QUILLON_CONFIG_BASE", QUILLON_CONFIG_BASE)};
}

QUrl ServiceEndpoints::api(const QString& path, const QueryItems& query) const {
    return serviceUrl(apiBase, path, query);
}

QUrl ServiceEndpoints::signInPage(const QString& state) const {
    // The callback link is a parameter value like the others and goes out encoded, as
    // "quillon%3A%2F%2Fauth".
    return serviceUrl(webBase, QStringLiteral("/login"),
                      {{QStringLiteral("cb"), QString::fromLatin1(kAuthCallbackLink)},
                       {QStringLiteral("state"), state},
                       {QStringLiteral("source"), QStringLiteral("app")}});
}

QUrl ServiceEndpoints::billingPage() const {
    return serviceUrl(webBase, QStringLiteral("/billing"));
}

QUrl ServiceEndpoints::subscriptionUrl(const QString& token) const {
    return serviceUrl(configBase, QStringLiteral("/get_server"),
                      {{QStringLiteral("token"), token}});
}

QString ServiceEndpoints::webSiteName() const {
    return webBase.host();
}

}  // namespace quillon
