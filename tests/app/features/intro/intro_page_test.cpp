#include "app/features/screen_fixture.hpp"
#include "core/analytics/analytics_controller.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/localization/toolkit_locale.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/widget/floating_action_button.hpp"
#include "core/widget/link_focus_stops.hpp"
#include "core/widget/logo_view.hpp"
#include "core/widget/pref_tile.hpp"
#include "core/widget/switch_tile.hpp"
#include "core/widget/theme_colors.hpp"
#include "features/app/widget/app.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/intro/widget/intro_page.hpp"
#include "support/freed_memory.hpp"
#include "support/keyboard.hpp"

#include <QLabel>
#include <QTest>

namespace quillon {
namespace {

using test::await;
using test::spin;
using test::spinUntil;

class IntroPageTest : public test::ScreenFixture {
protected:
    IntroPage* mount() {
        page = show(new IntroPage(holders));
        return page;
    }
    FloatingActionButton* startButton() { return find<FloatingActionButton>("introStart"); }
    LinkFocusTarget* target(const QString& name) { return find<LinkFocusTarget>("focus-" + name); }
    bool analyticsOn() {
        const auto& s = container.get<AnalyticsController>().state();
        return s.hasValue() && s.value();
    }
    bool introCompleted() { return Preferences::introCompleted().get(container).state(); }

    IntroPage* page = nullptr;
};

// With crash reports left on, or switched off on this screen.
class IntroStartTest : public IntroPageTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IntroStartTest, StartCompletesTheIntroOnceAndKeepsCrashReportsAsChosen) {
    const bool switchOff = GetParam();
    mount();
    ASSERT_TRUE(spinUntil([&] { return analyticsOn(); }));
    if (switchOff) {
        find<SwitchTile>("enableAnalyticsPrefTile")->toggle()->click();
        ASSERT_TRUE(spinUntil([&] { return !analyticsOn(); }));
        EXPECT_EQ(stored("enable_analytics"), platform::StoredValue(false));
        EXPECT_FALSE(find<SwitchTile>("enableAnalyticsPrefTile")->isOn());
    }
    const int analyticsWrites = counting->writes.value("enable_analytics");
    // Held at the store, so the second press comes while the first runs.
    counting->hold();
    QTest::mouseClick(startButton(), Qt::LeftButton);
    spin();
    EXPECT_TRUE(page->starting());
    EXPECT_TRUE(startButton()->busy());
    QTest::mouseClick(startButton(), Qt::LeftButton);
    counting->open();
    ASSERT_TRUE(spinUntil([&] { return introCompleted(); }));
    spin();
    EXPECT_EQ(counting->writes.value("intro_completed"), 1);
    EXPECT_EQ(stored("intro_completed"), platform::StoredValue(true));
    EXPECT_EQ(logs.lines(LoggerLevel::info).contains(
                  QStringLiteral("IntroPage: disabling analytics per user request")),
              switchOff);
    // Switched off again when off; untouched when on.
    EXPECT_EQ(counting->writes.value("enable_analytics") - analyticsWrites, switchOff ? 1 : 0);
    EXPECT_EQ(analyticsOn(), !switchOff);
    // The router moves on from here; until then Start stays busy.
    EXPECT_TRUE(startButton()->busy());
}

INSTANTIATE_TEST_SUITE_P(CrashReports, IntroStartTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SwitchedOff" : "LeftOn"; });

// The root view owns the container: when it goes while Start waits for a
// write (crash reports off, or the intro flag), the completion ends without
// touching a holder again (freed memory is scribbled over, so any read of
// the freed container fails).
TEST_P(IntroStartTest, TheRootViewGoingWhileStartWaitsEndsItQuietly) {
    const test::FreedMemoryScribbled scribbled;
    const bool switchOff = GetParam();
    // The root view owns what the page shows; the toasts go first.
    toasts.reset();
    auto root = std::make_unique<App>(std::move(ownedContainer), nullptr, App::Options{});
    auto* intro = new IntroPage(holders, root.get());
    root->resize(520, 720);
    root->show();
    ASSERT_TRUE(spinUntil([&] { return analyticsOn(); }));
    if (switchOff) {
        intro->findChild<SwitchTile*>("enableAnalyticsPrefTile")->toggle()->click();
        ASSERT_TRUE(spinUntil([&] { return !analyticsOn(); }));
    }
    const QString held = switchOff ? QStringLiteral("enable_analytics") : QStringLiteral("intro_completed");
    const int writes = counting->writes.value(held);
    counting->hold();
    QTest::mouseClick(intro->findChild<FloatingActionButton*>("introStart"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return counting->writes.value(held) == writes + 1; }));

    root.reset();
    counting->open();
    spin();
    EXPECT_TRUE(logs.lines(LoggerLevel::error).isEmpty());
}

TEST_F(IntroPageTest, AFailedWriteOfTheIntroFlagOffersStartAgainWithAnErrorToast) {
    counting->failing << QStringLiteral("intro_completed");
    mount();
    startButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !page->starting(); }));
    EXPECT_FALSE(startButton()->busy());
    EXPECT_FALSE(introCompleted());
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->type, AlertType::error);
    EXPECT_EQ(toast()->message, texts().errors().unexpected());
    // Start works again.
    counting->failing.clear();
    startButton()->click();
    ASSERT_TRUE(spinUntil([&] { return introCompleted(); }));
    EXPECT_EQ(counting->writes.value("intro_completed"), 2);
}

TEST_F(IntroPageTest, TheLanguageTileStoresThePickedLocale) {
    mount();
    dialogs->pickedRow = 7;  // ru
    QTest::mouseClick(find<PrefTile>("localePrefTile"), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return stored("locale") == platform::StoredValue(QStringLiteral("ru")); }));
    ASSERT_EQ(dialogs->pickers.size(), 1u);
    EXPECT_EQ(dialogs->pickers[0].labels.size(), 11);
    EXPECT_EQ(dialogs->pickers[0].selected, 0);
}

TEST_F(IntroPageTest, SelectKeysOpenTheFocusedLineOnRelease) {
    mount();
    const WebPages pages = container.get<ServiceEndpointsNotifier>().webPages();
    // A press alone opens nothing.
    target(IntroPage::kTermsTarget)->setFocus();
    spin();
    QTest::keyPress(target(IntroPage::kTermsTarget), Qt::Key_Return);
    spin();
    EXPECT_TRUE(browser.opened.isEmpty());
    QTest::keyRelease(target(IntroPage::kTermsTarget), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 1; }));
    EXPECT_EQ(browser.opened.last(), pages.terms());

    // The credits line: both its links take the focus colour; Enter opens
    // the site, not the licence.
    target(IntroPage::kSiteTarget)->setFocus();
    spin();
    EXPECT_TRUE(page->targetFocused(IntroPage::kSiteTarget));
    const QString focusedColor = AppTheme{}.lightTheme().scheme.tertiary.name();
    EXPECT_EQ(find<QLabel>("introCredits")->text().count(focusedColor), 2);
    EXPECT_EQ(find<QLabel>("introTerms")->text().count(focusedColor), 0);
    // The release of a press that began before the focus came opens nothing.
    QTest::keyRelease(target(IntroPage::kSiteTarget), Qt::Key_Enter);
    spin();
    EXPECT_EQ(browser.opened.size(), 1);
    QTest::keyClick(target(IntroPage::kSiteTarget), Qt::Key_Enter);
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 2; }));
    EXPECT_EQ(browser.opened.last(), pages.site());

    // Tab moves on to the empty licence stop, and its release there opens
    // the licence page.
    test::windowPress(&root, Qt::Key_Tab);
    ASSERT_TRUE(target(IntroPage::kLicenseTarget)->hasFocus());
    test::windowRelease(&root, Qt::Key_Tab);
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 3; }));
    EXPECT_EQ(browser.opened.last(), pages.license());

    // A click on a link opens its own page.
    Q_EMIT find<QLabel>("introCredits")->linkActivated(IntroPage::kLicenseTarget);
    ASSERT_TRUE(spinUntil([&] { return browser.opened.size() == 4; }));
    EXPECT_EQ(browser.opened.last(), pages.license());
}

// Each stop of the screen shows its focus by more than the colour of a
// link: a ring round its line (the empty licence stop rings the line that
// holds its link, and colours no link), at 3:1 or more against what was
// there, in each theme, however the focus came.
TEST_F(IntroPageTest, EveryStopShowsItsFocus) {
    root.resize(440, 900);
    mount();
    const QStringList stops{"localePrefTile", "enableAnalyticsPrefTile", "focus-" + IntroPage::kTermsTarget,
                            "focus-" + IntroPage::kSiteTarget, "focus-" + IntroPage::kLicenseTarget, "introStart"};
    for (const auto& [theme, brightness, mode] : test::kShownThemes) {
        applyTheme(brightness, mode);
        for (const QString& name : stops) {
            for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::OtherFocusReason}) {
                root.setFocus(Qt::OtherFocusReason);
                spin();
                const QImage plain = root.grab().toImage();
                find(name)->setFocus(reason);
                spin();
                EXPECT_GE(test::contrastingPixels(plain, root.grab().toImage()), 60)
                    << name.toStdString() << " in " << theme << (reason == Qt::TabFocusReason ? " by Tab" : " by code");
            }
        }
        find("focus-" + IntroPage::kLicenseTarget)->setFocus(Qt::TabFocusReason);
        screenshot(QStringLiteral("intro_licence_focus-%1").arg(theme));
    }
    // The licence's stop highlights no link.
    const QString tertiary = theme_colors::scheme().tertiary.name();
    EXPECT_EQ(find<QLabel>("introCredits")->text().count(tertiary), 0);
    EXPECT_EQ(find<QLabel>("introCredits")->text().count(theme_colors::scheme().primary.name()), 2);
    applyTheme(ThemeBrightness::light);
}

TEST_F(IntroPageTest, TheLogoTakesFourTenthsOfTheColumnUpTo248) {
    mount();
    // Tall enough that no scroll bar takes from the width.
    for (auto [width, side] : {std::pair{400, 160}, std::pair{600, 240}, std::pair{900, 248}}) {
        root.resize(width, 1600);
        spin();
        EXPECT_EQ(find<LogoView>("logo")->width(), side) << width;
    }
}

// The credits' heart (U+2764 U+FE0F) is the red emoji, not a plain glyph in
// the text's colour.
TEST_F(IntroPageTest, TheCreditsHeartIsDrawnInColour) {
    for (auto brightness : {ThemeBrightness::light, ThemeBrightness::dark}) {
        applyTheme(brightness);
        mount();
        auto* credits = find<QLabel>("introCredits");
        ASSERT_TRUE(credits->text().contains(QStringLiteral(u"\u2764\uFE0F")));
        const QImage image = credits->grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90) ++red;
            }
        EXPECT_GE(red, 12) << (brightness == ThemeBrightness::dark ? "dark" : "light");
        delete page;
    }
    applyTheme(ThemeBrightness::light);
}

TEST_F(IntroPageTest, Screenshots) {
    screenshots(QStringLiteral("intro"), [this] { return new IntroPage(holders); });
    // Right to left, in Arabic: mirrored, Start at the bottom left.
    await(container.get<LocalePreferences>().changeLocale(AppLocale::ar));
    ASSERT_TRUE(spinUntil([&] { return container.get<TranslationsNotifier>().state().hasValue(); }));
    root.setLayoutDirection(Qt::RightToLeft);
    show(new IntroPage(holders));
    screenshot(QStringLiteral("intro-rtl"));
    EXPECT_LT(startButton()->geometry().center().x(), root.width() / 2);
}

// Switching to Arabic on the shown screen mirrors it at once: Start moves
// to the bottom left without waiting for a resize, also when the Arabic
// texts come before the direction.
TEST_F(IntroPageTest, StartMovesToTheBottomLeftOnSwitchingToArabic) {
    ToolkitLocale toolkit;
    mount();
    ASSERT_GT(startButton()->geometry().center().x(), page->width() / 2);
    await(container.get<LocalePreferences>().changeLocale(AppLocale::ar));
    ASSERT_TRUE(spinUntil([&] { return startButton()->text() != QStringLiteral("Start"); }));
    toolkit.apply(AppLocale::ar);
    spin();
    ASSERT_TRUE(page->isRightToLeft());
    const QRect start = startButton()->geometry();
    EXPECT_LT(start.center().x(), page->width() / 2);
    EXPECT_GT(start.bottom(), page->height() - 40);
    screenshot(QStringLiteral("intro-ar-switched"));
    toolkit.apply(AppLocale::en);
    await(container.get<LocalePreferences>().changeLocale(AppLocale::en));
}

}  // namespace
}  // namespace quillon
