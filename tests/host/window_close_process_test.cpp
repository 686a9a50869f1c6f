// The real program on a virtual X display of its own, seen from the desktop:
// the close request a window manager sends when the user presses the
// window's close button, what the window does on screen, and how the
// program ends.
#include "account_service_process.hpp"
#include "program_on_display.hpp"

#include "credential_store/secret_service_credential_store.hpp"
#include "features/auth/data/auth_storage.hpp"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;
using MapState = VirtualDisplay::MapState;

class WindowCloseProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ready()) << display.error().toStdString();
        // A desktop with a tray: hiding is then a way back, not a loss.
        ASSERT_TRUE(display.ownTray());
    }

    VirtualDisplay display;
};

TEST_F(WindowCloseProcess, HideTakesTheWindowOffTheScreenAndTheProgramStaysUntilTerminated) {
    Program program(display);
    ASSERT_TRUE(program.preset("action_at_close", QStringLiteral("hide")));
    const auto window = startShown(display, program);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(display.title(window).startsWith(QStringLiteral("Quillon")))
        << display.title(window).toStdString();
    saveScreen(display, "window_close_before_hide.png");

    display.requestClose(window);
    EXPECT_TRUE(spinUntil([&] { return display.mapState(window) == MapState::unmapped; }))
        << program.appLog().toStdString();
    EXPECT_EQ(program.process.state(), QProcess::Running);

    program.process.terminate();
    ASSERT_TRUE(program.process.waitForFinished(30000));
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0) << program.output().toStdString();
}

TEST_F(WindowCloseProcess, ExitEndsTheProgramWhenTheDisconnectHangsAndKeepsTheSettings) {
    AccountServiceProcess service;
    platform::SecretServiceCredentialStore keyring;
    // The sign-in the program began: its state waits in the keyring.
    ASSERT_TRUE(await(keyring.write(AuthStorage::pendingStateKey, "state-1")));
    Program program(display);
    for (const auto& key : service.addresses.keys())
        program.env.insert(key, service.addresses.value(key));
    // The host takes the stop, but its answer never reaches the library.
    program.env.insert("QUILLON_ENGINE_UNANSWERED_CALL", "com.pelmark.app/method#stop");
    ASSERT_TRUE(program.preset("intro_completed", true));
    ASSERT_TRUE(program.preset("action_at_close", QStringLiteral("exit")));
    const auto window = startShown(display, program);
    ASSERT_NE(window, 0u);

    ASSERT_TRUE(program.handOver(service.callbackFor("state-1")));
    ASSERT_TRUE(
        spinUntil([&] { return program.appLog().contains("Pelmark-core setup done"); }, 30s))
        << program.appLog().toStdString();

    // Connect through the tray menu: a right click on the icon, then its
    // first item from the keyboard.
    ASSERT_TRUE(display.openTrayMenu(program.process.processId()))
        << display.describe().toStdString();
    saveScreen(display, "window_close_tray_menu.png");
    ASSERT_TRUE(display.input({"key", "Down", "Return"}));
    // Connected: the window's badge shows the delay, "-ms" otherwise.
    const QRegularExpression connectedBadge(QStringLiteral(" \\d+ms$"));
    ASSERT_TRUE(
        spinUntil([&] { return connectedBadge.match(display.title(window)).hasMatch(); }, 30s))
        << display.title(window).toStdString() << program.hostLog().toStdString();
    saveScreen(display, "window_close_connected.png");

    // Moved just before the close: the exit must not lose it.
    display.move(window, QPoint(40, 30));
    QElapsedTimer ending;
    ending.start();
    display.requestClose(window);
    ASSERT_TRUE(program.process.waitForFinished(10000)) << program.appLog().toStdString();
    const auto took = std::chrono::milliseconds(ending.elapsed());
    EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process.exitCode(), 0) << program.output().toStdString();
    // It waited for the disconnect, but not much longer.
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 6s);
    EXPECT_TRUE(program.hostLog().contains("method stop")) << program.hostLog().toStdString();
    EXPECT_TRUE(program.appLog().contains("error aborting connection on quit"))
        << program.appLog().toStdString();
    const auto settings = program.settings();
    EXPECT_EQ(settings->get("window_position"), platform::StoredValue(QStringLiteral("40.0,30.0")));
    EXPECT_EQ(settings->get("action_at_close"), platform::StoredValue(QStringLiteral("exit")));
}

}  // namespace
}  // namespace quillon::test
