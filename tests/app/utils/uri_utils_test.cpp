#include "core/utils/uri_utils.hpp"

#include "core/logger/logger.hpp"
#include "core/state/container.hpp"
#include "support/fake_opener.hpp"
#include "support/support.hpp"
#include "core/utils/url_opener.hpp"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryFile>

#include <unistd.h>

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

// While it exists, what the process writes on its standard output and error
// goes into `fd`.
class ConsoleInto {
public:
    explicit ConsoleInto(int fd) : m_out(dup(1)), m_err(dup(2)) {
        dup2(fd, 1);
        dup2(fd, 2);
    }
    ~ConsoleInto() {
        dup2(m_out, 1);
        dup2(m_err, 2);
        close(m_out);
        close(m_err);
    }
    ConsoleInto(const ConsoleInto&) = delete;
    ConsoleInto& operator=(const ConsoleInto&) = delete;

private:
    int m_out;
    int m_err;
};

class UriUtilsTest : public ::testing::Test {
protected:
    UriUtilsTest() { Logger::setRoot(printer, LoggerLevel::all); }
    ~UriUtilsTest() override { Logger::setRoot(nullptr, LoggerLevel::all); }

    std::shared_ptr<RecordingPrinter> printer = std::make_shared<RecordingPrinter>();
    Container container{Environment::dev};
};

TEST_F(UriUtilsTest, HandsLinksToTheDesktopAndLogsThemWithoutQuery) {
    Opener opener;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener, "open");
    const QUrl billing(QStringLiteral("https://user:pw@example.com/billing?token=s3cret#plans"));
    EXPECT_TRUE(test::await(UriUtils::tryLaunch(container, billing)));
    EXPECT_EQ(opener.opened, QList<QUrl>{billing});  // the handler gets it whole
    EXPECT_FALSE(test::await(
        UriUtils::tryLaunch(container, QUrl(QStringLiteral("no scheme?token=s3cret")))));

    EXPECT_EQ(printer->lines, (QStringList{
                                  "Debug UriUtils: launching [https://example.com/billing#plans]",
                                  "Debug UriUtils: launching [no scheme]",
                                  "Warning UriUtils: can't launch [no scheme]",
                              }));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// The desktop's opener reports whether it found a browser only when it
// exits (xdg-open exits with 3 when it has none); until then the link is
// not taken, and what the opener prints stays out of the console.
TEST_F(UriUtilsTest, TheOpenerProgramDecidesWhenItExits) {
    test::FakeOpener program;
    container.overrideWith<UrlOpener>(
        [&](Container& c) { return std::make_unique<ProcessUrlOpener>(c, program.program()); });
    const QUrl page(QStringLiteral("https://example.com/login?state=abc&cb=quillon%3A%2F%2Fauth"));

    QTemporaryFile console;
    ASSERT_TRUE(console.open());
    std::optional<ConsoleInto> captured(std::in_place, console.handle());
    struct Case {
        int exit;
        bool opened;
    };
    qsizetype runs = 0;
    for (const Case c : {Case{3, false}, Case{0, true}}) {
        program.hold();
        auto opening = UriUtils::tryLaunch(container, page);
        ++runs;
        ASSERT_TRUE(test::spinUntil([&] { return program.links().size() == runs; }));
        EXPECT_FALSE(opening.isReady());
        program.exitWith(c.exit);
        EXPECT_EQ(test::await(std::move(opening)), c.opened);
    }
    captured.reset();
    EXPECT_EQ(program.links(),
              (QStringList{page.toString(QUrl::FullyEncoded), page.toString(QUrl::FullyEncoded)}));
    EXPECT_FALSE(console.readAll().contains(test::FakeOpener::kNoise));
    EXPECT_TRUE(
        printer->lines.contains("Warning UriUtils: can't launch [https://example.com/login]"));

    // No opener program at all.
    Container other(Environment::dev);
    other.overrideWith<UrlOpener>([](Container& c) {
        return std::make_unique<ProcessUrlOpener>(c, QStringLiteral("/nonexistent/opener"));
    });
    EXPECT_FALSE(test::await(UriUtils::tryLaunch(other, page)));
}

}  // namespace
}  // namespace quillon

#include "uri_utils_test.moc"
