/*
 * Hands a link to an opener and turns the outcome into a bool: tryLaunch redacts the link for the
 * log, then wraps the opener's task in reported, which logs a refusal or an exception as a
 * warning.
 */
#include "core/utils/uri_utils.hpp"

#include "core/logger/logger.hpp"
#include "core/model/failure.hpp"
#include "core/state/container.hpp"
#include "core/utils/url_opener.hpp"

namespace quillon {

namespace {

Logger& launchLog() {
    return Logger::named(QStringLiteral("UriUtils"));
}

QCoro::Task<bool> reported(QCoro::Task<bool> opening, QString shown) {
    try {
        if (co_await std::move(opening)) co_return true;
        launchLog().warning(QStringLiteral("can't launch [%1]").arg(shown));
    } catch (...) {
        auto [error, trace] = currentFailure();
        launchLog().warning(QStringLiteral("error launching [%1]").arg(shown), error, trace);
    }
    co_return false;
}

// Lets a link that is turned away early take the same path through reported, so it is logged too.
QCoro::Task<bool> refused() {
    co_return false;
}

}  // namespace

QString UriUtils::redacted(const QUrl& uri) {
    return uri.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

QCoro::Task<bool> UriUtils::tryLaunch(Container& c, QUrl uri) {
    return tryLaunch(c.get<UrlOpener>(), std::move(uri));
}

QCoro::Task<bool> UriUtils::tryLaunch(UrlOpener& opener, QUrl uri) {
    // Not a coroutine itself: the opener is reached before anything waits.
    const QString shown = redacted(uri);
    launchLog().debug(QStringLiteral("launching [%1]").arg(shown));
    // A link without a scheme has no handler.
    if (!uri.isValid() || uri.scheme().isEmpty()) return reported(refused(), shown);
    // The log text was made earlier, since the link is moved away here.
    return reported(opener.open(std::move(uri)), shown);
}

}  // namespace quillon
