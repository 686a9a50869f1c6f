/*
 * Starts the built program as a process of its own, offscreen and in a temporary home, and judges
 * it from outside by its exit, its standard error and its logs. HostRun prepares the environment,
 * and a test adds arguments before it starts the process. The logs are polled with spinUntil,
 * since the program gives no other sign of how far it has come.
 */
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace quillon::test {
namespace {

// The home is declared before the process and so outlives it: if an ASSERT ends a test early,
// QProcess kills the running program before its folder goes.
struct HostRun {
    TempHome home;
    QProcess process;

    explicit HostRun(const QString& program = QStringLiteral(QUILLON_BIN_DIR "/quillon")) {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLON_HOME", home.path());
        env.insert("QUILLON_HOST_LOG", home.file("host.log"));
        process.setProcessEnvironment(env);
        process.setProgram(program);
    }
    // Gives an empty string while the file does not exist yet, so it can be polled from the moment
    // of the start.
    QString log() const {
        QFile f(home.file("host.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST(ProcessTest, StartsTheLibraryShowsItsWindowAndQuitsOnRequest) {
    HostRun run;
    run.process.setArguments({"--quit-after-start"});
    run.process.start();
    ASSERT_TRUE(run.process.waitForFinished(30000));
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0) << run.process.readAllStandardError().toStdString();
    EXPECT_TRUE(run.log().contains("[MainWindow] application library started, status=0"))
        << run.log().toStdString();
}

TEST(ProcessTest, EndsInOrderOnSigterm) {
    HostRun run;
    run.process.start();
    // The signal has to wait for this line; sent earlier, it could end the program before it is
    // ready to handle it.
    ASSERT_TRUE(
        spinUntil([&] { return run.log().contains("[MainWindow] application library started"); },
                  std::chrono::seconds(30)));
    run.process.terminate();
    ASSERT_TRUE(run.process.waitForFinished(30000));
    // A program killed by the signal itself would report CrashExit, so NormalExit shows that it
    // handled SIGTERM.
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_TRUE(run.log().contains("[AppDelegate] quitting, code=0"));
}

// The library the program loads exports little more than its entry point; the
// engine link it opens must still find what it calls back.
TEST(ProcessTest, TheLoadedLibrarySetsTheEngineUpThroughItsLink) {
    HostRun run;
    run.process.start();
    const auto appLog = [&] {
        QFile f(run.home.file("support/app.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    ASSERT_TRUE(spinUntil([&] { return appLog().contains("initializing [system tray]"); },
                          std::chrono::seconds(30)))
        << appLog().toStdString();
    EXPECT_TRUE(appLog().contains("Pelmark-core setup done")) << appLog().toStdString();
    run.process.terminate();
    ASSERT_TRUE(run.process.waitForFinished(30000));
}

TEST(ProcessTest, AMissingPropertyEndsStartUpWithAClearMessage) {
    TempHome bundle;
    // The copy reads the info file beside it, so the built program's own stays untouched.
    ASSERT_TRUE(QFile::copy(QUILLON_BIN_DIR "/quillon", bundle.file("quillon")));
    QFile info(bundle.file("quillon-info.json"));
    ASSERT_TRUE(info.open(QIODevice::WriteOnly));
    // The key is present but holds a number, which counts as having no text value.
    info.write(R"({"SERVICE_IDENTIFIER": "com.pelmark.app", "BASE_BUNDLE_IDENTIFIER": 7})");
    info.close();
    HostRun run(bundle.file("quillon"));
    run.process.start();
    ASSERT_TRUE(run.process.waitForFinished(30000));
    EXPECT_EQ(run.process.exitCode(), 78);
    const QString err = QString::fromUtf8(run.process.readAllStandardError());
    EXPECT_TRUE(err.contains("no text value for BASE_BUNDLE_IDENTIFIER")) << err.toStdString();
}

}  // namespace
}  // namespace quillon::test
