// The real program's window under a window manager that frames it: where it
// comes back at the next start, and how a later start brings it forward.
#include "account_service_process.hpp"
#include "program_on_display.hpp"

#include "credential_store/secret_service_credential_store.hpp"
#include "features/auth/data/auth_storage.hpp"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;
using MapState = VirtualDisplay::MapState;

class WindowProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ready()) << display.error().toStdString();
        ASSERT_TRUE(display.runWindowManager());
        ASSERT_TRUE(display.ownTray());
    }

    // Where the window's client area is on the screen.
    QRect placeOf(VirtualDisplay::Window window) {
        return display.geometry(window).value_or(QRect());
    }

    VirtualDisplay display;
};

// Read from the file as it is: opening a store on it would clear away the
// temporary file of a write the program is making.
std::optional<QPointF> storedPosition(const Program& program) {
    const QJsonObject values =
        QJsonDocument::fromJson(readAll(program.home.file("support/preferences.json")).toUtf8())
            .object();
    const QStringList xy =
        values.value("window_position").toObject().value("value").toString().split(',');
    if (xy.size() != 2) return std::nullopt;
    return QPointF(xy[0].toDouble(), xy[1].toDouble());
}

TEST_F(WindowProcess, TheWindowComesBackWhereTheUserLeftItAtEveryStart) {
    Program program(display);
    ASSERT_TRUE(program.preset("window_position", QStringLiteral("100.0,50.0")));
    auto window = startShown(display, program);
    ASSERT_NE(window, 0u);
    // Dragged by the user: the window manager moves its frame.
    ASSERT_TRUE(display.input({"windowmove", QString::number(window), "150", "120"}));
    ASSERT_TRUE(spinUntil([&] {
        const auto saved = storedPosition(program);
        return saved && (*saved - QPointF(150, 120)).manhattanLength() < 60;
    }))
        << display.describe().toStdString() << readAll(program.home.file("support/preferences.json")).toStdString()
        << program.appLog().toStdString();
    const QRect left = placeOf(window);
    ASSERT_TRUE(program.terminate()) << program.output().toStdString();

    for (int start = 2; start <= 4; ++start) {
        SCOPED_TRACE(start);
        window = startShown(display, program);
        ASSERT_NE(window, 0u);
        EXPECT_TRUE(spinUntil([&] { return placeOf(window) == left; }, 10s))
            << "left at " << left.x() << "," << left.y() << ", shown at " << placeOf(window).x()
            << "," << placeOf(window).y();
        if (start == 4) saveScreen(display, "window_restored_under_window_manager.png");
        ASSERT_TRUE(program.terminate()) << program.output().toStdString();
    }
}

TEST_F(WindowProcess, ALaterStartBringsTheHiddenOrMinimisedWindowForward) {
    AccountServiceProcess service;
    platform::SecretServiceCredentialStore keyring;
    const struct {
        const char* name;
        bool silentStart;  // else shown, then minimised
        bool signInLink;   // else nothing is handed over
    } cases[] = {
        {"hidden in the tray, the sign-in link", true, true},
        {"minimised, nothing", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sign-in the program began: its state waits in the keyring.
        ASSERT_TRUE(await(keyring.remove(AuthStorage::accessKey)));
        ASSERT_TRUE(await(keyring.write(AuthStorage::pendingStateKey, "state-1")));
        Program program(display);
        for (const auto& key : service.addresses.keys())
            program.env.insert(key, service.addresses.value(key));
        ASSERT_TRUE(program.preset("intro_completed", true));
        ASSERT_TRUE(program.preset("silent_start", c.silentStart));
        if (c.silentStart) {
            program.start();
            ASSERT_TRUE(spinUntil(
                [&] { return program.mounted() && !display.trayIcons().empty(); }, 30s))
                << program.hostLog().toStdString();
            EXPECT_FALSE(display.managedWindowOf(program.process.processId()));
        } else {
            const auto window = startShown(display, program);
            ASSERT_NE(window, 0u);
            ASSERT_TRUE(display.input({"windowminimize", QString::number(window)}));
            ASSERT_TRUE(spinUntil([&] { return display.mapState(window) != MapState::viewable; }));
        }

        ASSERT_TRUE(program.handOver(c.signInLink ? service.callbackFor("state-1") : QString()));
        std::optional<VirtualDisplay::Window> window;
        EXPECT_TRUE(spinUntil(
            [&] {
                window = shownWindow(display, program);
                return window && display.activeWindow() == window;
            },
            30s))
            << display.describe().toStdString() << program.hostLog().toStdString();
        if (c.signInLink) {
            // The callback page drew its first frame and signed in.
            EXPECT_TRUE(spinUntil(
                [&] {
                    const auto token = await(keyring.read(AuthStorage::accessKey));
                    return token && token->has_value();
                },
                30s))
                << program.appLog().toStdString();
            EXPECT_TRUE(spinUntil([&] { return shownWindow(display, program) == window; }))
                << display.describe().toStdString();
            saveScreen(display, "window_forward_after_sign_in_link.png");
        }
        EXPECT_TRUE(program.terminate()) << program.output().toStdString();
    }
}

}  // namespace
}  // namespace quillon::test
