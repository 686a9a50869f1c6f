#include "core/utils/url_text.hpp"

#include <QUrl>

namespace quillon {

QString urlForLog(const QString& url) {
    const QUrl parsed(url);
    if (!parsed.isValid()) {
        // Not an address Qt can read: keep what comes before any query.
        return url.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('@'), -1);
    }
    return parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
}

}  // namespace quillon
