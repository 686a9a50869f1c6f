// The real program on a virtual X display of its own, seen from the desktop:
// the close request a window manager sends when the user presses the
// window's close button, what the window does on screen, and how the
// program ends.
#include "account_service_process.hpp"
#include "virtual_display.hpp"

#include "credential_store/secret_service_credential_store.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "key_value_store/json_file_key_value_store.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;
using MapState = VirtualDisplay::MapState;

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The program on `display`, with its settings, logs and working files in a
// throw-away home.
struct Program {
    TempHome home;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    explicit Program(const VirtualDisplay& display) {
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", display.name());
        env.remove("WAYLAND_DISPLAY");
        env.insert("QUILLON_HOME", home.path());
        env.insert("QUILLON_HOST_LOG", home.file("host.log"));
    }
    // Settings in place before the program starts.
    bool preset(const QString& key, const platform::StoredValue& value) {
        QDir().mkpath(home.file("support"));
        platform::JsonFileKeyValueStore settings(home.file("support/preferences.json"));
        return await(settings.set(key, value));
    }
    std::unique_ptr<platform::JsonFileKeyValueStore> settings() const {
        return std::make_unique<platform::JsonFileKeyValueStore>(
            home.file("support/preferences.json"));
    }
    void start() {
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUILLON_BIN_DIR "/quillon"), {});
    }
    // A later start with a link, which it hands to the running program.
    bool handOver(const QString& link) {
        QProcess later;
        auto e = env;
        e.insert("QUILLON_HOST_LOG", home.file("later.log"));
        later.setProcessEnvironment(e);
        later.start(QStringLiteral(QUILLON_BIN_DIR "/quillon"), {link});
        return later.waitForFinished(30000) && later.exitCode() == 0;
    }
    QString hostLog() const { return readAll(home.file("host.log")); }
    QString appLog() const {
        QDirIterator it(home.path(), {"app.log"}, QDir::Files, QDirIterator::Subdirectories);
        return it.hasNext() ? readAll(it.next()) : QString();
    }
    QString output() { return QString::fromUtf8(process.readAllStandardError()); }
    // Once the root view is mounted, a close request goes by the close action.
    bool mounted() const { return appLog().contains("current app state"); }
    ~Program() {
        if (process.state() == QProcess::NotRunning) return;
        process.kill();
        process.waitForFinished(10000);
    }
};

void saveScreen(VirtualDisplay& display, const QString& name) {
    QDir().mkpath(QStringLiteral(QUILLON_SCREENSHOT_DIR));
    EXPECT_TRUE(display.grab().save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/") + name));
}

class WindowCloseProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ready()) << display.error().toStdString();
        // A desktop with a tray: hiding is then a way back, not a loss.
        ASSERT_TRUE(display.ownTray());
    }

    // Starts the program and gives its main window once it is on screen.
    VirtualDisplay::Window startShown(Program& program) {
        program.start();
        std::optional<VirtualDisplay::Window> window;
        EXPECT_TRUE(spinUntil(
            [&] {
                window = display.managedWindowOf(program.process.processId());
                return window && program.mounted() &&
                       display.drawn(display.geometry(*window).value_or(QRect(0, 0, 1, 1)));
            },
            30s))
            << program.hostLog().toStdString() << program.output().toStdString();
        return window.value_or(0);
    }

    VirtualDisplay display;
};

TEST_F(WindowCloseProcess, HideTakesTheWindowOffTheScreenAndTheProgramStaysUntilTerminated) {
    Program program(display);
    ASSERT_TRUE(program.preset("action_at_close", QStringLiteral("hide")));
    const auto window = startShown(program);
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
    const auto window = startShown(program);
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
