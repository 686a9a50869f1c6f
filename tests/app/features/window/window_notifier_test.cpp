/*
 * Follows the WindowNotifier from restoring a window at start, through hiding, showing and saving,
 * to the exit, after checking the geometry rules it rests on. Tests of the restore put settings
 * into a world and compare the full list of window calls, since the order matters as much as the
 * calls. Tests of the later operations begin with a restored, visible window. The exit is timed by
 * the fake clock and checked for its order, its patience with a slow disconnect and its log.
 */
#include "support/gated_key_value_store.hpp"
#include "app/features/window/window_fixture.hpp"
#include "core/preferences/general_preferences.hpp"
#include "features/window/model/window_geometry.hpp"
#include "support/freed_memory.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

// The display spans x 0 to 1000 and y 30 to 830, so with the margin a window may reach from -10 to
// 1010 and from 20 to 840. The second row fills exactly that; {500, 300} with 511 by 541 ends at
// 1011 and 841 and fails. NaN in a position or size never lies on a display.
TEST(WindowGeometryTest, AWindowLiesOnADisplayWithinTenPixelsOfItsVisibleArea) {
    const std::vector<DisplayArea> one{{QPointF(0, 30), QSizeF(1000, 800)}};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        QPointF position;
        QSizeF size;
        std::vector<DisplayArea> displays;
        bool lies;
    } cases[] = {
        {{100, 100}, {868, 668}, one, true},
        {{-10, 20}, {1020, 820}, one, true},   // exactly 10 beyond on every side
        {{-11, 30}, {500, 500}, one, false},   // 11 beyond on the left
        {{0, 19}, {500, 500}, one, false},     // 11 above
        {{500, 300}, {511, 541}, one, false},  // 11 beyond right and bottom
        {{nan, 100}, {500, 500}, one, false},
        {{100, 100}, {nan, 500}, one, false},
        // A display with an unknown part is skipped; the next one counts.
        {{2000, 0}, {500, 500},
         {{std::nullopt, QSizeF(5000, 5000)}, {QPointF(0, 0), std::nullopt},
          {QPointF(1920, 0), QSizeF(1920, 1080)}},
         true},
        {{0, 0}, {500, 500}, {{std::nullopt, QSizeF(5000, 5000)}}, false},
        {{0, 0}, {500, 500}, {}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowGeometry::liesOnDisplays(c.position, c.size, c.displays), c.lies)
            << c.position.x() << "," << c.position.y() << " " << c.size.width() << "x"
            << c.size.height();
    // Half the spare room on each axis, plus the area's origin: (1000 - 868) / 2 = 66, and 30 +
    // (800 - 668) / 2 = 96.
    EXPECT_EQ(WindowGeometry::centredIn(QRectF(0, 30, 1000, 800), QSizeF(868, 668)),
              QPointF(66, 96));
}

class WindowRestoreTest : public WindowFixture {};

// A usable position leads to prepare without centring, followed by setPosition; otherwise the
// window is centred and no position is set. The fake display is 1920 by 1050, so the window at
// -10.0,392.0 reaches 392 + 668 = 1060, exactly 10 past the bottom, and is still accepted.
// Maximising comes after the position and before show.
TEST_F(WindowRestoreTest, RestoresTheStoredGeometryOrCentresTheWindow) {
    const struct {
        const char* name;
        std::vector<std::pair<QString, platform::StoredValue>> stored;
        QStringList calls;
        QString placeLog;
    } cases[] = {
        {"nothing stored",
         {},
         {"ensureInitialized", "prepare 868.0,668.0 centred min 368.0,568.0", "show",
          "skipTaskbar 0"},
         "no previous position found, centering window"},
        {"stored on screen",
         {{"window_size", QString("1000.0,700.0")}, {"window_position", QString("100.0,50.5")}},
         {"ensureInitialized", "prepare 1000.0,700.0 min 368.0,568.0", "setPosition 100.0,50.5",
          "show", "skipTaskbar 0"},
         "restoring window to position: 100.0,50.5"},
        {"reaching 10 px past the display",
         {{"window_size", QString("868.0,668.0")}, {"window_position", QString("-10.0,392.0")}},
         {"ensureInitialized", "prepare 868.0,668.0 min 368.0,568.0", "setPosition -10.0,392.0",
          "show", "skipTaskbar 0"},
         "restoring window to position: -10.0,392.0"},
        {"off screen",
         {{"window_position", QString("3000.0,40.0")}},
         {"ensureInitialized", "prepare 868.0,668.0 centred min 368.0,568.0", "show",
          "skipTaskbar 0"},
         "no previous position found, centering window"},
        {"maximised",
         {{"window_maximized", true}, {"window_position", QString("10.0,10.0")}},
         {"ensureInitialized", "prepare 868.0,668.0 min 368.0,568.0", "setPosition 10.0,10.0",
          "maximize", "show", "skipTaskbar 0"},
         "restoring window to position: 10.0,10.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture is shared by all rows, so it is cleared, or a line from an earlier row could
        // satisfy the check below.
        logs.clear();
        WindowWorld run;
        for (const auto& [key, value] : c.stored) run.put(key, value);
        run.restore();
        EXPECT_EQ(run.window->calls, c.calls);
        EXPECT_TRUE(logs.lines(LoggerLevel::debug).contains("WindowNotifier: " + c.placeLog))
            << logs.lines().join("\n").toStdString();
    }
}

// Covers zero, negative, not finite and unreadable widths, and a text with only one number. Each
// falls back as a whole to 868 by 668; the valid half, such as 400.0, is not kept.
TEST_F(WindowRestoreTest, SizesThatAreNoPositiveNumbersReadAsTheDefault) {
    for (const char* text : {"0.0,668.0", "-5.0,400.0", "nan,500.0", "inf,500.0", "wide,500.0",
                             "600.0"}) {
        SCOPED_TRACE(text);
        WindowWorld run;
        run.put("window_size", QString(text));
        run.restore();
        // Entry 1 is the prepare call, after ensureInitialized. QStringList::value gives an empty
        // string if the list is too short, so the check then fails rather than crashes.
        EXPECT_EQ(run.window->calls.value(1), "prepare 868.0,668.0 centred min 368.0,568.0");
    }
}

TEST_F(WindowRestoreTest, SilentStartKeepsTheWindowHiddenUntilTheTrayShowsIt) {
    world.put("silent_start", true);
    world.restore();
    EXPECT_FALSE(window->calls.contains("show"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(logs.lines(LoggerLevel::debug)
                    .contains("WindowNotifier: silent start, remain hidden accessible via tray"));
    EXPECT_TRUE(logs.lines(LoggerLevel::debug)
                    .contains("WindowNotifier: window state. silent start: Enabled"));
    // The window is invisible after the silent start, so the toggle takes its showing branch; the
    // last three entries are the ones it added.
    await(notifier().showOrHide());
    EXPECT_EQ(window->calls.mid(window->calls.size() - 3),
              (QStringList{"show", "focus", "skipTaskbar 0"}));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowRestoreTest, SilentStartWithoutATrayHostLeavesTheWindowMinimised) {
    world.put("silent_start", true);
    // Without a tray host there would be no icon to bring a hidden window back with, so it has to
    // stay reachable as a minimised one.
    tray->host = false;
    world.restore();
    EXPECT_EQ(window->calls.last(), "minimize");
    EXPECT_TRUE(window->minimized_);
}

class WindowOperationsTest : public WindowFixture {
protected:
    // Every test here starts from a shown, unmaximised window at the default size.
    void SetUp() override { world.restore(); }
};

TEST_F(WindowOperationsTest, SavesTheNormalGeometryAndOnlyTheFlagWhileMaximised) {
    window->bounds_ = {QPointF(12, 34.5), QSizeF(1024, 700)};
    await(notifier().saveWindowState());
    EXPECT_EQ(world.stored("window_maximized"), platform::StoredValue(false));
    EXPECT_EQ(world.stored("window_size"), platform::StoredValue(QString("1024.0,700.0")));
    EXPECT_EQ(world.stored("window_position"), platform::StoredValue(QString("12.0,34.5")));

    window->maximized_ = true;
    // The bounds of a maximised window are those of the whole display. Storing them would lose the
    // size to return to, so 1024.0,700.0 and 12.0,34.5 must survive this save.
    window->bounds_ = {QPointF(0, 0), QSizeF(1920, 1050)};
    await(notifier().saveWindowState());
    EXPECT_EQ(world.stored("window_maximized"), platform::StoredValue(true));
    EXPECT_EQ(world.stored("window_size"), platform::StoredValue(QString("1024.0,700.0")));
    EXPECT_EQ(world.stored("window_position"), platform::StoredValue(QString("12.0,34.5")));

    // The next run puts the window back there, maximised.
    WindowWorld next(world.store);
    next.restore();
    EXPECT_EQ(next.window->calls,
              (QStringList{"ensureInitialized", "prepare 1024.0,700.0 min 368.0,568.0",
                           "setPosition 12.0,34.5", "maximize", "show", "skipTaskbar 0"}));
}

TEST_F(WindowOperationsTest, HidesIntoTheTrayAndMinimisesWithoutOne) {
    // The restore left the window visible, so the first toggle hides it and the second shows it
    // again.
    window->calls.clear();
    await(notifier().showOrHide());
    EXPECT_EQ(window->calls, (QStringList{"hide", "skipTaskbar 1"}));
    await(notifier().showOrHide());
    EXPECT_EQ(window->calls.mid(2), (QStringList{"show", "focus", "skipTaskbar 0"}));

    // The host is taken away while the program runs: the choice between hiding and minimising has
    // to be made at each call, not once at the start.
    tray->host = false;
    window->calls.clear();
    await(notifier().hide());
    EXPECT_EQ(window->calls, QStringList{"minimize"});
    // A minimised window counts as hidden: a tray click brings it back.
    await(notifier().showOrHide());
    EXPECT_EQ(window->calls.mid(1), (QStringList{"show", "focus", "skipTaskbar 0"}));
}

TEST_F(WindowOperationsTest, ExitDisconnectsThenRemovesTheTrayAndThenTheWindow) {
    bool trayGoneFirst = false;
    // Records the tray's state at the moment the window is destroyed; looking at both flags
    // afterwards could not tell which went first.
    window->onDestroy = [this, &trayGoneFirst] { trayGoneFirst = tray->destroyed; };
    await(notifier().exit());
    EXPECT_EQ(world.aborts, 1);
    EXPECT_TRUE(trayGoneFirst);
    EXPECT_TRUE(window->destroyed);
    EXPECT_TRUE(logs.lines(LoggerLevel::warning).isEmpty());
    // A second quit does nothing more.
    await(notifier().exit());
    // The disconnect counter is still 1, so the second exit ended before reaching that step.
    EXPECT_EQ(world.aborts, 1);
}

TEST_F(WindowOperationsTest, ExitGivesAHangingDisconnectTwoSeconds) {
    // With the gate unfired the disconnect never ends by itself, so only the time limit can let
    // the exit go on.
    world.abortGate = Wakeup::make();
    auto exiting = notifier().exit();
    // At 1900 ms neither the tray nor the window may be gone; the next 100 ms reach the limit of
    // 2000 ms and both go, with a warning in the log.
    world.clock->advance(1900ms);
    EXPECT_FALSE(window->destroyed);
    EXPECT_FALSE(tray->destroyed);
    world.clock->advance(100ms);
    EXPECT_TRUE(tray->destroyed);
    EXPECT_TRUE(window->destroyed);
    EXPECT_EQ(logs.lines(LoggerLevel::warning),
              QStringList{"WindowNotifier: error aborting connection on quit"});
    // The disconnect the exit stopped waiting for still ends, on a later turn.
    world.abortGate->fire();
    // Lets the abandoned disconnect finish while the world it refers to still exists.
    spin();
}

TEST_F(WindowOperationsTest, AFailedDisconnectIsLoggedAndTheExitGoesOn) {
    world.abortFails = true;
    await(notifier().exit());
    EXPECT_TRUE(window->destroyed);
    // Kept in a local because the iterators from find_if point into it and are used below.
    const auto records = logs.records();
    const auto warning = std::find_if(records.begin(), records.end(), [](const LogRecord& r) {
        return r.message == "error aborting connection on quit";
    });
    ASSERT_NE(warning, records.end());
    // The warning has the same text as for the time limit; the attached error is what names the
    // cause.
    ASSERT_TRUE(warning->error);
    EXPECT_EQ(warning->error->toString(), "engine gone");
}

// The geometry is written one setting after the other; once the container
// went during a write, the rest is not written.
TEST(WindowSavingTest, TheContainerGoingWhileAWriteWaitsEndsTheSave) {
    // Declared before the world, so it is still in place when the world is freed in the middle of
    // the save.
    const FreedMemoryScribbled scribbled;
    auto store = std::make_shared<GatedKeyValueStore>();
    auto world = std::make_unique<WindowWorld>(store);
    world->restore();
    // Held only after the restore, so that the save's first write is the one that waits.
    store->hold();
    auto saving = world->notifier().saveWindowState();
    // Destroys the container and the notifier while the save is suspended. The test's own pointer
    // keeps the store alive, so the write can still finish.
    world.reset();
    store->open();
    await(std::move(saving));
    spin();
    // The write already under way lands, but the size, which would have come next, is missing.
    EXPECT_EQ(store->get("window_maximized"), platform::StoredValue(false));
    EXPECT_FALSE(store->get("window_size"));
}

}  // namespace
}  // namespace quillon::test
