/*
 * Checks the way from a stored theme mode and the desktop's appearance to the colours and font
 * that the application shows. A ThemeApplier joins the holders with a SystemAppearance and puts
 * the resulting theme in place, and pageColor() reads it back from a freshly drawn widget. Some
 * tests leave the holders out and hand a ThemeData straight to ThemeApplier::apply. Palette and
 * font belong to the whole application, not to one test, so colours are read only after a theme
 * was put in place, and the tests that call apply themselves end by putting the light theme back.
 */
#include "app/core/theme/shell_view_fixture.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/theme/font_family_choice.hpp"
#include "core/theme/theme_preferences.hpp"
#include "core/widget/theme_colors.hpp"
#include "support/pixels.hpp"
#include "support/portal_stand_in.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>

namespace quillon {
namespace {

using test::await;
using test::spin;

// The desktop's appearance, as the test says.
class FakeAppearance : public SystemAppearance {
public:
    bool prefersDark() const override { return dark; }
    // The value changes before the signal goes out, so a slot that asks prefersDark() gets the new
    // answer.
    void set(bool d) {
        dark = d;
        Q_EMIT appearanceChanged();
    }
    // Written directly, it tells nobody; that suits a test which sets it before any applier
    // listens.
    bool dark = false;
};

class ThemeTest : public test::ShellViewFixture {
protected:
    // The colour of the page at its centre, as drawn.
    QColor pageColor() {
        // A new widget on each call has no palette of its own, so it takes the application's
        // palette as it is at that moment.
        QWidget page;
        page.resize(40, 40);
        page.setAutoFillBackground(true);
        return page.grab().toImage().pixelColor(20, 20);
    }
    // Shared with the applier; the test keeps its own handle to turn the desktop dark or light.
    std::shared_ptr<FakeAppearance> appearance = std::make_shared<FakeAppearance>();
};

TEST_F(ThemeTest, StoredModeIsReadAndUnknownTextsFollowTheSystem) {
    // The match is exact and by type: "Dark" with a capital and a stored boolean both count as
    // unknown, just like "sepia" or no value at all.
    const std::pair<std::optional<platform::StoredValue>, AppThemeMode> cases[] = {
        {std::nullopt, AppThemeMode::system},
        {QString("light"), AppThemeMode::light},
        {QString("dark"), AppThemeMode::dark},
        {QString("black"), AppThemeMode::black},
        {QString("sepia"), AppThemeMode::system},
        {QString("Dark"), AppThemeMode::system},
        {true, AppThemeMode::system},
    };
    for (const auto& [text, mode] : cases) {
        // Each case has its own container and store, so a mode read for an earlier case cannot
        // answer for this one.
        Container c(Environment::dev);
        auto s = std::make_shared<platform::MemoryKeyValueStore>();
        // For nullopt nothing is written, which leaves the key absent rather than empty.
        if (text) {
            ASSERT_TRUE(await(s->set("theme_mode", *text)));
        }
        // The override has to be in place before ThemePreferences is first asked for, as that is
        // when the stored mode is read.
        c.overrideWith<PreferencesStore>([s](Container& cc) { return PreferencesStore::opened(cc, s); });
        EXPECT_EQ(c.get<ThemePreferences>().state(), mode);
    }
    // The printed name carries the type in front, unlike the bare "black" that is kept in the
    // store.
    EXPECT_EQ(toString(AppThemeMode::black), "AppThemeMode.black");
    EXPECT_EQ(present(AppThemeMode::system, texts()), "System default");
}

TEST_F(ThemeTest, ChangingTheModeShowsBeforeItIsStored) {
    auto& prefs = container.get<ThemePreferences>();
    ThemeApplier applier(holders, appearance);
    // Writes now wait until open(), which stretches the moment between showing the mode and
    // storing it so that it can be looked at.
    store->hold();
    bool done = false;
    // The task and the flag come in as parameters because a coroutine keeps those in its own
    // frame; captures would go with the temporary lambda at the first suspension. The flag is a
    // reference to a local, so the test waits for it below before it ends.
    [](QCoro::Task<> t, bool& d) -> QCoro::Task<> {
        co_await std::move(t);
        d = true;
    }(prefs.changeThemeMode(AppThemeMode::black), done);
    spin();
    EXPECT_EQ(prefs.state(), AppThemeMode::black);
    EXPECT_EQ(pageColor(), QColor(Qt::black));
    // Nothing has reached the store yet, although state and page are black already, and the
    // caller's task is still waiting too.
    EXPECT_EQ(stored("theme_mode"), std::nullopt);
    EXPECT_FALSE(done);
    store->open();
    EXPECT_TRUE(test::spinUntil([&] { return done; }));
    EXPECT_EQ(stored("theme_mode"), platform::StoredValue(QString("black")));
}

TEST_F(ThemeTest, PagesOfTheThreeSchemesReadFromPixels) {
    // The fixed modes are paired with the opposite desktop setting to show that they ignore it.
    // Black differs from dark only in the page: 0x000000 instead of 0x0E1116, with the same
    // surface 0x1B1F27.
    const std::tuple<AppThemeMode, bool, QRgb, QRgb> cases[] = {
        // mode, system dark, page, surface
        {AppThemeMode::light, true, 0xF8F4EC, 0xF8F4EC},
        {AppThemeMode::dark, false, 0x0E1116, 0x1B1F27},
        {AppThemeMode::black, false, 0x000000, 0x1B1F27},
        {AppThemeMode::system, false, 0xF8F4EC, 0xF8F4EC},
        {AppThemeMode::system, true, 0x0E1116, 0x1B1F27},
    };
    for (const auto& [mode, systemDark, page, surface] : cases) {
        // Set without a signal, since the applier of this round does not exist yet and has to ask
        // for the value itself.
        appearance->dark = systemDark;
        await(container.get<ThemePreferences>().changeThemeMode(mode));
        // Built after mode and desktop are set, so the colours below come from what the
        // constructor applies, not from a later change.
        ThemeApplier applier(holders, appearance);
        // QColor made from a QRgb ignores the alpha byte, so 0xF8F4EC without a leading 0xFF still
        // means an opaque colour.
        EXPECT_EQ(pageColor(), QColor(page)) << nameOf(mode).toStdString();
        EXPECT_EQ(applier.theme().scheme.surface, QColor(surface));
        EXPECT_EQ(applier.theme().scheme.primary, QColor(0x3B7DDD));
        EXPECT_EQ(applier.theme().connectionButton.idleColor, QColor(0x4A4D8B));
        EXPECT_EQ(applier.theme().connectionButton.connectedColor, QColor(0x44A334));
        // All three colour groups carry the page.
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            EXPECT_EQ(QApplication::palette().color(group, QPalette::Window), QColor(page));
    }
}

TEST_F(ThemeTest, FixedRolesOfEachBrightness) {
    // The mode given here does not limit what can be asked: lightTheme() gives the light scheme
    // even though the mode is dark.
    const AppTheme theme{AppThemeMode::dark, "Manrope"};
    const auto light = theme.lightTheme();
    EXPECT_EQ(light.scheme.onPrimary, QColor(Qt::white));
    EXPECT_EQ(light.scheme.secondary, QColor(0x1F4FA8));
    EXPECT_EQ(light.scheme.tertiary, QColor(0xFF7A45));
    const auto dark = theme.darkTheme();
    EXPECT_EQ(dark.scheme.secondary, QColor(0xFFB089));
    EXPECT_EQ(dark.scheme.onTertiary, QColor(Qt::white));
    // The system's scheme gives every other role; the fixed ones stay.
    ColorScheme system = ColorScheme::fromSeed(QColor(0x8E24AA), ThemeBrightness::dark);
    // The seed is a purple far from the theme's own blue, so a primary of 0x3B7DDD can only come
    // from the fixed roles, while the outline has to be the seeded one.
    const auto followed = theme.darkTheme(system);
    EXPECT_EQ(followed.scheme.outline, system.outline);
    EXPECT_EQ(followed.scheme.primary, QColor(0x3B7DDD));
    EXPECT_EQ(followed.scheme.surface, QColor(0x1B1F27));
}

// What a view reads, by the name of a role, is the role of that name in the
// scheme of the theme in place: the scheme itself, and the palette slots
// that the style and the plainer widgets read.
TEST_F(ThemeTest, EveryColourAViewReadsIsTheSchemesRoleOfThatName) {
    using R = QColor ColorScheme::*;
    // Pairs each palette slot with a pointer to the scheme member it must equal, so one loop can
    // check them all against any theme. A new slot needs only a row here.
    const std::pair<QPalette::ColorRole, R> slots[] = {
        {QPalette::WindowText, &ColorScheme::onSurface},  {QPalette::Text, &ColorScheme::onSurface},
        {QPalette::Base, &ColorScheme::surface},          {QPalette::AlternateBase, &ColorScheme::surfaceVariant},
        {QPalette::Button, &ColorScheme::surfaceVariant}, {QPalette::ButtonText, &ColorScheme::primary},
        {QPalette::Highlight, &ColorScheme::primary},     {QPalette::HighlightedText, &ColorScheme::onPrimary},
        {QPalette::BrightText, &ColorScheme::error},      {QPalette::Link, &ColorScheme::primary},
        {QPalette::LinkVisited, &ColorScheme::secondary}, {QPalette::Mid, &ColorScheme::outline},
        {QPalette::Midlight, &ColorScheme::outlineVariant},
        {QPalette::PlaceholderText, &ColorScheme::onSurfaceVariant},
        {QPalette::ToolTipBase, &ColorScheme::inverseSurface},
        {QPalette::ToolTipText, &ColorScheme::onInverseSurface},
    };
    // Black has no scheme of its own: it is asked for through darkTheme(), and the mode inside
    // AppTheme makes the page black.
    const AppTheme light{AppThemeMode::light, "Manrope"}, dark{AppThemeMode::dark, "Manrope"},
        black{AppThemeMode::black, "Manrope"};
    // The error colour of each brightness, and the roles the theme fixes.
    const std::tuple<const char*, ThemeData, QRgb, QRgb> themes[] = {
        {"light", light.lightTheme(), 0xB21A1A, 0x1F4FA8},
        {"dark", dark.darkTheme(), 0xF2A6A6, 0xFFB089},
        {"black", black.darkTheme(), 0xF2A6A6, 0xFFB089},
    };
    for (const auto& [name, theme, error, secondary] : themes) {
        // Static, and it works on the whole application, so no container or applier is needed
        // here.
        ThemeApplier::apply(theme);
        const ColorScheme& read = theme_colors::scheme();
        EXPECT_EQ(read, theme.scheme) << name;
        EXPECT_EQ(theme_colors::isDark(), theme.isDark()) << name;
        EXPECT_EQ(theme_colors::theme().hint(), theme.hint()) << name;
        // Both sides go through QColor and rgb(), which gives them the same opaque alpha; the bare
        // number from the table would have alpha zero and never match.
        EXPECT_EQ(read.error.rgb(), QColor(error).rgb()) << name;
        EXPECT_EQ(read.secondary.rgb(), QColor(secondary).rgb()) << name;
        EXPECT_EQ(read.tertiary.rgb(), QColor(0xFF7A45).rgb()) << name;
        EXPECT_EQ(read.primary.rgb(), QColor(0x3B7DDD).rgb()) << name;
        const QPalette palette = QApplication::palette();
        // The page is checked apart from the slots because its colour is a field of the theme, not
        // a role of the scheme.
        EXPECT_EQ(palette.color(QPalette::Window), theme.pageBackground) << name;
        for (const auto& [slot, role] : slots)
            EXPECT_EQ(palette.color(QPalette::Active, slot), theme.scheme.*role) << name << " slot " << slot;
    }
    // The palette outlasts this test, so the light theme is put back for whatever runs next.
    ThemeApplier::apply(light.lightTheme());
}

// The pixel of `area` that stands most apart from `under`, and by how much.
double strongestContrast(const QImage& image, const QRect& area, const QColor& under) {
    // Two equal colours have a ratio of 1, the lowest there is, so an area that is all `under`
    // gives exactly 1.
    double best = 1;
    // bottom() and right() of a QRect are the last row and column inside it, hence <=: an area
    // from 20 with height 16 ends at 35.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, test::contrastRatio(image.pixelColor(x, y), under));
    return best;
}

// Read from pixels in each theme: an unchecked check box or radio row on a
// dialog's card stands 3:1 off the card (as controls must), and a scroll
// bar's handle 3:1 off its track, which reads as the page under it.
TEST_F(ThemeTest, ControlOutlinesAndScrollBarsStandOutInEveryTheme) {
    const AppTheme light{AppThemeMode::light, "Manrope"}, dark{AppThemeMode::dark, "Manrope"},
        black{AppThemeMode::black, "Manrope"};
    // Deduction turns each name into a const char*, so the three pairs share one type although the
    // names differ in length.
    for (const auto& [name, theme] : {std::pair{"light", light.lightTheme()}, std::pair{"dark", dark.darkTheme()},
                                      std::pair{"black", black.darkTheme()}}) {
        ThemeApplier::apply(theme);
        // A card as the dialogs fill theirs, on the page.
        QWidget page;
        // The card covers x from 10 to 209 and the scroll bar starts at 230, so the bar lies on
        // the page and not on the card.
        page.resize(260, 220);
        page.setAutoFillBackground(true);
        QWidget card(&page);
        card.setGeometry(10, 10, 200, 200);
        // Only the Window role changes; the other roles stay those of the applied theme, and the
        // controls on the card take their colours from this palette.
        QPalette surface = card.palette();
        surface.setColor(QPalette::Window, theme.scheme.surface);
        card.setPalette(surface);
        // A child widget does not fill its background by default; without this the page would show
        // through and the contrast would be taken against the wrong colour.
        card.setAutoFillBackground(true);
        QCheckBox box(QStringLiteral("Remember my choice"), &card);
        box.setGeometry(10, 10, 180, 30);
        QRadioButton radio(QStringLiteral("Light mode"), &card);
        radio.setGeometry(10, 50, 180, 30);
        QCheckBox ticked(QStringLiteral("Ticked"), &card);
        ticked.setGeometry(10, 90, 180, 30);
        ticked.setChecked(true);
        QScrollBar bar(Qt::Vertical, &page);
        bar.setGeometry(230, 10, 14, 200);
        bar.setRange(0, 100);
        // With a range of 100 and a page of 20 the handle takes about 20 / (100 + 20), a sixth of
        // the groove. The value stays 0, so the handle sits at the top with free track below it.
        bar.setPageStep(20);
        // One picture of the page with everything on it, in the page's coordinates. The lookups
        // below use widget positions as pixel positions, which holds at a device pixel ratio of 1.
        const QImage image = page.grab().toImage();
        // Kept for looking at by eye; no check depends on the saved picture.
        image.save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/theme_controls_%1.png").arg(name));

        // The element type is spelt out because the two addresses have different pointer types,
        // from which no common one is deduced.
        for (QAbstractButton* control : std::initializer_list<QAbstractButton*>{&box, &radio}) {
            QStyleOptionButton option;
            option.initFrom(control);
            const auto element = control == &box ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator;
            // The style says where it draws the indicator, in the control's own coordinates, so
            // the label's dark text stays out of the measured area.
            const QRect indicator = control->style()->subElementRect(element, &option, control);
            // Moves the rectangle into the picture: the check box is at 10,10 on a card at 10,10,
            // so its corner lands on 20,20.
            const QRect area = indicator.translated(control->mapTo(&page, QPoint()));
            // The strongest pixel counts, since the edges of a round or thin outline are blended
            // with the card and fall short of the full colour.
            EXPECT_GE(strongestContrast(image, area, theme.scheme.surface), 3.0)
                << name << " " << control->text().toStdString();
        }
        // A ticked box is filled: its middle is not the card.
        QStyleOptionButton option;
        option.initFrom(&ticked);
        const QRect tick = ticked.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &ticked);
        EXPECT_GE(strongestContrast(image, tick.translated(ticked.mapTo(&page, QPoint())), theme.scheme.surface), 3.0)
            << name;

        // Filled by hand because the bar's own initStyleOption() is protected. Range, position and
        // page step must match the bar, or the style would place the handle elsewhere than it was
        // drawn.
        QStyleOptionSlider slider;
        slider.initFrom(&bar);
        slider.orientation = Qt::Vertical;
        slider.minimum = bar.minimum();
        slider.maximum = bar.maximum();
        slider.sliderPosition = slider.sliderValue = bar.value();
        slider.pageStep = bar.pageStep();
        slider.singleStep = bar.singleStep();
        // Samples the middle of one part of the bar. Adding bar.pos() is enough to reach the
        // picture's coordinates because the bar is a direct child of the page.
        const auto at = [&](QStyle::SubControl sub) {
            const QRect r = bar.style()->subControlRect(QStyle::CC_ScrollBar, &slider, sub, &bar);
            return image.pixelColor(r.center() + bar.pos());
        };
        // The track is read below the handle: at value 0 there is no track above it.
        const QColor handle = at(QStyle::SC_ScrollBarSlider), track = at(QStyle::SC_ScrollBarAddPage);
        EXPECT_GE(test::contrastRatio(handle, track), 3.0) << name << " handle " << handle.name().toStdString() << " track "
                                                << track.name().toStdString();
        // The handle must differ from the page more than the track does, and the track must nearly
        // vanish into it; contrast between the two alone would also allow a loud track with a
        // faint handle.
        EXPECT_LT(test::contrastRatio(track, theme.pageBackground), test::contrastRatio(handle, theme.pageBackground)) << name;
        EXPECT_LT(test::contrastRatio(track, theme.pageBackground), 1.5) << name;
    }
    ThemeApplier::apply(light.lightTheme());
}

TEST_F(ThemeTest, SystemModeFollowsTheDesktopAndAnUnknownModeDrawsToo) {
    // An unknown text counts as system mode, so this one test covers both the fallback and the
    // following of the desktop.
    put("theme_mode", QString("sepia"));
    ThemeApplier applier(holders, appearance);
    EXPECT_EQ(pageColor(), QColor(0xF8F4EC));
    // No turn of the event loop follows, so the applier has to put the new theme in place while
    // the signal is being delivered.
    appearance->set(true);
    EXPECT_EQ(pageColor(), QColor(0x0E1116));
    appearance->set(false);
    EXPECT_EQ(pageColor(), QColor(0xF8F4EC));
}

// The desktop as it is asked: a settings portal on a session bus of the
// test's own turns dark and light again while the application runs.
TEST_F(ThemeTest, SystemModeFollowsThePortalWhileTheAppRuns) {
    test::PrivateSessionBus bus;
    // Without a bus or a registered portal the waits below could only time out, so the test stops
    // here.
    ASSERT_TRUE(bus.ready());
    test::PortalStandIn portal(bus.connect());
    ASSERT_TRUE(portal.registered());
    // The appearance gets a connection of its own, so its questions and the portal's signals
    // really cross the bus. The portal is registered first so that the opening read finds it.
    ThemeApplier applier(holders, std::make_shared<PortalSystemAppearance>(bus.connect()));
    // Counts the read on the portal's side; the spin after it gives the answer time to come back
    // and be applied.
    ASSERT_TRUE(test::spinUntil([&] { return portal.reads() == 1; }));
    spin();
    EXPECT_EQ(pageColor(), QColor(0xF8F4EC));
    portal.setScheme(test::PortalStandIn::kDark);
    // The change arrives over the bus at some later turn of the event loop, so the page is polled
    // here instead of being read once.
    EXPECT_TRUE(test::spinUntil([&] { return pageColor() == QColor(0x0E1116); }));
    portal.setScheme(test::PortalStandIn::kLight);
    EXPECT_TRUE(test::spinUntil([&] { return pageColor() == QColor(0xF8F4EC); }));
}

TEST_F(ThemeTest, FontFamilyOfEachLanguage) {
    const QStringList debian{"Manrope", "Noto Sans Arabic", "Noto Naskh Arabic", "DejaVu Sans"};
    // Shabnam, when missing, gives way to Noto Sans Arabic, even with Noto Naskh Arabic installed
    // too. Manrope has no such substitute: if it is missing the answer is empty, as it is for an
    // empty preference.
    const std::tuple<QString, QStringList, QString> cases[] = {
        {"Manrope", debian, "Manrope"},
        {"Shabnam", debian, "Noto Sans Arabic"},
        {"Shabnam", debian + QStringList{"Shabnam"}, "Shabnam"},
        {"Shabnam", {"DejaVu Sans"}, ""},
        {"Manrope", {"DejaVu Sans"}, ""},
        {"", debian, ""},
    };
    for (const auto& [preferred, installed, chosen] : cases)
        EXPECT_EQ(FontFamilyChoice::resolve(preferred, installed), chosen) << preferred.toStdString();

    // The application takes the family of the chosen language.
    ThemeApplier applier(holders, appearance);
    EXPECT_EQ(applier.theme().fontFamily, "Manrope");
    await(container.get<LocalePreferences>().changeLocale(AppLocale::fa));
    spin();
    // The theme keeps the name the language asks for, whether or not it is installed. The
    // application's font takes what resolve() makes of it, which depends on the machine, so the
    // expected family is worked out and not written down.
    EXPECT_EQ(applier.theme().fontFamily, "Shabnam");
    EXPECT_EQ(QApplication::font().family(), FontFamilyChoice::resolve("Shabnam"));
}

}  // namespace
}  // namespace quillon
