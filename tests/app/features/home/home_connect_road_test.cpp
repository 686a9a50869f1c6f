// The connect road from the home screen's control through every real part:
// host program, engine core stand-in and local account service.
#include "main_road_rig.hpp"

#include "core/preferences/preferences_store.hpp"
#include "core/widget/window_scene.hpp"
#include "features/auth/model/subscription_state.hpp"
#include "features/auth/notifier/subscription_notifier.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/home/widget/connection_button.hpp"
#include "features/home/widget/connection_window.hpp"
#include "features/settings/data/config_options.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QWidget>

namespace quillon::test {
namespace {

using Clock = MainRoadRig::Clock;

TEST(HomeConnectRoad, FromProxyModeVpnModeIsStoredBeforeTheHostIsAskedToStart) {
    MainRoadRig rig(MainRoadRig::Options{.fixedEnginePort = false});
    ASSERT_TRUE(rig.startUp());
    ASSERT_TRUE(rig.signInThroughBrowser());
    auto& c = rig.container();
    ASSERT_TRUE(spinUntil([&] { return subscriptionNotifierProvider(c).state().is<SubscriptionReady>(); }));

    auto& mode = ConfigOptions::serviceMode().get(c);
    // Starting from proxy makes the click itself responsible for the switch to tun, since the test
    // never sets that mode.
    await(mode.update(ServiceMode::proxy));
    ASSERT_EQ(mode.state(), ServiceMode::proxy);
    // The mode publishes a change only once the store took it.
    std::optional<Clock::time_point> storedAt;
    QObject::connect(&mode, &Holder::changed, &mode, [&] {
        // Keeps the first moment only, so a later notification cannot move the time compared with
        // the host start.
        if (mode.state() == ServiceMode::tun && !storedAt) storedAt = Clock::now();
    });

    QWidget window;
    const HolderWatch holders(&window, c);
    auto* button = new ConnectionButton(holders, steadyAnimationClock(), &window);
    window.show();
    auto& connection = connectionNotifierProvider(c);
    // The argument serves only for its type. hasValue() is asked first because a state without a
    // value has no status to inspect.
    const auto is = [&](auto member) {
        const auto& s = connection.state();
        return s.hasValue() && s.value().template is<decltype(member)>();
    };
    // The click has to meet a settled Disconnected status, otherwise it might not count as a
    // request to connect.
    ASSERT_TRUE(spinUntil([&] { return is(ConnectionStatus::Disconnected{}); }));
    ASSERT_TRUE(button->window()->isEnabled());

    button->window()->click();
    ASSERT_TRUE(spinUntil([&] { return !rig.hostStarts().empty(); }));
    // Checked before the dereference below: an empty optional means tun was never published before
    // the host start was seen.
    ASSERT_TRUE(storedAt);
    EXPECT_LT(*storedAt, rig.hostStarts().front());
    // Reads the store itself rather than the notifier, which proves the mode was written and not
    // just held in memory. ServiceMode::tun is kept there as the text "vpn".
    const auto stored = c.get<PreferencesStore>().sharedStore()->get(QStringLiteral("service-mode"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, platform::StoredValue(QStringLiteral("vpn")));

    ASSERT_TRUE(spinUntil([&] { return is(ConnectionStatus::Connected{}); }));
    EXPECT_EQ(button->window()->scene()->state(), WindowState::connected);
    EXPECT_FALSE(button->isTapLocked());
    // Ends the live connection while the rig, the window and the button still exist.
    await(connection.abortConnection());
}

}  // namespace
}  // namespace quillon::test
