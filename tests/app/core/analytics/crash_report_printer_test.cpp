/*
 * Checks the path from a log record to a crash report: the filters that judge a failure, the
 * mapping of levels, and the printer that turns records into breadcrumbs and events. The printer
 * works as an integration of the reporter, so it has an effect only between the reporter's start
 * and close. An event also has to pass the beforeSend filter, which a breadcrumb does not, so a
 * record can leave a breadcrumb without an event. Records are numbered as they are made, and the
 * expected messages rely on that numbering.
 */
#include "core/http_client/http_error.hpp"
#include "core/analytics/crash_report_filters.hpp"
#include "core/analytics/crash_report_printer.hpp"
#include "core/analytics/offline_crash_reporter.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// A failure of any kind, optionally wrapping another.
struct Marked {
    QString name;
    FailureMarker kind = FailureMarker::none;
    // Empty when nothing is wrapped. Nesting these gives the chains the filters have to look
    // through.
    std::optional<Failure> wrapped;
    QString toString() const { return name; }
    FailureMarker marker() const { return kind; }
    std::optional<Failure> wrappedError() const { return wrapped; }
    bool operator==(const Marked&) const = default;
};

const Failure plain = PlainError{"null dereference"};
const Failure expected = Marked{"expected", FailureMarker::expected, {}};
const Failure measured = Marked{"measured", FailureMarker::expectedMeasured, {}};
// A failure of the application's own HTTP type rather than a Marked one, to show that the filters
// recognise it as well.
const Failure network = HttpError{HttpErrorKind::connectionError, "connection refused", {}, {}, {}};
Failure unexpected(std::optional<Failure> inner) { return Marked{"unexpected", FailureMarker::unexpected, inner}; }

// Sending and logging differ in one row: a bare measured failure may be logged but not sent. Once
// wrapped as unexpected it may not be logged either. Otherwise a wrapper takes the verdict of what
// it holds, also through two layers, and an empty wrapper passes like a plain error.
TEST(CrashReportFilters, WhatMayBeSentAndLogged) {
    struct Case {
        const char* name;
        std::optional<Failure> error;
        bool send;
        bool log;
    } cases[] = {
        {"no error", std::nullopt, true, true},
        {"plain", plain, true, true},
        {"expected", expected, false, false},
        {"measured", measured, false, true},
        {"unexpected without error", unexpected(std::nullopt), true, true},
        {"unexpected plain", unexpected(plain), true, true},
        {"unexpected expected", unexpected(expected), false, false},
        {"unexpected unexpected expected", unexpected(unexpected(expected)), false, false},
        {"unexpected measured", unexpected(measured), false, false},
        {"http client", network, false, false},
        {"unexpected http client", unexpected(network), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(canSendEvent(c.error), c.send) << c.name;
        EXPECT_EQ(canLogEvent(c.error), c.log) << c.name;
    }
}

TEST(CrashReportFilters, BeforeSendDropsOrBlanksTheUser) {
    CrashReportEvent event{plain, {}, "app", CrashReportLevel::error, "boom", {{"k", 1}},
                           CrashReportUser{"bob", "bob@example.org", "203.0.113.9", "42"}};
    auto sent = crashReportBeforeSend(event, {});
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->user, (CrashReportUser{"", "", "0.0.0.0", ""}));
    // With the original user put back, one comparison of the whole event covers every other field.
    sent->user = event.user;
    EXPECT_EQ(*sent, event) << "nothing else changes";

    // The same event with a failure that must not be sent: the filter answers with no event at
    // all.
    event.throwable = unexpected(expected);
    EXPECT_FALSE(crashReportBeforeSend(event, {}));
}

// Both `all` and `debug` map to debug, while `off` has no counterpart and gives nullopt.
TEST(CrashReportFilters, LevelMapping) {
    EXPECT_EQ(toCrashReportLevel(LoggerLevel::all), CrashReportLevel::debug);
    EXPECT_EQ(toCrashReportLevel(LoggerLevel::debug), CrashReportLevel::debug);
    EXPECT_EQ(toCrashReportLevel(LoggerLevel::info), CrashReportLevel::info);
    EXPECT_EQ(toCrashReportLevel(LoggerLevel::warning), CrashReportLevel::warning);
    EXPECT_EQ(toCrashReportLevel(LoggerLevel::error), CrashReportLevel::error);
    EXPECT_EQ(toCrashReportLevel(LoggerLevel::off), std::nullopt);
}

class CrashReportPrinterTest : public ::testing::Test {
protected:
    // Starting the reporter is what connects the printer to it. The beforeSend filter is the real
    // one, so the tests see what would be left after filtering.
    void start() {
        CrashReporterOptions options;
        options.integrations.push_back(printer);
        options.beforeSend = crashReportBeforeSend;
        test::await(reporter.start(std::move(options)));
    }
    // Braced initialisers are evaluated from left to right, so the message takes the incremented
    // count and the sequence number then reads the same value: the third record is "message 3"
    // with number 3.
    LogRecord record(const LoggerLevel& level, std::optional<Failure> error = {}, QString stackTrace = {}) {
        return LogRecord{level, "message " + QString::number(++count), {}, "Widget", LogTime(std::chrono::seconds(1)),
                         count, std::move(error), std::move(stackTrace)};
    }
    std::vector<QString> breadcrumbMessages() const {
        std::vector<QString> out;
        for (const auto& b : reporter.breadcrumbs()) out.push_back(b.message);
        return out;
    }
    std::vector<QString> eventMessages() const {
        std::vector<QString> out;
        for (const auto& e : reporter.events()) out.push_back(e.message);
        return out;
    }

    OfflineCrashReporter reporter;
    std::shared_ptr<CrashReportPrinter> printer = std::make_shared<CrashReportPrinter>();
    // Counts every record made, including those the printer ignores, so expected message numbers
    // may start above 1.
    int count = 0;
};

TEST_F(CrashReportPrinterTest, LevelsBecomeBreadcrumbsAndEvents) {
    printer->onLog(record(LoggerLevel::error));  // not installed yet: ignored quietly
    start();
    EXPECT_TRUE(reporter.options().integrationNames.contains(CrashReportPrinter::kIntegrationName));
    // The ignored record was number 1, so these are 2 for debug up to 6 for off. Info, warning and
    // error (3, 4, 5) leave breadcrumbs, error alone becomes an event, and debug and off leave
    // nothing.
    for (const auto* level : {&LoggerLevel::debug, &LoggerLevel::info, &LoggerLevel::warning, &LoggerLevel::error,
                              &LoggerLevel::off})
        printer->onLog(record(*level));
    EXPECT_EQ(breadcrumbMessages(), (std::vector<QString>{"message 3", "message 4", "message 5"}));
    EXPECT_EQ(eventMessages(), (std::vector<QString>{"message 5"}));

    test::await(reporter.close());
    // Events collected before the close can still be read, so the count stays at one instead of
    // falling to zero.
    printer->onLog(record(LoggerLevel::error));
    EXPECT_EQ(eventMessages().size(), 1u) << "nothing after close";
}

TEST_F(CrashReportPrinterTest, EventAndBreadcrumbCarryTheRecord) {
    start();
    auto r = record(LoggerLevel::error, plain, "#0 main");
    r.object = QVariant(QStringList{"a"});
    printer->onLog(r);

    ASSERT_EQ(reporter.events().size(), 1u);
    const auto event = reporter.events()[0];
    EXPECT_EQ(event.throwable, plain);
    EXPECT_EQ(event.timestamp, r.time);
    EXPECT_EQ(event.logger, "Widget");
    EXPECT_EQ(event.level, CrashReportLevel::error);
    EXPECT_EQ(event.message, r.message);
    // Extra data holds just what has no field of its own in an event. The breadcrumb below has no
    // such fields for the error, stack trace and logger name, so it carries them as data, the
    // error as text.
    EXPECT_EQ(event.extra, (CrashReportData{{"LogRecord.object", *r.object}, {"LogRecord.sequenceNumber", r.sequenceNumber}}));
    EXPECT_EQ(event.user, (CrashReportUser{"", "", "0.0.0.0", ""}));

    ASSERT_EQ(reporter.breadcrumbs().size(), 1u);
    const auto crumb = reporter.breadcrumbs()[0];
    EXPECT_EQ(crumb.category, "log");
    EXPECT_EQ(crumb.type, "debug");
    EXPECT_EQ(crumb.level, CrashReportLevel::error);
    EXPECT_EQ(crumb.data, (CrashReportData{{"LogRecord.object", *r.object},
                                           {"LogRecord.error", "null dereference"},
                                           {"LogRecord.stackTrace", "#0 main"},
                                           {"LogRecord.loggerName", "Widget"},
                                           {"LogRecord.sequenceNumber", r.sequenceNumber}}));
}

TEST_F(CrashReportPrinterTest, ExpectedFailuresStayOutOrInTheTrailOnly) {
    start();
    // Records 1 and 2 are refused for both uses, whether the expected failure is wrapped or bare.
    printer->onLog(record(LoggerLevel::error, unexpected(expected)));
    printer->onLog(record(LoggerLevel::warning, expected));
    EXPECT_TRUE(reporter.breadcrumbs().empty());
    EXPECT_TRUE(reporter.events().empty());

    printer->onLog(record(LoggerLevel::error, measured));
    EXPECT_EQ(breadcrumbMessages(), (std::vector<QString>{"message 3"}));
    EXPECT_TRUE(reporter.events().empty()) << "the last filter drops it";

    // An unexpected failure around a plain one is a real bug, so record 4 becomes an event.
    printer->onLog(record(LoggerLevel::error, unexpected(plain)));
    EXPECT_EQ(eventMessages(), (std::vector<QString>{"message 4"}));
}

TEST_F(CrashReportPrinterTest, KeepsOnlyTheLatestInMemory) {
    start();
    // Five more than the reporter keeps: 105 records leave 100 events, and the newest breadcrumb
    // is still the last record, "message 105".
    for (int i = 0; i < 105; ++i) printer->onLog(record(LoggerLevel::error));
    EXPECT_EQ(reporter.events().size(), 100u);
    EXPECT_EQ(reporter.breadcrumbs().back().message, QStringLiteral("message %1").arg(count));
}

}  // namespace
}  // namespace quillon
