// The keyboard's rules for every button of the view kit, offscreen: Enter
// presses the focused one, its focus shows as a ring in every theme, and a
// control disabled under the focus gets it back once enabled. And the kit
// draws with the theme's roles, whatever its palette slots hold.
#include "app/core/theme/shell_view_fixture.hpp"
#include "support/keyboard.hpp"
#include "support/pixels.hpp"

#include "core/router/dialog/dialog_button.hpp"
#include "core/widget/check_box.hpp"
#include "core/widget/floating_action_button.hpp"
#include "core/widget/icon_button.hpp"
#include "core/widget/icon_view.hpp"
#include "core/widget/keyboard_rules.hpp"
#include "core/widget/page_scaffold.hpp"
#include "core/widget/pref_tile.hpp"
#include "core/widget/radio_row.hpp"
#include "core/widget/switch_tile.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/widget/toggle_switch.hpp"
#include "features/auth/widget/account_button.hpp"
#include "features/home/widget/connection_window.hpp"
#include "features/home/widget/refresh_button.hpp"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPainter>
#include <QTest>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

AnimationClock stillClock() {
    return [] { return 0ms; };
}

struct Made {
    const char* name;
    std::function<QAbstractButton*(QWidget*)> make;
};

// The buttons the screens draw themselves: the sign-in button, the back
// arrow, the connection picture, the intro's Start, the device card's
// refresh and the dialogs' actions, plain and filled.
const Made kButtons[] = {
    {"sign-in",
     [](QWidget* p) {
         auto* b = new AccountButton("signIn", AccountButton::Kind::filled, p);
         b->setText("Sign in");
         b->setMinimumWidth(220);
         return b;
     }},
    {"back arrow", [](QWidget* p) { return new IconButton("back", "arrow_back", p); }},
    {"connection picture", [](QWidget* p) { return new ConnectionWindow(stillClock(), p); }},
    {"start",
     [](QWidget* p) {
         auto* b = new FloatingActionButton("start", ":/assets/images/icons/rocket.svg", p);
         b->setText("Start");
         return b;
     }},
    {"refresh", [](QWidget* p) { return new RefreshButton(stillClock(), p); }},
    {"dialog text action",
     [](QWidget* p) {
         auto* b = new DialogButton("cancel", DialogButton::Kind::text, p);
         b->setText("Cancel");
         return b;
     }},
    {"dialog filled action",
     [](QWidget* p) {
         auto* b = new DialogButton("done", DialogButton::Kind::filled, p);
         b->setText(QStringLiteral(u"Готово"));
         return b;
     }},
    {"settings row",
     [](QWidget* p) {
         auto* b = new PrefTile("signOutTile", p);
         b->setIcon(":/assets/images/icons/logout.svg");
         b->setTitle(QStringLiteral(u"Выйти из аккаунта"));
         b->setSubtitle("user@example.com");
         b->setDanger(true);
         b->setMinimumWidth(280);
         return b;
     }},
    {"switch row",
     [](QWidget* p) {
         auto* b = new SwitchTile("silentStartTile", p);
         b->setTitle("Silent start");
         b->setMinimumWidth(280);
         return b;
     }},
    {"picker row",
     [](QWidget* p) {
         auto* b = new RadioRow("pickerRow7", p);
         b->setText(QStringLiteral(u"Русский"));
         b->setMinimumWidth(200);
         return b;
     }},
    {"check box",
     [](QWidget* p) {
         auto* b = new CheckBox("experimentalDisable", p);
         b->setText("Don't show again");
         return b;
     }},
};

class KeyboardRulesTest : public ShellViewFixture {
protected:
    void SetUp() override {
        ShellViewFixture::SetUp();
        auto* row = new QHBoxLayout(&root);
        row->setContentsMargins(24, 24, 24, 24);
        before = new DialogButton("before", DialogButton::Kind::text, &root);
        before->setText("Before");
        row->addWidget(before);
        root.resize(720, 360);
    }

    QAbstractButton* place(const Made& made) {
        QAbstractButton* button = made.make(&root);
        root.layout()->addWidget(button);
        after = new DialogButton("after", DialogButton::Kind::text, &root);
        after->setText("After");
        root.layout()->addWidget(after);
        root.show();
        QApplication::setActiveWindow(&root);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&root));
        spin();
        return button;
    }

    QAbstractButton* before = nullptr;
    QAbstractButton* after = nullptr;
};

TEST_F(KeyboardRulesTest, EnterAndSpacePressTheFocusedButtonOnce) {
    for (const Made& made : kButtons) {
        QAbstractButton* button = place(made);
        int presses = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++presses; });
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus()) << made.name;
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(presses, 1) << made.name << ": Return";
        QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(presses, 2) << made.name << ": the keypad's Enter";
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_EQ(presses, 3) << made.name << ": Space";
        // Held down: the repeats press nothing more.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button, &repeat);
        EXPECT_EQ(presses, 3) << made.name << ": a repeat";
        // With a modifier it is not a press of the button.
        QTest::keyClick(button, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(presses, 3) << made.name << ": Ctrl+Return";
        // Held as the X server tells it: presses alone, then one release.
        for (const Qt::Key held : {Qt::Key_Return, Qt::Key_Space}) {
            test::windowPress(&root, held);
            test::windowServerRepeats(&root, held, 6);
            test::windowRelease(&root, held);
        }
        EXPECT_EQ(presses, 5) << made.name << ": held";
        // Let go while another program had the keyboard: the next press is
        // a press again.
        test::windowPress(&root, Qt::Key_Return);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        test::windowClick(&root, Qt::Key_Return);
        EXPECT_EQ(presses, 7) << made.name << ": pressed again after the release went elsewhere";
        delete button;
        delete after;
    }
}

// In each theme, focusing a button changes at least a ring's worth of its
// pixels by a contrast of 3:1: a ring that shows, on a filled button too.
TEST_F(KeyboardRulesTest, TheFocusedButtonWearsARingThatShowsInEveryTheme) {
    for (const auto& [theme, brightness, mode] : kShownThemes) {
        applyTheme(brightness, mode);
        std::vector<QImage> shots;
        for (const Made& made : kButtons) {
            QAbstractButton* button = place(made);
            before->setFocus(Qt::TabFocusReason);
            spin();
            const QImage plain = button->grab().toImage();
            QTest::keyClick(before, Qt::Key_Tab);
            ASSERT_TRUE(button->hasFocus()) << made.name;
            spin();
            const QImage focused = button->grab().toImage();
            const QSizeF box = KeyboardRules::ringPlace(*button).box.size();
            EXPECT_GE(contrastingPixels(plain, focused), box.width() + box.height())
                << made.name << " in " << theme;
            // The focus given back by code, as when a dialog closes, shows
            // the same.
            before->setFocus(Qt::OtherFocusReason);
            button->setFocus(Qt::OtherFocusReason);
            spin();
            EXPECT_GE(contrastingPixels(plain, button->grab().toImage()), box.width() + box.height())
                << made.name << " in " << theme << ", focused by code";
            // The ring leaves with the focus.
            QTest::keyClick(button, Qt::Key_Tab);
            spin();
            EXPECT_LT(contrastingPixels(plain, button->grab().toImage()), 8) << made.name << " in " << theme;
            shots.push_back(focused);
            delete button;
            delete after;
        }
        // All of them side by side, focused, on the theme's page.
        int width = 0, height = 0;
        for (const QImage& s : shots) {
            width += int(s.width() / s.devicePixelRatio()) + 16;
            height = std::max(height, int(s.height() / s.devicePixelRatio()));
        }
        QImage sheet(width + 16, height + 32, QImage::Format_ARGB32);
        sheet.fill(theme_colors::theme().pageBackground);
        QPainter p(&sheet);
        int x = 16;
        for (const QImage& s : shots) {
            p.drawImage(QRectF(x, 16, s.width() / s.devicePixelRatio(), s.height() / s.devicePixelRatio()), s);
            x += int(s.width() / s.devicePixelRatio()) + 16;
        }
        p.end();
        QDir().mkpath(QStringLiteral(QUILLON_SCREENSHOT_DIR));
        EXPECT_TRUE(sheet.save(QStringLiteral(QUILLON_SCREENSHOT_DIR "/focus_rings-%1.png").arg(theme)));
    }
}

// Widgets of the kit that are no stop of their own, or in another state.
const std::pair<const char*, std::function<QWidget*(QWidget*)>> kOtherWidgets[] = {
    {"switch, on",
     [](QWidget* p) {
         auto* w = new ToggleSwitch("on", p);
         w->setChecked(true);
         return w;
     }},
    {"switch, off", [](QWidget* p) { return new ToggleSwitch("off", p); }},
    {"disabled dialog action",
     [](QWidget* p) {
         auto* b = new DialogButton("ok", DialogButton::Kind::filled, p);
         b->setText("OK");
         b->setEnabled(false);
         return b;
     }},
    {"icon", [](QWidget* p) { return new IconView(":/assets/images/icons/update.svg", p); }},
    {"page with a back arrow and a divider",
     [](QWidget* p) {
         auto* page = new PageScaffold("page", [] {}, p);
         page->setMinimumSize(240, 120);
         return page;
     }},
};

// A palette with some other colour in every slot but the page's changes
// nothing the kit draws: its colours are the theme's roles, by name.
TEST_F(KeyboardRulesTest, NoPaletteSlotGivesTheKitAColour) {
    const QColor poison(0xFF, 0x00, 0xFF);
    QPalette poisoned;
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            if (role != QPalette::Window)
                poisoned.setColor(QPalette::ColorGroup(group), QPalette::ColorRole(role), poison);
    std::vector<std::pair<const char*, std::function<QWidget*(QWidget*)>>> all(std::begin(kOtherWidgets),
                                                                                 std::end(kOtherWidgets));
    // Qt's own radio rows and check boxes are drawn by the style, from the
    // palette the theme sets as a whole.
    for (const Made& made : kButtons)
        if (std::string_view(made.name) != "picker row" && std::string_view(made.name) != "check box")
            all.emplace_back(made.name, made.make);
    root.show();
    for (const auto& [theme, brightness, mode] : kShownThemes) {
        applyTheme(brightness, mode);
        for (const auto& [name, make] : all) {
            auto* holder = new QWidget(&root);
            auto* row = new QHBoxLayout(holder);
            QWidget* widget = make(holder);
            row->addWidget(widget);
            holder->setPalette(poisoned);
            holder->resize(420, 160);
            holder->show();
            spin();
            EXPECT_FALSE(hasColour(widget->grab().toImage(), poison, {}, 40)) << name << " in " << theme;
            delete holder;
        }
    }
}

// Qt hands the focus of a control it disables to whatever comes next (the
// rail, on the home screen). It waits by the control instead, where no key
// acts, and goes back to it once enabled, unless the user moved on.
TEST_F(KeyboardRulesTest, AControlDisabledUnderTheFocusGetsItBack) {
    QAbstractButton* control = place(kButtons[2]);
    for (const bool movesOn : {false, true}) {
        control->setFocus(Qt::TabFocusReason);
        control->setEnabled(false);
        QWidget* waiting = QApplication::focusWidget();
        ASSERT_NE(waiting, nullptr);
        EXPECT_EQ(qobject_cast<QAbstractButton*>(waiting), nullptr) << "no other button took it";
        EXPECT_TRUE(waiting->isAncestorOf(control));
        if (movesOn) after->setFocus(Qt::TabFocusReason);
        control->setEnabled(true);
        EXPECT_EQ(control->hasFocus(), !movesOn);
        EXPECT_EQ(after->hasFocus(), movesOn);
    }
}

}  // namespace
}  // namespace quillon::test
