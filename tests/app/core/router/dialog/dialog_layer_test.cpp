/*
 * Drives the app's dialogs as a user would: a test calls DialogNotifier, which gives a task,
 * presses buttons or keys on the DialogCard that DialogLayer shows, and checks how the task ended.
 * start() and startVoid() launch a task and keep its outcome in a shared slot, since awaiting it
 * directly would block the test that has to answer the dialog. mount() creates the layer and must
 * come before any card can show. Answers arrive through the event loop, so inputs are followed by
 * spin() or spinUntil().
 */
#include "app/core/theme/shell_view_fixture.hpp"
#include "app/features/texts_whole.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/localization/toolkit_locale.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/notification/toast_layer.hpp"
#include "core/preferences/experimental_features_notifier.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/router/dialog/custom_alert_dialog.hpp"
#include "core/router/dialog/dialog_card.hpp"
#include "core/router/dialog/dialog_layer.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "core/router/dialog/dialog_texts.hpp"
#include "core/router/dialog/experimental_feature_notice_dialog.hpp"
#include "core/router/dialog/warp_license_dialog.hpp"
#include "core/router/dialog/window_closing_dialog.hpp"
#include "core/widget/theme_colors.hpp"
#include "features/app_update/notifier/app_update_notifier.hpp"
#include "support/browser.hpp"
#include "support/keyboard.hpp"
#include "support/pixels.hpp"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <numeric>
#include <tuple>

namespace quillon {
namespace {

using test::await;
using test::spin;
using test::spinUntil;

using test::Browser;

// Experimental options in use, as no build of this system reports.
class ExperimentalOn : public ExperimentalFeaturesNotifier {
public:
    // The state is set in the constructor, so the options count as in use from the first read, and
    // the experimental notice is then needed until it has been disabled.
    explicit ExperimentalOn(Container& c) : ExperimentalFeaturesNotifier(c) { setState(true); }
};

// A call's outcome, kept once it ends.
template <class T>
struct Pending {
    // Empty until the task ends. For pickers T is itself an optional: an empty outer value means
    // no answer yet, an empty inner one that the picker closed without a choice.
    std::optional<T> value;
    bool done = false;
};
// Task and slot are taken by value so that both live in the coroutine's frame after start() has
// returned; references would dangle at the first suspension. The value is stored before done is
// set, so whoever sees done may read it.
template <class T>
QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<Pending<T>> slot) {
    slot->value = co_await std::move(task);
    slot->done = true;
}
QCoro::Task<> keepVoid(QCoro::Task<> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}
template <class T>
std::shared_ptr<Pending<T>> start(QCoro::Task<T> task) {
    auto slot = std::make_shared<Pending<T>>();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on from the
    // event loop without its handle.
    keep(std::move(task), slot);
    // Gives the dialog a turn of the event loop, so that its card can be looked up as soon as
    // start() returns.
    spin();
    return slot;
}
// For calls that give a flow and not a plain task: the task is taken out of the flow and started
// as above.
template <class T, auto F>
std::shared_ptr<Pending<T>> start(BasicFlow<T, F> flow) {
    return start(std::move(flow).task());
}
std::shared_ptr<bool> startVoid(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    keepVoid(std::move(task), done);
    spin();
    return done;
}

RemoteVersionEntity release(const QString& url) {
    RemoteVersionEntity r;
    r.version = QStringLiteral("2.1.0");
    r.url = url;
    return r;
}

class DialogLayerTest : public test::ShellViewFixture {
protected:
    void SetUp() override {
        ShellViewFixture::SetUp();
        // Both schemes go to the test's browser, so that a page opened by mistake over http is
        // recorded as well. The handlers are global to the process and point at a member of this
        // fixture, which is why TearDown has to unset them.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
    }
    void TearDown() override {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }

    // Kept out of SetUp so that a test can first override container entries or resize the window,
    // or ask for dialogs while there is no layer. The callbacks given to the layer only count and
    // record; no window is hidden and nothing exits.
    DialogLayer& mount() {
        DialogContext context;
        context.hideWindow = [this]() -> QCoro::Task<> {
            ++hides;
            co_return;
        };
        context.exitApplication = [this] { ++exits; };
        context.goNamed = [this](const QString& name) { routes << name; };
        layer = std::make_unique<DialogLayer>(holders, &root, context);
        toasts = std::make_unique<ToastLayer>(holders, &root);
        root.show();
        return *layer;
    }

    DialogNotifier& dialogs() { return container.get<DialogNotifier>(); }
    DialogCard* top() { return layer->top(); }
    // Looks in the topmost card only, so a widget of the same name in a dialog beneath is not
    // found. The answer is null when no dialog is open.
    template <class W = QWidget>
    W* find(const QString& name) {
        auto* card = top();
        return card ? card->findChild<W*>(name) : nullptr;
    }
    // If the button is missing, the ASSERT leaves only this helper, and the test itself goes on.
    void click(const QString& name) {
        auto* w = find<QAbstractButton>(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        w->click();
        spin();
    }
    // The card's parent is the area around it that blocks the window; the point (3, 3) is in its
    // corner, off the card.
    void clickOutside() {
        QTest::mouseClick(top()->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
        spin();
    }
    // The key goes to the card's parent whatever has the focus. Tests about the focus itself send
    // their keys to the focused widget or through the window.
    void key(int k) {
        QTest::keyClick(top()->parentWidget(), static_cast<Qt::Key>(k));
        spin();
    }

    Browser browser;
    int hides = 0;
    int exits = 0;
    QStringList routes;
    // The layer and the toasts are declared after the counters that the layer's callbacks write
    // to, and so are destroyed before them.
    std::unique_ptr<DialogLayer> layer;
    std::unique_ptr<ToastLayer> toasts;
};

TEST_F(DialogLayerTest, EveryCallAnswersAtOnceWhileThereIsNoLayer) {
    // The calls are awaited directly here: each has to end without anyone to answer it, and one
    // that waited for a dialog would hang the test.
    auto check = [&] {
        await(dialogs().showCustomAlertFromErr({"Connection failed", "timeout"}));
        EXPECT_FALSE(await(dialogs().showWarpLicense()));
        await(dialogs().showWindowClosing());
        await(dialogs().showNewVersion(true, "2.0.0 dev", release("https://example.com/r")));
        // Yes, unlike the other questions: no experimental option is in use in this container, so
        // there is nothing to warn about. With options in use and no layer the answer is no, as a
        // later test checks.
        EXPECT_TRUE(await(dialogs().showExperimentalFeatureNotice()));
        await(dialogs().showNoActiveProfile());
        EXPECT_FALSE(await(dialogs().showConfirmation()));
        EXPECT_EQ(await(dialogs().showSettingPicker<int>("Pick", 1, {1, 2},
                                                         [](const int& v) { return QString::number(v); }, {})),
                  std::nullopt);
        EXPECT_EQ(await(dialogs().showActionAtClosing(ActionsAtClosing::ask)), std::nullopt);
    };
    check();
    mount();
    layer.reset();
    check();  // and again once the layer has gone
}

TEST_F(DialogLayerTest, AlertShowsTheFailureAndClosesWithOkOrEnter) {
    mount();
    // A technical text reads left to right in every language; a text in a
    // right-to-left script stands in its own direction.
    const std::tuple<FailurePresentation, std::optional<QString>, Qt::LayoutDirection> cases[] = {
        {{"Connection failed", "the engine did not answer in time"}, "Connection failed", Qt::LeftToRight},
        {{"Unexpected error", std::nullopt}, std::nullopt, Qt::LeftToRight},
        {{QString::fromUtf8("المحرك غير متاح"), QString::fromUtf8("تعذر الوصول إلى محرك الاتصال.")},
         QString::fromUtf8("المحرك غير متاح"), Qt::RightToLeft},
    };
    int n = 0;
    for (const auto& [presentation, title, direction] : cases) {
        auto done = startVoid(dialogs().showCustomAlertFromErr(presentation));
        ASSERT_NE(top(), nullptr);
        auto* titleLabel = find<QLabel>("dialogTitle");
        // Without a message the failure's type moves into the body and the title is hidden:
        // "Unexpected error" alone shows as alertBody, while "Connection failed" with a message
        // stays the title.
        EXPECT_EQ(titleLabel->isVisible(), title.has_value());
        if (title) {
            EXPECT_EQ(titleLabel->text(), *title);
        }
        EXPECT_EQ(find<QLabel>("alertBody")->text(), presentation.message.value_or(presentation.type));
        EXPECT_EQ(find<QLabel>("alertBody")->layoutDirection(), direction);
        EXPECT_EQ(find<QAbstractButton>("alertOk")->text(), texts().common().ok());
        screenshot(QStringLiteral("dialog_alert_%1").arg(n++));
        EXPECT_FALSE(*done);
        // The titled alerts are closed with a click and the untitled one with Return, so one loop
        // covers both ways.
        if (title)
            click("alertOk");
        else
            key(Qt::Key_Return);
        EXPECT_TRUE(spinUntil([&] { return *done; }));
        EXPECT_EQ(top(), nullptr);
    }
}

// In a right-to-left layout the sign-out confirmation's fixed Russian texts
// and an alert's Latin title stand at the right, where the card starts; the
// alert's body keeps its left-to-right place.
TEST_F(DialogLayerTest, InRightToLeftFixedAndLatinTextsStandAtTheStart) {
    root.setLayoutDirection(Qt::RightToLeft);
    mount();
    // Measures how far the first inked pixels are from the side where the label's own direction
    // starts. A missing label gives 999, which fails the bound of 2 and avoids a null dereference.
    const auto fromStart = [&](const char* name) {
        auto* label = find<QLabel>(name);
        return label ? test::inkFromStart(label->grab().toImage(), label->isRightToLeft()) : 999;
    };
    auto confirmed = start(dialogs().showConfirmation());
    EXPECT_LE(fromStart("dialogTitle"), 2);
    EXPECT_LE(fromStart("confirmationMessage"), 2);
    screenshot("dialog_sign_out_rtl");
    key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return confirmed->done; }));

    auto shown = startVoid(dialogs().showCustomAlertFromErr({"Connection failed", "the engine did not answer"}));
    EXPECT_LE(fromStart("dialogTitle"), 2);
    auto* body = find<QLabel>("alertBody");
    // Measured from the left whatever the window's direction is, because this body is a technical
    // text that keeps running left to right.
    EXPECT_LE(test::inkFromStart(body->grab().toImage(), false), 2);
    screenshot("dialog_alert_rtl");
    key(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return *shown; }));
    root.setLayoutDirection(Qt::LeftToRight);
}

TEST_F(DialogLayerTest, ConfirmationIsTrueOnlyOnOk) {
    mount();
    // Each closure looks its button up when it runs and not when the table is built, since every
    // round opens a new card.
    const std::pair<std::function<void()>, bool> ways[] = {
        {[&] { click("confirmationOk"); }, true},
        {[&] { click("confirmationCancel"); }, false},
        {[&] { clickOutside(); }, false},
        {[&] { key(Qt::Key_Escape); }, false},
        // Enter presses Cancel, the answer that loses nothing.
        {[&] { key(Qt::Key_Enter); }, false},
    };
    for (const auto& [close, expected] : ways) {
        auto answer = start(dialogs().showConfirmation());
        ASSERT_NE(top(), nullptr);
        EXPECT_EQ(find<QLabel>("dialogTitle")->text(), "Выйти из аккаунта?");
        EXPECT_EQ(find<QLabel>("confirmationMessage")->text(),
                  "Подключение прервётся, а ключ подписки будет удалён с устройства. "
                  "Войдите снова в любой момент.");
        close();
        ASSERT_TRUE(spinUntil([&] { return answer->done; }));
        // The slot's value is an optional, so comparing it with a plain bool also fails when no
        // answer was stored.
        EXPECT_EQ(answer->value, expected);
    }
}

// The sign-out message and the WARP consent are laid out between 280 and
// 560 wide: as wide as they can in a wide window, the card around them.
TEST_F(DialogLayerTest, TheSignOutMessageAndTheWarpContentTakeTheirWidth) {
    root.resize(900, 720);
    mount();
    auto confirmed = start(dialogs().showConfirmation());
    spin();
    // A window of 900 leaves room for the maximum: the message is exactly 560 wide, and the card
    // adds its padding once on each side.
    EXPECT_EQ(find<QLabel>("confirmationMessage")->width(), 560);
    EXPECT_EQ(top()->width(), 560 + 2 * DialogCard::kPadding);
    screenshot("dialog_sign_out_wide");
    click("confirmationCancel");
    ASSERT_TRUE(spinUntil([&] { return confirmed->done; }));

    auto agreed = start(dialogs().showWarpLicense());
    spin();
    EXPECT_EQ(find("warpScroll")->width(), 560);
    // The description stands inside the 560 wide scroll area and may be up to 20 narrower than it.
    EXPECT_GE(find("warpDescription")->width(), 540);
    click("warpDecline");
    ASSERT_TRUE(spinUntil([&] { return agreed->done; }));

    // A narrow window keeps them at 280 at least.
    root.resize(440, 720);
    auto again = start(dialogs().showConfirmation());
    spin();
    EXPECT_GE(find<QLabel>("confirmationMessage")->width(), 280);
    // The card has to fit the window of 440 while its message keeps the 280 checked above.
    EXPECT_LE(top()->width(), 440);
    screenshot("dialog_sign_out");
    click("confirmationCancel");
    ASSERT_TRUE(spinUntil([&] { return again->done; }));
}

TEST_F(DialogLayerTest, PickerAnswersAnotherRowAndResetClosesEmpty) {
    mount();
    int resets = 0;
    // Counting the runs tells the two empty answers apart: the reset button runs this once, and
    // cancelling leaves the count alone.
    auto reset = [&]() -> QCoro::Task<> {
        ++resets;
        co_return;
    };
    auto pick = [&] {
        return start(dialogs().showSettingPicker<AppThemeMode>(
            "Theme mode", AppThemeMode::dark, {kAppThemeModes.begin(), kAppThemeModes.end()},
            [&](const AppThemeMode& m) { return present(m, texts()); }, reset));
    };
    auto chosen = pick();
    // Rows are named by their place in the list: the dark mode, passed as the current choice, is
    // pickerRow2, and the black mode is pickerRow3.
    EXPECT_TRUE(find<QRadioButton>("pickerRow2")->isChecked());
    EXPECT_EQ(find<QRadioButton>("pickerRow3")->text(), "Black mode");
    screenshot("dialog_setting_picker");
    // The row already chosen reports no change: the picker stays.
    find<QRadioButton>("pickerRow2")->click();
    spin();
    EXPECT_FALSE(chosen->done);
    find<QRadioButton>("pickerRow3")->click();
    ASSERT_TRUE(spinUntil([&] { return chosen->done; }));
    EXPECT_EQ(chosen->value, std::optional(std::optional(AppThemeMode::black)));

    auto afterReset = pick();
    click("pickerReset");
    ASSERT_TRUE(spinUntil([&] { return afterReset->done; }));
    // value() takes off the slot's own layer; what is left is the picker's answer, and it is
    // empty. The caller gets the same from Reset as from Cancel, so only the counter below shows
    // that the reset ran.
    EXPECT_EQ(afterReset->value.value(), std::nullopt);
    EXPECT_EQ(resets, 1);

    auto cancelled = pick();
    click("pickerCancel");
    ASSERT_TRUE(spinUntil([&] { return cancelled->done; }));
    EXPECT_EQ(cancelled->value.value(), std::nullopt);
    EXPECT_EQ(resets, 1);
}

// Enter and Space press the action that has the focus, whichever it is: Tab
// to "Cancel" and Enter cancels. Only while no button has the focus does
// Enter go to the default action (see the keyboard test below).
TEST_F(DialogLayerTest, EnterAndSpacePressTheFocusedAction) {
    mount();
    QApplication::setActiveWindow(&root);
    // The focus is only given out in an active window. Without this wait focusWidget() could be
    // null when the first Tab is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    struct Case {
        const char* focused;
        Qt::Key key;
        bool answer;
    };
    for (const Case c : {Case{"confirmationCancel", Qt::Key_Return, false}, Case{"confirmationCancel", Qt::Key_Enter, false},
                         Case{"confirmationCancel", Qt::Key_Space, false}, Case{"confirmationOk", Qt::Key_Space, true},
                         Case{"confirmationOk", Qt::Key_Return, true}}) {
        auto answer = start(dialogs().showConfirmation());
        auto* target = find<QAbstractButton>(c.focused);
        // Tabs until the target has the focus, four times at most. The ASSERT below then catches a
        // button that Tab does not reach.
        for (int i = 0; i < 4 && !target->hasFocus(); ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_TRUE(target->hasFocus()) << c.focused;
        QTest::keyClick(target, c.key);
        ASSERT_TRUE(spinUntil([&] { return answer->done; })) << c.focused << " " << c.key;
        EXPECT_EQ(answer->value, c.answer) << c.focused << " " << c.key;
    }
}

// Enter held on a row that asks before signing out: the press opens the
// confirmation, and its repeats, however many, answer nothing; only a new
// press, begun while the dialog is open, does, and it presses Cancel, the
// answer that loses nothing. The repeats come marked, or as the X server
// tells them: presses alone.
TEST_F(DialogLayerTest, AHeldEnterThatOpenedADialogNeverAnswersIt) {
    mount();
    auto* opener = new DialogButton("signOutRow", DialogButton::Kind::text, &root);
    opener->setText("Sign out");
    opener->setGeometry(20, 20, 160, 40);
    opener->show();
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    std::shared_ptr<Pending<bool>> answer;
    // start() turns the event loop, so the dialog is already open when the press below returns,
    // with the key still down.
    QObject::connect(opener, &QAbstractButton::clicked, &root, [&] { answer = start(dialogs().showConfirmation()); });
    for (const auto& [server, held] : {std::pair{false, Qt::Key_Return}, std::pair{false, Qt::Key_Enter},
                                       std::pair{true, Qt::Key_Return}, std::pair{true, Qt::Key_Enter}}) {
        SCOPED_TRACE(held);
        SCOPED_TRACE(server ? "the server's repeats" : "marked repeats");
        // Drops the last round's slot, so the check after the press can only be met by a dialog
        // that this press opened.
        answer.reset();
        opener->setFocus(Qt::TabFocusReason);
        test::windowPress(&root, held);
        ASSERT_TRUE(answer) << "the press opened the dialog";
        ASSERT_NE(top(), nullptr);
        // A marked repeat says what it is. A repeat from the server looks like a fresh press, and
        // only the release that has not come yet sets it apart from one.
        if (server)
            test::windowServerRepeats(&root, held, 25);
        else
            test::windowRepeats(&root, held, 25);
        // The release of the opening press arrives with the dialog already open and must not
        // answer it either. The full press and release that follows is the first input that may.
        test::windowRelease(&root, held);
        spin();
        EXPECT_FALSE(answer->done) << "a repeat answered the dialog";
        ASSERT_NE(top(), nullptr);
        test::windowClick(&root, held);
        ASSERT_TRUE(spinUntil([&] { return answer->done; }));
        EXPECT_EQ(answer->value, false);
    }
    // The click handler refers to locals of this test, so the button is removed while they still
    // exist.
    delete opener;
}

// The three questions end with the same row: no, then yes at the card's
// end, mirrored in right to left; Tab reaches the content first, then no,
// then yes. Enter presses yes, but for signing out, where it presses no.
// Screenshots in both themes and Arabic.
TEST_F(DialogLayerTest, QuestionsEndWithNoThenYes) {
    // Without this override the experimental notice would answer yes at once, and there would be
    // no card to look at.
    container.overrideWith<ExperimentalFeaturesNotifier>(
        [](Container& c) { return std::make_unique<ExperimentalOn>(c); });
    root.resize(600, 720);
    mount();
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    struct Question {
        const char* name;
        std::function<QCoro::Task<bool>()> open;
        QStringList stops;  // the content's, in Tab order
        QString no;
        QString yes;
    };
    const Question questions[] = {
        {"sign_out", [&] { return dialogs().showConfirmation(); }, {}, "confirmationCancel", "confirmationOk"},
        {"warp_license", [&] { return dialogs().showWarpLicense(); },
         {"focus-" + dialog_texts::kWarpTermsLink, "focus-" + dialog_texts::kWarpPrivacyLink}, "warpDecline", "warpAgree"},
        {"experimental_notice", [&] { return dialogs().showExperimentalFeatureNotice(); },
         {"experimentalDisable", "experimentalSettings"}, "experimentalCancel", "experimentalConnect"},
    };
    ToolkitLocale toolkit;
    for (const AppLocale locale : {AppLocale::en, AppLocale::ar}) {
        await(container.get<LocalePreferences>().changeLocale(locale));
        toolkit.apply(locale);
        const bool rtl = locale == AppLocale::ar;
        for (const auto& q : questions) {
            const std::string name = q.name + std::string(rtl ? " ar" : " en");
            auto answer = start(q.open());
            ASSERT_NE(top(), nullptr) << name;
            ASSERT_EQ(top()->isRightToLeft(), rtl) << name;
            for (auto [brightness, tag] : {std::pair{ThemeBrightness::light, "light"},
                                           std::pair{ThemeBrightness::dark, "dark"}}) {
                applyTheme(brightness);
                screenshot(QStringLiteral("dialog_question_%1-%2-%3")
                               .arg(q.name, rtl ? "ar" : "en", tag));
            }
            applyTheme(ThemeBrightness::light);

            auto* no = find(q.no);
            auto* yes = find(q.yes);
            // Both rectangles are mapped into the card, so they can be compared even if the
            // buttons have different parents.
            const QRect n(no->mapTo(top(), QPoint(0, 0)), no->size());
            const QRect y(yes->mapTo(top(), QPoint(0, 0)), yes->size());
            EXPECT_EQ(n.center().y(), y.center().y()) << name;
            EXPECT_GT(n.top(), top()->height() / 2) << name;
            // QRect::right() is the last column inside the rectangle, hence the -1. In a card 600
            // wide whose yes button ends at column 575, the gap is 600 - 1 - 575 = 24 columns. In
            // right to left the row ends at the left, where left() is the gap itself.
            const int yesGap = rtl ? y.left() : top()->width() - 1 - y.right();
            EXPECT_EQ(yesGap, DialogCard::kPadding) << name << ": yes ends the row";
            EXPECT_TRUE(rtl ? y.right() < n.left() : n.right() < y.left()) << name;

            QStringList cycle = q.stops;
            cycle << q.no << q.yes;
            QStringList order;
            // Two rounds of Tab are recorded, so that one whole cycle follows the no button
            // wherever the focus began. With two content stops the cycle is 4 and 8 names are
            // kept; no is among the first 4, so the 4 names from it on are all there.
            for (int i = 0; i < 2 * cycle.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                spin();
                order << QApplication::focusWidget()->objectName();
            }
            const qsizetype at = order.indexOf(q.no);
            ASSERT_GE(at, 0) << name << ": " << order.join(' ').toStdString();
            // The same cycle, turned so that it begins at no: no, yes, then the content's stops.
            QStringList fromNo{q.no, q.yes};
            fromNo << q.stops;
            EXPECT_EQ(order.mid(at, cycle.size()), fromNo) << name;

            EXPECT_EQ(top()->defaultButton(), QString(q.name) == "sign_out" ? no : yes) << name;
            // Yes is focused explicitly because Enter on the default action would press no in the
            // sign-out question, and all three are expected to answer true here.
            yes->setFocus(Qt::TabFocusReason);
            QTest::keyClick(yes, Qt::Key_Return);
            ASSERT_TRUE(spinUntil([&] { return answer->done; })) << name;
            EXPECT_EQ(answer->value, true) << name;
        }
    }
    await(container.get<LocalePreferences>().changeLocale(AppLocale::en));
    toolkit.apply(AppLocale::en);
}

// In a picker the arrows move the focus from row to row, scrolling it into
// view, and choose nothing, at either end too; Enter or Space chooses the
// focused row, and the row already chosen keeps the picker open.
TEST_F(DialogLayerTest, ArrowsMoveAlongAPickerAndOnlyEnterOrSpaceChoose) {
    root.resize(440, 420);
    mount();
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    const auto press = [&](Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        spin();
    };
    const auto stillOpen = [&] { return top() != nullptr; };
    struct Case {
        const char* name;
        QStringList rows;
        int selected;
        // Opens a dialog and gives back a probe. The probe answers nothing while the dialog is
        // open, -1 once it has closed without a choice, and otherwise the chosen value as a
        // number, which is compared with the row's index at the end.
        std::function<std::function<std::optional<int>()>()> open;  // gives the answer once done
        Qt::Key choose;
    };
    const auto picker = [&]() -> std::function<std::optional<int>()> {
        auto chosen = start(dialogs().showSettingPicker<AppThemeMode>(
            "Theme mode", AppThemeMode::light, {kAppThemeModes.begin(), kAppThemeModes.end()},
            [&](const AppThemeMode& m) { return present(m, texts()); }, {}));
        return [chosen]() -> std::optional<int> {
            if (!chosen->done) return std::nullopt;
            return chosen->value.value() ? std::optional(int(*chosen->value.value())) : std::optional(-1);
        };
    };
    const auto closing = [&]() -> std::function<std::optional<int>()> {
        auto chosen = start(dialogs().showActionAtClosing(ActionsAtClosing::ask));
        return [chosen]() -> std::optional<int> {
            if (!chosen->done) return std::nullopt;
            return chosen->value.value() ? std::optional(int(*chosen->value.value())) : std::optional(-1);
        };
    };
    const auto languages = [&]() -> std::function<std::optional<int>()> {
        // Eleven rows, 0 to 10, in a window only 420 high, for the checks that a focused row is
        // scrolled into view.
        std::vector<int> rows(11);
        std::iota(rows.begin(), rows.end(), 0);
        auto chosen = start(dialogs().showSettingPicker<int>(
            "Language", 1, rows, [](const int& v) { return QString::number(v); }, {}));
        return [chosen]() -> std::optional<int> {
            if (!chosen->done) return std::nullopt;
            return chosen->value.value() ? std::optional(*chosen->value.value()) : std::optional(-1);
        };
    };
    QStringList elevenRows;
    for (int i = 0; i < 11; ++i) elevenRows << QStringLiteral("pickerRow%1").arg(i);
    const Case cases[] = {
        {"languages, Enter", elevenRows, 1, languages, Qt::Key_Return},
        {"theme, Enter", {"pickerRow0", "pickerRow1", "pickerRow2", "pickerRow3"}, 1, picker, Qt::Key_Return},
        {"theme, Space", {"pickerRow0", "pickerRow1", "pickerRow2", "pickerRow3"}, 1, picker, Qt::Key_Space},
        {"close action, Enter", {"actionAtClosing_ask", "actionAtClosing_hide", "actionAtClosing_exit"}, 0, closing,
         Qt::Key_Enter},
    };
    for (const Case& c : cases) {
        const auto answer = c.open();
        const auto row = [&](int i) { return find<QRadioButton>(c.rows[i]); };
        const int last = int(c.rows.size()) - 1;
        row(c.selected)->setFocus(Qt::TabFocusReason);
        // Choosing the row that is already chosen must leave the picker open, so the probe is
        // expected to be empty.
        press(c.choose);
        EXPECT_FALSE(answer()) << c.name << ": the chosen row again";
        // Goes one step past the last row, where min(i, last) expects the focus to stay. With four
        // rows and row 1 chosen, i runs over 2, 3 and 4, and the focused rows are 2, 3 and 3.
        for (int i = c.selected + 1; i <= last + 1; ++i) {
            press(Qt::Key_Down);
            ASSERT_TRUE(stillOpen()) << c.name << ": Down closed the picker";
            // c is a reference into the array, so its address tells which case is running. The
            // pictures are taken once, at the first step down of the first theme picker, and the
            // light theme is put back afterwards.
            if (&c == &cases[1] && i == c.selected + 1) {
                screenshot("dialog_picker_focus-light");
                applyTheme(ThemeBrightness::dark);
                screenshot("dialog_picker_focus-dark");
                applyTheme(ThemeBrightness::dark, AppThemeMode::black);
                screenshot("dialog_picker_focus-black");
                applyTheme(ThemeBrightness::light);
            }
            EXPECT_TRUE(row(std::min(i, last))->hasFocus()) << c.name << ": Down to " << i;
            EXPECT_FALSE(row(std::min(i, last))->visibleRegion().isEmpty()) << c.name << ": " << i << " in view";
        }
        for (Qt::Key k : {Qt::Key_Left, Qt::Key_Right}) press(k);
        ASSERT_TRUE(stillOpen()) << c.name << ": Left or Right closed the picker";
        // Runs down to -1, one step beyond the first row, where max(i, 0) expects the focus to
        // stay on row 0.
        for (int i = last - 1; i >= -1; --i) {
            press(Qt::Key_Up);
            ASSERT_TRUE(stillOpen()) << c.name << ": Up closed the picker";
            EXPECT_TRUE(row(std::max(i, 0))->hasFocus()) << c.name << ": Up to " << i;
            EXPECT_FALSE(row(std::max(i, 0))->visibleRegion().isEmpty()) << c.name << ": " << i << " in view";
        }
        EXPECT_TRUE(row(c.selected)->isChecked()) << c.name;
        EXPECT_FALSE(answer()) << c.name << ": the arrows chose nothing";
        // The first row unless it is the chosen one, then the second.
        const int target = c.selected == 0 ? 1 : 0;
        // The Up presses left the focus on row 0, so only a target of 1 needs a step down. In the
        // close action picker row 0 is the chosen one and would not close the dialog.
        if (target == 1) press(Qt::Key_Down);
        press(c.choose);
        ASSERT_TRUE(spinUntil([&] { return answer().has_value(); })) << c.name;
        EXPECT_EQ(answer(), target) << c.name;
        EXPECT_EQ(top(), nullptr) << c.name;
    }
}

// A picker's rows are rows: a click at the far end of one chooses it, not
// only on its dot and label. The focus starts on the row chosen now,
// wherever it stands, and Tab goes on from there.
TEST_F(DialogLayerTest, PickerRowsChooseOnAClickAnywhereAndTheFocusStartsAtTheChoice) {
    root.resize(440, 560);
    mount();
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    for (const int selected : {7, 2, 0}) {
        SCOPED_TRACE(selected);
        std::vector<int> rows(11);
        std::iota(rows.begin(), rows.end(), 0);
        auto chosen = start(dialogs().showSettingPicker<int>(
            "Language", selected, rows, [](const int& v) { return QString::number(v); }, {}));
        auto* focus = QApplication::focusWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), QStringLiteral("pickerRow%1").arg(selected));
        EXPECT_FALSE(focus && focus->visibleRegion().isEmpty()) << "in view";
        test::windowClick(&root, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        // One Tab leaves the rows altogether and lands on Reset; moving between rows is left to
        // the arrows.
        EXPECT_EQ(focus ? focus->objectName() : QString(), QStringLiteral("pickerReset"));
        // Any row but the chosen one, since a click on that would keep the picker open: row 2, or
        // row 3 when 2 is chosen.
        auto* other = find<QRadioButton>(QStringLiteral("pickerRow%1").arg(selected == 2 ? 3 : 2));
        // Six pixels in from the right edge at half height, at the other end of the row from its
        // dot and label.
        const QPoint farEnd(other->width() - 6, other->height() / 2);
        QTest::mouseClick(other, Qt::LeftButton, {}, farEnd);
        ASSERT_TRUE(spinUntil([&] { return chosen->done; }));
        EXPECT_EQ(chosen->value, std::optional(std::optional(selected == 2 ? 3 : 2)));
    }
    auto action = start(dialogs().showActionAtClosing(ActionsAtClosing::exit));
    EXPECT_TRUE(find<QRadioButton>("actionAtClosing_exit")->hasFocus());
    auto* hide = find<QRadioButton>("actionAtClosing_hide");
    QTest::mouseClick(hide, Qt::LeftButton, {}, QPoint(hide->width() - 6, hide->height() / 2));
    ASSERT_TRUE(spinUntil([&] { return action->done; }));
    EXPECT_EQ(action->value, std::optional(std::optional(ActionsAtClosing::hide)));
}

// Every Tab stop of the dialogs that hold more than buttons (radio rows,
// check boxes, links) shows its focus: focusing it changes a ring's worth
// of pixels by 3:1 or more against what was there, in each theme and
// whether Tab or code brought the focus.
TEST_F(DialogLayerTest, EveryTabStopOfADialogShowsItsFocus) {
    container.overrideWith<ExperimentalFeaturesNotifier>(
        [](Container& c) { return std::make_unique<ExperimentalOn>(c); });
    root.resize(520, 560);
    mount();
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    // Drops a task's answer, so that dialogs with different answer types fit one table of
    // functions returning a done flag. The lambda captures nothing, so the coroutine needs nothing
    // from it after the call.
    const auto ignore = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    const std::pair<const char*, std::function<std::shared_ptr<bool>()>> openers[] = {
        {"warp", [&] { return startVoid(ignore(dialogs().showWarpLicense())); }},
        {"closing", [&] { return startVoid(dialogs().showWindowClosing()); }},
        {"experimental", [&] { return startVoid(ignore(dialogs().showExperimentalFeatureNotice())); }},
        {"picker",
         [&] {
             return startVoid(ignore(dialogs().showSettingPicker<int>(
                 "Pick", 1, {1, 2, 3}, [](const int& v) { return QString::number(v); }, {})));
         }},
        {"close action", [&] { return startVoid(ignore(dialogs().showActionAtClosing(ActionsAtClosing::ask))); }},
    };
    for (const auto& [theme, brightness, mode] : test::kShownThemes) {
        applyTheme(brightness, mode);
        for (const auto& [name, open] : openers) {
            auto done = open();
            ASSERT_NE(top(), nullptr) << name;
            QWidget* frame = top()->parentWidget();
            // The stops in Tab order, once round.
            QList<QWidget*> stops;
            // Stops at the first widget seen before, which is where the round closes. Twelve
            // presses bound the search if that never happens.
            for (int i = 0; i < 12; ++i) {
                test::windowClick(&root, Qt::Key_Tab);
                QWidget* f = QApplication::focusWidget();
                if (!f || stops.contains(f)) break;
                stops << f;
            }
            EXPECT_FALSE(stops.isEmpty()) << name;
            for (QWidget* stop : stops) {
                for (const Qt::FocusReason reason : {Qt::TabFocusReason, Qt::OtherFocusReason}) {
                    // The focus is parked on the card's parent first, so the plain picture has
                    // none of the stops focused. What differs in the second picture is then the
                    // mark of this stop alone.
                    frame->setFocus(Qt::OtherFocusReason);
                    spin();
                    const QImage plain = root.grab().toImage();
                    stop->setFocus(reason);
                    spin();
                    const int shown = test::contrastingPixels(plain, root.grab().toImage());
                    EXPECT_GE(shown, 60) << name << " in " << theme << ": " << stop->objectName().toStdString()
                                         << (reason == Qt::TabFocusReason ? " by Tab" : " by code");
                }
            }
            if (QString(name) == "closing" || QString(name) == "warp") {
                stops.first()->setFocus(Qt::TabFocusReason);
                screenshot(QStringLiteral("dialog_focus_%1-%2").arg(name == QString("closing") ? "closing" : "warp",
                                                                   theme));
            }
            // Each dialog is dismissed before the next one opens; otherwise the cards would stack
            // and top() would still name a card for the wrong reason.
            key(Qt::Key_Escape);
            ASSERT_TRUE(spinUntil([&] { return *done; })) << name;
        }
    }
    applyTheme(ThemeBrightness::light);
}

TEST_F(DialogLayerTest, CloseActionPickerAnswersTheChosenRow) {
    mount();
    auto chosen = start(dialogs().showActionAtClosing(ActionsAtClosing::ask));
    EXPECT_TRUE(find<QRadioButton>("actionAtClosing_ask")->isChecked());
    EXPECT_EQ(find<QRadioButton>("actionAtClosing_exit")->text(), texts().common().exit());
    screenshot("dialog_action_at_closing");
    find<QRadioButton>("actionAtClosing_hide")->click();
    ASSERT_TRUE(spinUntil([&] { return chosen->done; }));
    EXPECT_EQ(chosen->value, std::optional(std::optional(ActionsAtClosing::hide)));
}

TEST_F(DialogLayerTest, WindowClosingStoresTheRememberedChoice) {
    mount();
    auto stored = [&] { return Preferences::actionAtClosing().get(container).state(); };

    // Close without remembering: exits, stores nothing, stays open.
    auto first = startVoid(dialogs().showWindowClosing());
    screenshot("dialog_window_closing");
    click("windowClosingClose");
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(stored(), ActionsAtClosing::ask);
    EXPECT_NE(top(), nullptr);
    // A click on the label toggles like the box; twice leaves it off.
    auto* dialog = qobject_cast<WindowClosingDialog*>(top());
    QTest::mouseClick(find("rememberLabel"), Qt::LeftButton);
    EXPECT_TRUE(dialog->remember());
    EXPECT_TRUE(find<QCheckBox>("rememberBox")->isChecked());
    // The label's click has ticked the box, so this second toggle takes the tick off again, and
    // Escape then has nothing to store.
    find<QCheckBox>("rememberBox")->click();
    EXPECT_FALSE(dialog->remember());
    key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return *first; }));
    EXPECT_EQ(stored(), ActionsAtClosing::ask);
    EXPECT_EQ(hides, 0);

    // Ticked, then Hide: stores "hide", closes, hides the window.
    auto second = startVoid(dialogs().showWindowClosing());
    find<QCheckBox>("rememberBox")->click();
    click("windowClosingHide");
    // Asks for both, because the end of the task alone would not show that the window was hidden.
    ASSERT_TRUE(spinUntil([&] { return *second && hides == 1; }));
    EXPECT_EQ(top(), nullptr);
    // this-> is needed: the local lambda named stored hides the fixture's stored(key), which reads
    // the store itself. Waiting covers a write that ends after the dialog has closed.
    EXPECT_TRUE(spinUntil([&] { return this->stored("action_at_close") == platform::StoredValue(QString("hide")); }));
}

TEST_F(DialogLayerTest, ExperimentalNoticeAsksOnlyWhenNeeded) {
    container.overrideWith<ExperimentalFeaturesNotifier>(
        [](Container& c) { return std::make_unique<ExperimentalOn>(c); });
    // No layer: the notice would be needed, so the answer is no.
    EXPECT_FALSE(await(dialogs().showExperimentalFeatureNotice()));
    mount();

    auto connect = start(dialogs().showExperimentalFeatureNotice());
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(find<QAbstractButton>("experimentalCancel")->text(), ExperimentalFeatureNoticeDialog::cancelLabel());
    EXPECT_EQ(find<QAbstractButton>("experimentalCancel")->text(), "CANCEL");
    screenshot("dialog_experimental_notice");
    click("experimentalConnect");
    ASSERT_TRUE(spinUntil([&] { return connect->done; }));
    EXPECT_EQ(connect->value, true);

    // The settings row answers no and leads to the settings.
    auto settings = start(dialogs().showExperimentalFeatureNotice());
    click("experimentalSettings");
    ASSERT_TRUE(spinUntil([&] { return settings->done; }));
    EXPECT_EQ(settings->value, false);
    EXPECT_EQ(routes, QStringList{QStringLiteral("settings")});

    // "Don't show again" is stored at once, even when then cancelled.
    auto cancelled = start(dialogs().showExperimentalFeatureNotice());
    find<QCheckBox>("experimentalDisable")->click();
    // Waits for the write before cancelling, so the stored value can only come from the tick and
    // not from the way the dialog was closed.
    ASSERT_TRUE(spinUntil([&] { return stored("disable_experimental_feature_notice") == platform::StoredValue(true); }));
    click("experimentalCancel");
    ASSERT_TRUE(spinUntil([&] { return cancelled->done; }));
    EXPECT_EQ(cancelled->value, false);
    // From now on no notice: the answer is yes at once.
    EXPECT_TRUE(await(dialogs().showExperimentalFeatureNotice()));
    EXPECT_EQ(top(), nullptr);
}

TEST_F(DialogLayerTest, ExperimentalNoticeBoxStaysWhenTheWriteFails) {
    container.overrideWith<ExperimentalFeaturesNotifier>(
        [](Container& c) { return std::make_unique<ExperimentalOn>(c); });
    mount();
    auto pending = start(dialogs().showExperimentalFeatureNotice());
    // Writes begin to fail only once the dialog is open, so it is the box's own write that is
    // refused.
    store->setFailWrites(true);
    auto* box = find<QCheckBox>("experimentalDisable");
    box->click();
    // The box goes back to unticked when the write fails, in line with the store, where the key is
    // still absent.
    EXPECT_TRUE(spinUntil([&] { return !box->isChecked(); }));
    EXPECT_EQ(stored("disable_experimental_feature_notice"), std::nullopt);
    store->setFailWrites(false);
    key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return pending->done; }));
}

TEST_F(DialogLayerTest, NewVersionOffersIgnoreOnlyWhenAllowed) {
    mount();
    auto fixed = startVoid(dialogs().showNewVersion(false, "2.0.0 dev", release("https://example.com/releases/2.1.0")));
    // When ignoring is not allowed the button is absent from the card, not just disabled.
    EXPECT_EQ(find("newVersionIgnore"), nullptr);
    EXPECT_TRUE(find<QLabel>("newVersionNew")->text().contains("2.1.0"));
    EXPECT_TRUE(find<QLabel>("newVersionCurrent")->text().contains("2.0.0 dev"));
    // Update now opens the page and keeps the dialog, as often as pressed.
    click("newVersionUpdateNow");
    click("newVersionUpdateNow");
    EXPECT_EQ(browser.opened, (QList<QUrl>{QUrl("https://example.com/releases/2.1.0"),
                                           QUrl("https://example.com/releases/2.1.0")}));
    EXPECT_NE(top(), nullptr);
    click("newVersionLater");
    ASSERT_TRUE(spinUntil([&] { return *fixed; }));

    auto ignorable = startVoid(dialogs().showNewVersion(true, "2.0.0 dev", release("https://example.com/r")));
    ASSERT_NE(find("newVersionIgnore"), nullptr);
    screenshot("dialog_new_version");
    click("newVersionIgnore");
    ASSERT_TRUE(spinUntil([&] { return *ignorable; }));
    // Ignoring has two effects, each checked: the version is written under its key, and the update
    // notifier moves to its ignored state.
    EXPECT_EQ(stored("ignored_release_version"), platform::StoredValue(QString("2.1.0")));
    EXPECT_TRUE(container.get<AppUpdateNotifier>().state().is<AppUpdateStateIgnored>());
}

TEST_F(DialogLayerTest, UpdateNowRefusesAnythingButAWebPage) {
    mount();
    // Refused are plain http, other schemes, https without a host, an empty address, and one that
    // carries a user name and password. Each is answered with an error toast, and the dialog stays
    // open until Later is pressed.
    for (const QString url : {"http://example.com/r", "file:///etc/passwd", "javascript:alert(1)",
                              "https:///nohost", "", "https://user:pw@example.com/r"}) {
        auto done = startVoid(dialogs().showNewVersion(true, "2.0.0", release(url)));
        click("newVersionUpdateNow");
        // The list is not cleared between rounds, so a page opened for an earlier address would
        // fail here as well.
        EXPECT_TRUE(browser.opened.isEmpty()) << url.toStdString();
        ASSERT_NE(toasts->current(), nullptr) << url.toStdString();
        EXPECT_EQ(toasts->current()->toast().type, AlertType::error);
        EXPECT_EQ(toasts->current()->toast().message, texts().pages().profiles().msg().invalidUrl());
        click("newVersionLater");
        ASSERT_TRUE(spinUntil([&] { return *done; }));
    }
}

TEST_F(DialogLayerTest, IgnoreClosesItsOwnDialogNotTheOneOnTop) {
    mount();
    store->hold();  // the ignored version is being written
    auto offer = startVoid(dialogs().showNewVersion(true, "2.0.0", release("https://example.com/r")));
    auto* offerCard = top();
    // The click starts the write, which waits at the store's gate. The offer's card therefore
    // stays open, and the alert below can open on top of it.
    click("newVersionIgnore");
    // Meanwhile a failure alert opens over it.
    auto alert = startVoid(dialogs().showCustomAlertFromErr({"Connection failed", "timeout"}));
    auto* alertCard = top();
    ASSERT_NE(alertCard, offerCard);
    // Lets the write finish. The offer must now close its own card, though it is no longer the
    // topmost one.
    store->open();
    ASSERT_TRUE(spinUntil([&] { return *offer; }));
    // A short extra wait: if a late close were to hit the alert instead, it would have time to
    // happen before the alert is checked as still open.
    spin(std::chrono::milliseconds(20));
    EXPECT_FALSE(*alert);
    EXPECT_EQ(layer->cards(), QList<DialogCard*>{alertCard});
    click("alertOk");
    EXPECT_TRUE(spinUntil([&] { return *alert; }));
}

TEST_F(DialogLayerTest, StackedAlertsCloseFromTheTop) {
    mount();
    auto first = startVoid(dialogs().showCustomAlertFromErr({"First", std::nullopt}));
    auto second = startVoid(dialogs().showCustomAlertFromErr({"Second", std::nullopt}));
    ASSERT_EQ(layer->cards().size(), 2);
    // find() searches the top card, so the text tells which of the two alerts lies above the
    // other.
    EXPECT_EQ(find<QLabel>("alertBody")->text(), "Second");
    screenshot("dialog_alerts_stacked");
    key(Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return *second; }));
    EXPECT_FALSE(*first);
    EXPECT_EQ(find<QLabel>("alertBody")->text(), "First");
    // The dialog under it takes the keys again.
    key(Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return *first; }));
}

TEST_F(DialogLayerTest, LayerGoingAwayAnswersEveryOpenDialog) {
    mount();
    auto warp = start(dialogs().showWarpLicense());
    auto picker = start(dialogs().showActionAtClosing(ActionsAtClosing::ask));
    // Destroying the layer has to end each waiting task with its dismissing answer, no for the
    // question and nothing for the picker. Otherwise the coroutines awaiting them would never go
    // on.
    layer.reset();
    ASSERT_TRUE(spinUntil([&] { return warp->done && picker->done; }));
    EXPECT_EQ(warp->value, false);
    EXPECT_EQ(picker->value.value(), std::nullopt);
}

TEST_F(DialogLayerTest, NoActiveProfileOpensTheHelpPageAndStays) {
    mount();
    auto done = startVoid(dialogs().showNoActiveProfile());
    screenshot("dialog_no_active_profile");
    click("noActiveProfileHelp");
    EXPECT_EQ(browser.opened, QList<QUrl>{QUrl(texts().dialogs().noActiveProfile().helpBtn().url())});
    EXPECT_NE(top(), nullptr);
    click("noActiveProfileOk");
    EXPECT_TRUE(spinUntil([&] { return *done; }));
}

TEST_F(DialogLayerTest, WarpLinksFollowTheKeyboardFocus) {
    mount();
    auto agreed = start(dialogs().showWarpLicense());
    auto* dialog = qobject_cast<WarpLicenseDialog*>(top());
    ASSERT_NE(dialog, nullptr);
    screenshot("dialog_warp_license");
    auto* terms = find("focus-" + dialog_texts::kWarpTermsLink);
    auto* privacy = find("focus-" + dialog_texts::kWarpPrivacyLink);
    // As the keyboard does: the press moves the focus, the release reaches
    // the widget that has it now.
    auto tab = [&] {
        test::windowClick(&root, Qt::Key_Tab);
        spin();
    };
    // Tab from the dialog reaches the terms first.
    tab();
    EXPECT_EQ(QApplication::focusWidget(), terms);
    EXPECT_TRUE(dialog->linkFocused(QStringLiteral("warp-terms-of-service")));
    EXPECT_FALSE(dialog->linkFocused(QStringLiteral("warp-privacy-policy")));
    const QString green = QStringLiteral("#2e9d3a");
    const QString blue = QStringLiteral("#2f6fdb");
    const QString html = find<QLabel>("warpDescription")->text();
    // The focused link is written in green and the other in blue. The terms stand first in the
    // text, so green has to come before blue.
    EXPECT_LT(html.indexOf(green), html.indexOf(blue));
    screenshot("dialog_warp_license_focused");
    const QUrl termsPage(QStringLiteral("https://www.cloudflare.com/application/terms/"));
    const QUrl privacyPage(QStringLiteral("https://www.cloudflare.com/application/privacypolicy/"));
    // The releasing Tab that moved the focus here opened the terms page.
    EXPECT_EQ(browser.opened, QList<QUrl>{termsPage});
    // Emptied so that the checks below see only the pages opened from here on.
    browser.opened.clear();
    // A key-down of Enter alone does nothing, nor does it agree.
    QTest::keyPress(terms, Qt::Key_Return);
    spin();
    EXPECT_TRUE(browser.opened.isEmpty());
    // Agreeing is this dialog's default action, so an Enter that the link let through to the card
    // would have ended the task here.
    EXPECT_FALSE(agreed->done);
    QTest::keyRelease(terms, Qt::Key_Return);
    spin();
    EXPECT_EQ(browser.opened, QList<QUrl>{termsPage});
    tab();
    EXPECT_EQ(QApplication::focusWidget(), privacy);
    // The page that Enter opened is still in the list, so only the newest entry is compared: the
    // Tab that moved the focus on also opened the privacy page.
    EXPECT_EQ(browser.opened.last(), privacyPage);

    click("warpAgree");
    ASSERT_TRUE(spinUntil([&] { return agreed->done; }));
    EXPECT_EQ(agreed->value, true);
    auto declined = start(dialogs().showWarpLicense());
    clickOutside();
    ASSERT_TRUE(spinUntil([&] { return declined->done; }));
    EXPECT_EQ(declined->value, false);
}

// A dialog opened while the window is hidden (in the tray) shows, once the
// window does, its default ringed; one that closes while the window is
// hidden hands the focus back to the control that opened it all the same.
TEST_F(DialogLayerTest, ADialogOpenedOrClosedWhileTheWindowIsHiddenKeepsItsFocus) {
    // The window's first stop, which is not the one that opened the dialog.
    new QPushButton("first", &root);
    auto* under = new QPushButton("under", &root);
    under->setObjectName("under");
    under->move(0, 40);
    mount();
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    // Has to happen before the dialog opens, since the control that has the focus then is the one
    // that gets it back.
    under->setFocus();
    root.hide();
    auto done = startVoid(dialogs().showNoActiveProfile());
    ASSERT_NE(top(), nullptr);
    root.show();
    // Hiding the window took its activation away, so it is made active again before the focus is
    // looked at.
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    spin();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), "noActiveProfileOk");
    // The ring is a direct child of the widget it marks, so the search goes no deeper.
    auto* ring = focus->findChild<QWidget*>("focusRing", Qt::FindDirectChildrenOnly);
    EXPECT_TRUE(ring && ring->isVisible());

    root.hide();
    // This works in a hidden window because the helper calls the button's click() and sends no
    // mouse event.
    click("noActiveProfileOk");
    ASSERT_TRUE(spinUntil([&] { return *done; }));
    root.show();
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    spin();
    // Had the focus merely gone to the window's first stop, the button made before this one would
    // have it.
    EXPECT_TRUE(under->hasFocus());
}

// Every dialog is modal for the keyboard: it has the focus once open, Tab
// and Shift+Tab go round inside its card, and neither Space nor any other key
// reaches the button under the barrier. Escape dismisses. From its first
// frame it shows, ringed at 3:1 or more, what Enter presses: its default
// action (Cancel for the sign-out, whose yes loses something), or a
// picker's chosen row.
TEST_F(DialogLayerTest, EachDialogKeepsTheKeyboardInsideItsCard) {
    container.overrideWith<ExperimentalFeaturesNotifier>(
        [](Container& c) { return std::make_unique<ExperimentalOn>(c); });
    auto* under = new QPushButton("under", &root);
    under->setObjectName("under");
    int underPresses = 0;
    // Counts the presses that get through to the button beneath the dialogs; it has to stay 0 for
    // the whole test.
    QObject::connect(under, &QPushButton::clicked, [&] { ++underPresses; });
    mount();
    QApplication::setActiveWindow(&root);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));

    const auto ignore = [](auto task) -> QCoro::Task<> { co_await std::move(task); };
    // Each row gives a name for messages, a way to open the dialog, and the object name of the
    // widget that has to be focused and ringed from the start.
    const std::tuple<const char*, std::function<std::shared_ptr<bool>()>, const char*> openers[] = {
        {"alert", [&] { return startVoid(dialogs().showCustomAlertFromErr({"Connection failed", "timeout"})); },
         "alertOk"},
        {"warp", [&] { return startVoid(ignore(dialogs().showWarpLicense())); }, "warpAgree"},
        {"closing", [&] { return startVoid(dialogs().showWindowClosing()); }, "windowClosingHide"},
        {"new version",
         [&] { return startVoid(dialogs().showNewVersion(true, "2.0.0 dev", release("https://example.com/r"))); },
         "newVersionUpdateNow"},
        {"experimental", [&] { return startVoid(ignore(dialogs().showExperimentalFeatureNotice())); },
         "experimentalConnect"},
        {"no profile", [&] { return startVoid(dialogs().showNoActiveProfile()); }, "noActiveProfileOk"},
        {"confirmation", [&] { return startVoid(ignore(dialogs().showConfirmation())); }, "confirmationCancel"},
        {"picker",
         [&] {
             return startVoid(ignore(dialogs().showSettingPicker<int>(
                 "Pick", 1, {1, 2, 3}, [](const int& v) { return QString::number(v); }, {})));
         },
         "pickerRow0"},
        {"close action", [&] { return startVoid(ignore(dialogs().showActionAtClosing(ActionsAtClosing::hide))); },
         "actionAtClosing_hide"},
    };
    // Hides the fixture's key(). The press goes to the focused widget and the release to whichever
    // has the focus afterwards, because Tab moves the focus between the two, as with a real
    // keyboard.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyPress(focus, k, m);
        QTest::keyRelease(QApplication::focusWidget(), k, m);
        spin();
    };
    for (const auto& [name, open, ringed] : openers) {
        under->setFocus();
        auto done = open();
        ASSERT_NE(top(), nullptr) << name;
        // Taken before any other input, so this is the card as it first appears, ring included.
        const QImage first = root.grab().toImage();
        QWidget* frame = top()->parentWidget();
        const auto inside = [&] {
            QWidget* f = QApplication::focusWidget();
            return f && (f == frame || frame->isAncestorOf(f));
        };
        EXPECT_TRUE(inside()) << name << ": the card takes the focus";
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << name;
        EXPECT_EQ(focus->objectName(), ringed) << name;
        auto* ring = focus->findChild<QWidget*>("focusRing", Qt::FindDirectChildrenOnly);
        EXPECT_TRUE(ring && ring->isVisible()) << name;
        if (QString(name) == "confirmation") screenshot("dialog_sign_out_first_frame");
        // Moving the focus to the card's parent takes the ring away, so the difference between
        // this picture and the first one is the ring itself.
        frame->setFocus();
        spin();
        EXPECT_GE(test::contrastingPixels(root.grab().toImage(), first), 60) << name << ": the ring shows";
        // Puts the focus back on the ringed widget, so the rounds of Tab start from where a user
        // would.
        focus->setFocus();
        for (int i = 0; i < 10; ++i) {
            key(Qt::Key_Tab);
            EXPECT_TRUE(inside()) << name << ": Tab " << i;
        }
        for (int i = 0; i < 10; ++i) {
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_TRUE(inside()) << name << ": Shift+Tab " << i;
        }
        // Space on the barrier itself, then Escape.
        frame->setFocus();
        key(Qt::Key_Space);
        EXPECT_EQ(underPresses, 0) << name;
        EXPECT_FALSE(*done) << name;
        key(Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return *done; })) << name << ": Escape dismisses";
        EXPECT_EQ(top(), nullptr) << name;
        EXPECT_TRUE(under->hasFocus()) << name << ": the focus comes back";

        // Enter presses what the ring is on: the default action closes the
        // card, but for "Update now", which opens the release page and
        // stays; a picker's chosen row keeps it open.
        done = open();
        browser.opened.clear();
        // Pickers have no default action, so this is null for them; there Enter goes to the
        // focused row, which is the chosen one and leaves the picker open.
        const bool hasDefault = top()->defaultButton() != nullptr;
        int presses = 0;
        // The connection ends with the button when its card goes, so the next round starts with a
        // counter and a connection of its own.
        QObject::connect(find<QAbstractButton>(ringed), &QAbstractButton::clicked, &root, [&] { ++presses; });
        key(Qt::Key_Return);
        EXPECT_EQ(presses, 1) << name;
        if (!hasDefault)
            EXPECT_FALSE(*done) << name;
        else if (QString(name) == "new version")
            EXPECT_EQ(browser.opened.size(), 1);
        else
            EXPECT_TRUE(spinUntil([&] { return *done; })) << name << ": Enter";
        // Dismisses the dialogs that Enter leaves open, the pickers and the new version offer,
        // before the next one starts.
        if (top()) key(Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return *done; })) << name;
        EXPECT_EQ(underPresses, 0) << name;
    }
}

// The card is filled with the surface role of the theme in place, whatever
// a palette under it holds.
TEST_F(DialogLayerTest, TheCardIsFilledWithTheSurfaceRole) {
    applyTheme(ThemeBrightness::dark, AppThemeMode::black);
    mount();
    auto answer = start(dialogs().showConfirmation());
    auto* card = top();
    ASSERT_TRUE(card);
    QPalette other = card->palette();
    // Red would show in the picture if the card were painted from its palette and not from the
    // theme's surface role.
    other.setColor(QPalette::Base, Qt::red);
    card->setPalette(other);
    const QImage image = card->grab().toImage();
    // Sampled at half the width, six pixels below the card's top edge, to look at the fill and not
    // at its contents.
    EXPECT_EQ(image.pixelColor(card->width() / 2, 6).rgb(), theme_colors::scheme().surface.rgb());
    click("confirmationCancel");
    ASSERT_TRUE(spinUntil([&] { return answer->done; }));
}

TEST_F(DialogLayerTest, DialogsInTheDarkTheme) {
    applyTheme(ThemeBrightness::dark);
    mount();
    // Each card: inside the window, a dark surface, its title in a light
    // colour and every text whole.
    const auto shoot = [&](const char* name) {
        screenshot(name);
        const QImage image = root.grab().toImage();
        auto* card = top();
        ASSERT_TRUE(card) << name;
        const QRect box(card->mapTo(&root, QPoint(0, 0)), card->size());
        EXPECT_TRUE(root.rect().contains(box)) << name;
        // Lightness runs from 0 to 255: a dark surface has to stay under 80 here, and the title's
        // text to pass 180 below.
        EXPECT_LT(image.pixelColor(box.center().x(), box.top() + 6).lightness(), 80) << name;
        if (auto* title = card->findChild<QLabel*>("dialogTitle"); title && title->isVisible()) {
            const QRect text(title->mapTo(&root, QPoint(0, 0)), title->size());
            int brightest = 0;
            // Most pixels of a label are background or softened edges, so the brightest one in the
            // title's rectangle is taken as the colour of its text.
            for (int y = text.top(); y <= text.bottom(); ++y)
                for (int x = text.left(); x <= text.right(); ++x)
                    brightest = std::max(brightest, image.pixelColor(x, y).lightness());
            EXPECT_GT(brightest, 180) << name;
        }
        test::expectTextsWhole(card, QString::fromLatin1(name));
    };
    auto confirm = start(dialogs().showConfirmation());
    shoot("dialog_confirmation_dark");
    key(Qt::Key_Escape);
    auto offer = startVoid(dialogs().showNewVersion(true, "2.0.0 dev", release("https://example.com/r")));
    shoot("dialog_new_version_dark");
    click("newVersionLater");
    // Sixty lines make a body taller than the card can be, so the check that the card lies inside
    // the window holds only if the body scrolls.
    auto alert = startVoid(dialogs().showCustomAlertFromErr({"Connection failed", QString("line\n").repeated(60)}));
    // A long body scrolls inside the card, which stays inside the window.
    shoot("dialog_alert_long_dark");
    key(Qt::Key_Escape);
    auto warp = start(dialogs().showWarpLicense());
    shoot("dialog_warp_license_dark");
    key(Qt::Key_Escape);
    // The four dialogs were closed one after another above, and their answers are waited for
    // together here.
    EXPECT_TRUE(spinUntil([&] { return confirm->done && *offer && *alert && warp->done; }));
}

}  // namespace
}  // namespace quillon

