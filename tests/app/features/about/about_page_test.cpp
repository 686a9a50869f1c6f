/*
 * Checks the about page at two levels: a table over aboutUpdateReaction, which turns a change of
 * update state into nothing, a toast or an offer, and a fixture that shows the page over a
 * scripted HTTP service. In the fixture, a test first settles the app field and the container's
 * overrides, then calls mount(), then clicks tiles and reads toasts, dialogs, opened links or the
 * clipboard. A check runs from the tile through AppUpdateNotifier to the scripted answer and back
 * to the page, so tests wait on the notifier's state and spin once more before they look at the
 * page.
 */
#include "app_account_service.hpp"
#include "app/core/app_info/fixed_app_info.hpp"
#include "app/features/screen_fixture.hpp"
#include "core/app_info/app_info.hpp"
#include "core/http_client/http_client_provider.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/localization/toolkit_locale.hpp"
#include "core/model/error_presenter.hpp"
#include "core/widget/pref_tile.hpp"
#include "features/about/model/about_update_reaction.hpp"
#include "features/about/widget/about_page.hpp"
#include "features/app_update/notifier/app_update_notifier.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "gen/translations.hpp"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

namespace quillon {
namespace {

using test::AccountService;
using test::Answer;
using test::spin;
using test::spinUntil;

using test::FixedAppInfo;

// A reaction needs three things: a previous state, a different next state and a page on show. The
// same next state, latest, gives a toast after checking but nothing as the first state seen,
// nothing after itself and nothing while hidden.
TEST(AboutUpdateReactionTest, OnlyAChangeWhileShownReacts) {
    const Translations en;
    RemoteVersionEntity release;
    release.version = QStringLiteral("2.0.0");
    const AppUpdateState checking = AppUpdateStateChecking{};
    const AppUpdateState latest = AppUpdateStateNotAvailable{};
    const AppUpdateState available = AppUpdateStateAvailable{release};
    const AppUpdateState ignored = AppUpdateStateIgnored{release};
    const AppUpdateState failed = AppUpdateStateError{AppUpdateFailure::unexpected()};
    // An std::monostate in the reaction column stands for no reaction, and a nullopt previous for
    // a listener that has seen no state yet.
    const struct {
        const char* name;
        std::optional<AppUpdateState> previous;
        AppUpdateState next;
        bool shown;
        AboutUpdateReaction reaction;
    } cases[] = {
        {"first state seen", std::nullopt, latest, true, std::monostate{}},
        {"unchanged", latest, latest, true, std::monostate{}},
        {"hidden", checking, latest, false, std::monostate{}},
        {"checking", latest, checking, true, std::monostate{}},
        {"latest", checking, latest, true,
         UpdateToast{QStringLiteral("Already using the latest version"), AlertType::success}},
        {"failed", checking, failed, true,
         UpdateToast{ErrorPresenter::presentShortError(en, AppUpdateFailure::unexpected()), AlertType::error}},
        {"available", checking, available, true, UpdateOffer{release}},
        {"ignored", checking, ignored, true, UpdateOffer{release}},
    };
    // The row's name is streamed into the failure text, as the line number is the same for every
    // row.
    for (const auto& c : cases)
        EXPECT_EQ(aboutUpdateReaction(c.previous, c.next, c.shown, en), c.reaction) << c.name;
}

class AboutPageTest : public test::ScreenFixture {
protected:
    // Sets the service address and the overrides before a test asks the container for anything.
    // The service is a member, so it is already built when this body reads its address.
    AboutPageTest() {
        qputenv("QUILLON_API_BASE", QByteArray::fromStdString(service.apiBase()));
        // The lambda holds this and reads app only when AppInfo is built, so a test may still
        // change app.release before mount().
        container.overrideWith<AppInfo>([this](Container& c) { return std::make_unique<FixedAppInfo>(c, app); });
        container.overrideWith<HttpClientProvider>([](Container& c) {
            HttpClientOptions options;
            // Without retry delays the scripted 500 answer ends the check without waits between
            // attempts.
            options.retryDelays.clear();
            return std::make_unique<HttpClientProvider>(c, QStringLiteral("test"), options);
        });
    }
    // Waits for the application information before building the page, so that the page finds it
    // ready. Tests that use the page pointer call this first.
    AboutPage* mount() {
        EXPECT_TRUE(test::await(container.get<AppInfo>().future()).has_value());
        page = show(new AboutPage(holders, [] {}));
        return page;
    }
    // Drops the earlier scripts first, so that a table row cannot be served the answer of the row
    // before it.
    void feed(Answer answer) {
        service.clearScripts();
        service.script("GET", std::string(AccountService::kApi) + "/releases/latest/", std::move(answer));
    }
    AppUpdateState updateState() { return container.get<AppUpdateNotifier>().state(); }
    bool checking() { return updateState().is<AppUpdateStateChecking>(); }

    AccountService service;
    AppInfoEntity app{QStringLiteral("Quillon"), QStringLiteral("1.2.3"), QStringLiteral("7"),
                      Release::general,          QStringLiteral("macos"), QStringLiteral("14"),
                      Environment::dev};
    // Null until mount(); the screenshot test builds its own pages and leaves it so.
    AboutPage* page = nullptr;
};

TEST_F(AboutPageTest, AddToClipboardCopiesTheThreeLinesOfTheApplicationInfo) {
    mount();
    page->addToClipboardAction()->trigger();
    // The first line joins name, version, build number and environment: Quillon, 1.2.3, 7 and dev
    // give "Quillon v1.2.3 (7) [dev]". The release and the system with its version follow on their
    // own lines.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Quillon v1.2.3 (7) [dev]\ngeneral release\nmacos [14]"));
    // Copying gives no notice of its own, neither toast nor dialog.
    EXPECT_FALSE(toast());
    EXPECT_TRUE(dialogs->opened.isEmpty());
}

// Opened from the keyboard, the menu shows at once the entry Enter takes.
TEST_F(AboutPageTest, TheMenuOpensOnItsEntry) {
    mount();
    auto* button = page->findChild<QWidget*>(QStringLiteral("aboutMenu"));
    ASSERT_NE(button, nullptr);
    button->setFocus(Qt::TabFocusReason);
    // Space goes to the focused button and Return to the menu, so the whole path is walked without
    // the mouse.
    QTest::keyClick(button, Qt::Key_Space);
    auto* menu = page->findChild<QMenu*>(QStringLiteral("aboutMenuList"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(spinUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(menu->activeAction(), page->addToClipboardAction());
    QTest::keyClick(menu, Qt::Key_Return);
    // The menu has to close before the clipboard is read, as that shows Return was taken by the
    // entry.
    ASSERT_TRUE(spinUntil([&] { return !menu->isVisible(); }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("Quillon v1.2.3 (7) [dev]\ngeneral release\nmacos [14]"));
}

// All rows run on one mounted page and one container, so each row clears what the last one left.
// The order matters for the ignored version: the third row stores 2.0.0 and it stays stored for
// the fourth, where the failing feed makes it irrelevant.
TEST_F(AboutPageTest, TheUpdateCheckEndsInAToastOrTheNewVersionDialog) {
    enum Outcome { latest, offered, failed };
    struct Case {
        const char* name;
        Answer answer;
        // With nullopt the stored setting is left as it is, not cleared.
        std::optional<QString> ignored;  // "ignored_release_version"
        Outcome outcome;
    };
    const auto release = [](const char* v) {
        return Answer::json(200, {{"version", v}, {"url", "https://example.com/releases/2.0.0"}});
    };
    const Case cases[] = {
        {"the running version is the latest", release("1.2.3"), std::nullopt, latest},
        {"a newer release", release("2.0.0"), std::nullopt, offered},
        {"a newer release the user ignored", release("2.0.0"), QStringLiteral("2.0.0"), offered},
        {"the feed fails", Answer::json(500, {{"detail", "down"}}), std::nullopt, failed},
    };
    mount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A toast or dialog left from the row before would otherwise pass for this row's result.
        toasts->dismissAll();
        dialogs->newVersions.clear();
        feed(c.answer);
        // Stored before the click, so the check already knows the version is ignored. Release
        // 2.0.0 is offered all the same when the user asks from this page.
        if (c.ignored) test::await(AppUpdateNotifier::ignoredReleaseVersion().get(container).update(c.ignored));
        QTest::mouseClick(find<PrefTile>("checkForUpdateTile"), Qt::LeftButton);
        // The spinner takes the icon's place while the check runs.
        ASSERT_TRUE(checking());
        // Index 1 is the spinner and index 0 the icon; the stack must be back at 0 once the check
        // is over.
        EXPECT_EQ(find<QStackedWidget>("updateEnd")->currentIndex(), 1);
        ASSERT_TRUE(spinUntil([&] { return !checking(); }));
        // The state has changed by now; this turn lets the page answer with its toast or dialog.
        spin();
        EXPECT_EQ(find<QStackedWidget>("updateEnd")->currentIndex(), 0);
        switch (c.outcome) {
            case latest:
                ASSERT_TRUE(toast());
                EXPECT_EQ(toast()->type, AlertType::success);
                EXPECT_EQ(toast()->message, texts().pages().about().notAvailableMsg());
                // A success stays for three seconds, an error for five.
                EXPECT_EQ(toast()->duration, std::chrono::seconds(3));
                EXPECT_TRUE(dialogs->newVersions.empty());
                break;
            case offered:
                EXPECT_FALSE(toast());
                ASSERT_EQ(dialogs->newVersions.size(), 1u);
                // The offer made from this page comes without the choice to ignore it.
                EXPECT_FALSE(dialogs->newVersions[0].canIgnore);
                // The dialog gets the version with the environment after it: 1.2.3 and dev give
                // "1.2.3 dev".
                EXPECT_EQ(dialogs->newVersions[0].currentVersion, QStringLiteral("1.2.3 dev"));
                EXPECT_EQ(dialogs->newVersions[0].release.version, QStringLiteral("2.0.0"));
                break;
            case failed:
                ASSERT_TRUE(toast());
                EXPECT_EQ(toast()->type, AlertType::error);
                EXPECT_EQ(toast()->duration, std::chrono::seconds(5));
                // Asserted first because the next line dereferences the error state, which is
                // there only if the check failed.
                ASSERT_TRUE(updateState().is<AppUpdateStateError>());
                EXPECT_EQ(toast()->message, ErrorPresenter::presentShortError(
                                                texts(), updateState().as<AppUpdateStateError>()->error));
                EXPECT_TRUE(dialogs->newVersions.empty());
                break;
        }
    }
}

// The answer is the running version, which gives a success toast on a visible page, so the missing
// toast is due to the hiding alone.
TEST_F(AboutPageTest, ACheckThatEndsWhileTheScreenIsHiddenShowsNothing) {
    feed(Answer::json(200, {{"version", "1.2.3"}}));
    mount();
    QTest::mouseClick(find<PrefTile>("checkForUpdateTile"), Qt::LeftButton);
    root.hide();
    ASSERT_TRUE(spinUntil([&] { return !checking(); }));
    // Gives a wrong toast the time to appear before its absence is checked.
    spin();
    EXPECT_FALSE(toast());
}

TEST_F(AboutPageTest, LinksOpenTheWebSiteAndItsLegalPages) {
    // The addresses the container hands out, not the process environment's.
    ServiceEndpoints endpoints = ServiceEndpoints::current();
    endpoints.webBase = QUrl(QStringLiteral("https://site.example"));
    // Has to come before mount(), so that the page is built with these endpoints. The lambda keeps
    // its own copy of them.
    container.overrideWith<ServiceEndpointsNotifier>(
        [endpoints](Container& c) { return std::make_unique<ServiceEndpointsNotifier>(c, endpoints); });
    mount();
    const WebPages pages{endpoints.webBase};
    // Only the host is shown, without the scheme.
    EXPECT_EQ(find<PrefTile>("websiteTile")->subtitle(), QStringLiteral("site.example"));
    for (const char* tile : {"websiteTile", "termsTile", "privacyTile", "dataCollectionTile"})
        QTest::mouseClick(find<PrefTile>(tile), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 4; }));
    // The list is compared in order, so each tile must open its own page in the order of the
    // clicks.
    EXPECT_EQ(browser.opened, QList<QUrl>({pages.site(), pages.terms(), pages.privacy(), pages.dataCollection()}));
    // The list above is itself built from WebPages, so the literal paths pin what that type gives.
    EXPECT_EQ(pages.terms().path(), QStringLiteral("/legal/terms"));
    EXPECT_EQ(pages.privacy().path(), QStringLiteral("/legal/privacy"));
    EXPECT_EQ(pages.dataCollection().path(), QStringLiteral("/legal/data-collection"));
}

TEST_F(AboutPageTest, OnlyTheGeneralReleaseChecksForUpdates) {
    // Set before mount(), which reads app. The tile still exists in the page and is only not
    // visible.
    app.release = Release::googlePlay;
    mount();
    EXPECT_FALSE(find<PrefTile>("checkForUpdateTile")->isVisible());
}

TEST_F(AboutPageTest, Screenshots) {
    // The same wait as in mount(), which is not used here because screenshots() takes a function
    // that builds the page.
    EXPECT_TRUE(test::await(container.get<AppInfo>().future()).has_value());
    screenshots(QStringLiteral("about"), [this] { return new AboutPage(holders, [] {}); });
}

// In Arabic every row's text stands at the right, beside its icon, also the
// rows whose texts are fixed Russian ones.
TEST_F(AboutPageTest, InArabicEveryRowsTextStandsBesideItsIcon) {
    ToolkitLocale toolkit;
    // Preference and toolkit are both switched before mount(), so the page is laid out from right
    // to left from the start.
    test::await(container.get<LocalePreferences>().changeLocale(AppLocale::ar));
    toolkit.apply(AppLocale::ar);
    mount();
    ASSERT_TRUE(page->isRightToLeft());
    for (const char* label : {"websiteTileTitle", "websiteTileSubtitle", "termsTileTitle", "privacyTileTitle",
                              "dataCollectionTileTitle"})
        EXPECT_LE(inkFromStart(find<QLabel>(label)), 2) << label;
    screenshot(QStringLiteral("about-ar"));
    // Qt's layout direction belongs to the whole application, so going back to English keeps later
    // tests in this process from running right to left.
    toolkit.apply(AppLocale::en);
    test::await(container.get<LocalePreferences>().changeLocale(AppLocale::en));
}

}  // namespace
}  // namespace quillon
