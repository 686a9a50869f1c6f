/*
 * Builds the table that gives the router's view a page for a route name. A factory runs with the
 * context it is handed and makes its page through that context's holders. Pages that lead
 * elsewhere get a callback instead of the router itself, and the callback checks that the router
 * still exists before using it.
 */
#include "features/app/widget/app_pages.hpp"

#include "core/router/app_router.hpp"
#include "core/router/app_routes.hpp"
#include "core/widget/holder_watch.hpp"
#include "features/about/widget/about_page.hpp"
#include "features/auth/widget/auth_callback_page.hpp"
#include "features/auth/widget/login_page.hpp"
#include "features/auth/widget/no_subscription_page.hpp"
#include "features/home/widget/home_page.hpp"
#include "features/intro/widget/intro_page.hpp"
#include "features/settings/widget/general_page.hpp"
#include "features/settings/widget/settings_page.hpp"

#include <QPointer>
#include <QUrl>

namespace quillon {

PageFactories appPages() {
    PageFactories pages;
    pages.add(route::login, [](const PageContext& at) { return at.holders.make<LoginPage>(); });
    pages.add(route::authCallback, [](const PageContext& at) {
        // The page may finish after the router moved on: it goes only while
        // the router is there.
        return at.holders.make<AuthCallbackPage>(QUrl(at.location), [router = at.router](const QString& next) {
            if (router) router->go(next);
        });
    });
    pages.add(route::noSubscription, [](const PageContext& at) { return at.holders.make<NoSubscriptionPage>(); });
    pages.add(route::home, [](const PageContext& at) { return at.holders.make<HomePage>(); });
    pages.add(route::intro, [](const PageContext& at) { return at.holders.make<IntroPage>(); });
    pages.add(route::settings, [](const PageContext& at) {
        return at.holders.make<SettingsPage>([router = at.router](const QString& name) {
            // Settings hands over a route name, so this is goNamed; the callback page above hands
            // over a location, which takes go.
            if (router) router->goNamed(name);
        });
    });
    // The inner pages go back to where they were opened from.
    const auto back = [](const PageContext& at) {
        // Only the router is captured, not the context, which is just a reference lent for the
        // call.
        return [router = at.router] {
            if (router) router->pop();
        };
    };
    // `back` is captured by copy, because it is a local that is gone once appPages returns.
    pages.add(route::general, [back](const PageContext& at) { return at.holders.make<GeneralPage>(back(at)); });
    pages.add(route::about, [back](const PageContext& at) { return at.holders.make<AboutPage>(back(at)); });
    return pages;
}

}  // namespace quillon
