#include "utils/uri_utils.hpp"

#include "core/logger/logger.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDesktopServices>

namespace quillon {
namespace {

class Opener : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened << url; }
};

class RecordingPrinter : public LogPrinter {
public:
    void onLog(const LogRecord& r) override {
        lines << r.level.name + ' ' + r.loggerName + ": " + r.message;
    }
    QStringList lines;
};

TEST(UriUtils, HandsLinksToTheDesktopAndLogsThemWithoutQuery) {
    Opener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener, "open");
    auto printer = std::make_shared<RecordingPrinter>();
    Logger::setRoot(printer, LoggerLevel::all);

    const QUrl billing(QStringLiteral("https://user:pw@example.com/billing?token=s3cret#plans"));
    EXPECT_TRUE(test::await(UriUtils::tryLaunch(billing)));
    EXPECT_EQ(opener.opened, QList<QUrl>{billing});  // the handler gets it whole
    EXPECT_FALSE(test::await(UriUtils::tryLaunch(QUrl(QStringLiteral("no scheme?token=s3cret")))));

    EXPECT_EQ(printer->lines, (QStringList{
                                  "Debug UriUtils: launching [https://example.com/billing#plans]",
                                  "Debug UriUtils: launching [no scheme]",
                                  "Warning UriUtils: can't launch [no scheme]",
                              }));
    Logger::setRoot(nullptr, LoggerLevel::all);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

}  // namespace
}  // namespace quillon

#include "uri_utils_test.moc"
