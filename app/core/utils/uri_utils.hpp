#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

namespace quillon {

class Container;
class UrlOpener;

class UriUtils {
public:
    // Hands the link to the desktop's URL handler (browser, mail program...)
    // through the container's UrlOpener; gives whether it was taken. Never
    // runs a shell command.
    static QCoro::Task<bool> tryLaunch(Container& c, QUrl uri);
    static QCoro::Task<bool> tryLaunch(UrlOpener& opener, QUrl uri);

    // The address as it may appear in logs and error texts: without its query
    // (it can carry a subscription token) and without user information.
    static QString redacted(const QUrl& uri);
};

}  // namespace quillon
