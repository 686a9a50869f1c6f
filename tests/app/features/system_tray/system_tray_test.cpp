#include "app/features/system_tray/fake_tray_component.hpp"
#include "app/features/window/fake_window_control.hpp"
#include "bootstrap/desktop_components.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/theme/app_theme.hpp"
#include "core/theme/system_appearance.hpp"
#include "core/theme/theme_applier.hpp"
#include "features/system_tray/data/qt_system_tray.hpp"
#include "features/system_tray/model/tray_click_policy.hpp"
#include "features/system_tray/model/tray_presentation.hpp"
#include "features/system_tray/notifier/system_tray_notifier.hpp"
#include "gen/translations.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "support/portal_stand_in.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;
using Status = ConnectionStatus;
using Shown = TrayPresentation::Shown;

TrayMenuItem connectionItem(const QString& label, bool enabled) {
    return {.key = "connection", .label = label, .enabled = enabled, .separator = false};
}

TEST(TrayPresentationTest, IconTooltipBadgeAndMenuFollowTheShownStatus) {
    const Translations t;
    const struct {
        const char* name;
        // The status by its shown name; "loading" for none yet.
        const char* status;
        // Decides whether the delay counts: tun shows connected whatever the delay, while both
        // proxy modes need a usable one. The rows pin the edges: 0 and 65000 still show
        // connecting, 120 and 64999 show connected.
        ServiceMode mode;
        int delay;
        bool dark;
        Shown shown;
        QString icon, toolTip, badge;
        TrayMenuItem item;
    } cases[] = {
        {"loading", "loading", ServiceMode::tun, 0, false, Shown::disconnected,
         "assets/images/tray_icon.png", "Quillon - Tap to connect", "-ms",
         connectionItem("Connect", true)},
        {"disconnected, dark", "Disconnected", ServiceMode::tun, 0, true, Shown::disconnected,
         "assets/images/tray_icon_dark.png", "Quillon - Tap to connect", "-ms",
         connectionItem("Connect", true)},
        {"connecting", "Connecting", ServiceMode::tun, 0, false, Shown::connecting,
         "assets/images/tray_icon_disconnected.png", "Quillon - Connecting...", "-ms",
         connectionItem("Connecting...", false)},
        {"disconnecting", "Disconnecting", ServiceMode::tun, 0, true, Shown::disconnecting,
         "assets/images/tray_icon_disconnected.png", "Quillon - Disconnecting...", "-ms",
         connectionItem("Disconnecting...", false)},
        {"VPN mode connected: the delay is not used", "Connected", ServiceMode::tun, 120, false,
         Shown::connected, "assets/images/tray_icon_connected.png", "Quillon - Connected : 0ms",
         "0ms", connectionItem("Disconnect", true)},
        {"proxy mode, delay 0", "Connected", ServiceMode::proxy, 0, false, Shown::connecting,
         "assets/images/tray_icon_disconnected.png", "Quillon - Connecting...", "-ms",
         connectionItem("Connecting...", false)},
        {"system proxy, delay 65000", "Connected", ServiceMode::systemProxy, 65000, false,
         Shown::connecting, "assets/images/tray_icon_disconnected.png", "Quillon - Connecting...",
         "-ms", connectionItem("Connecting...", false)},
        {"proxy mode, delay 120", "Connected", ServiceMode::proxy, 120, false, Shown::connected,
         "assets/images/tray_icon_connected.png", "Quillon - Connected : 120ms", "120ms",
         connectionItem("Disconnect", true)},
        {"proxy mode, delay 64999", "Connected", ServiceMode::proxy, 64999, false, Shown::connected,
         "assets/images/tray_icon_connected.png", "Quillon - Connected : 64999ms", "64999ms",
         connectionItem("Disconnect", true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The status starts empty and the comparisons below fill it. "loading" matches none of
        // them, so that row tests the missing status, which must look the same as disconnected.
        TrayPresentation::Inputs in{std::nullopt, c.mode, c.delay, c.dark};
        const QString status = c.status;
        if (status == "Disconnected") in.status = Status::Disconnected{};
        if (status == "Connecting") in.status = Status::Connecting{};
        if (status == "Connected") in.status = Status::Connected{};
        if (status == "Disconnecting") in.status = Status::Disconnecting{};
        const auto p = TrayPresentation::of(in, t);
        EXPECT_EQ(p.shown, c.shown);
        EXPECT_EQ(p.iconPath, c.icon);
        EXPECT_EQ(p.toolTip, c.toolTip);
        EXPECT_EQ(p.badge, c.badge);
        // Stops here on a wrong size, because the checks below index the menu. The order is fixed:
        // connection item, separator, quit.
        ASSERT_EQ(p.menu.size(), 3u);
        EXPECT_EQ(p.menu[0], c.item);
        EXPECT_TRUE(p.menu[1].separator);
        EXPECT_FALSE(p.menu[1].enabled);
        EXPECT_EQ(
            p.menu[2],
            (TrayMenuItem{.key = "quit", .label = "Quit", .enabled = true, .separator = false}));
    }
}

TEST(TrayClickPolicyTest, ADoubleClickCountsAsOneClick) {
    using A = TrayClickPolicy::Activation;
    TrayClickPolicy policy(400ms);
    // Starts well past the clock's zero point, so that a last-click time still at its default
    // value could not swallow the first click.
    const auto t0 = std::chrono::steady_clock::time_point{} + 10s;
    // With a 400 ms window, the click at 0 counts, and the double click at 150 and the click at
    // 200 belong to it. The click at 450 counts: it is 450 ms after the last accepted click,
    // though only 250 ms after the refused one, so refused clicks do not extend the window.
    // Context and other activations are refused and open no window either, as the click at 3000
    // shows by counting at the same instant as the one before it.
    const struct {
        A activation;
        std::chrono::milliseconds at;
        bool click;
    } steps[] = {
        {A::click, 0ms, true},    {A::doubleClick, 150ms, false}, {A::click, 200ms, false},
        {A::click, 450ms, true},  {A::context, 2000ms, false},    {A::other, 3000ms, false},
        {A::click, 3000ms, true},
    };
    for (const auto& s : steps)
        EXPECT_EQ(policy.acceptClick(s.activation, t0 + s.at), s.click) << s.at.count();
}

// The tray holder over inputs the test sets.
class TestTrayNotifier : public SystemTrayNotifier {
public:
    using SystemTrayNotifier::SystemTrayNotifier;
    // Stores the inputs before the refresh, which reads them back through readInputs(). Taking
    // them by value lets a test pass the notifier's own inputs again.
    void set(TrayPresentation::Inputs next) {
        in = next;
        refresh();
    }
    TrayPresentation::Inputs in;
    std::shared_ptr<const Translations> catalogue = std::make_shared<Translations>();

protected:
    // Watches nothing, so after the first build a refresh comes only from set().
    void watchInputs() override {}
    TrayPresentation::Inputs readInputs() override { return in; }
    // Reads the pointer when the body runs, so a catalogue swapped in by a test is picked up by a
    // later read.
    Flow<std::shared_ptr<const Translations>> translations() override {
        co_return std::shared_ptr<const Translations>(catalogue);
    }
};

class SystemTrayNotifierTest : public ::testing::Test {
protected:
    // The override has to be in place before the first get(), and notifier() depends on it for its
    // cast. The links lead to the fixture's fakes, and the three actions only write their names to
    // the called list. systemDark can stay empty because the test notifier supplies the dark flag
    // with its inputs.
    SystemTrayNotifierTest() {
        container.overrideWith<SystemTrayNotifier>([this](Container& c) {
            return std::make_unique<TestTrayNotifier>(
                c, SystemTrayLinks{.tray = tray,
                                   .window = window,
                                   .systemDark = {},
                                   .showOrHide = [this] { return note("showOrHide"); },
                                   .exit = [this] { return note("exit"); },
                                   .toggleConnection = [this] { return note("toggle"); }});
        });
    }
    // The cast holds because the constructor's override makes this type. Tests call this
    // repeatedly and count on getting the same instance, for example for set() and then future().
    TestTrayNotifier& notifier() {
        return static_cast<TestTrayNotifier&>(container.get<SystemTrayNotifier>());
    }
    // Takes the string by value so that the coroutine frame owns it.
    QCoro::Task<> note(QString what) {
        called << what;
        co_return;
    }

    Container container{Environment::dev};
    std::shared_ptr<FakeTrayComponent> tray = std::make_shared<FakeTrayComponent>();
    std::shared_ptr<FakeWindowControl> window = std::make_shared<FakeWindowControl>();
    QStringList called;
};

TEST_F(SystemTrayNotifierTest, SetsIconTooltipMenuAndBadgeAtEveryChange) {
    // The first build uses default inputs, which have no status yet and so show as disconnected.
    ASSERT_TRUE(await(notifier().future()));
    EXPECT_EQ(tray->icon, "assets/images/tray_icon.png");
    EXPECT_EQ(tray->toolTip, "Quillon - Tap to connect");
    EXPECT_EQ(window->badge, "-ms");
    notifier().set({Status::Connected{}, ServiceMode::proxy, 120, false});
    ASSERT_TRUE(await(notifier().future()));
    EXPECT_EQ(tray->icon, "assets/images/tray_icon_connected.png");
    EXPECT_EQ(tray->toolTip, "Quillon - Connected : 120ms");
    EXPECT_EQ(tray->menu.front().label, "Disconnect");
    EXPECT_EQ(window->badge, "120ms");
}

TEST_F(SystemTrayNotifierTest, ARebuildThatShowsTheSameLeavesTheTrayAlone) {
    ASSERT_TRUE(await(notifier().future()));
    // The baseline: the first build sets the menu once. The two identical refreshes below must
    // leave the count at 1.
    EXPECT_EQ(tray->menuSets, 1);
    // As the catalogue's loading and loaded states after one locale change.
    for (int i = 0; i < 2; ++i) {
        notifier().set(notifier().in);
        ASSERT_TRUE(await(notifier().future()));
    }
    EXPECT_EQ(tray->menuSets, 1);
    // A new catalogue together with a new status must add exactly one menu update, not one for
    // each change.
    notifier().catalogue = std::make_shared<Translations>();
    notifier().set({Status::Connected{}, ServiceMode::tun, 0, false});
    ASSERT_TRUE(await(notifier().future()));
    EXPECT_EQ(tray->menuSets, 2);
    EXPECT_EQ(tray->menu.front().label, "Disconnect");
}

TEST_F(SystemTrayNotifierTest, ClicksShowOrHideConnectAndQuit) {
    ASSERT_TRUE(await(notifier().future()));
    tray->press();
    tray->choose("connection");
    tray->choose("quit");
    // An unknown key must start no action, so it is missing from the expected list.
    tray->choose("nothing");
    tray->rightPress();
    // Lets the event loop run, so that actions started by the signals are recorded before the
    // checks.
    spin();
    EXPECT_EQ(called, (QStringList{"showOrHide", "toggle", "exit"}));
    EXPECT_EQ(tray->popUps, 1);
    // The listener is registered once, however often the tray is rebuilt.
    notifier().set({Status::Connecting{}, ServiceMode::tun, 0, false});
    ASSERT_TRUE(await(notifier().future()));
    tray->press();
    spin();
    // One press before the rebuild and one after make 2; a second registration on rebuild would
    // give 3.
    EXPECT_EQ(called.count("showOrHide"), 2);
}

TEST_F(SystemTrayNotifierTest, WithoutATrayHostARefreshFailsQuietlyAndTheNextChangeRetries) {
    // Must be set before the first notifier() call, so that the very first build meets the missing
    // host.
    tray->host = false;
    const auto first = await(notifier().future());
    ASSERT_FALSE(first);
    EXPECT_EQ(first.error().toString(), "no system tray");
    // The fake checks for its host before it stores anything, so a refused call leaves no icon
    // behind.
    EXPECT_TRUE(tray->icon.isEmpty());
    tray->host = true;
    // The dark flag makes the expected icon differ from the default one, which proves that these
    // new inputs were used in the retry.
    notifier().set({Status::Disconnected{}, ServiceMode::tun, 0, true});
    ASSERT_TRUE(await(notifier().future()));
    EXPECT_EQ(tray->icon, "assets/images/tray_icon_dark.png");
}

// The desktop's appearance, as the test says.
class FakeAppearance : public SystemAppearance {
public:
    bool prefersDark() const override { return dark; }
    bool dark = false;
};

// The first three rows set the application's theme against the desktop's, so an icon chosen from
// the wrong one would fail. The last row has both dark.
TEST(DesktopTrayTest, TheIconFollowsTheDesktopsAppearanceNotTheApplicationsTheme) {
    const struct {
        AppThemeMode theme;
        bool desktopDark;
        QString icon;
    } cases[] = {
        {AppThemeMode::dark, false, "assets/images/tray_icon.png"},
        {AppThemeMode::black, false, "assets/images/tray_icon.png"},
        {AppThemeMode::light, true, "assets/images/tray_icon_dark.png"},
        {AppThemeMode::dark, true, "assets/images/tray_icon_dark.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.theme).toStdString());
        SCOPED_TRACE(c.desktopDark);
        const AppTheme theme{c.theme, QStringLiteral("Manrope")};
        // Applied before the components are installed, so the application's theme is already in
        // effect when the tray first picks its icon.
        ThemeApplier::apply(c.theme == AppThemeMode::light ? theme.lightTheme()
                                                           : theme.darkTheme());
        Container container(Environment::dev);
        // Keeps the preferences in memory, so each row starts from an empty store and leaves
        // nothing on disk.
        container.overrideWith<PreferencesStore>([](Container& cc) {
            return PreferencesStore::opened(cc, std::make_shared<platform::MemoryKeyValueStore>());
        });
        auto appearance = std::make_shared<FakeAppearance>();
        appearance->dark = c.desktopDark;
        auto tray = std::make_shared<FakeTrayComponent>();
        QWidget window;
        installDesktopComponents(container, {.window = &window,
                                             .hostMessenger = nullptr,
                                             .appearance = appearance,
                                             .tray = tray});
        ASSERT_TRUE(await(container.get<SystemTrayNotifier>().future()));
        EXPECT_EQ(tray->icon, c.icon);
    }
    // The applied theme outlives the loop's locals, so the light one is put back for the tests
    // that follow.
    ThemeApplier::apply(AppTheme{AppThemeMode::light, QStringLiteral("Manrope")}.lightTheme());
}

// A dark desktop whose portal answers only after the tray's first refresh:
// the icon for a dark panel comes with the answer, not at the next change
// of the connection.
TEST(DesktopTrayTest, APortalThatAnswersLateStillSetsTheIcon) {
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.ready());
    test::PortalStandIn portal(bus.connect(), test::PortalStandIn::kDark);
    ASSERT_TRUE(portal.registered());
    // Held before the components are installed, so that the appearance read cannot be answered
    // before the first refresh.
    portal.holdReads();
    Container container(Environment::dev);
    container.overrideWith<PreferencesStore>([](Container& cc) {
        return PreferencesStore::opened(cc, std::make_shared<platform::MemoryKeyValueStore>());
    });
    auto tray = std::make_shared<FakeTrayComponent>();
    QWidget window;
    installDesktopComponents(container,
                             {.window = &window,
                              .hostMessenger = nullptr,
                              .appearance = std::make_shared<PortalSystemAppearance>(bus.connect()),
                              .tray = tray});
    ASSERT_TRUE(await(container.get<SystemTrayNotifier>().future()));
    // Waits until the read has reached the portal. The light icon checked next is then the one
    // shown while the answer is still pending.
    ASSERT_TRUE(test::spinUntil([&] { return portal.reads() == 1; }));
    EXPECT_EQ(tray->icon, "assets/images/tray_icon.png");
    portal.answer();
    // Nothing here changes the connection or asks for a refresh, so the new icon can only come
    // from the portal's answer.
    EXPECT_TRUE(test::spinUntil([&] { return tray->icon == "assets/images/tray_icon_dark.png"; }));
}

TEST(QtSystemTrayTest, TheIconsAreEmbeddedAndNoTrayHostIsAQuietFailure) {
    // The ":/" prefix looks the images up in Qt's resource system, not on disk. The four names
    // match the icon paths the presentation returns.
    for (const char* name :
         {"tray_icon", "tray_icon_dark", "tray_icon_disconnected", "tray_icon_connected"})
        EXPECT_FALSE(QIcon(QStringLiteral(":/assets/images/%1.png").arg(name)).isNull()) << name;
    QtSystemTray tray;
    // Nothing is made before it is needed: start-up creates the tray early.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_NE(widget->objectName(), "trayMenu");
    // Offscreen there is no tray host, as on a desktop without one.
    ASSERT_FALSE(tray.available());
    EXPECT_THROW(tray.setIcon("assets/images/tray_icon.png"), FailureException);
    EXPECT_THROW(tray.setMenu({}), FailureException);
    // Destroying a tray that never had a host must be harmless and leave it unavailable.
    tray.destroy();
    EXPECT_FALSE(tray.available());
}

}  // namespace
}  // namespace quillon::test
