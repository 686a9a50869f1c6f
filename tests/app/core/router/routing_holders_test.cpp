/*
 * Checks the chain of holders between the window width and the router: width class, mobile flag,
 * routing configuration, deep links, and the router that follows them. Each test changes one input
 * through RouterRig and looks at what comes out at the end of the chain. Two things matter
 * throughout: a configuration is rebuilt only when a gate value differs, because a rebuild resets
 * the branch stacks, and no full configuration exists until a width is known. Links reach their
 * holder asynchronously, so tests wait until the component is listening before they push one.
 */
#include "router_fixture.hpp"

#include "core/router/deep_linking/my_app_links.hpp"
#include "core/router/is_mobile_breakpoint.hpp"
#include "core/router/router_notifier.hpp"
#include "core/router/routing_config_notifier.hpp"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

TEST(Breakpoint, WidthClassesAtTheirThresholds) {
    // The thresholds belong to the wider class: 599.9 is mobile and 600 is tablet, 839.9 is tablet
    // and 840 is desktop. A width that is not a number counts as desktop.
    const std::pair<double, Breakpoints> cases[] = {
        {368, Breakpoints::mobile},   {599.9, Breakpoints::mobile},  {600, Breakpoints::tablet},
        {839.9, Breakpoints::tablet}, {840, Breakpoints::desktop},   {868, Breakpoints::desktop},
        {std::nan(""), Breakpoints::desktop},
    };
    for (const auto& [width, expected] : cases)
        EXPECT_EQ(Breakpoint(width).activeBreakpoint(), expected) << width;
    EXPECT_EQ(Breakpoint(599.9).toString(), "Breakpoint{name: mobile, width: 599.9}");
    EXPECT_EQ(toString(Breakpoints::desktop), "Breakpoints.desktop");
    EXPECT_TRUE(Breakpoint(840).isDesktop());
}

TEST(Breakpoint, TheMobileFlagChangesOnlyAcrossTheMobileBorder) {
    RouterRig rig;
    auto& mobile = isMobileBreakpointProvider(rig.c);
    // The handle keeps the holder watched for the whole test; it must not be dropped early.
    const auto keep = rig.c.watch(mobile);
    int changes = 0;
    QObject::connect(&mobile, &Holder::changed, [&] { ++changes; });
    EXPECT_EQ(mobile.state(), std::nullopt);
    rig.width(Breakpoints::desktop);
    EXPECT_EQ(mobile.state(), false);
    rig.width(Breakpoints::tablet);
    rig.width(Breakpoints::desktop);
    // The one change is from unknown to false. Tablet and desktop are both not mobile, so moving
    // between them notifies nobody.
    EXPECT_EQ(changes, 1);
    rig.width(Breakpoints::mobile);
    EXPECT_EQ(mobile.state(), true);
    EXPECT_EQ(changes, 2);
}

TEST(RoutingConfigNotifier, LoadingUntilTheWidthIsKnownThenRebuiltOnlyWhenAGateChanges) {
    RouterRig rig;
    auto& configs = routingConfigNotifierProvider(rig.c);
    EXPECT_FALSE(configs.state().hasShell());
    EXPECT_TRUE(rig.c.contains<AuthNotifier>());  // watched already while loading

    rig.width(Breakpoints::desktop);
    ASSERT_TRUE(configs.state().hasShell());
    EXPECT_EQ(configs.state().mobile(), false);
    auto last = configs.stateRef();
    // Compares the previous configuration with the current one and makes the current one the new
    // baseline. It has to be called exactly once per step, or a rebuild would be counted for the
    // wrong step.
    const auto rebuilt = [&] { return std::exchange(last, configs.stateRef()) != configs.stateRef(); };

    struct Step {
        const char* what;
        std::function<void()> act;
        bool rebuilds;
    };
    // The order matters, since each step starts from the state the one before has left. Missing to
    // loading reopens the subscription gate and rebuilds; loading to ready keeps it at present and
    // does not. A new token leaves the gate at signedIn, so it does not rebuild either.
    const Step steps[] = {
        {"tablet after desktop", [&] { rig.width(Breakpoints::tablet); }, false},
        {"mobile", [&] { rig.width(Breakpoints::mobile); }, true},
        {"signed out", [&] { rig.signOut(); }, true},
        {"a subscription change while signed out",
         [&] { rig.subscription().put(SubscriptionReady{}); }, false},
        {"signed in", [&] { rig.signIn("a", 1); }, true},
        {"a new token of the same sign-in", [&] { rig.signIn("b", 1); }, false},
        {"subscription missing", [&] { rig.subscription().put(SubscriptionMissing{}); }, true},
        {"loading after missing", [&] { rig.subscription().put(SubscriptionLoading{}); }, true},
        {"ready after loading", [&] { rig.subscription().put(SubscriptionReady{}); }, false},
        {"intro reset", [&] { rig.setIntro(false); }, true},
        {"intro stored again unchanged", [&] { rig.setIntro(false); }, false},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(rebuilt(), step.rebuilds) << step.what;
    }
    EXPECT_EQ(configs.gates(), (RouteGates{.mobile = true, .auth = AuthRouteGate::signedIn,
                                           .subscription = SubscriptionRouteGate::present,
                                           .introCompleted = false}));
}

TEST(MyAppLinks, LaunchLinkOnceThenLaterLinksWithoutTheLaunchLink) {
    RouterRig rig;
    // Set before the links holder is created, because the launch link is read when that holder
    // starts.
    rig.links().launch = "quillon://auth?token=L";
    auto& links = myAppLinksProvider(rig.c);
    QStringList seen;
    QObject::connect(&links, &Holder::changed, [&] { seen << links.state().value_or("<none>"); });
    const auto keep = rig.c.watch(links);
    ASSERT_TRUE(spinUntil([&] { return rig.links().listening(); }));
    rig.links().push("quillon://auth?token=L");
    rig.links().push("quillon://auth?token=M");
    rig.links().push("quillon://auth?token=M");
    // Four links come in and three come out. The launch link L is dropped when it is pushed again,
    // while M passes twice: repeats in general are not filtered.
    EXPECT_EQ(seen, (QStringList{"quillon://auth?token=L", "quillon://auth?token=M",
                                 "quillon://auth?token=M"}));
    EXPECT_EQ(rig.links().launchAsked, 1);
}

TEST(MyAppLinks, AnEmptyLaunchLinkIsNotALinkAndLinksAreLoggedWithoutQuery) {
    RouterRig rig;
    rig.links().launch = "";
    auto& links = myAppLinksProvider(rig.c);
    int changes = 0;
    QObject::connect(&links, &Holder::changed, [&] { ++changes; });
    const auto keep = rig.c.watch(links);
    ASSERT_TRUE(spinUntil([&] { return rig.links().listening(); }));
    EXPECT_EQ(changes, 0);
    rig.links().push("");  // an empty later link is passed on as a link
    EXPECT_EQ(changes, 1);
    // Besides the query, the fragment and the user name with its password are cut off; scheme,
    // host and path remain.
    EXPECT_EQ(MyAppLinks::loggable("quillon://auth?token=secret&refresh=x#frag"), "quillon://auth");
    EXPECT_EQ(MyAppLinks::loggable("quillon://user:pw@auth/x?token=s"), "quillon://auth/x");
}

TEST(MyAppLinks, ReleasedWhenNobodyWatches) {
    RouterRig rig;
    {
        const auto keep = rig.c.watch(myAppLinksProvider(rig.c));
        ASSERT_TRUE(spinUntil([&] { return rig.links().listening(); }));
    }
    // The watch handle went with the block above, but the holder is released from the event loop.
    // Its subscription ends with it, which the component reports as not listening.
    spin();
    EXPECT_FALSE(rig.c.contains<MyAppLinks>());
    EXPECT_FALSE(rig.links().listening());
}

// The router as the root view holds it.
struct RunningRouter : RouterRig {
    // Points to the router owned by the notifier in the container, so it must not be used after
    // the rig is gone.
    AppRouter* router = nullptr;
    explicit RunningRouter(bool intro = true, std::optional<QString> launch = std::nullopt)
        : RouterRig(intro) {
        // The launch link has to be in place before the next line creates the router notifier.
        links().launch = launch;
        router = &routerNotifierProvider(c).router();
    }
    QString at() const { return router->location(); }
};

TEST(RouterNotifier, StartsOnTheBlankPageThenFollowsTheGates) {
    RunningRouter r;
    EXPECT_EQ(r.at(), "/home");
    EXPECT_TRUE(r.router->state().page()->name.isEmpty());
    r.width(Breakpoints::desktop);  // after the first frame
    EXPECT_EQ(r.at(), "/home");     // still loading the sign-in
    r.signOut();
    EXPECT_EQ(r.at(), "/login");
    r.signIn();
    EXPECT_EQ(r.at(), "/home");
    r.subscription().put(SubscriptionMissing{});
    EXPECT_EQ(r.at(), "/no-subscription");
    r.subscription().put(SubscriptionReady{});
    EXPECT_EQ(r.at(), "/home");
    // The router notifier holds the very configuration that the routing notifier made last, not
    // one of its own.
    EXPECT_EQ(routerNotifierProvider(r.c).rConfig(), routingConfigNotifierProvider(r.c).stateRef());
}

TEST(RouterNotifier, TheLaunchLinkWaitsForTheFirstFullConfigurationAndIsNotTakenTwice) {
    const QString link = "quillon://auth?token=T&refresh=R&state=S";
    RunningRouter r(true, link);
    // The sign-in state is known before the width, yet the link still waits: only the width brings
    // the first full configuration, whose redirect takes the link.
    r.signOut();
    spin();
    EXPECT_EQ(r.at(), "/home");  // the blank page: no gates yet
    r.width(Breakpoints::tablet);
    EXPECT_EQ(r.at(), "/auth/callback?token=T&refresh=R&state=S");
    r.router->go("/login");
    ASSERT_TRUE(r.links().listening());
    r.links().push(link);  // the launch link again: dropped
    EXPECT_EQ(r.at(), "/login");
    r.links().push("quillon://other?token=x");  // taken, dropped, the gates apply
    EXPECT_EQ(r.at(), "/login");
    r.links().push("quillon:auth?token=N");
    EXPECT_EQ(r.at(), "/auth/callback?token=N");
}

// Any web page can open a callback link. While signed in, one that the
// sign-in would refuse is not routed at all: the user stays where they were.
TEST(RouterNotifier, WhileSignedInOnlyACallbackTheSignInWouldTakeIsRouted) {
    // One start in each branch, as staying in place has to hold for both.
    for (const QString start : {"/settings/general", "/home"}) {
        QStringList seen;  // outlives the router
        RunningRouter r;
        r.signIn();
        r.width(Breakpoints::desktop);
        r.router->go(start);
        // The state that the sign-in expects back. A callback is compared with this stored value,
        // so a link with the state "other" is refused.
        await(r.secrets->write(AuthStorage::pendingStateKey, "S"));
        ASSERT_TRUE(spinUntil([&] { return r.links().listening(); }));
        QObject::connect(r.router, &AppRouter::changed, [&] { seen << r.at(); });
        // One link has the wrong state, one has no token, and one has neither refresh nor state.
        for (const QString refused : {"quillon://auth?token=T&refresh=R&state=other",
                                      "quillon://auth?refresh=R&state=S", "quillon://auth?token=T"})
            r.links().push(refused);
        const QString taken = "quillon://auth?token=T&refresh=R&state=S";
        r.links().push(taken);
        // The check runs asynchronously, so the move is waited for. `seen` then holds a single
        // entry, which proves that the refused links did not even cause a change signal.
        ASSERT_TRUE(spinUntil([&] { return r.at() != start; })) << start.toStdString();
        EXPECT_EQ(seen, QStringList{"/auth/callback?token=T&refresh=R&state=S"}) << start.toStdString();
    }
}

TEST(RouterNotifier, CompletingTheIntroMovesOnThroughTheGates) {
    RunningRouter r(false);
    r.signOut();
    r.width(Breakpoints::mobile);
    // The intro gate comes before the sign-in gate, so a signed-out user is held here first and
    // sent to "/login" only once the intro is completed.
    EXPECT_EQ(r.at(), "/intro");
    r.setIntro(true);
    EXPECT_EQ(r.at(), "/login");
}

TEST(RouterNotifier, ShrinkingBelowTheMobileBorderRebuildsAndResetsTheBranchStacks) {
    RunningRouter r;
    r.signIn();
    r.width(Breakpoints::desktop);
    r.router->go("/settings/about");
    r.router->goBranch(0);
    r.width(Breakpoints::tablet);  // no rebuild: the settings stack stays
    r.router->goBranch(1);
    EXPECT_EQ(r.at(), "/settings/about");
    r.router->goBranch(0);
    // Crossing the border changes the mobile gate and so brings a new configuration. Branch 1 then
    // opens at its root and no longer at "/settings/about".
    r.width(Breakpoints::mobile);
    EXPECT_EQ(r.router->config().mobile(), true);
    r.router->goBranch(1);
    EXPECT_EQ(r.at(), "/settings");
}

}  // namespace
}  // namespace quillon::test
