#include "support/browser.hpp"
#include "../account_fixture.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/router/active_breakpoint_notifier.hpp"
#include "core/router/router_notifier.hpp"
#include "core/router/router_view.hpp"
#include "features/app/widget/app_pages.hpp"
#include "features/auth/widget/login_page.hpp"
#include "features/auth/widget/login_page_texts.hpp"
#include "features/auth/widget/no_subscription_page.hpp"
#include "features/auth/widget/no_subscription_page_texts.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

#include <QCoroTimer>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;


void saveShot(QWidget& w, const QString& name) {
    QDir().mkpath(QStringLiteral(QUILLON_SCREENSHOT_DIR));
    w.grab().save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
}

// Writes take a while, as a keyring's do: the browser opens after them.
class SlowStore : public platform::MemoryCredentialStore {
public:
    QCoro::Task<platform::CredentialResult<void>> write(const QString& key,
                                                        const QString& value) override {
        co_await QCoro::sleepFor(30ms);
        co_return co_await MemoryCredentialStore::write(key, value);
    }
};

// The application's pages as the router shows them, past the intro.
struct Frame {
    explicit Frame(Container& c) : router(routerNotifierProvider(c).router()), view(c, appPages()) {
        await(Preferences::introCompleted().get(c).update(true));
        c.get<ActiveBreakpointNotifier>().update(Breakpoints::mobile);
        view.resize(440, 720);
        view.show();
    }
    const QString& location() const { return router.location(); }

    AppRouter& router;
    RouterView view;
};

class AccountScreensTest : public AccountFixture {
protected:
    std::shared_ptr<platform::CredentialStore> store() override {
        return slowWrites ? std::shared_ptr<platform::CredentialStore>(slow) : credentials;
    }
    bool slowWrites = true;
    std::shared_ptr<SlowStore> slow = std::make_shared<SlowStore>();
    AccountScreensTest() { QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open"); }
    ~AccountScreensTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    Browser browser;
};

TEST_F(AccountScreensTest, SignInOpensTheBrowserOnceAndAFailedCallbackReturnsWithItsMessage) {
    loadedAuth();
    Frame frame(container);
    ASSERT_TRUE(spinUntil([&] { return frame.location() == "/login"; }));
    auto* button = frame.view.findChild<QPushButton*>("loginButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), login_page_texts::signIn);
    saveShot(frame.view, "login_page");

    button->click();
    EXPECT_EQ(button->text(), login_page_texts::opening);
    EXPECT_FALSE(button->isEnabled());
    QMetaObject::invokeMethod(button, "clicked");  // a second press while opening
    ASSERT_TRUE(spinUntil([&] { return button->isEnabled(); }));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(button->text(), login_page_texts::signIn);

    // A callback whose state is not the pending one.
    frame.router.go(QStringLiteral("/auth/callback?token=t&refresh=r&state=wrong"));
    ASSERT_TRUE(spinUntil([&] { return frame.location() == "/login"; }));
    auto* error = frame.view.findChild<QLabel*>("loginError");
    ASSERT_TRUE(spinUntil([&] { return error && error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral(u"Сессия устарела. Войдите ещё раз."));
    saveShot(frame.view, "login_page_error");
}

TEST_F(AccountScreensTest, TheNoSubscriptionScreenShowsTheAccount) {
    slowWrites = false;
    signedIn();
    NoSubscriptionPage page(container);
    page.resize(440, 720);
    page.show();
    auto* account = page.findChild<QLabel*>("accountLine");
    ASSERT_TRUE(spinUntil([&] { return account->isVisible(); }));
    EXPECT_TRUE(account->text().startsWith(no_subscription_page_texts::accountPrefix));
    EXPECT_FALSE(page.findChild<QLabel*>("lastActiveLine")->isVisible());
    saveShot(page, "no_subscription_page");
}

}  // namespace
}  // namespace quillon::test

