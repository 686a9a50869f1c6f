// Keys held on a real X server, with its own repeats, as the program asks
// for them: a held key acts once, wherever it is held. The application of
// this test lives on an X server of its own, so it has its own main.
#include "held_keys.hpp"

#include "app/features/screen_fixture.hpp"
#include "core/router/dialog/dialog_layer.hpp"
#include "core/router/dialog/dialog_texts.hpp"
#include "core/router/dialog/warp_license_dialog.hpp"
#include "core/widget/link_focus_stops.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/intro/widget/intro_page.hpp"
#include "support/freed_memory.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::spin;
using test::spinUntil;

// What the keyboard sends the application's windows, as the toolkit reads it
// from the server.
class KeysSeen : public QObject {
public:
    KeysSeen() { qApp->installEventFilter(this); }
    int presses = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched->isWindowType() && event->spontaneous()) {
            if (event->type() == QEvent::KeyPress) ++presses;
            if (event->type() == QEvent::KeyRelease) ++releases;
        }
        return false;
    }
};

class HeldKeysTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        ASSERT_TRUE(HeldKeys::askForPressesAndOneRelease()) << "the X server keeps sending a release per repeat";
    }

    void activate() {
        root.show();
        root.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    }

    // The user's key through the server's test extension, as a keyboard's.
    static bool xdotool(const QStringList& arguments) {
        QProcess tool;
        tool.start(QStringLiteral("xdotool"), arguments);
        return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // Holds `key` down until the server has repeated it `repeats` times, and
    // lets it go; returns once the application has read the release.
    void hold(const char* key, int repeats) {
        KeysSeen seen;
        ASSERT_TRUE(xdotool({"keydown", key}));
        const bool repeated = spinUntil([&] { return seen.presses > repeats; }, 30s);
        ASSERT_TRUE(xdotool({"keyup", key}));
        ASSERT_TRUE(repeated) << "the server repeated " << key << " " << seen.presses - 1 << " times";
        ASSERT_TRUE(spinUntil([&] { return seen.releases > 0; }, 30s));
        spin();
        // The server told the hold as presses and one release.
        EXPECT_EQ(seen.releases, 1) << key;
    }

    WebPages pages() { return container.get<ServiceEndpointsNotifier>().webPages(); }
    QStringList opened() const {
        QStringList shown;
        for (const QUrl& page : browser.opened) shown << page.toString();
        return shown;
    }
};

// Enter held on a link of the intro or of the WARP consent opens its page
// once: on the release that ends the press it saw begin.
TEST_F(HeldKeysTest, EnterHeldOnALinkOpensItsPageOnce) {
    auto* intro = show(new IntroPage(holders));
    auto* layer = new DialogLayer(holders, &root);
    activate();
    struct Case {
        QString stop;
        std::function<QUrl()> page;
        bool inWarpDialog;
    };
    const Case cases[] = {
        {"focus-" + IntroPage::kTermsTarget, [&] { return pages().terms(); }, false},
        {"focus-" + IntroPage::kLicenseTarget, [&] { return pages().license(); }, false},
        {"focus-" + dialog_texts::kWarpTermsLink,
         [] { return WarpLicenseDialog::pageOf(dialog_texts::kWarpTermsLink); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stop.toStdString());
        if (c.inWarpDialog) {
            [](Flow<bool> consent) -> QCoro::Task<> { co_await std::move(consent).task(); }(
                container.get<DialogNotifier>().showWarpLicense());
            ASSERT_TRUE(spinUntil([&] { return layer->top() != nullptr; }));
        }
        auto* stop = (c.inWarpDialog ? static_cast<QWidget*>(layer) : intro)->findChild<LinkFocusTarget*>(c.stop);
        ASSERT_NE(stop, nullptr);
        stop->setFocus(Qt::OtherFocusReason);
        browser.opened.clear();
        hold("Return", 12);
        EXPECT_EQ(opened(), QStringList{c.page().toString()});
    }
}

// Tab held across the intro passes every stop: at most the page of the stop
// where it is let go opens.
TEST_F(HeldKeysTest, TabHeldAcrossTheIntroOpensAtMostOnePage) {
    show(new IntroPage(holders));
    activate();
    find("localePrefTile")->setFocus(Qt::OtherFocusReason);
    hold("Tab", 16);
    auto* last = qobject_cast<LinkFocusTarget*>(QApplication::focusWidget());
    if (last)
        EXPECT_EQ(opened().size(), 1) << opened().join(' ').toStdString();
    else
        EXPECT_EQ(opened(), QStringList{});
}

}  // namespace
}  // namespace quillon

namespace {

// An X server of its own, Xvfb on the first free display, repeating a held
// key after 200 ms, 33 times a second.
class XServer {
public:
    XServer() {
        int named[2];
        if (pipe(named) != 0) return;
        m_pid = fork();
        if (m_pid == 0) {
            close(named[0]);
            const std::string fd = std::to_string(named[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x768x24",
                   "-ardelay", "200", "-arinterval", "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(named[1]);
        char c;
        while (m_pid > 0 && read(named[0], &c, 1) == 1 && c != '\n') m_display += c;
        close(named[0]);
    }
    ~XServer() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    bool ready() const { return !m_display.empty(); }
    std::string display() const { return ":" + m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

}  // namespace

int main(int argc, char** argv) {
    quillon::test::runWithFreedBlocksUncached(argv);
    XServer server;
    if (!server.ready()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    qputenv("DISPLAY", QByteArray::fromStdString(server.display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
