#include "features/app/widget/app_pages.hpp"

#include "core/router/app_router.hpp"
#include "core/router/app_routes.hpp"
#include "features/auth/widget/auth_callback_page.hpp"
#include "features/auth/widget/login_page.hpp"
#include "features/auth/widget/no_subscription_page.hpp"
#include "features/about/about_page.hpp"
#include "features/home/widget/home_page.hpp"
#include "features/intro/intro_page.hpp"
#include "features/settings/overview/general_page.hpp"
#include "features/settings/overview/settings_page.hpp"

#include <QPointer>
#include <QUrl>

namespace quillon {

PageFactories appPages() {
    PageFactories pages;
    pages.add(route::login, [](const PageContext& at) { return new LoginPage(at.container); });
    pages.add(route::authCallback, [](const PageContext& at) {
        // The page may finish after the router moved on: it goes only while
        // the router is there.
        return new AuthCallbackPage(at.container, QUrl(at.location),
                                    [router = QPointer<AppRouter>(&at.router)](const QString& next) {
                                        if (router) router->go(next);
                                    });
    });
    pages.add(route::noSubscription,
              [](const PageContext& at) { return new NoSubscriptionPage(at.container); });
    pages.add(route::home, [](const PageContext& at) { return new HomePage(at.container); });
    pages.add(route::intro, [](const PageContext& at) { return new IntroPage(at.container); });
    pages.add(route::settings, [](const PageContext& at) {
        return new SettingsPage(at.container, [router = QPointer<AppRouter>(&at.router)](const QString& name) {
            if (router) router->goNamed(name);
        });
    });
    // The inner pages go back to where they were opened from.
    const auto back = [](const PageContext& at) {
        return [router = QPointer<AppRouter>(&at.router)] {
            if (router) router->pop();
        };
    };
    pages.add(route::general, [back](const PageContext& at) { return new GeneralPage(at.container, back(at)); });
    pages.add(route::about, [back](const PageContext& at) { return new AboutPage(at.container, back(at)); });
    return pages;
}

}  // namespace quillon
