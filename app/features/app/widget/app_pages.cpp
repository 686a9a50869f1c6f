#include "features/app/widget/app_pages.hpp"

#include "core/router/app_router.hpp"
#include "core/router/app_routes.hpp"
#include "features/auth/widget/auth_callback_page.hpp"
#include "features/auth/widget/login_page.hpp"
#include "features/auth/widget/no_subscription_page.hpp"
#include "features/home/widget/home_page.hpp"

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
    return pages;
}

}  // namespace quillon
