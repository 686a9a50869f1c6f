/*
 * Exercises the desktop parts with real Qt widgets: the shortcut rules, the link stops, the
 * ShortcutWrapper and the Qt window control. Key events are sent to the widgets or their window,
 * and the outcome is read from signals, callbacks or, for Ctrl+W, the fake window behind the
 * notifier. The window control is the one part tested against a real top-level widget; it takes
 * its time from a fake clock, so the settling of geometry is stepped by hand. Hiding runs
 * asynchronously and needs a spin, whereas the settings callback is checked straight after the
 * key.
 */
#include "app/features/window/window_fixture.hpp"
#include "core/router/dialog/custom_alert_dialog.hpp"
#include "core/router/dialog/dialog_layer.hpp"
#include "core/widget/link_focus_stops.hpp"
#include "core/widget/keyboard_const.hpp"
#include "core/widget/keyboard_rules.hpp"
#include "features/shortcut/widget/shortcut_wrapper.hpp"
#include "features/window/data/qt_window_control.hpp"
#include "support/keyboard.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

// Shift, Alt and Meta each spoil a Ctrl shortcut, but the keypad flag does not count as a
// modifier: Ctrl+Keypad+W still closes. Select is the reverse case and works only with no modifier
// held.
TEST(ShortcutRulesTest, CtrlMustBeTheOnlyModifier) {
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        ShortcutIntent intent;
    } cases[] = {
        {Qt::Key_W, Qt::ControlModifier, ShortcutIntent::closeWindow},
        {Qt::Key_W, Qt::ControlModifier | Qt::KeypadModifier, ShortcutIntent::closeWindow},
        {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, ShortcutIntent::none},
        {Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, ShortcutIntent::none},
        {Qt::Key_W, Qt::ControlModifier | Qt::MetaModifier, ShortcutIntent::none},
        {Qt::Key_W, Qt::NoModifier, ShortcutIntent::none},
        {Qt::Key_Comma, Qt::ControlModifier, ShortcutIntent::openSettings},
        {Qt::Key_Comma, Qt::ControlModifier | Qt::ShiftModifier, ShortcutIntent::none},
        {Qt::Key_Select, Qt::NoModifier, ShortcutIntent::activate},
        {Qt::Key_Select, Qt::ShiftModifier, ShortcutIntent::none},
        {Qt::Key_Q, Qt::ControlModifier, ShortcutIntent::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortcutIntent(c.key, c.modifiers), c.intent)
            << QKeySequence(c.key | c.modifiers.toInt()).toString().toStdString();
    // Tab belongs to the select set, which is why the link stops below have to tell a Tab that
    // brought the focus from one that did not.
    EXPECT_EQ(KeyboardConst::select(),
              (QSet<int>{Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Tab}));
    EXPECT_EQ(KeyboardConst::horizontalArrows(), (QSet<int>{Qt::Key_Left, Qt::Key_Right}));
    EXPECT_EQ(KeyboardConst::verticalArrows(), (QSet<int>{Qt::Key_Up, Qt::Key_Down}));
}

// The link stops of the intro and the WARP dialog take the select set:
// only the release of one of those keys opens the link, and only when the
// stop saw its press begin: pressed on it, or Tab bringing the focus.
TEST(LinkFocusTargetTest, OnlyAReleasedSelectKeyWhosePressItSawOpensTheLink) {
    QWidget parent;
    LinkFocusTarget target(QStringLiteral("terms"), &parent);
    QStringList opened;
    QObject::connect(&target, &LinkFocusTarget::activated, [&](const QString& link) { opened << link; });
    // Space and A are the counterexamples: they are outside the select set, so even a full press
    // and release on the target leaves the list empty.
    for (int key : {Qt::Key_Select, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_A}) {
        opened.clear();
        // A release without a press stands for a key pressed on another widget and let go here.
        QTest::keyRelease(&target, Qt::Key(key));
        EXPECT_TRUE(opened.isEmpty()) << key << ": pressed elsewhere";
        QTest::keyPress(&target, Qt::Key(key));
        EXPECT_TRUE(opened.isEmpty()) << key;
        QTest::keyRelease(&target, Qt::Key(key));
        EXPECT_EQ(opened, KeyboardConst::select().contains(key) ? QStringList{"terms"} : QStringList{}) << key;
    }
    // Tab opens the link whose stop it brought the focus to, on its release;
    // not the one the window's activation gave the focus, which Qt says is
    // by Tab too.
    KeyboardRules::install();
    parent.resize(200, 100);
    parent.show();
    QApplication::setActiveWindow(&parent);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent));
    opened.clear();
    // The target is the only child so far, so activating the window gives it the focus without any
    // Tab press being seen.
    ASSERT_TRUE(target.hasFocus());
    test::windowRelease(&parent, Qt::Key_Tab);
    EXPECT_TRUE(opened.isEmpty()) << "the Tab that went to another program";
    // Created after the target, the button comes later in the tab order. With just these two
    // stops, Tab from the button wraps round to the target.
    QPushButton before(QStringLiteral("Before"), &parent);
    before.show();
    // Moves the focus off the target, so that the next Tab press really has to bring it back.
    before.setFocus(Qt::OtherFocusReason);
    test::windowPress(&parent, Qt::Key_Tab);
    ASSERT_TRUE(target.hasFocus());
    test::windowRelease(&parent, Qt::Key_Tab);
    EXPECT_EQ(opened, QStringList{"terms"}) << "the Tab that brought the focus";
}

class ShortcutWrapperTest : public WindowFixture {
protected:
    // The field is a place where keys turn into text, the button one where they don't, so
    // shortcuts can be tried under both kinds of focus. The field starts with the focus.
    void SetUp() override {
        world.restore();
        window->calls.clear();
        auto* layout = new QVBoxLayout(&top);
        field = new QLineEdit(&top);
        button = new QPushButton(QStringLiteral("Go"), &top);
        layout->addWidget(field);
        layout->addWidget(button);
        top.show();
        field->setFocus();
    }

    // Parent of the layout, field and button, which are freed with it; the two pointers below are
    // only for reaching them.
    QWidget top;
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
};

TEST_F(ShortcutWrapperTest, CtrlWHidesWhereverTheFocusIsAndCtrlShiftWDoesNot) {
    int settingsAsked = 0;
    ShortcutWrapper shortcuts(world.holders, &top, [&] { ++settingsAsked; });
    // Stored on purpose as exit: if the shortcut followed the close action, the call list would
    // show destroy instead of hide.
    world.put("action_at_close", QString("exit"));
    // The extra Shift must stop the shortcut, and the letter must not end up in the field either.
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    spin();
    EXPECT_TRUE(window->calls.isEmpty());
    EXPECT_EQ(field->text(), "");
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    spin();
    // Hidden, whatever the close action says.
    EXPECT_EQ(window->calls, (QStringList{"hide", "skipTaskbar 1"}));
    QTest::keyClick(button, Qt::Key_W, Qt::ControlModifier);
    spin();
    // Each press adds two entries, hide and skipTaskbar 1, so two presses give four. The second
    // one is sent from the button while the window is already hidden.
    EXPECT_EQ(window->calls.size(), 4);
    QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsAsked, 1);
    EXPECT_EQ(field->text(), "");
    // A plain letter still has to reach the field, so the wrapper may not swallow keys that carry
    // no shortcut.
    QTest::keyClick(field, Qt::Key_A);
    EXPECT_EQ(field->text(), "a");
}

TEST_F(ShortcutWrapperTest, TheSettingsKeyDoesNothingUnderAnOpenDialog) {
    int settingsAsked = 0;
    ShortcutWrapper shortcuts(world.holders, &top, [&] { ++settingsAsked; });
    auto* layer = new DialogLayer(world.holders, &top);
    layer->setGeometry(top.rect());
    auto answer = DialogAnswer<bool>::make();
    layer->push(new CustomAlertDialog(world.holders, DialogContext{}, answer, std::nullopt, QStringLiteral("text")));
    spin();
    // The key goes to whatever holds the focus while the dialog is up, as a real key press would.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QTest::keyClick(focused, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsAsked, 0);
    answer->dismiss();
    delete layer;
    spin();
    // The same key works again once the layer is gone, which shows that the dialog blocked it and
    // not some lasting state.
    QTest::keyClick(field, Qt::Key_Comma, Qt::ControlModifier);
    EXPECT_EQ(settingsAsked, 1);
}

TEST_F(ShortcutWrapperTest, SelectActivatesTheFocusedButton) {
    ShortcutWrapper shortcuts(world.holders, &top);
    QSignalSpy clicked(button, &QPushButton::clicked);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Select);
    // The exact count also catches a key that activates the button twice, for instance on both
    // press and release.
    EXPECT_EQ(clicked.count(), 1);
}

// Walks one control through its life on a real widget, so later steps depend on earlier ones: the
// close is prevented after show, and the geometry signals are counted from the spies made there.
TEST(QtWindowControlTest, CentresPreventsTheCloseAndReportsSettledGeometry) {
    QWidget top;
    top.setWindowTitle("Quillon");
    auto clock = std::make_shared<FakeTaskClock>();
    QtWindowControl control(&top, clock);
    control.ensureInitialized();
    // Hiding the window into the tray must not end the application, so Qt's quitting on the last
    // closed window has to be off.
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

    control.prepare(QSizeF(868, 668), true, QSizeF(368, 568));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(top.size(), QSize(868, 668));
    EXPECT_EQ(top.minimumSize(), QSize(368, 568));
    // The centre can fall on half a pixel, while a widget sits on whole ones, hence the rounding
    // through toPoint.
    EXPECT_EQ(control.bounds().position,
              QPointF(WindowGeometry::centredIn(area, QSizeF(868, 668)).toPoint()));
    ASSERT_FALSE(control.displays().empty());
    EXPECT_EQ(control.displays().front().visibleSize, QSizeF(area.size()));

    control.show();
    ASSERT_TRUE(spinUntil([&] { return top.isVisible(); }));
    QSignalSpy closes(&control, &WindowControl::closeRequested);
    QSignalSpy moves(&control, &WindowControl::moveEnded);
    QSignalSpy resizes(&control, &WindowControl::resizeEnded);
    QSignalSpy maximised(&control, &WindowControl::maximized);
    control.setPreventClose(true);
    // QWidget::close returns false when the close event was ignored. The request then shows up as
    // a signal, and the window stays.
    EXPECT_FALSE(top.close());
    EXPECT_EQ(closes.count(), 1);
    EXPECT_TRUE(top.isVisible());

    // One move and two resizes arrive before the clock advances, so they must be reported as one
    // move and one resize, carrying the final size of 910 by 700.
    control.setPosition(QPointF(30, 40));
    top.resize(900, 700);
    top.resize(910, 700);
    spin();
    // 200 ms is still short of the settling time. The further full kSettle passes the deadline
    // however much of it was left.
    clock->advance(200ms);
    EXPECT_EQ(resizes.count(), 0);
    clock->advance(QtWindowControl::kSettle);
    EXPECT_EQ(resizes.count(), 1);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(control.bounds(), (WindowBounds{QPointF(30, 40), QSizeF(910, 700)}));

    control.maximize();
    spin();
    EXPECT_TRUE(control.isMaximized());
    EXPECT_EQ(maximised.count(), 1);

    control.setBadgeLabel("120ms");
    // The label is appended to the title set at the start. An empty label must bring back that
    // title alone, without the separator.
    EXPECT_EQ(top.windowTitle(), "Quillon · 120ms");
    control.setBadgeLabel("");
    EXPECT_EQ(top.windowTitle(), "Quillon");

    control.minimize();
    spin();
    // A minimised window counts as not visible for the control, although it has not been hidden
    // yet.
    EXPECT_FALSE(control.isVisible());
    control.hide();
    EXPECT_FALSE(top.isVisible());
}

}  // namespace
}  // namespace quillon::test
