/*
 * Runs a router view in a shown window and checks how navigation, key presses and layout changes
 * affect the page, the focus and the drawn pixels. A test builds a `Shell` for a width, acts on it
 * through the router, a destination button or simulated keys, and reads the result from the
 * router's location, a branch's page stack, the focused widget or a grabbed image. Page factories
 * passed to `Shell` put simple pages in place of the defaults, and tests find their controls by
 * object name. Keyboard focus and the applied theme belong to the whole application, so the window
 * must be active before focus is tested, and the theme test applies the light theme again when it
 * finishes a shell.
 */
#include "router_fixture.hpp"

#include "app_account_service.hpp"

#include "app/core/theme/shell_view_fixture.hpp"

#include "core/router/adaptive_layout/my_adaptive_layout.hpp"
#include "core/router/adaptive_layout/nav_button.hpp"
#include "core/widget/focus_stops.hpp"
#include "core/widget/keyboard_rules.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/router/custom_transition.hpp"
#include "core/router/dialog/dialog_layer.hpp"
#include "core/router/page_transitions_notifier.hpp"
#include "core/router/router_notifier.hpp"
#include "core/router/router_view.hpp"
#include "core/theme/theme_applier.hpp"
#include "features/app/widget/app_pages.hpp"
#include "support/pixels.hpp"

#include "support/keyboard.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillon::test {
namespace {

// A text field, whose arrows never move the focus, and two buttons, whose
// arrows do.
QWidget* homeControls(const PageContext&) {
    auto* page = new QWidget;
    page->setObjectName("homePage");
    auto* layout = new QHBoxLayout(page);
    // The horizontal layout puts the field first, then "first", then "second". Every control has
    // an object name because the tests look it up with `findChild`, which would return null
    // without it.
    auto* field = new QLineEdit(page);
    field->setObjectName("field");
    layout->addWidget(field);
    for (const char* name : {"first", "second"}) {
        auto* b = new QPushButton(name, page);
        b->setObjectName(name);
        layout->addWidget(b);
    }
    return page;
}

// The router view in a window of the given width, signed in with a
// subscription, at "/home".
struct Shell : RouterRig {
    // Declaration order matters: `holders` takes the address of `window`, so the window has to
    // exist first. Destruction runs the other way, and the base class goes after all of these
    // members.
    QWidget window;
    HolderWatch holders{&window, c};
    // The window owns the view as its Qt parent, so this pointer is for access and must not be
    // deleted here.
    RouterView* view = nullptr;
    AppRouter* router = nullptr;

    // The order of the steps counts. The keyboard rules, the sign-in state and the breakpoint are
    // set before the view is built, so its first page and layout already match them. Showing and
    // activating the window come last, once there is content to take the focus.
    explicit Shell(int width, PageFactories pages = {}, bool signedIn = true, bool introCompleted = true)
        : RouterRig(introCompleted) {
        KeyboardRules::install();
        // Without animation a page change leaves no slide to wait for. The tests about the slide
        // switch it on again after construction.
        c.get<PageTransitionsNotifier>().setAnimated(false);
        router = &routerNotifierProvider(c).router();
        if (signedIn)
            signIn();
        else
            signOut();
        width_(width);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new RouterView(holders, std::move(pages), &window);
        layout->addWidget(view);
        window.resize(width, 640);
        window.show();
        // A widget's `hasFocus()` is true only while its window is the active one, so the focus
        // checks in the tests would fail if activation were skipped or not waited for.
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Sets the breakpoint the layout follows, not the size of the window, which the constructor
    // sets separately. A later call such as `width_(368)` on a shell built at 868 changes the
    // layout while the window stays 868 pixels wide.
    void width_(int w) { width(Breakpoint(w).activeBreakpoint()); }
    // Null while a page outside the shell is shown, such as the login page after a sign-out.
    MyAdaptiveLayout* shell() const { return view->shell(); }
    // Builds the object name from the route's name: "home" finds "homeDestination". It gives null
    // when no such button exists, so callers that use the result directly rely on the navigation
    // being shown.
    QToolButton* destination(const char* name) const {
        return window.findChild<QToolButton*>(QString(name) + "Destination");
    }
    // Pending events are handled before the grab so that outstanding layout and style changes
    // reach the picture. A second save under the same name overwrites the first.
    void save(const QString& name) {
        QDir().mkpath(QUILLON_SCREENSHOT_DIR);
        QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QString(QUILLON_SCREENSHOT_DIR "/%1.png").arg(name)));
    }
};

TEST(AdaptiveShell, BarRailAndExtendedRailByWidth) {
    struct Case {
        int width;
        bool mobile;
        bool extended;
        Qt::ToolButtonStyle style;
        const char* screenshot;
    };
    const Case cases[] = {
        {368, true, false, Qt::ToolButtonTextUnderIcon, "shell_bar"},
        {600, false, false, Qt::ToolButtonIconOnly, "shell_rail"},
        {868, false, true, Qt::ToolButtonTextBesideIcon, "shell_extended_rail"},
    };
    // A new shell per width means each layout is checked as built from the start, not as reached
    // by changing an earlier one.
    for (const auto& k : cases) {
        Shell s(k.width);
        ASSERT_NE(s.shell(), nullptr) << k.width;
        EXPECT_EQ(s.shell()->mobile(), k.mobile) << k.width;
        EXPECT_EQ(s.shell()->railExtended(), k.extended) << k.width;
        EXPECT_EQ(s.destination("home")->toolButtonStyle(), k.style) << k.width;
        EXPECT_EQ(s.destination("home")->text(), "Home");
        EXPECT_EQ(s.destination("settings")->text(), "Settings");
        EXPECT_TRUE(s.destination("home")->isChecked());
        // Both branches are built; only the current one shows.
        EXPECT_EQ(s.shell()->branch(0)->stack(), QStringList{"home"});
        s.save(k.screenshot);
    }
}

// Covers both meanings of a click on a destination. With the settings branch at settings, general,
// clicking "settings" while it is current goes back to "/settings". Clicking "home" first and then
// "settings" restores "/settings/general", because a branch keeps its stack while another one
// shows.
TEST(AdaptiveShell, ChoosingTheCurrentDestinationAgainReturnsToItsFirstPage) {
    Shell s(868);
    s.router->go("/settings/general");
    EXPECT_EQ(s.shell()->branch(1)->stack(), (QStringList{"settings", "general"}));
    s.destination("settings")->click();
    EXPECT_EQ(s.router->location(), "/settings");
    s.router->go("/settings/general");
    s.destination("home")->click();
    EXPECT_EQ(s.router->location(), "/home");
    s.destination("settings")->click();
    EXPECT_EQ(s.router->location(), "/settings/general");
    s.save("shell_settings_general");
}

TEST(AdaptiveShell, TopLevelPagesReplaceTheShellAndTheErrorPageIsBlank) {
    Shell s(868);
    s.signOut();
    EXPECT_EQ(s.view->shell(), nullptr);
    EXPECT_EQ(s.view->currentPage()->objectName(), "loginPage");
    // No page matches this location, so the blank page stands in for it. It is checked before
    // `spin()` because it is temporary: once events have run, the login page is back.
    s.router->go("/login/extra");
    EXPECT_EQ(s.view->currentPage()->objectName(), "blankPage");
    spin();
    EXPECT_EQ(s.view->currentPage()->objectName(), "loginPage");
}

TEST(AdaptiveShell, AboutSlidesInForwardAndOutBackwardMirroredRightToLeft) {
    for (const bool rtl : {false, true}) {
        Shell s(868);
        s.window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        s.router->go("/settings");
        // Switched on after the move to "/settings", so the transition examined below belongs to
        // the about page and not to that earlier change.
        s.c.get<PageTransitionsNotifier>().setAnimated(true);
        s.router->go("/settings/about");
        BranchView* branch = s.shell()->branch(1);
        QVariantAnimation* slide = branch->transition();
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->duration(), 150);
        // Pausing stops the clock from moving the slide, which leaves the position to the
        // `setCurrentTime` calls. Otherwise the time passing between two lines would change the
        // measured x.
        slide->pause();
        const int w = branch->width();
        slide->setCurrentTime(0);
        // The new page starts one full branch width off screen: at +w when reading left to right,
        // at -w when mirrored. At 75 of 150 ms it has covered half the way, so x is w / 2 or -w /
        // 2, and at 150 it rests at 0.
        EXPECT_EQ(branch->topPage()->x(), rtl ? -w : w);
        slide->setCurrentTime(75);
        EXPECT_EQ(branch->topPage()->x(), (rtl ? -w : w) / 2);
        slide->setCurrentTime(150);
        EXPECT_EQ(branch->topPage()->x(), 0);

        // A `QPointer` becomes null when its widget is deleted, so the last check can prove that
        // the popped page was destroyed without touching freed memory.
        QPointer<QWidget> about = branch->topPage();
        EXPECT_TRUE(s.router->pop());
        QVariantAnimation* back = branch->transition();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->duration(), 100);
        back->pause();
        back->setCurrentTime(50);
        // Going back, the leaving page moves towards the side it came from: 50 of 100 ms puts it
        // half a width out. It is already off the stack by now, although it is still on screen
        // until the slide ends.
        EXPECT_EQ(about->x(), (rtl ? -w : w) / 2);
        EXPECT_EQ(branch->stack(), QStringList{"settings"});
        back->setCurrentTime(100);
        // The page is expected to be gone only after events have run, not at the moment the slide
        // reaches its end.
        spin();
        EXPECT_TRUE(about.isNull());
    }
}

// The focus on a control that has nothing further in the key's direction:
// the press does not move it, its release hops.
TEST(AdaptiveShell, ArrowKeysHopBetweenContentAndNavigationOnRelease) {
    struct Case {
        int width;
        Qt::Key hop;
        Qt::Key ignored;
    };
    // The hop key is the one that points at the navigation: Left for the rail at 868, Down for the
    // bar at 368. The other key lies across that direction and must leave the focus within the
    // home branch.
    for (const Case k : {Case{868, Qt::Key_Left, Qt::Key_Up}, Case{368, Qt::Key_Down, Qt::Key_Left}}) {
        PageFactories pages;
        pages.add("home", homeControls);
        Shell s(k.width, pages);
        auto* first = s.window.findChild<QLineEdit*>("field");
        ASSERT_NE(first, nullptr);
        first->setFocus();
        ASSERT_TRUE(first->hasFocus());

        QTest::keyPress(first, k.ignored);
        // The release goes to whatever has the focus now, since the press may have moved it within
        // the page.
        QTest::keyRelease(QApplication::focusWidget(), k.ignored);
        EXPECT_TRUE(s.shell()->branch(0)->holdsFocus()) << "the other arrows are not the shell's";

        QTest::keyPress(first, k.hop);
        EXPECT_TRUE(first->hasFocus()) << "nothing happens on the press";
        QTest::keyRelease(first, k.hop);
        EXPECT_TRUE(s.destination("home")->hasFocus()) << k.width;

        // The same key leads back: at 868, Left goes from the field to the rail, and Left again
        // returns to the field rather than to the first control of the page.
        QTest::keyPress(s.destination("home"), k.hop);
        QTest::keyRelease(QApplication::focusWidget(), k.hop);
        EXPECT_TRUE(first->hasFocus()) << "back to the control focused last";
    }
}

// The arrows along the rail (down, up) or the bar (right, left) move the
// focus from destination to destination without going there; Enter and
// Space go.
TEST(AdaptiveShell, ArrowsMoveAlongTheNavigationAndOnlyEnterOrSpaceChoose) {
    struct Case {
        int width;
        Qt::Key forward;
        Qt::Key back;
    };
    for (const Case k : {Case{868, Qt::Key_Down, Qt::Key_Up}, Case{368, Qt::Key_Right, Qt::Key_Left}}) {
        Shell s(k.width);
        auto* home = s.destination("home");
        auto* settings = s.destination("settings");
        home->setFocus();
        QTest::keyClick(home, k.forward);
        EXPECT_TRUE(settings->hasFocus()) << k.width;
        EXPECT_EQ(s.router->location(), "/home") << k.width << ": moving the focus chose nothing";
        EXPECT_TRUE(home->isChecked());
        EXPECT_FALSE(settings->isChecked());
        QTest::keyClick(settings, k.back);
        EXPECT_TRUE(home->hasFocus()) << k.width;
        EXPECT_EQ(s.router->location(), "/home") << k.width;

        // The focus goes to settings and Return chooses it. The arrow then takes the focus back to
        // home, where Space chooses, so both keys are tested, each after a move that changed no
        // location by itself.
        QTest::keyClick(home, k.forward);
        QTest::keyClick(settings, Qt::Key_Return);
        EXPECT_EQ(s.router->location(), "/settings") << k.width;
        QTest::keyClick(s.destination("settings"), k.back);
        QTest::keyClick(s.destination("home"), Qt::Key_Space);
        EXPECT_EQ(s.router->location(), "/home") << k.width;
    }
}

// Tab enters the navigation at the chosen destination only, in the bar and
// the rail: also when the arrows last focused another one, and when the
// router, not a key, made the choice.
TEST(AdaptiveShell, TabEntersTheNavigationAtTheChosenDestination) {
    for (const int width : {868, 368}) {
        SCOPED_TRACE(width);
        PageFactories pages;
        pages.add("home", homeControls);
        Shell s(width, pages);
        // Presses Tab eight times from `from` and lists the destinations it lands on, in the order
        // first reached and without repeats. If Tab could also stop at the destination not chosen,
        // the list would hold two names and the comparison with a single one would fail.
        const auto reached = [&](QWidget* from) {
            QStringList names;
            from->setFocus(Qt::OtherFocusReason);
            for (int i = 0; i < 8; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QWidget* at = QApplication::focusWidget();
                if (at && at->objectName().endsWith("Destination") && !names.contains(at->objectName()))
                    names << at->objectName();
            }
            return names;
        };
        auto* home = s.destination("home");
        auto* second = s.window.findChild<QPushButton*>("second");
        ASSERT_NE(second, nullptr);
        home->setFocus(Qt::OtherFocusReason);
        // Moves the focus to settings without choosing it, leaving home as the chosen destination.
        // This is the state in which entering at the last focused destination would give the wrong
        // answer.
        QTest::keyClick(home, width > 500 ? Qt::Key_Down : Qt::Key_Right);
        ASSERT_TRUE(s.destination("settings")->hasFocus());
        EXPECT_EQ(reached(second), QStringList{"homeDestination"});

        // A second shell, whose window takes the activation from the first one. Here the router
        // makes the choice, with no click or key on a destination, and Tab starts from the window
        // itself.
        Shell fresh(width);
        fresh.router->go("/settings");
        QApplication::processEvents();
        EXPECT_EQ(reached(&fresh.window), QStringList{"settingsDestination"});
    }
}

// On a settings sub-page with the home destination focused, the focused and
// the selected destinations look different: the selected one is filled, the
// focused one only ringed.
TEST(AdaptiveShell, FocusAndSelectionAreDrawnApart) {
    Shell s(868);
    s.router->go("/settings/about");
    auto* home = qobject_cast<NavButton*>(s.destination("home"));
    auto* settings = qobject_cast<NavButton*>(s.destination("settings"));
    ASSERT_TRUE(home && settings);
    home->setFocus();
    QApplication::processEvents();
    s.save("shell_focus_and_selection");
    const QImage homeImage = home->grab().toImage();
    const QImage settingsImage = settings->grab().toImage();
    const ColorScheme& scheme = theme_colors::scheme();
    // A point near the pill's top edge, half its height in from the left. For a pill 32 high that
    // is 16 across and 3 down, past corners rounded by up to half the height. The same point is
    // read in both images, so only the fill can tell them apart.
    const QPoint inPill = home->indicatorRect().topLeft() + QPoint(home->indicatorRect().height() / 2, 3);
    EXPECT_EQ(settingsImage.pixelColor(inPill).rgb(), scheme.secondaryContainer.rgb());
    EXPECT_NE(homeImage.pixelColor(inPill).rgb(), scheme.secondaryContainer.rgb());
    // One pixel in from the left edge at mid-height, where the focus ring runs. Just the focused
    // button may show the primary colour there.
    const QPoint onRing(1, home->height() / 2);
    EXPECT_EQ(homeImage.pixelColor(onRing).rgb(), scheme.primary.rgb());
    EXPECT_NE(settingsImage.pixelColor(onRing).rgb(), scheme.primary.rgb());
}

// Two buttons of one group, as a picker's rows: the arrows move along it.
QWidget* groupedControls(const PageContext&) {
    auto* page = new QWidget;
    page->setObjectName("homePage");
    auto* layout = new QHBoxLayout(page);
    for (const char* name : {"first", "second"}) {
        auto* b = new QPushButton(name, page);
        b->setObjectName(name);
        // Qt groups auto-exclusive buttons that share a parent, but the property applies to
        // checkable ones, so both settings are needed for the arrows to move between these two.
        b->setCheckable(true);
        b->setAutoExclusive(true);
        layout->addWidget(b);
    }
    return page;
}

// The selected destination in the bar, the rail and the extended rail, in
// each theme, with Arabic labels (their tall letters) and English ones: its
// icon shows on its pill at 3:1 or more, the pill holds the icon with room
// to spare and leaves the label under it whole.
TEST(AdaptiveShell, TheSelectedDestinationsPillFitsAndItsInkShows) {
    for (const int width : {368, 700, 868}) {
        for (const bool arabic : {false, true}) {
            Shell s(width);
            if (arabic) s.window.setLayoutDirection(Qt::RightToLeft);
            const QString title = arabic ? QStringLiteral(u"الرئيسية") : QStringLiteral("Home");
            auto* home = qobject_cast<NavButton*>(s.destination("home"));
            ASSERT_NE(home, nullptr);
            ASSERT_TRUE(home->isChecked());
            for (const auto& [theme, brightness, mode] : kShownThemes) {
                SCOPED_TRACE(::testing::Message() << width << (arabic ? " ar " : " en ") << theme);
                const AppTheme app{mode, QStringLiteral("Manrope")};
                ThemeApplier::apply(brightness == ThemeBrightness::dark ? app.darkTheme() : app.lightTheme());
                home->setText(title);
                // The new theme and text have to be laid out before the pill's rectangle is read
                // and the button grabbed.
                QApplication::processEvents();
                const QRect pill = home->indicatorRect();
                EXPECT_TRUE(home->rect().adjusted(2, 2, -2, -2).contains(pill)) << "the pill stays inside";
                const QColor pillColor = theme_colors::scheme().secondaryContainer;
                // The icon alone: the picture less the one without it.
                const QImage withIcon = home->grab().toImage();
                // Three grabs separate the inks: with icon and label, with the label alone, and
                // with neither. A pixel that differs between the first two belongs to the icon,
                // one that differs between the last two to the label. The pill, present in all
                // three, cancels out.
                home->setIconPath({});
                const QImage bare = home->grab().toImage();
                home->setText({});
                const QImage empty = home->grab().toImage();
                // The icon and the text go back on so that the saved picture and the next theme's
                // first grab show a complete button.
                home->setIconPath(QStringLiteral(":/images/nav/power.svg"));
                home->setText(title);
                const qreal ratio = withIcon.devicePixelRatio();
                // The grabs are in device pixels and the pill in logical ones, so it is scaled
                // before they are compared. At a ratio of 2, a pill at (4, 6) sized 56 by 32
                // becomes one at (8, 12) sized 112 by 64.
                const QRect pillPx(pill.topLeft() * ratio, pill.size() * ratio);
                // Both start empty and grow by union with single pixels into bounding boxes. Ink
                // at (10, 8) and (20, 15) gives a box at (10, 8), 11 wide and 8 high. A box still
                // empty after the scan means that nothing was drawn.
                QRect iconInk, labelInk;
                int strongIconPixels = 0;
                for (int y = 0; y < withIcon.height(); ++y)
                    for (int x = 0; x < withIcon.width(); ++x) {
                        if (withIcon.pixel(x, y) != bare.pixel(x, y)) {
                            iconInk |= QRect(x, y, 1, 1);
                            // Strong pixels are counted rather than demanded everywhere, because
                            // smoothed edges blend into the pill and fall below 3:1 even when the
                            // icon is easy to see.
                            if (test::contrast(withIcon.pixelColor(x, y), pillColor) >= 3) ++strongIconPixels;
                        }
                        if (bare.pixel(x, y) != empty.pixel(x, y)) labelInk |= QRect(x, y, 1, 1);
                    }
                ASSERT_FALSE(iconInk.isEmpty());
                EXPECT_GE(strongIconPixels, 40) << "the icon shows on its pill";
                EXPECT_TRUE(pillPx.adjusted(3, 3, -3, -3).contains(iconInk)) << "the icon keeps off the pill's ends";
                // The label checks depend on the style. Under the icon, the label must start below
                // the pill's last row; beside it, the label must lie within the pill. The
                // icon-only rail has no label to check and skips both.
                if (home->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
                    ASSERT_FALSE(labelInk.isEmpty());
                    EXPECT_GT(labelInk.top(), pillPx.bottom()) << "the label stands under the pill";
                    EXPECT_LT(labelInk.bottom(), withIcon.height()) << "and whole";
                }
                if (home->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) {
                    ASSERT_FALSE(labelInk.isEmpty());
                    EXPECT_TRUE(pillPx.contains(labelInk)) << "the label sits on the pill";
                    int strongLabel = 0;
                    for (int y = labelInk.top(); y <= labelInk.bottom(); ++y)
                        for (int x = labelInk.left(); x <= labelInk.right(); ++x)
                            if (test::contrast(bare.pixelColor(x, y), pillColor) >= 3) ++strongLabel;
                    EXPECT_GE(strongLabel, 20) << "the label shows on its pill";
                }
                // English is saved at all three widths and Arabic at 368 alone, which makes four
                // pictures per theme.
                if (!arabic || width == 368)
                    s.save(QStringLiteral("shell_selected-%1-%2-%3").arg(width).arg(arabic ? "ar" : "en", theme));
            }
            // The theme applies to the whole application and would otherwise carry over into the
            // next shell and the tests that follow.
            ThemeApplier::apply(AppTheme{AppThemeMode::light, QStringLiteral("Manrope")}.lightTheme());
        }
    }
}

TEST(AdaptiveShell, APressThatMovedTheFocusDoesNotHop) {
    PageFactories pages;
    pages.add("home", groupedControls);
    Shell s(868, pages);
    auto* first = s.window.findChild<QPushButton*>("first");
    auto* second = s.window.findChild<QPushButton*>("second");
    // "second" has "first" on its left, so the press moves the focus along the group. The release
    // then arrives at "first", which has no button further left; judged by the release alone it
    // would hop to the rail. The shell has to take into account that the press already did
    // something.
    second->setFocus();
    test::windowPress(second, Qt::Key_Left);
    ASSERT_TRUE(first->hasFocus()) << "the press moved along the group";
    test::windowRelease(first, Qt::Key_Left);
    EXPECT_TRUE(first->hasFocus());
}

// Buttons of the home content that are no group (the device card's
// refresh, the connection picture): an arrow never moves the focus on its
// press, whether or not it points at the navigation; in rail mode the
// vertical ones do nothing at all, in bar mode the horizontal ones; the
// others hop to the navigation on the release. Sent to the window, as a
// keyboard does.
TEST(AdaptiveShell, ArrowsOnAContentButtonNeverLeaveThePageOnThePress) {
    struct Case {
        int width;
        std::vector<Qt::Key> still;
        std::vector<Qt::Key> hop;
    };
    // Both keys of the hopping axis lead to the navigation, including the one pointing away from
    // it: at 868, Right hops to the rail just as Left does.
    const Case cases[] = {
        {868, {Qt::Key_Up, Qt::Key_Down}, {Qt::Key_Left, Qt::Key_Right}},
        {368, {Qt::Key_Left, Qt::Key_Right}, {Qt::Key_Up, Qt::Key_Down}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        PageFactories pages;
        pages.add("home", homeControls);
        Shell s(k.width, pages);
        for (const char* name : {"first", "second"}) {
            auto* button = s.window.findChild<QPushButton*>(name);
            for (const Qt::Key key : k.still) {
                button->setFocus(Qt::TabFocusReason);
                test::windowPress(button, key);
                EXPECT_TRUE(button->hasFocus()) << name << " " << key << ": the press moved the focus";
                test::windowRelease(button, key);
                EXPECT_TRUE(button->hasFocus()) << name << " " << key;
            }
            for (const Qt::Key key : k.hop) {
                // The focus is set again for every key, because the hop before it left the focus
                // on the home destination.
                button->setFocus(Qt::TabFocusReason);
                test::windowPress(button, key);
                EXPECT_TRUE(button->hasFocus()) << name << " " << key << ": the press moved the focus";
                test::windowRelease(button, key);
                EXPECT_TRUE(s.destination("home")->hasFocus()) << name << " " << key;
            }
            EXPECT_EQ(s.router->location(), "/home");
        }
    }
}

// A settings page whose row opens a sub-page, and the sub-page's back
// arrow.
QWidget* settingsRows(const PageContext& context) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (const char* name : {"generalRow", "aboutRow"}) {
        auto* b = new QPushButton(name, page);
        b->setObjectName(name);
        layout->addWidget(b);
    }
    // The page is the context object, so the connection ends with it. The router is copied into
    // the lambda because `context` is a reference that need not outlive this call.
    QObject::connect(page->findChild<QPushButton*>("aboutRow"), &QPushButton::clicked, page,
                     [router = context.router] { router->go("/settings/about"); });
    return page;
}
QWidget* aboutWithBack(const PageContext& context) {
    auto* page = new QWidget;
    page->setObjectName("aboutPage");
    auto* layout = new QVBoxLayout(page);
    auto* back = new QPushButton("back", page);
    back->setObjectName("back");
    layout->addWidget(back);
    QObject::connect(back, &QPushButton::clicked, page, [router = context.router] { router->pop(); });
    return page;
}

// Enter on a row that opens a page: the focus goes into that page, never to
// the rail. Enter on the back arrow: the focus goes back to where the user
// left the page they come back to, with the slide and without it.
TEST(AdaptiveShell, TheFocusGoesIntoAnOpenedPageAndTheBackArrowPutsItBackWhereItWas) {
    const auto focused = [] {
        return "focus on " + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                         : std::string("nothing"));
    };
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        PageFactories pages;
        pages.add("settings", settingsRows);
        pages.add("about", aboutWithBack);
        Shell s(868, pages);
        s.c.get<PageTransitionsNotifier>().setAnimated(animated);
        s.router->go("/settings");
        // This pointer is used again after the about page has been opened and popped, so the test
        // relies on the settings page staying alive underneath rather than being rebuilt.
        auto* row = s.window.findChild<QPushButton*>("aboutRow");
        row->setFocus(Qt::TabFocusReason);
        test::windowClick(&s.window, Qt::Key_Return);
        ASSERT_EQ(s.router->location(), "/settings/about");
        BranchView* branch = s.shell()->branch(1);
        // With animation on, the slide jumps to its end instead of being waited for. With it off,
        // there is no transition and the step is skipped.
        if (auto* slide = branch->transition()) slide->setCurrentTime(slide->duration());
        auto* back = branch->topPage()->findChild<QPushButton*>("back");
        EXPECT_TRUE(back->hasFocus()) << focused();
        back->setFocus(Qt::TabFocusReason);
        test::windowClick(&s.window, Qt::Key_Return);
        ASSERT_EQ(s.router->location(), "/settings");
        if (auto* slide = branch->transition()) slide->setCurrentTime(slide->duration());
        spin();
        EXPECT_TRUE(row->hasFocus()) << focused();
    }
}

// A page of buttons by name, the first one first in Tab order.
PageFactory buttons(const char* pageName, std::vector<const char*> names) {
    // The names are copied into the factory, which may run after this function has returned. Only
    // the pointers are copied, so the strings themselves must outlive it, as literals do.
    return [pageName, names](const PageContext&) {
        auto* page = new QWidget;
        page->setObjectName(pageName);
        auto* layout = new QVBoxLayout(page);
        for (const char* name : names) {
            auto* b = new QPushButton(name, page);
            b->setObjectName(name);
            layout->addWidget(b);
        }
        return page;
    };
}

// The focus stands on the shown control `name`, ringed, so Enter acts on it.
::testing::AssertionResult ringedFocusOn(const QWidget& window, const QString& name) {
    // A window remembers its focus widget even while it is inactive, so `hasFocus()` is needed as
    // well to show that keys would really arrive there. The checks run from the general to the
    // specific, and the first to fail supplies the message.
    QWidget* focus = window.focusWidget();
    if (!focus || !focus->hasFocus()) return ::testing::AssertionFailure() << "the focus is nowhere";
    // An unnamed widget is reported by its class name, so that a failure still says where the
    // focus went.
    const std::string on = focus->objectName().isEmpty() ? focus->metaObject()->className()
                                                         : focus->objectName().toStdString();
    if (focus->objectName() != name) return ::testing::AssertionFailure() << "the focus is on " << on;
    if (!isShownFocusStop(focus) || !focus->isVisible())
        return ::testing::AssertionFailure() << on << " is no shown stop";
    const auto* ring = window.findChild<QWidget*>("focusRing");
    // A visible ring is not enough: its parent must be the focused widget, otherwise a ring left
    // on the previous control would pass.
    if (!ring || !ring->isVisible() || ring->parentWidget() != focus)
        return ::testing::AssertionFailure() << "no ring on " << on;
    return ::testing::AssertionSuccess();
}

// The application's own page of a route, among the stand-ins.
PageFactory realPage(const char* route) {
    // The application's pages are fetched once, when the factory is made, and kept in the lambda
    // for every later call.
    return [route, pages = appPages()](const PageContext& at) { return pages.make(route, at); };
}

// Each change of page or layout: the focus stands, ringed, on a stop of what
// is shown, the control that carried the user there or the new page's first
// one. The sign-in and settings screens are the application's own, whose
// stops lie deeper than a stand-in's; the sign-out is the user's own,
// through the question and the sign-in's notifier, against a local account
// service.
class ChangeOfPage : public ::testing::Test, protected AppAccountService {};

TEST_F(ChangeOfPage, AfterEachChangeOfPageOrLayoutTheFocusStandsRingedOnAShownStop) {
    // One row is a start state, the control focused in it, the change to make and the control
    // expected to have the focus afterwards. `name` labels the row's failures.
    struct Case {
        const char* name;
        int width;
        bool signedIn;
        bool introCompleted;
        const char* location;
        const char* focused;
        std::function<void(Shell&)> change;
        const char* expected;
    };
    const auto enter = [](Shell& s) { test::windowClick(&s.window, Qt::Key_Return); };
    // The dialog layer is made here because this is the one case that opens a question; the window
    // owns it. Return on the account tile brings up the question with Cancel focused, so
    // confirming takes a Tab to OK and a second Return. The last wait covers both results, the
    // login location and the closed dialog, since the focus is settled only when both are reached.
    const auto signOutByKeyboard = [](Shell& s) {
        auto* layer = new DialogLayer(s.holders, &s.window);
        test::windowClick(&s.window, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return layer->top() != nullptr; }));
        ASSERT_TRUE(ringedFocusOn(s.window, "confirmationCancel"));
        test::windowClick(&s.window, Qt::Key_Tab);
        ASSERT_TRUE(ringedFocusOn(s.window, "confirmationOk"));
        test::windowClick(&s.window, Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return s.router->location() == "/login" && !layer->top(); }));
    };
    const Case cases[] = {
        {"Start on the intro", 868, false, false, "/intro", "start",
         [&](Shell& s) {
             // The start button of this simple page has no click handler, so Enter alone goes
             // nowhere. Setting the intro state is what moves the router on to the login page.
             enter(s);
             s.setIntro(true);
         },
         "loginButton"},
        {"a sign-in completes", 868, false, true, "/login", "loginButton", [](Shell& s) { s.signIn(); }, "connect"},
        {"a sign-out from the settings", 868, true, true, "/settings", "accountTile", signOutByKeyboard,
         "loginButton"},
        {"Settings from the rail by keyboard", 868, true, true, "/home", "settingsDestination", enter,
         "settingsDestination"},
        {"the rail becomes the bar", 868, true, true, "/home", "refresh",
         [](Shell& s) { s.width_(368); }, "refresh"},
        {"the bar becomes the rail", 368, true, true, "/settings", "settingsDestination",
         [](Shell& s) { s.width_(868); }, "settingsDestination"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        PageFactories pages;
        pages.add("intro", buttons("introPage", {"start"}));
        pages.add("home", buttons("homePage", {"connect", "refresh"}));
        pages.add("login", realPage("login"));
        pages.add("settings", realPage("settings"));
        Shell s(k.width, pages, k.signedIn, k.introCompleted);
        s.router->go(k.location);
        spin();
        // The router may redirect according to the sign-in and intro state. Stopping here keeps a
        // wrongly set up row from being reported as a focus failure.
        ASSERT_EQ(s.router->location(), k.location);
        QWidget* from = nullptr;
        // Several widgets can share an object name, and a hidden one cannot take the focus, so the
        // search keeps a visible match.
        for (QWidget* w : s.window.findChildren<QWidget*>(k.focused))
            if (w->isVisible()) from = w;
        ASSERT_NE(from, nullptr);
        from->setFocus(Qt::TabFocusReason);
        k.change(s);
        // Gives the page change and the focus move that follows it time to finish before the
        // result is read.
        spin();
        EXPECT_TRUE(ringedFocusOn(s.window, k.expected));
    }
}

}  // namespace
}  // namespace quillon::test
