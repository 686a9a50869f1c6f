/*
 * Checks where a navigation ends for a given set of gate values and pending deep link, and how the
 * router acts on the answer. The first tests call the gate functions directly: trail() feeds each
 * redirect back in as the next location, so a table row can state the whole path and not just its
 * end. The AppRouter tests then navigate a real router, built on the full, a hand-made or the
 * loading configuration, and read its location, chain, branch and error flag. The error page is
 * left from the event loop, not inside the navigation, so those tests call spin() before they look
 * for the home page.
 */
#include "support/support.hpp"

#include "core/router/app_router.hpp"
#include "core/router/app_routes.hpp"
#include "features/auth/model/auth_state.hpp"
#include "features/auth/model/subscription_state.hpp"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

using G = AuthRouteGate;
using S = SubscriptionRouteGate;

// The locations one pass of the redirect goes through, the asked one first.
QStringList trail(const RouteGates& gates, QString location, QString pending = {}) {
    QStringList seen{location};
    // gateRedirect empties the pending link it is given, so a link can decide the first step and
    // the later steps see the gates alone. The parameter is a copy, which leaves the caller's
    // string as it was.
    while (auto next = gateRedirect(QUrl(location), gates, pending)) {
        // Stops on a redirect to the location itself and on gates that send each other round in
        // circles. The size is tested before the append, so a loop ends with 11 entries and a
        // failed comparison instead of a test that hangs.
        if (*next == location || seen.size() > 10) break;
        seen << (location = *next);
    }
    return seen;
}

// One row of the table: the three gate values, the location asked for, and the full trail expected
// from it. A trail of one entry means that the location is shown as asked. `what` is printed when
// the row fails.
struct GateCase {
    const char* what;
    bool intro;
    G auth;
    S subscription;
    QString asked;
    QStringList expected;
    // Empty in the rows about the gates alone; a row that sets it starts with a deep link waiting.
    QString pending = {};
};

// Every gate, with the edge cases that matter: prefix against exact
// matches, the query left out of the comparison, and deep links.
TEST(RouteGates, RedirectTable) {
    // The location expected for a callback link with all three parameters: they keep the order
    // token, refresh, state.
    const QString cb = "/auth/callback?token=t&refresh=r&state=s";
    const GateCase cases[] = {
        {"fresh install: the sign-in screen too goes to the intro", false, G::signedOut, S::present,
         "/login", {"/login", "/intro"}},
        {"fresh install, any location", false, G::signedIn, S::missing, "/settings/about",
         {"/settings/about", "/intro"}},
        {"fresh install, the intro stays", false, G::signedOut, S::present, "/intro", {"/intro"}},
        {"the intro's path is compared without its query", false, G::loading, S::present,
         "/intro?step=2", {"/intro?step=2"}},
        {"fresh install, the callback is shown as asked", false, G::signedOut, S::present,
         "/auth/callback?token=a", {"/auth/callback?token=a"}},
        {"signed out, any location goes to sign-in", true, G::signedOut, S::present,
         "/settings/general", {"/settings/general", "/login"}},
        {"signed out, a longer path under /login stays", true, G::signedOut, S::present,
         "/login/extra", {"/login/extra"}},
        {"signed out, a path merely starting with /login stays", true, G::signedOut, S::present,
         "/loginx", {"/loginx"}},
        {"signed out, the no-subscription screen goes to sign-in", true, G::signedOut, S::missing,
         "/no-subscription", {"/no-subscription", "/login"}},
        {"signed out, at the intro after it was completed", true, G::signedOut, S::present,
         "/intro", {"/intro", "/login"}},
        {"loading, home stays", true, G::loading, S::present, "/home", {"/home"}},
        {"loading, the intro goes to sign-in", true, G::loading, S::present, "/intro",
         {"/intro", "/login"}},
        {"loading, sign-in stays", true, G::loading, S::missing, "/login", {"/login"}},
        {"signed in without subscription: home", true, G::signedIn, S::missing, "/home",
         {"/home", "/no-subscription"}},
        {"signed in without subscription: settings", true, G::signedIn, S::missing, "/settings",
         {"/settings", "/no-subscription"}},
        {"signed in without subscription: sign-in, through home", true, G::signedIn, S::missing,
         "/login", {"/login", "/home", "/no-subscription"}},
        {"signed in without subscription: the screen itself stays", true, G::signedIn, S::missing,
         "/no-subscription", {"/no-subscription"}},
        {"signed in with subscription: no-subscription goes home", true, G::signedIn, S::present,
         "/no-subscription", {"/no-subscription", "/home"}},
        {"signed in with subscription: sign-in goes home", true, G::signedIn, S::present,
         "/login?x=1", {"/login?x=1", "/home"}},
        {"signed in with subscription: about stays", true, G::signedIn, S::present,
         "/settings/about", {"/settings/about"}},
        {"signed in, at the intro after it was completed", true, G::signedIn, S::present, "/intro",
         {"/intro", "/home"}},
        {"signed in without subscription, at the intro", true, G::signedIn, S::missing, "/intro",
         {"/intro", "/home", "/no-subscription"}},
        {"the callback link with host auth", true, G::signedOut, S::present, "/home",
         {"/home", cb}, "quillon://auth?token=t&refresh=r&state=s"},
        {"the callback link before the intro is done", false, G::signedOut, S::present, "/intro",
         {"/intro", cb}, "quillon://auth?token=t&refresh=r&state=s"},
        {"no host, the path auth", true, G::signedIn, S::present, "/home",
         {"/home", "/auth/callback?token=t"}, "quillon:auth?token=t"},
        {"a repeated parameter keeps its last value", true, G::signedIn, S::present, "/home",
         {"/home", "/auth/callback?token=b&state=s"}, "quillon://auth?token=a&state=s&token=b"},
        {"parameters are decoded and encoded again", true, G::signedIn, S::present, "/home",
         {"/home", "/auth/callback?token=a%2Bb%20c"}, "quillon://auth?token=a%2bb%20c"},
        {"host other is dropped, the gates apply", true, G::signedOut, S::present, "/home",
         {"/home", "/login"}, "quillon://other?token=t"},
        {"another scheme is dropped", true, G::signedOut, S::present, "/home", {"/home", "/login"},
         "https://auth?token=t"},
        {"a root path /auth is not the path auth", true, G::signedIn, S::present, "/home",
         {"/home"}, "quillon:///auth?token=t"},
        {"a link that does not parse is dropped", true, G::signedIn, S::present, "/home",
         {"/home"}, "quillon://au th?%zz"},
    };
    for (const auto& c : cases) {
        // The width is held at not mobile, since no row of the table is about it.
        const RouteGates gates{.mobile = false, .auth = c.auth, .subscription = c.subscription,
                               .introCompleted = c.intro};
        EXPECT_EQ(trail(gates, c.asked, c.pending), c.expected) << c.what;
    }
}

// The link is used up by the first redirect that sees it, even when it leads nowhere. If a refused
// link stayed pending, it would be looked at again on each later navigation.
TEST(RouteGates, APendingLinkIsTakenWhetherOrNotItParses) {
    const RouteGates gates{.mobile = false, .auth = G::signedIn, .introCompleted = true};
    // A callback that is accepted, a link with a foreign host, and text that is no link of the
    // app.
    for (const QString link : {"quillon://auth?token=t", "quillon://other", "::"}) {
        // A fresh copy for each round, because gateRedirect writes to its third argument and the
        // loop variable is const.
        QString pending = link;
        gateRedirect(QUrl("/home"), gates, pending);
        EXPECT_TRUE(pending.isEmpty()) << link.toStdString();
    }
}

TEST(RouteGates, GatesOfTheSignInAndSubscriptionStates) {
    EXPECT_EQ(authRouteGate(*AuthState::loading()), G::loading);
    EXPECT_EQ(authRouteGate(*AuthState::signedOut("expired")), G::signedOut);
    EXPECT_EQ(authRouteGate(*AuthState::signedIn("t", std::nullopt, 1)), G::signedIn);
    EXPECT_EQ(subscriptionRouteGate(SubscriptionMissing{}), S::missing);
    // Loading and error count as present, so a slow or failed lookup does not send the user to the
    // no-subscription screen. The closed gate needs a definite SubscriptionMissing.
    for (const SubscriptionState& s : {SubscriptionState(SubscriptionLoading{}),
                                      SubscriptionState(SubscriptionReady{}),
                                      SubscriptionState(SubscriptionError{})})
        EXPECT_EQ(subscriptionRouteGate(s), S::present) << s.toString().toStdString();
}

// A router on the full configuration of `gates`.
struct FullRouter {
    // Has to stay above `router`: members are initialised in the order of declaration, and the
    // router's initialiser passes this pointer to buildRouteConfig. The test and the configuration
    // share the string.
    std::shared_ptr<QString> pending = std::make_shared<QString>();
    AppRouter router;
    explicit FullRouter(RouteGates gates = {.mobile = false, .auth = G::signedIn,
                                            .introCompleted = true},
                        QString at = "/home")
        : router(buildRouteConfig(gates, pending), at) {}
    QString page() const {
        // page() is null when no route is shown, so the error page gets a name here that no route
        // in these tests has.
        const Route* p = router.state().page();
        return p ? p->name : QStringLiteral("<error>");
    }
};

TEST(AppRouter, MatchesRoutesAndChildrenAndNamesTheirLocations) {
    FullRouter r;
    const RouteConfig& cfg = r.router.config();
    EXPECT_EQ(cfg.namedLocation(route::about), "/settings/about");
    EXPECT_EQ(cfg.namedLocation(route::general), "/settings/general");
    EXPECT_EQ(cfg.namedLocation("nothing"), std::nullopt);
    // The trailing slash does not keep the route from matching. The chain then holds two routes,
    // the settings parent and its about child, and the last one is the page.
    r.router.go("/settings/about/");
    EXPECT_EQ(r.router.state().chain.size(), 2u);
    EXPECT_EQ(r.page(), route::about);
    EXPECT_EQ(r.router.state().branch, 1);
    // The result says that the name was found, not that its page is shown: the login route exists,
    // and the gates then move a signed-in user on to "/home".
    EXPECT_TRUE(r.router.goNamed(route::login));  // signed in: on to home
    EXPECT_EQ(r.router.location(), "/home");
    EXPECT_EQ(r.router.state().branch, 0);
}

TEST(AppRouter, AnUnmatchedLocationShowsTheErrorPageThenGoesHome) {
    FullRouter r({.mobile = false, .auth = G::signedOut, .introCompleted = true});
    r.router.go("/login/extra");  // the gate lets it through, no route has it
    EXPECT_TRUE(r.router.state().errorPage);
    // The error page belongs to no branch, which is reported as -1.
    EXPECT_EQ(r.router.state().branch, -1);
    // Right after go() the error page is still up; the move home runs in the event loop.
    spin();
    EXPECT_FALSE(r.router.state().errorPage);
    EXPECT_EQ(r.router.location(), "/login");  // home, then the gates
}

TEST(AppRouter, FiveRedirectsInARowAreAllowedASixthEndsOnTheErrorPage) {
    // "/n" redirects to "/n+1" up to "/stop".
    auto chain = [](int stop) {
        std::vector<Route> routes{{.path = "/home", .name = "home"}};
        // Routes exist for 0 to 6, so "/6" would match if it were reached. The error page in the
        // second half can therefore come only from the number of redirects, not from a missing
        // route.
        for (int i = 0; i <= 6; ++i) routes.push_back({.path = QString("/%1").arg(i), .name = QString::number(i)});
        return std::make_shared<const RouteConfig>(
            std::move(routes),
            [stop](const QUrl& l) -> std::optional<QString> {
                const int n = l.path().mid(1).toInt();
                // "home" converts to 0, so without the test for "/home" the way out of the error
                // page would itself redirect to "/1" and start the chain again.
                if (l.path() == "/home" || n >= stop) return std::nullopt;
                return QString("/%1").arg(n + 1);
            },
            false);
    };
    // From "/0" to "/5" is five redirects, which is still within the limit. With 6 as the stop,
    // the sixth redirect would be needed to arrive, and the router gives up.
    AppRouter five(chain(5), "/0");
    EXPECT_EQ(five.location(), "/5");
    EXPECT_FALSE(five.state().errorPage);
    AppRouter six(chain(6), "/0");
    EXPECT_TRUE(six.state().errorPage);
    spin();
    EXPECT_EQ(six.location(), "/home");
}

TEST(AppRouter, ARedirectLoopEndsOnTheErrorPageThenHome) {
    // Both ends of the loop are real routes, so the error page is due to the loop and not to an
    // unmatched location. "/home" has no redirect, which lets the router get out of it.
    auto config = std::make_shared<const RouteConfig>(
        std::vector<Route>{{.path = "/home", .name = "home"}, {.path = "/a", .name = "a"},
                           {.path = "/b", .name = "b"}},
        [](const QUrl& l) -> std::optional<QString> {
            if (l.path() == "/a") return "/b";
            if (l.path() == "/b") return "/a";
            return std::nullopt;
        },
        false);
    AppRouter router(config, "/a");
    EXPECT_TRUE(router.state().errorPage);
    spin();
    EXPECT_EQ(router.location(), "/home");
}

// Each branch remembers its own last location until it is reset or the configuration is replaced.
// Going back to branch 1 first gives "/settings/general", and after setConfig only the root
// "/settings".
TEST(AppRouter, BranchStacksAreKeptWhileSwitchingAndResetByANewConfiguration) {
    FullRouter r;
    r.router.go("/settings/general");
    r.router.goBranch(0);
    EXPECT_EQ(r.router.location(), "/home");
    r.router.goBranch(1);
    EXPECT_EQ(r.router.location(), "/settings/general");
    // With true as the second argument the branch drops its remembered location and returns to its
    // root.
    r.router.goBranch(1, true);  // the current branch chosen again
    EXPECT_EQ(r.router.location(), "/settings");
    r.router.go("/settings/about");
    r.router.goBranch(0);
    // The new configuration arrives while branch 0 is shown, so the visible location does not
    // change. The loss of "/settings/about" in branch 1 shows only at the next switch.
    r.router.setConfig(buildRouteConfig({.mobile = true, .auth = G::signedIn, .introCompleted = true},
                                        r.pending));
    EXPECT_EQ(r.router.location(), "/home");
    r.router.goBranch(1);
    EXPECT_EQ(r.router.location(), "/settings");
}

// The three steps of going back: a child goes to its parent, the root of the settings branch goes
// to "/home", and at "/home" nothing is left to pop. The last call returns false and leaves the
// location alone.
TEST(AppRouter, PopGoesToTheParentAndFromSettingsHome) {
    FullRouter r;
    r.router.go("/settings/about");
    EXPECT_TRUE(r.router.pop());
    EXPECT_EQ(r.router.location(), "/settings");
    EXPECT_TRUE(r.router.pop());
    EXPECT_EQ(r.router.location(), "/home");
    EXPECT_FALSE(r.router.pop());
    EXPECT_EQ(r.router.location(), "/home");
}

TEST(AppRouter, TheLoadingConfigurationShowsOneBlankPage) {
    AppRouter router(loadingConfig(), "/home");
    ASSERT_NE(router.state().page(), nullptr);
    // The blank page is a real route with an empty name, so page() is not null and errorPage is
    // not set while loading.
    EXPECT_TRUE(router.state().page()->name.isEmpty());
    EXPECT_FALSE(router.config().hasShell());
    router.go("/settings");
    EXPECT_TRUE(router.state().errorPage);
    spin();  // no "home" route here: the blank error page stays
    EXPECT_TRUE(router.state().errorPage);
}

}  // namespace
}  // namespace quillon::test
