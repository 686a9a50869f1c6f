/*
 * Pins the exact text that the console and file printers write, and how the file printer opens,
 * empties, reuses and gives up its file. Records get a fixed time and the fixture sets the time
 * zone to UTC, so whole lines can be compared. The file tests read the file back while the printer
 * is still alive, so each record must be out of its buffers by the time onLog returns.
 */
#include "core/logger/console_printer.hpp"
#include "core/logger/file_log_printer.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <ctime>

namespace quillon {
namespace {

using namespace std::chrono;

// 2024-01-02 12:34:56 UTC plus the given microseconds.
LogTime at(microseconds extra) {
    return time_point_cast<microseconds>(sys_days{year(2024) / 1 / 2} + 12h + 34min + 56s) + extra;
}

// The default of 789 ms prints as ".789". The fixed 7 appears in none of the expected lines.
LogRecord record(const LoggerLevel& level, QString logger, QString message, microseconds extra = 789ms,
                 std::optional<Failure> error = {}, QString stackTrace = {}) {
    return LogRecord{level, std::move(message), {}, std::move(logger), at(extra), 7, std::move(error),
                     std::move(stackTrace)};
}

// Returns raw bytes, so line ends and stray NUL bytes are compared as they are stored.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class Printers : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("TZ", "UTC");
        // The C library rereads TZ here; otherwise local times could still follow the machine's
        // own zone.
        tzset();
    }
    QTemporaryDir dir;
    QString logFile() const { return dir.filePath(QStringLiteral("app.log")); }
};

TEST_F(Printers, ConsoleLines) {
    const Failure boom = PlainError{QStringLiteral("boom")};
    // The fraction has three digits when the time falls on a whole millisecond and six otherwise:
    // 0 us gives ".000", 1 us gives ".000001", and 5 ms + 42 us gives ".005042".
    struct Case {
        LogRecord record;
        QByteArray expected;
    } cases[] = {
        {record(LoggerLevel::info, "bootstrap", "initializing [app info]"),
         "12:34:56.789 [INFO]     [bootstrap] initializing [app info]\n"},
        {record(LoggerLevel::debug, "Db", "opened", 5ms + 42us), "12:34:56.005042 [DEBUG]    [Db] opened\n"},
        {record(LoggerLevel::warning, "x", "slow", 0us), "12:34:56.000 [WARNING]  [x] slow\n"},
        // The error stays out of the console; the stack trace follows the line.
        {record(LoggerLevel::error, "app", "failed", 1us, boom, "#0 main\n#1 start"),
         "12:34:56.000001 [ERROR]    [app] failed\n#0 main\n#1 start\n"},
    };
    for (const auto& c : cases) {
        QByteArray out;
        // The printer writes to the given function, so no capture of standard output is needed.
        // Appending also copes with a line and its stack trace arriving in separate calls.
        ConsolePrinter([&](const QByteArray& text) { out += text; }).onLog(c.record);
        EXPECT_EQ(out, c.expected);
    }
    // Level and brackets are padded to ten characters so the logger names line up: "[INFO]" gets
    // four spaces and "[WARNING]" one, before the separating space.
    for (const auto* level : {&LoggerLevel::debug, &LoggerLevel::info, &LoggerLevel::warning, &LoggerLevel::error})
        EXPECT_EQ(ConsolePrinter::paddedLevel(*level).size(), 10) << level->name.toStdString();
}

TEST_F(Printers, FileLinesWithErrorAndStackTrace) {
    FileLogPrinter printer(logFile());
    printer.onLog(record(LoggerLevel::info, "bootstrap", "initializing [app info]"));
    // Unlike the console, the file shows the error, on a line of its own before the stack trace.
    // This trace already ends in a line end, and no blank line may follow it.
    printer.onLog(record(LoggerLevel::error, "ConnectionNotifier", "connect failed", 3us,
                         Failure(PlainError{"timed out"}), "#0 connect\n#1 toggle\n"));
    // An error without a stack trace adds its own line and nothing more.
    printer.onLog(record(LoggerLevel::warning, "w", "odd", 250ms, Failure(PlainError{"e"})));
    EXPECT_EQ(readAll(logFile()),
              "12:34:56.789 - [I] bootstrap: initializing [app info]\n"
              "12:34:56.000003 - [E] ConnectionNotifier: connect failed\n"
              "timed out\n"
              "#0 connect\n#1 toggle\n"
              "12:34:56.250 - [W] w: odd\n"
              "e\n");
}

TEST_F(Printers, FileIsEmptiedAtFirstWriteAndSurvivesOutsideTruncation) {
    {
        QFile old(logFile());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("left over from the last run\n");
    }
    FileLogPrinter printer(logFile());
    EXPECT_EQ(readAll(logFile()), "left over from the last run\n") << "opened only at first use";
    printer.onLog(record(LoggerLevel::info, "a", "one"));
    // Only the first write empties the file; this one must append.
    printer.onLog(record(LoggerLevel::info, "a", "two"));
    EXPECT_EQ(readAll(logFile()), "12:34:56.789 - [I] a: one\n12:34:56.789 - [I] a: two\n");

    // Another component empties the file while the printer holds it open.
    {
        QFile f(logFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }
    // The two lines before took 26 bytes each. Writing on at the old offset of 52 in the emptied
    // file would leave a gap that reads as NUL bytes, so the record has to land at the file's
    // current end.
    printer.onLog(record(LoggerLevel::info, "a", "three"));
    const QByteArray after = readAll(logFile());
    EXPECT_FALSE(after.contains('\0'));
    EXPECT_EQ(after, "12:34:56.789 - [I] a: three\n");
}

TEST_F(Printers, DisposeEmptiesAnUnwrittenFileAndEndsWriting) {
    QFile old(logFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    FileLogPrinter printer(logFile());
    // Nothing was logged, yet disposing still clears the old content, so an earlier run's text
    // does not pass for this one's.
    printer.dispose();
    EXPECT_EQ(readAll(logFile()), "");
    printer.onLog(record(LoggerLevel::info, "a", "late"));
    EXPECT_EQ(readAll(logFile()), "") << "a disposed printer writes nothing";
}

// A file that cannot be opened is tried once: one line on stderr, nothing
// thrown, and the records after it are dropped without another try.
TEST_F(Printers, UnopenableFileIsSkippedQuietly) {
    const QString path = dir.filePath(QStringLiteral("app.log"));
    // A directory in the file's place makes opening fail even for a user whom file permissions do
    // not stop.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("app.log")));
    testing::internal::CaptureStderr();
    {
        // The scope destroys the printer before stderr is read, so output from its destruction is
        // counted too.
        FileLogPrinter printer(path);
        EXPECT_NO_THROW(printer.onLog(record(LoggerLevel::info, "a", "lost")));
        EXPECT_NO_THROW(printer.onLog(record(LoggerLevel::info, "a", "lost too")));
        EXPECT_NO_THROW(printer.dispose());
    }
    const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(errors.count(QStringLiteral("could not open ") + path), 1) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("could not write"))) << errors.toStdString();
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(path).isEmpty());
}

}  // namespace
}  // namespace quillon
