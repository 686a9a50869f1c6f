/*
 * Checks what a close request leads to, first as a table over the pure rule, then through a
 * WindowWrapper listening to the fake window's signals. The close action comes from the in-memory
 * settings, while the mounted flag and the dialog are handed in by the test through the wrapper's
 * links. Results are read from the fake window's call list and from a count of dialogs. A reaction
 * may finish on a later turn of the event loop, so each emitted signal is followed by a spin
 * before anything is compared. The last test uses the same wrapper to see the geometry stored
 * after move, resize and maximise signals.
 */
#include "app/features/window/window_fixture.hpp"
#include "core/preferences/general_preferences.hpp"
#include "features/window/model/close_response.hpp"
#include "features/window/widget/window_wrapper.hpp"

#include <gtest/gtest.h>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

// The rows show the precedence: unmounted gives hide even for exit and ask, and once mounted only
// ask looks at questionOpen. So {true, ask, false} gives ask, while {true, ask, true} gives
// nothing, because a question is already on screen.
TEST(CloseResponseTest, TheCloseButtonsRule) {
    using A = ActionsAtClosing;
    using R = CloseResponse;
    const struct {
        bool mounted;
        A action;
        bool questionOpen;
        R response;
    } cases[] = {
        {false, A::ask, false, R::hide},   {false, A::exit, false, R::hide},
        {false, A::ask, true, R::hide},    {true, A::exit, false, R::exit},
        {true, A::exit, true, R::exit},    {true, A::hide, false, R::hide},
        {true, A::hide, true, R::hide},    {true, A::ask, false, R::ask},
        {true, A::ask, true, R::nothing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(closeResponse(c.mounted, c.action, c.questionOpen), c.response)
            << c.mounted << ' ' << int(c.action) << ' ' << c.questionOpen;
}

class CloseHandlingTest : public WindowFixture {
protected:
    // Restoring records calls of its own, such as prepare and show. They are cleared so that a
    // test can compare the whole list with what the close request caused.
    void SetUp() override {
        world.restore();
        window->calls.clear();
    }

    std::unique_ptr<WindowWrapper> wrap() {
        return std::make_unique<WindowWrapper>(
            world.holders,
            WindowWrapper::Links{.rootMounted = [this] { return mounted; },
                                 .showWindowClosing = [this] { return askDialog(); }});
    }
    // Counts the dialog before waiting, so a test sees it opened while it is still up. The gate is
    // copied into the coroutine because a test replaces dialogGate later; with no gate the dialog
    // ends at once.
    QCoro::Task<> askDialog() {
        ++dialogs;
        const auto gate = dialogGate;
        if (gate) co_await *gate;
    }
    void close() {
        Q_EMIT window->closeRequested();
        spin();
    }

    // The wrapper's link reads this on each call, so changing it affects a wrapper that already
    // exists.
    bool mounted = true;
    int dialogs = 0;
    std::shared_ptr<Wakeup> dialogGate;
};

TEST_F(CloseHandlingTest, TheCloseButtonFollowsTheCloseAction) {
    const struct {
        const char* stored;
        bool mounted;
        QStringList calls;
        int dialogs;
    } cases[] = {
        {"hide", true, {"hide", "skipTaskbar 1"}, 0},
        {"exit", true, {"destroy"}, 0},
        {"ask", true, {}, 1},
        {nullptr, true, {}, 1},  // ask by default
        // Before the root view exists the window only hides.
        {"exit", false, {"hide", "skipTaskbar 1"}, 0},
        {"ask", false, {"hide", "skipTaskbar 1"}, 0},
    };
    // Each row gets its own world, with the setting stored before the restore, so nothing carries
    // over from one row to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "none") + (c.mounted ? "" : " unmounted"));
        WindowWorld run;
        if (c.stored) run.put("action_at_close", QString(c.stored));
        run.restore();
        run.window->calls.clear();
        int asked = 0;
        WindowWrapper wrapper(run.holders,
                              {.rootMounted = [&] { return c.mounted; },
                               .showWindowClosing = [&]() -> QCoro::Task<> {
                                   ++asked;
                                   co_return;
                               }});
        // The fake emits closeRequested whatever this flag says, so the rows below would pass
        // without it; that is why it is checked on its own.
        EXPECT_TRUE(run.window->preventClose);
        Q_EMIT run.window->closeRequested();
        spin();
        EXPECT_EQ(run.window->calls, c.calls);
        EXPECT_EQ(asked, c.dialogs);
    }
}

TEST_F(CloseHandlingTest, TwoCloseRequestsOpenOneDialog) {
    dialogGate = Wakeup::make();
    auto wrapper = wrap();
    close();
    close();
    // The second request came while the first dialog waited at its gate, so it was swallowed
    // rather than queued.
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(wrapper->closingDialogOpen());
    dialogGate->fire();
    spin();
    EXPECT_FALSE(wrapper->closingDialogOpen());
    dialogGate = Wakeup::make();
    close();
    EXPECT_EQ(dialogs, 2);
    dialogGate->fire();
    spin();
    // The dialog here makes no choice, so both rounds must leave the window untouched.
    EXPECT_TRUE(window->calls.isEmpty());
}

TEST_F(CloseHandlingTest, AChangedCloseActionAppliesFromTheNextRequest) {
    auto wrapper = wrap();
    close();
    EXPECT_EQ(dialogs, 1);
    // Without a gate the first dialog has already ended, so the second request is decided by the
    // stored action alone. The update is awaited to have it in place before that request.
    await(Preferences::actionAtClosing().get(world.container).update(ActionsAtClosing::hide));
    close();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(window->calls, (QStringList{"hide", "skipTaskbar 1"}));
}

TEST_F(CloseHandlingTest, MovesResizesAndMaximisingAreSaved) {
    auto wrapper = wrap();
    // Setting the bounds directly emits nothing; the signal on the next line is what starts the
    // save.
    window->bounds_ = {QPointF(40, 50), QSizeF(900, 700)};
    Q_EMIT window->moveEnded();
    spin();
    EXPECT_EQ(world.stored("window_position"), platform::StoredValue(QString("40.0,50.0")));
    window->bounds_.size = QSizeF(1000, 720);
    Q_EMIT window->resizeEnded();
    spin();
    EXPECT_EQ(world.stored("window_size"), platform::StoredValue(QString("1000.0,720.0")));
    window->maximized_ = true;
    Q_EMIT window->maximized();
    spin();
    EXPECT_EQ(world.stored("window_maximized"), platform::StoredValue(true));
    window->maximized_ = false;
    Q_EMIT window->unmaximized();
    spin();
    EXPECT_EQ(world.stored("window_maximized"), platform::StoredValue(false));
    // Gone, the wrapper saves nothing more.
    wrapper.reset();
    // The position differs from the stored one, so a save that still ran would turn 40.0,50.0 into
    // 1.0,1.0.
    window->bounds_.position = QPointF(1, 1);
    Q_EMIT window->moveEnded();
    spin();
    EXPECT_EQ(world.stored("window_position"), platform::StoredValue(QString("40.0,50.0")));
}

}  // namespace
}  // namespace quillon::test
