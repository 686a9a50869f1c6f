#include "utils/uri_utils.hpp"

#include "core/logger/logger.hpp"
#include "core/model/failure.hpp"

#include <QDesktopServices>

namespace quillon {

QString UriUtils::redacted(const QUrl& uri) {
    return uri.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

QCoro::Task<bool> UriUtils::tryLaunch(QUrl uri) {
    auto& log = Logger::named(QStringLiteral("UriUtils"));
    const QString shown = redacted(uri);
    log.debug(QStringLiteral("launching [%1]").arg(shown));
    try {
        // Qt cannot ask first whether a handler exists; a link without a
        // scheme has none, and the handler's refusal means the same.
        if (!uri.isValid() || uri.scheme().isEmpty() || !QDesktopServices::openUrl(uri)) {
            log.warning(QStringLiteral("can't launch [%1]").arg(shown));
            co_return false;
        }
        co_return true;
    } catch (...) {
        auto [error, trace] = currentFailure();
        log.warning(QStringLiteral("error launching [%1]").arg(shown), error, trace);
        co_return false;
    }
}

}  // namespace quillon
