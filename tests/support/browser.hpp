#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace quillon::test {

// Stands in for the system browser: install with
// QDesktopServices::setUrlHandler(scheme, &browser, "open"); records each page.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

}  // namespace quillon::test
