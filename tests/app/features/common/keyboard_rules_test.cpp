// The keyboard's rules for every button of the view kit, offscreen: Enter
// presses the focused one, its focus shows as a ring in every theme, and a
// control disabled under the focus gets it back once enabled.
#include "app/core/theme/shell_view_fixture.hpp"
#include "support/pixels.hpp"

#include "core/router/dialog/dialog_button.hpp"
#include "features/auth/widget/account_button.hpp"
#include "features/common/widget/floating_action_button.hpp"
#include "features/common/widget/icon_button.hpp"
#include "core/widget/keyboard_rules.hpp"
#include "core/widget/theme_colors.hpp"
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
        delete button;
        delete after;
    }
}

// In each theme, focusing a button changes at least a ring's worth of its
// pixels by a contrast of 3:1: a ring that shows, on a filled button too.
TEST_F(KeyboardRulesTest, TheFocusedButtonWearsARingThatShowsInEveryTheme) {
    const std::tuple<const char*, ThemeBrightness, AppThemeMode> themes[] = {
        {"light", ThemeBrightness::light, AppThemeMode::light},
        {"dark", ThemeBrightness::dark, AppThemeMode::dark},
        {"black", ThemeBrightness::dark, AppThemeMode::black},
    };
    for (const auto& [theme, brightness, mode] : themes) {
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
