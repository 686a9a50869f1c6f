/*
 * Runs the log repository's init() against real files in a temporary home and checks that it
 * leaves two empty logs there, private to their owner. The fixture pins the path resolver to a
 * nested working directory that does not exist yet, so init() has to create it. Other tests put
 * content, an open printer or a directory in the way first, then read the files back. The last one
 * reaches the same init() through the container's provider, including a retry after a failure.
 */
#include "features/log/data/log_repository.hpp"
#include "core/directories/app_directories.hpp"
#include "core/logger/file_log_printer.hpp"
#include "features/log/model/log_failure.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>  // umask

namespace quillon {
namespace {

// A file that cannot be opened gives "<missing>", so a check for empty content also proves that
// the file exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The parent folder is made first. ASSERT_TRUE leaves only this helper, not the calling test.
void write(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

LogRecord record(const QString& message) {
    return LogRecord{LoggerLevel::info, message, {}, QStringLiteral("app"), {}, 1, {}, {}};
}

class LogFilesTest : public ::testing::Test {
protected:
    QString workingDir() const { return home.file(QStringLiteral("work/nested")); }
    // The factory ties the resolver to workingDir(). The provider test calls this before it asks
    // for the provider, so both look at the same core log.
    LogPathResolver& paths() {
        return container.get<LogPathResolver>(QString(), [this](Container& c) {
            return std::make_unique<LogPathResolver>(c, workingDir());
        });
    }
    Result<void> init() { return test::await(LogRepositoryImpl(paths()).init()); }

    test::TempHome home;
    Container container{Environment::dev};
};

TEST_F(LogFilesTest, NamesBothFilesInTheWorkingDirectoryFromTheLoadedDirectories) {
    ASSERT_TRUE(test::await(container.get<AppDirectories>().future()));
    auto& resolver = container.get<LogPathResolver>();
    const QString dir = container.get<AppDirectories>().state().value().workingDir;
    EXPECT_EQ(resolver.appFile(), QDir(dir).filePath("app.log"));
    EXPECT_EQ(resolver.coreFile(), QDir(dir).filePath("box.log"));
}

TEST_F(LogFilesTest, CreatesAMissingWorkingDirectoryWithTwoEmptyFiles) {
    ASSERT_FALSE(QDir(workingDir()).exists());
    ASSERT_TRUE(init());
    EXPECT_EQ(readAll(paths().appFile()), QByteArray());
    EXPECT_EQ(readAll(paths().coreFile()), QByteArray());
}

// Logs can carry addresses and account details: owner only, from their
// creation on, whatever the umask.
TEST_F(LogFilesTest, LogsAndTheirFolderAreTheOwnersAlone) {
    // With an umask of 0 nothing masks the modes, so 0600 and 0700 must come from the code that
    // creates the files and the folder.
    const mode_t before = ::umask(0);
    FileLogPrinter printer(home.file(QStringLiteral("printed/app.log")));
    QDir().mkpath(home.file(QStringLiteral("printed")));
    printer.onLog(record(QStringLiteral("a line")));
    printer.dispose();
    const bool initialised = bool(init());
    ::umask(before);
    // Asserted only now because a failed ASSERT returns at once, and the umask belongs to the
    // whole process: later tests would run with 0.
    ASSERT_TRUE(initialised);
    EXPECT_EQ(test::modeOf(home.file(QStringLiteral("printed/app.log"))), 0600);
    EXPECT_EQ(test::modeOf(paths().appFile()), 0600);
    EXPECT_EQ(test::modeOf(paths().coreFile()), 0600);
    EXPECT_EQ(test::modeOf(workingDir()), 0700);
}

TEST_F(LogFilesTest, EmptiesBothFilesUnderAnOpenAppendingPrinter) {
    write(paths().coreFile(), "engine lines\n");
    FileLogPrinter printer(paths().appFile());
    // Longer than the line written after the reset, so a printer that kept its old offset would
    // leave a gap of zero bytes before "after".
    printer.onLog(record(QStringLiteral("before the reset, a long enough line")));
    ASSERT_FALSE(readAll(paths().appFile()).isEmpty());

    ASSERT_TRUE(init());
    EXPECT_EQ(readAll(paths().coreFile()), QByteArray());
    EXPECT_EQ(readAll(paths().appFile()), QByteArray());

    // The printer goes on at the start of the emptied file, not after a gap.
    printer.onLog(record(QStringLiteral("after")));
    printer.dispose();
    const QByteArray after = readAll(paths().appFile());
    EXPECT_FALSE(after.contains('\0'));
    EXPECT_FALSE(after.contains("before"));
    EXPECT_TRUE(after.contains("app: after")) << after.toStdString();
}

TEST_F(LogFilesTest, ACoreLogThatIsADirectoryFailsAndLeavesTheAppLog) {
    // A directory at the log's path cannot be opened for writing, which makes init() fail.
    ASSERT_TRUE(QDir().mkpath(paths().coreFile()));
    write(paths().appFile(), "kept\n");
    const auto result = init();
    ASSERT_FALSE(result);
    const auto* failure = result.error().as<LogFailure>();
    ASSERT_NE(failure, nullptr) << result.error().toString().toStdString();
    EXPECT_TRUE(failure->is<LogUnexpectedFailure>());
    EXPECT_TRUE(failure->toString().startsWith("LogFailure.unexpected(error: could not empty"))
        << failure->toString().toStdString();
    // The failure has to come before the app log is emptied.
    EXPECT_EQ(readAll(paths().appFile()), "kept\n");
}

TEST_F(LogFilesTest, TheProviderFailsWithTheFailureOfInit) {
    ASSERT_TRUE(QDir().mkpath(paths().coreFile()));
    const auto result = test::await(container.get<LogRepositoryProvider>().future());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is<LogFailure>());

    QDir(paths().coreFile()).removeRecursively();
    // The provider holds the failed result, so it has to run init() again once the path is free.
    container.get<LogRepositoryProvider>().refresh();
    EXPECT_TRUE(test::await(container.get<LogRepositoryProvider>().future()));
    EXPECT_EQ(readAll(paths().coreFile()), QByteArray());
}

}  // namespace
}  // namespace quillon
