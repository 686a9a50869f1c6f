/*
 * Shows the settings pages on a test root, clicks their tiles and checks what is stored and what
 * the tiles then display. Sign-in, subscription and launch at login are replaced by versions kept
 * in memory, and in most tests the fixture's dialogs answer with a choice set beforehand. A click
 * only starts the work, so the tests wait for the stored value and then spin once more before they
 * look at the tiles. Later tests use a real dialog layer, switch theme and language on an open
 * page, and destroy the root view while a choice is on its way.
 */
#include "app_account_service.hpp"
#include "app/core/router/router_fixture.hpp"
#include "app/features/screen_fixture.hpp"
#include "core/http_client/http_client_provider.hpp"
#include "core/localization/app_locale_x.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/localization/toolkit_locale.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/router/app_routes.hpp"
#include "core/router/dialog/dialog_layer.hpp"
#include "core/theme/theme_applier.hpp"
#include "core/theme/theme_preferences.hpp"
#include "core/widget/switch_tile.hpp"
#include "credential_store/memory_credential_store.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "features/app/widget/app.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "features/auto_start/data/launch_at_login.hpp"
#include "features/auto_start/notifier/auto_start_notifier.hpp"
#include "features/settings/widget/account_subtitle.hpp"
#include "features/settings/widget/account_tile.hpp"
#include "features/settings/widget/closing_pref_tile.hpp"
#include "features/settings/widget/general_page.hpp"
#include "features/settings/widget/locale_pref_tile.hpp"
#include "features/settings/widget/settings_page.hpp"
#include "features/settings/widget/theme_mode_pref_tile.hpp"
#include "support/freed_memory.hpp"
#include "support/keyboard.hpp"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <ctime>

namespace quillon {
namespace {

using test::await;
using test::spin;
using test::spinUntil;

// The system's launch-at-login entry, kept in memory; can refuse changes.
class MemoryLaunchAtLogin : public LaunchAtLogin {
public:
    bool enabled = false;
    // When set, both enable() and disable() throw; isEnabled() still answers, so a page can be
    // shown first.
    bool failing = false;

    QCoro::Task<bool> isEnabled() override { co_return enabled; }
    QCoro::Task<> enable() override { co_await set(true); }
    QCoro::Task<> disable() override { co_await set(false); }

private:
    QCoro::Task<> set(bool on) {
        // Thrown before the entry changes, so enabled keeps its old value after a refusal.
        if (failing) throw FailureException(PlainError{QStringLiteral("autostart folder not writable")});
        enabled = on;
        co_return;
    }
};

// Runs the body with the local time zone set to the POSIX zone text.
class TimeZone {
public:
    // Whether the variable was set is kept apart from its text, because an empty TZ and an unset
    // one mean different zones.
    explicit TimeZone(const char* zone) : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        // Makes the C library read the changed variable; without the call it could go on using the
        // old zone.
        tzset();
    }
    ~TimeZone() {
        if (m_had)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_had;
};

// The line depends on status and end date together: an "active" status wins even over a past date,
// another status still counts as active while the end lies ahead, and otherwise the subscription
// has expired. Dates are shown in local time.
TEST(AccountSubtitleTest, ShowsTheEmailAndTheSubscriptionEndInLocalTime) {
    // Nine hours east of UTC: 20:00 UTC on 4 March is 5 March there.
    TimeZone tokyo("XST-9");
    // A fixed present, so the rows do not change their meaning as real time passes. The canceled
    // subscription ending on 4 March is still ahead of it.
    const DateTime now = DateTime::parse(QStringLiteral("2026-02-01T12:00:00Z"));
    const auto summary = [](std::optional<QString> status, std::optional<QString> expiry) {
        SubscriptionSummary s;
        s.status = std::move(status);
        // Without an expiry the field stays unset, and the row then expects no subscription line
        // at all.
        if (expiry) s.expiresAt = DateTime::parse(*expiry);
        return std::optional(s);
    };
    const QString until = QStringLiteral(u"Подписка до ");
    const QString expired = QStringLiteral(u"Подписка истекла ");
    struct Case {
        const char* name;
        std::optional<QString> email;
        std::optional<SubscriptionSummary> summary;
        std::optional<QString> subtitle;
    };
    // 20:00 UTC plus nine hours is 05:00 on the next day, hence 05.03.2026. Midnight UTC on 10
    // January becomes 09:00 and keeps its date.
    const Case cases[] = {
        {"e-mail and an active subscription", "user@example.com",
         summary("active", "2026-03-04T20:00:00Z"), "user@example.com\n" + until + "05.03.2026"},
        {"active by its status although its end has passed", std::nullopt,
         summary("active", "2026-01-10T00:00:00Z"), until + "10.01.2026"},
        {"active by its end date alone", std::nullopt, summary("canceled", "2026-03-04T20:00:00Z"),
         until + "05.03.2026"},
        {"ended", "user@example.com", summary("expired", "2026-01-10T00:00:00Z"),
         "user@example.com\n" + expired + "10.01.2026"},
        {"a summary without an end date", "user@example.com", summary("active", std::nullopt),
         "user@example.com"},
        {"neither e-mail nor summary", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto auth = AuthState::signedIn(QStringLiteral("t"), c.email, 1);
        EXPECT_EQ(accountSubtitle(*auth, SubscriptionState(SubscriptionReady{c.summary}), now), c.subtitle)
            << c.name;
    }
    // Signed out, the subscription line stands alone.
    EXPECT_EQ(accountSubtitle(*AuthState::signedOut(), SubscriptionState(SubscriptionMissing{summary(
                                                                "expired", "2026-01-10T00:00:00Z")}),
                              now),
              expired + "10.01.2026");
}

class SettingsPagesTest : public test::ScreenFixture {
protected:
    // The overrides are put in place before a page or a test asks the container for these
    // services.
    SettingsPagesTest() {
        // Points requests at the test's own service. It is set before the HTTP client is built.
        qputenv("QUILLON_API_BASE", QByteArray::fromStdString(service.apiBase()));
        container.overrideWith<AuthNotifier>([](Container& c) { return std::make_unique<test::ScriptedAuth>(c); });
        container.overrideWith<SubscriptionNotifier>(
            [](Container& c) { return std::make_unique<test::ScriptedSubscription>(c); });
        container.overrideWith<AuthStorage>([](Container& c) {
            return std::make_unique<AuthStorage>(c, std::make_shared<platform::MemoryCredentialStore>(),
                                                 std::make_shared<platform::MemoryKeyValueStore>());
        });
        container.overrideWith<HttpClientProvider>([](Container& c) {
            HttpClientOptions options;
            // With no retry delays left, a failed request is not tried again and a test does not
            // sit through the waits.
            options.retryDelays.clear();
            return std::make_unique<HttpClientProvider>(c, QStringLiteral("test"), options);
        });
        // The notifier shares this object with the test, which can therefore change enabled and
        // failing from outside.
        container.overrideWith<AutoStartNotifier>(
            [this](Container& c) { return std::make_unique<AutoStartNotifier>(c, launchAtLogin); });
    }

    GeneralPage* mountGeneral() {
        // Waits for the launch-at-login answer, so the switch starts from a known state when the
        // page is shown.
        EXPECT_TRUE(await(container.get<AutoStartNotifier>().future()).has_value());
        return show(new GeneralPage(holders));
    }
    SettingsPage* mountSettings() {
        // Routes are written to a list instead of being opened, so a test can check where a tile
        // leads.
        return show(new SettingsPage(holders, [this](const QString& name) { routes << name; }));
    }
    // The click lands in the middle of the row and not on the switch of a switch tile.
    void tap(const QString& tile) { QTest::mouseClick(find<PrefTile>(tile), Qt::LeftButton); }
    // The cast relies on the override in the constructor, which builds a ScriptedAuth for this
    // notifier.
    test::ScriptedAuth& auth() { return static_cast<test::ScriptedAuth&>(container.get<AuthNotifier>()); }
    test::ScriptedSubscription& subscription() {
        return static_cast<test::ScriptedSubscription&>(container.get<SubscriptionNotifier>());
    }
    // Signed in as "user@example.com" with an active subscription.
    void signInWithSubscriptionUntil(const QString& expiry) {
        SubscriptionSummary summary;
        summary.status = QStringLiteral("active");
        summary.expiresAt = DateTime::parse(expiry);
        subscription().put(SubscriptionReady{summary});
        auth().put(AuthState::signedIn(QStringLiteral("t"), QStringLiteral("user@example.com"), 1));
    }
    // A missing key compares as unequal, so this can be polled until the first write arrives.
    bool storedIs(const QString& key, const platform::StoredValue& value) { return stored(key) == value; }

    test::AccountService service;
    std::shared_ptr<MemoryLaunchAtLogin> launchAtLogin = std::make_shared<MemoryLaunchAtLogin>();
    QStringList routes;
};

TEST_F(SettingsPagesTest, EachGeneralTileStoresItsSetting) {
    using platform::StoredValue;
    mountGeneral();
    // The titles and labels are taken now, because the last row changes the language and the
    // pickers were opened before that.
    const QString localeTitle = texts().pages().settings().general().locale();
    const QString themeTitle = texts().pages().settings().general().themeMode();
    QStringList themeLabels;
    for (AppThemeMode m : kAppThemeModes) themeLabels << present(m, texts());
    struct Case {
        const char* tile;
        // Sets the dialog's answer and has to run before the tap that opens the dialog.
        std::function<void()> answer;
        QString key;
        StoredValue value;
        // What the tile shows after the change, in the language then chosen.
        std::function<QString(const Translations&)> subtitle;
    };
    // The locale comes last because it changes the language of all the texts. The picked rows
    // count from 0: row 2 is dark and row 7 is Russian.
    const Case cases[] = {
        {"themeModePrefTile", [this] { dialogs->pickedRow = 2; }, "theme_mode", QStringLiteral("dark"),
         [](const Translations& t) { return present(AppThemeMode::dark, t); }},
        {"closingPrefTile", [this] { dialogs->closingAction = ActionsAtClosing::hide; }, "action_at_close",
         QStringLiteral("hide"), [](const Translations& t) { return present(ActionsAtClosing::hide, t); }},
        {"silentStartTile", [] {}, "silent_start", true, {}},
        {"localePrefTile", [this] { dialogs->pickedRow = 7; }, "locale", QStringLiteral("ru"),
         [](const Translations&) { return AppLocaleX::localeName(AppLocale::ru); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tile);
        c.answer();
        tap(c.tile);
        // The dialog's answer and the write arrive after the click has returned, so the value is
        // waited for.
        ASSERT_TRUE(spinUntil([&] { return storedIs(c.key, c.value); }));
        // The catalogue of a new language loads first.
        ASSERT_TRUE(spinUntil([&] { return container.get<TranslationsNotifier>().state().hasValue(); }));
        spin();
        if (c.subtitle) {
            // Asked for only now, so the expected text is in the language the change left behind.
            EXPECT_EQ(find<PrefTile>(c.tile)->subtitle(), c.subtitle(texts()));
        }
    }
    EXPECT_TRUE(find<SwitchTile>("silentStartTile")->isOn());
    // The pickers were offered what the tiles show.
    ASSERT_EQ(dialogs->pickers.size(), 2u);
    EXPECT_EQ(dialogs->pickers[0].title, themeTitle);
    EXPECT_EQ(dialogs->pickers[0].labels, themeLabels);
    // Row 0 was selected because nothing was stored when the picker opened.
    EXPECT_EQ(dialogs->pickers[0].selected, 0);
    EXPECT_EQ(dialogs->pickers[1].title, localeTitle);
    EXPECT_EQ(dialogs->pickers[1].labels.size(), 11);
    EXPECT_EQ(dialogs->pickers[1].labels[7], AppLocaleX::localeName(AppLocale::ru));
    EXPECT_EQ(dialogs->pickers[1].selected, 0);
    EXPECT_EQ(dialogs->closingShownWith, std::vector<ActionsAtClosing>{ActionsAtClosing::ask});

    // Launch at login goes to the system, and the switch shows its answer.
    find<SwitchTile>("autoStartTile")->toggle()->click();
    ASSERT_TRUE(spinUntil([&] { return launchAtLogin->enabled; }));
    spin();
    EXPECT_TRUE(find<SwitchTile>("autoStartTile")->isOn());
    // The switch itself was clicked before; this click on the row has to toggle the setting too.
    tap("autoStartTile");
    ASSERT_TRUE(spinUntil([&] { return !launchAtLogin->enabled; }));
    spin();
    EXPECT_FALSE(find<SwitchTile>("autoStartTile")->isOn());
}

TEST_F(SettingsPagesTest, PickerResetsAndRepeatedChoices) {
    // Both settings are moved away from their defaults first, otherwise the reset would have
    // nothing to change.
    await(container.get<LocalePreferences>().changeLocale(AppLocale::fr));
    await(container.get<ThemePreferences>().changeThemeMode(AppThemeMode::black));
    mountGeneral();
    EXPECT_EQ(find<PrefTile>("themeModePrefTile")->icon(), QStringLiteral(":/assets/images/icons/contrast.svg"));
    dialogs->pressReset = true;
    tap("localePrefTile");
    tap("themeModePrefTile");
    // A reset stores a value instead of removing the key: "en" for the locale and "system" for the
    // theme.
    ASSERT_TRUE(spinUntil([&] {
        return storedIs("locale", QStringLiteral("en")) && storedIs("theme_mode", QStringLiteral("system"));
    }));
    EXPECT_EQ(find<PrefTile>("themeModePrefTile")->icon(), QStringLiteral(":/assets/images/icons/auto_mode.svg"));
    // The chosen locale picked again is stored again.
    dialogs->pressReset = false;
    dialogs->pickedRow = 0;
    // Counted from here, since the change at the start and the reset have already written this
    // key.
    const int writes = counting->writes.value("locale");
    tap("localePrefTile");
    ASSERT_TRUE(spinUntil([&] { return counting->writes.value("locale") == writes + 1; }));
    // A cancelled picker changes nothing.
    dialogs->pickedRow.reset();
    tap("localePrefTile");
    // There is no event to wait for when nothing should happen, so the test gives a late write a
    // little time to show itself.
    spin(std::chrono::milliseconds(20));
    EXPECT_EQ(counting->writes.value("locale"), writes + 1);
}

TEST_F(SettingsPagesTest, RefusedChangesKeepWhatTheTilesShow) {
    // Writes of these two keys are refused by the store, while the launch-at-login entry refuses
    // by throwing.
    counting->failing << QStringLiteral("silent_start") << QStringLiteral("action_at_close");
    launchAtLogin->failing = true;
    mountGeneral();
    dialogs->closingAction = ActionsAtClosing::exit;
    tap("closingPrefTile");
    tap("silentStartTile");
    tap("autoStartTile");
    // The store counts refused attempts as well, so this shows that the writes were really tried.
    ASSERT_TRUE(spinUntil([&] {
        return counting->writes.value("silent_start") == 1 && counting->writes.value("action_at_close") == 1;
    }));
    // The thrown failure has to end in the log exactly once and not get lost in the click.
    ASSERT_TRUE(spinUntil([&] {
        return logs.lines(LoggerLevel::error).filter(QStringLiteral("autostart folder not writable")).size() == 1;
    }));
    spin();
    // The choice was exit, but the tile goes on showing the stored state and not the wish.
    EXPECT_EQ(find<PrefTile>("closingPrefTile")->subtitle(), present(ActionsAtClosing::ask, texts()));
    EXPECT_FALSE(find<SwitchTile>("silentStartTile")->isOn());
    EXPECT_FALSE(find<SwitchTile>("autoStartTile")->isOn());
}

TEST_F(SettingsPagesTest, TheSettingsScreenLeadsToAboutAndSignsOutOnlyWhenConfirmed) {
    // The sign in POSIX zone text is reversed: "XST-9" lies nine hours east of UTC, so 20:00 UTC
    // falls on the next day.
    TimeZone tokyo("XST-9");
    signInWithSubscriptionUntil(QStringLiteral("2099-03-04T20:00:00Z"));
    mountSettings();
    EXPECT_EQ(find<PrefTile>("accountTile")->subtitle(),
              "user@example.com\n" + QStringLiteral(u"Подписка до ") + "05.03.2099");

    tap("aboutSection");
    EXPECT_EQ(routes, QStringList{route::about});

    // Closing the question without an answer and answering no must both leave the user signed in.
    for (std::optional<bool> answer : {std::optional<bool>(), std::optional<bool>(false)}) {
        dialogs->confirmation = answer;
        tap("accountTile");
        spin(std::chrono::milliseconds(20));
        EXPECT_TRUE(auth().state().is<AuthSignedIn>());
    }
    dialogs->confirmation = true;
    tap("accountTile");
    ASSERT_TRUE(spinUntil([&] { return auth().state().is<AuthSignedOut>(); }));
    // Two refusals and one agreement: the question came up at each tap.
    EXPECT_EQ(dialogs->opened.count(QStringLiteral("confirmation")), 3);
    // Signed out, only the subscription line is left.
    EXPECT_EQ(find<PrefTile>("accountTile")->subtitle(), QStringLiteral(u"Подписка до ") + "05.03.2099");
}

// Enter on the sign-out row opens the question with its ring on Cancel, the
// answer that loses nothing; a second Enter presses Cancel, and the user
// stays signed in.
TEST_F(SettingsPagesTest, EnterTwiceOnTheSignOutRowLeavesTheUserSignedIn) {
    signInWithSubscriptionUntil(QStringLiteral("2099-03-04T20:00:00Z"));
    mountSettings();
    // A real dialog layer instead of prepared answers, because the test is about where the
    // keyboard focus goes.
    auto* layer = new DialogLayer(holders, &root);
    QApplication::setActiveWindow(&root);
    // Keyboard focus belongs to the active window, so without this wait focusWidget() could be
    // null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    auto* row = find<PrefTile>("accountTile");
    // The reason tells Qt that the focus came from the keyboard, as it would for someone moving
    // with Tab.
    row->setFocus(Qt::TabFocusReason);
    test::windowClick(&root, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return layer->top() != nullptr; }));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "confirmationCancel");
    // Looks among the direct children only, so a ring deeper inside the button would not count.
    auto* ring = focus->findChild<QWidget*>("focusRing", Qt::FindDirectChildrenOnly);
    EXPECT_TRUE(ring && ring->isVisible());
    test::windowClick(&root, Qt::Key_Return);
    // Waits for the question to close before checking that the focus has returned.
    ASSERT_TRUE(spinUntil([&] { return layer->top() == nullptr; }));
    spin();
    EXPECT_TRUE(auth().state().is<AuthSignedIn>());
    EXPECT_TRUE(row->hasFocus()) << "the focus comes back to the row";
}

// A desktop that asks for the light appearance.
class LightDesktop : public SystemAppearance {
public:
    // Fixes the starting appearance, so the test does not depend on the desktop it runs on.
    bool prefersDark() const override { return false; }
};

TEST_F(SettingsPagesTest, PickingADarkThemeRecoloursTheOpenScreenAtOnce) {
    // Made before the page, so the page is shown in the light theme that the later colour is
    // compared with.
    ThemeApplier applier(holders, std::make_shared<LightDesktop>());
    mountGeneral();
    // Looks the label up at each call and so reads the colour it has at that moment.
    const auto textColor = [&] { return find<QLabel>("themeModePrefTileTitle")->palette().color(QPalette::WindowText); };
    const QColor light = textColor();
    dialogs->pickedRow = 2;  // dark
    tap("themeModePrefTile");
    ASSERT_TRUE(spinUntil([&] { return applier.theme().brightness() == ThemeBrightness::dark; }));
    spin();
    EXPECT_NE(textColor(), light);
    // A different colour is not enough: it must be the new scheme's text colour, which the
    // application palette has to match as well.
    EXPECT_EQ(textColor(), applier.theme().scheme.onSurface);
    EXPECT_EQ(find<QLabel>("themeModePrefTileTitle")->palette().color(QPalette::WindowText),
              QApplication::palette().color(QPalette::WindowText));
}

TEST_F(SettingsPagesTest, Screenshots) {
    TimeZone tokyo("XST-9");
    signInWithSubscriptionUntil(QStringLiteral("2026-03-04T20:00:00Z"));
    // Set before the notifier is first asked, so the pictures show the switch turned on.
    launchAtLogin->enabled = true;
    EXPECT_TRUE(await(container.get<AutoStartNotifier>().future()).has_value());
    // Takes a function that makes the page and not a finished page, so a new one can be built when
    // needed.
    screenshots(QStringLiteral("settings"), [this] { return new SettingsPage(holders, {}); });
    screenshots(QStringLiteral("general_settings"), [this] { return new GeneralPage(holders, [] {}); });
}

// A language picked while the screen is open: every text follows at once,
// and Arabic and Persian mirror the layout.
TEST_F(SettingsPagesTest, TheOpenScreenFollowsAnotherLanguageAndItsDirection) {
    auto* page = show(new GeneralPage(holders, [] {}));
    auto* title = find<QLabel>("themeModePrefTileTitle");
    ToolkitLocale toolkit;
    // Each round waits for the title to differ from the one before, so neighbouring languages in
    // the list need different titles.
    QString previous = title->text();
    for (auto [locale, tag] : {std::pair{AppLocale(AppLocale::ar), "ar"}, std::pair{AppLocale(AppLocale::fa), "fa"},
                               std::pair{AppLocale(AppLocale::ru), "ru"},
                               std::pair{AppLocale(AppLocale::zhCn), "zh_CN"}}) {
        // The stored preference changes the texts; the toolkit's locale is applied by hand, since
        // no application object does it in this test.
        await(container.get<LocalePreferences>().changeLocale(locale));
        toolkit.apply(locale);
        ASSERT_TRUE(spinUntil([&] { return title->text() != previous; })) << tag;
        previous = title->text();
        // Also checks the way back: Russian follows Persian, so the page has to return to
        // left-to-right.
        EXPECT_EQ(page->isRightToLeft(), locale == AppLocale::ar || locale == AppLocale::fa) << tag;
        screenshot(QStringLiteral("general_settings-") + QLatin1String(tag));
    }
    // Goes back to English at the end, because a toolkit locale can outlast this test in the same
    // process.
    await(container.get<LocalePreferences>().changeLocale(AppLocale::en));
    toolkit.apply(AppLocale::en);
}

// The account tile's fixed Russian texts stand beside its icon in Arabic,
// at the right like every Arabic row.
TEST_F(SettingsPagesTest, InArabicTheAccountTilesTextsStandBesideItsIcon) {
    signInWithSubscriptionUntil(QStringLiteral("2099-03-04T20:00:00Z"));
    ToolkitLocale toolkit;
    await(container.get<LocalePreferences>().changeLocale(AppLocale::ar));
    toolkit.apply(AppLocale::ar);
    auto* page = show(new SettingsPage(holders, {}));
    ASSERT_TRUE(page->isRightToLeft());
    ASSERT_TRUE(spinUntil([&] { return !find<PrefTile>("accountTile")->subtitle().isEmpty(); }));
    // The first drawn pixel of each text may lie at most 2 from the edge where the row starts,
    // which in Arabic is the right one.
    for (const char* label : {"accountTileTitle", "accountTileSubtitle", "aboutSectionTitle"})
        EXPECT_LE(inkFromStart(find<QLabel>(label)), 2) << label;
    screenshot(QStringLiteral("settings-ar"));
    await(container.get<LocalePreferences>().changeLocale(AppLocale::en));
    toolkit.apply(AppLocale::en);
}

// A choice made in a dialog, and the root view going before it is carried
// out.
struct LateChoice {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything and get the
    // holders and the parent as arguments.
    QWidget* (*tile)(const HolderWatch&, QWidget*);
    // The object name of the button that gives the answer, used to find it in the open dialog.
    const char* answer;
    // The setting it would have stored; none for signing out.
    const char* key;
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const LateChoice& choice, std::ostream* os) { *os << choice.name; }

class SettingsChoiceRootGoneTest : public SettingsPagesTest, public ::testing::WithParamInterface<LateChoice> {};

// The root view owns the container: the choice is dropped, and nothing reads
// the freed container (freed memory is scribbled over, so any such read
// fails).
TEST_P(SettingsChoiceRootGoneTest, TheChoiceIsDroppedQuietly) {
    const LateChoice& choice = GetParam();
    // Declared before the root view is made, so it is still in force when the root and its
    // container are freed.
    const test::FreedMemoryScribbled scribbled;
    signInWithSubscriptionUntil(QStringLiteral("2099-03-04T20:00:00Z"));
    // The root view shows its own toasts; its dialogs come in a layer over it.
    toasts.reset();
    // Takes over the container, so it goes when this root goes. The local name hides the fixture's
    // root for the rest of the test.
    auto root = std::make_unique<App>(std::move(ownedContainer), nullptr, App::Options{});
    auto* tile = static_cast<PrefTile*>(choice.tile(holders, root.get()));
    // Owned by the root as its child and destroyed with it, so no pointer to it is kept.
    new DialogLayer(holders, root.get(), DialogContext{});
    root->resize(520, 720);
    root->show();
    spin();
    // The count before the choice; signing out has no key and is checked through the log alone.
    const int writes = choice.key ? counting->writes.value(choice.key) : 0;
    QTest::mouseClick(tile, Qt::LeftButton);
    QAbstractButton* answer = nullptr;
    // The dialog opens some time after the click, so the button is looked for until it exists.
    ASSERT_TRUE(spinUntil([&] { return (answer = root->findChild<QAbstractButton*>(choice.answer)) != nullptr; }));
    // Answered, and the root view goes before the answer arrives.
    answer->click();
    // Follows the click with no spin between them. A spin here could let the choice be carried out
    // while the container still exists.
    root.reset();
    spin();
    if (choice.key) {
        // The counting store is held by the fixture too, so it can be read after the container has
        // gone. An unchanged count means the choice was dropped.
        EXPECT_EQ(counting->writes.value(choice.key), writes);
    }
    EXPECT_TRUE(logs.lines(LoggerLevel::error).isEmpty());
}

// One row for each tile that asks before it acts. The last argument turns the row's name into the
// test's name, so it must be unique and hold only characters allowed in an identifier.
INSTANTIATE_TEST_SUITE_P(
    Choices, SettingsChoiceRootGoneTest,
    ::testing::Values(
        LateChoice{"Theme", [](const HolderWatch& h, QWidget* p) -> QWidget* { return new ThemeModePrefTile(h, p); },
                   "pickerRow2", "theme_mode"},
        LateChoice{"Locale", [](const HolderWatch& h, QWidget* p) -> QWidget* { return new LocalePrefTile(h, p); },
                   "pickerRow7", "locale"},
        LateChoice{"Closing", [](const HolderWatch& h, QWidget* p) -> QWidget* { return new ClosingPrefTile(h, p); },
                   "actionAtClosing_hide", "action_at_close"},
        LateChoice{"SignOut", [](const HolderWatch& h, QWidget* p) -> QWidget* { return new AccountTile(h, p); },
                   "confirmationOk", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon
