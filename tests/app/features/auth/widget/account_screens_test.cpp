#include "../account_fixture.hpp"
#include "app/core/utils/fake_task_clock.hpp"
#include "bootstrap/composition_root.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/notification/toast_layer.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/localization/toolkit_locale.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/router/active_breakpoint_notifier.hpp"
#include "core/router/router_notifier.hpp"
#include "core/router/router_view.hpp"
#include "core/theme/theme_applier.hpp"
#include "core/widget/button_content.hpp"
#include "core/widget/icon_button.hpp"
#include "features/app/widget/app.hpp"
#include "features/app/widget/app_pages.hpp"
#include "features/auth/model/login_view.hpp"
#include "features/auth/notifier/login_page_notifier.hpp"
#include "features/auth/widget/account_button.hpp"
#include "features/auth/widget/login_page.hpp"
#include "features/auth/widget/no_subscription_page.hpp"
#include "gen/translations.hpp"
#include "support/browser.hpp"
#include "support/freed_memory.hpp"
#include "support/pixels.hpp"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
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
    QCoro::Task<platform::CredentialResult<void>> write(QString key, QString value) override {
        co_await QCoro::sleepFor(30ms);
        co_return co_await MemoryCredentialStore::write(key, value);
    }
};

// The application's pages as the router shows them, past the intro.
struct Frame {
    explicit Frame(Container& c)
        : router(routerNotifierProvider(c).router()), holders(&context, c), view(holders, appPages()) {
        await(Preferences::introCompleted().get(c).update(true));
        c.get<ActiveBreakpointNotifier>().update(Breakpoints::mobile);
        view.resize(440, 720);
        view.show();
    }
    const QString& location() const { return router.location(); }

    AppRouter& router;
    QObject context;
    HolderWatch holders;
    RouterView view;
};

class AccountScreensTest : public AccountFixture {
protected:
    std::shared_ptr<platform::CredentialStore> store() override {
        return slowWrites ? std::shared_ptr<platform::CredentialStore>(slow) : credentials;
    }
    // The application's own way of telling that a removal is owed.
    AuthNotifierLinks links(Container& c) override {
        auto own = AccountFixture::links(c);
        own.tellNotRemoved = authNotifierLinks(c).tellNotRemoved;
        return own;
    }
    // What the toast over the sign-in screen says after a sign-out with the
    // keyring locked (and the settings refusing, when asked to).
    QString toldOnALockedSignOut(bool settingsRefuse, const char* shot) {
        signedIn();
        Frame frame(container);
        ToastLayer toasts(frame.holders, &frame.view, std::make_shared<FakeTaskClock>());
        EXPECT_TRUE(spinUntil([&] { return frame.location() != "/login"; }));
        credentials->setLocked(true);
        authSettings->setFailWrites(settingsRefuse);
        await(auth().signOut());
        EXPECT_TRUE(spinUntil([&] { return frame.location() == "/login"; }));
        auto* message = toasts.current() ? toasts.current()->findChild<QLabel*>("toastMessage") : nullptr;
        saveShot(frame.view, shot);
        return message ? message->text() : QStringLiteral("(no toast)");
    }
    bool slowWrites = true;
    std::shared_ptr<SlowStore> slow = std::make_shared<SlowStore>();
    // What the test builds its views with, as the root view would.
    QObject context;
    HolderWatch holders{&context, container};
    AccountScreensTest() { QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open"); }
    ~AccountScreensTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    Browser browser;
};

TEST_F(AccountScreensTest, SignInOpensTheBrowserOnceAndAFailedCallbackReturnsWithItsMessage) {
    loadedAuth();
    Frame frame(container);
    ASSERT_TRUE(spinUntil([&] { return frame.location() == "/login"; }));
    auto* button = frame.view.findChild<AccountButton*>("loginButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral(u"Войти через браузер"));
    EXPECT_EQ(button->iconName(), "open_in_new");
    saveShot(frame.view, "login_page");

    button->click();
    EXPECT_EQ(button->text(), QStringLiteral(u"Открываем браузер…"));
    EXPECT_FALSE(button->isEnabled());
    // A small progress indicator while the browser opens.
    auto* spinner = button->findChild<QWidget*>("loginButtonSpinner");
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isVisible());
    saveShot(frame.view, "login_page_opening");
    QMetaObject::invokeMethod(button, "clicked");  // a second press while opening
    ASSERT_TRUE(spinUntil([&] { return button->isEnabled(); }));
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(button->text(), QStringLiteral(u"Войти через браузер"));
    EXPECT_FALSE(spinner->isVisible());

    // A callback whose state is not the pending one.
    frame.router.go(QStringLiteral("/auth/callback?token=t&refresh=r&state=wrong"));
    ASSERT_TRUE(spinUntil([&] { return frame.location() == "/login"; }));
    auto* error = frame.view.findChild<QLabel*>("loginError");
    ASSERT_TRUE(spinUntil([&] { return error && error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral(u"Сессия устарела. Войдите ещё раз."));
    saveShot(frame.view, "login_page_error");
}

// A sign-out that the keyring cannot carry out yet says so over the sign-in
// screen, in the chosen language: that it will be done at the next start,
// or, when the settings could not note that either, that the next start
// signs in again.
TEST_F(AccountScreensTest, ASignOutTheKeyringCannotCarryOutSaysWhatWillHappen) {
    slowWrites = false;
    ASSERT_TRUE(await(container.get<TranslationsNotifier>().future()));
    const auto& texts = container.get<TranslationsNotifier>().state().value()->errors().account();
    EXPECT_EQ(toldOnALockedSignOut(false, "login_page_sign_in_not_removed"), texts.signInNotRemoved());
}
TEST_F(AccountScreensTest, ASignOutNothingCanKeepSaysTheNextStartSignsInAgain) {
    slowWrites = false;
    ASSERT_TRUE(await(container.get<TranslationsNotifier>().future()));
    const auto& texts = container.get<TranslationsNotifier>().state().value()->errors().account();
    EXPECT_EQ(toldOnALockedSignOut(true, "login_page_sign_out_not_kept"), texts.signOutNotKept());
}

TEST_F(AccountScreensTest, TheNoSubscriptionScreenShowsTheAccount) {
    slowWrites = false;
    signedIn();
    NoSubscriptionPage page(holders);
    page.resize(440, 720);
    page.show();
    auto* account = page.findChild<QLabel*>("accountLine");
    ASSERT_TRUE(spinUntil([&] { return account->isVisible(); }));
    EXPECT_TRUE(account->text().startsWith(QStringLiteral(u"Аккаунт: ")));
    EXPECT_FALSE(page.findChild<QLabel*>("lastActiveLine")->isVisible());
    saveShot(page, "no_subscription_page");
    // The icons of what each control does.
    EXPECT_EQ(page.findChild<AccountButton*>("subscribeButton")->iconName(), "shopping_bag");
    EXPECT_EQ(page.findChild<AccountButton*>("alreadyPaidButton")->iconName(), "check_circle");
}

// The attempt runs in its holder: the screen may go while the browser opens,
// and the next one shows how it ended.
TEST_F(AccountScreensTest, TheSignInAttemptOutlivesItsScreen) {
    loadedAuth();
    auto* login = new LoginPage(holders);
    login->show();
    login->findChild<AccountButton*>("loginButton")->click();
    ASSERT_TRUE(container.get<LoginPageNotifier>().state().opening);
    delete login;
    ASSERT_TRUE(spinUntil([&] { return !container.get<LoginPageNotifier>().state().opening; }));
    EXPECT_EQ(browser.opened.size(), 1);
    LoginPage again(holders);
    EXPECT_TRUE(again.findChild<AccountButton*>("loginButton")->isEnabled());
}

// The sign-in screen's state as a table: the button, and which error shows.
TEST(LoginViewTest, TheButtonAndTheErrorOfEachState) {
    const auto signedOut = AuthState::signedOut(QStringLiteral("expired"));
    const auto plain = AuthState::signedOut();
    const struct {
        LoginPageState page;
        AuthState::Ref auth;
        LoginView view;
    } cases[] = {
        {{}, plain, {QStringLiteral(u"Войти через браузер"), false, std::nullopt}},
        {{true, std::nullopt}, plain, {QStringLiteral(u"Открываем браузер…"), true, std::nullopt}},
        {{}, signedOut, {QStringLiteral(u"Войти через браузер"), false, QStringLiteral("expired")}},
        // A new attempt clears the local error: the sign-out's message shows again.
        {{true, std::nullopt}, signedOut, {QStringLiteral(u"Открываем браузер…"), true, QStringLiteral("expired")}},
        {{false, QStringLiteral("no browser")}, signedOut, {QStringLiteral(u"Войти через браузер"), false, QStringLiteral("no browser")}},
        {{false, QStringLiteral("no browser")}, AuthState::loading(), {QStringLiteral(u"Войти через браузер"), false, QStringLiteral("no browser")}},
        {{}, AuthState::loading(), {QStringLiteral(u"Войти через браузер"), false, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoginView::of(c.page, *c.auth), c.view) << c.page.opening << c.page.localError.value_or("-").toStdString();
}

// Icon and text stand together in the middle; right to left, the icon goes
// to the right of the text.
TEST(ButtonContentTest, IconAndTextCentredAndMirrored) {
    const QRect area(16, 0, 200, 44);
    const struct {
        int textWidth;
        Qt::LayoutDirection direction;
        ButtonContent expected;
    } cases[] = {
        {100, Qt::LeftToRight, {QRect(52, 13, 18, 18), QRect(80, 0, 100, 44)}},
        {100, Qt::RightToLeft, {QRect(162, 13, 18, 18), QRect(52, 0, 100, 44)}},
        // A text too wide is cut to the room beside the icon.
        {500, Qt::LeftToRight, {QRect(16, 13, 18, 18), QRect(44, 0, 172, 44)}},
        {500, Qt::RightToLeft, {QRect(198, 13, 18, 18), QRect(16, 0, 172, 44)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ButtonContent::place(area, 18, 10, c.textWidth, c.direction), c.expected)
            << c.textWidth << " " << c.direction;
}

// The error box and the outlined button draw from the theme in place: after
// a switch light, dark, black their pixels are the new theme's.
TEST_F(AccountScreensTest, TheErrorBoxAndTheOutlinedButtonFollowEachTheme) {
    slowWrites = false;
    const QString expired = QStringLiteral(u"Сессия устарела. Войдите ещё раз.");
    await(loadedAuth().expireSession(expired));
    LoginPage login(holders);
    login.resize(440, 720);
    login.show();
    auto* box = login.findChild<QWidget*>("loginErrorBox");
    ASSERT_TRUE(spinUntil([&] { return box->isVisible(); }));
    EXPECT_EQ(login.findChild<QLabel*>("loginError")->text(), expired);
    NoSubscriptionPage noSubscription(holders);
    noSubscription.resize(440, 720);
    noSubscription.show();
    auto* paid = noSubscription.findChild<AccountButton*>("alreadyPaidButton");
    const AppTheme modes[] = {{AppThemeMode::light, "Manrope"}, {AppThemeMode::dark, "Manrope"},
                              {AppThemeMode::black, "Manrope"}};
    for (const auto& mode : modes) {
        const ThemeData theme = mode.mode == AppThemeMode::light ? mode.lightTheme() : mode.darkTheme();
        ThemeApplier::apply(theme);
        spin();
        const QString name = nameOf(mode.mode);
        const QImage boxShot = box->grab().toImage();
        // The frame at the middle of the left edge, and the text, in the error colour.
        EXPECT_TRUE(near(boxShot.pixelColor(0, box->height() / 2), theme.scheme.error, 40)) << name.toStdString();
        EXPECT_TRUE(hasColour(boxShot, theme.scheme.error, login.findChild<QLabel*>("loginError")->geometry(), 24))
            << name.toStdString();
        const QImage paidShot = paid->grab().toImage();
        EXPECT_TRUE(near(paidShot.pixelColor(paid->width() / 2, 0), theme.scheme.outline, 40)) << name.toStdString();
        EXPECT_TRUE(hasColour(paidShot, theme.scheme.primary, {}, 24)) << name.toStdString();
        saveShot(login, "login_page_error_" + name);
        saveShot(noSubscription, "no_subscription_page_" + name);
    }
    ThemeApplier::apply(AppTheme{}.lightTheme());
}

// In Arabic the Russian texts stay readable: the button's icon stands right
// of its text, and the whole of it in the middle.
TEST_F(AccountScreensTest, TheSignInScreenInRightToLeft) {
    loadedAuth();
    ToolkitLocale toolkit;
    await(container.get<LocalePreferences>().changeLocale(AppLocale::ar));
    toolkit.apply(AppLocale::ar);
    LoginPage login(holders);
    login.resize(440, 720);
    login.show();
    spin();
    auto* button = login.findChild<AccountButton*>("loginButton");
    ASSERT_TRUE(button->isRightToLeft());
    const QImage shot = button->grab().toImage();
    const QRect ink = inkBounds(shot, shot.pixelColor(2, button->height() / 2));
    // Centred, give or take a pixel of antialiasing.
    EXPECT_LE(std::abs((ink.left() - 0) - (button->width() - 1 - ink.right())), 3)
        << ink.left() << ".." << ink.right() << " of " << button->width();
    saveShot(login, "login_page_ar");
    toolkit.apply(AppLocale::en);
    await(container.get<LocalePreferences>().changeLocale(AppLocale::en));
}

// Right to left the bar's title stands at the start, on the right, though
// its text is Russian.
TEST_F(AccountScreensTest, TheNoSubscriptionBarTitleStandsAtTheStartInRightToLeft) {
    slowWrites = false;
    signedIn();
    ToolkitLocale toolkit;
    for (const AppLocale locale : {AppLocale::ar, AppLocale::fa}) {
        await(container.get<LocalePreferences>().changeLocale(locale));
        toolkit.apply(locale);
        NoSubscriptionPage page(holders);
        page.resize(440, 720);
        page.show();
        spin();
        auto* title = page.findChild<QLabel*>("noSubscriptionTitle");
        ASSERT_TRUE(title);
        ASSERT_TRUE(title->isRightToLeft());
        const QImage shot = page.grab().toImage().copy(title->geometry());
        const QRect ink = inkBounds(shot, shot.pixelColor(0, 0));
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GT(ink.left(), shot.width() / 2) << ink.left() << ".." << ink.right() << " of " << shot.width();
        // As far from the right edge as it stands from the left one left to right.
        EXPECT_NEAR(page.width() - 1 - (title->x() + ink.right()), 16, 2);
        if (locale != AppLocale::ar) continue;
        saveShot(page, "no_subscription_page_ar");
        ThemeApplier::apply(AppTheme{AppThemeMode::dark, "Manrope"}.darkTheme());
        spin();
        saveShot(page, "no_subscription_page_ar_dark");
        ThemeApplier::apply(AppTheme{}.lightTheme());
    }
    toolkit.apply(AppLocale::en);
    await(container.get<LocalePreferences>().changeLocale(AppLocale::en));
}

// The root view owns the container: when it goes while the refresh waits
// for the account service, the refresh ends without touching a holder again
// (freed memory is scribbled over, so any read of the freed container fails).
TEST_F(AccountScreensTest, TheRootViewGoingWhileARefreshWaitsEndsItQuietly) {
    const test::FreedMemoryScribbled scribbled;
    slowWrites = false;
    signedIn();
    auto root = std::make_unique<App>(std::move(ownedContainer), nullptr, App::Options{});
    auto* page = new NoSubscriptionPage(holders, root.get());
    root->resize(440, 720);
    root->show();
    const std::string me = "/api/v1/auth/me/";
    const auto asked = service.requests(me).size();
    service.hold(me);
    page->findChild<QAbstractButton*>("alreadyPaidButton")->click();
    ASSERT_TRUE(spinUntil([&] { return service.requests(me).size() == asked + 1; }));

    root.reset();
    service.release(me);
    spin(200ms);
    EXPECT_TRUE(logs.lines(LoggerLevel::error).isEmpty());
}

}  // namespace
}  // namespace quillon::test

