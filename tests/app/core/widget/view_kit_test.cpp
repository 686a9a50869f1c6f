/*
 * Runs the view helpers against real holders in a Container and real QCoro tasks, with time moved
 * by hand where limits are measured. State travels from a holder's setState through a HolderWatch
 * into a lambda that appends to a list, so the list's contents prove both how often a view was
 * drawn and with what. Tasks report through nested optionals or flags set by a local coroutine.
 * The event loop has to be spun wherever loading, releasing or a locale change finishes later,
 * while a plain state change is checked with no spin at all.
 */
#include "app/core/utils/fake_task_clock.hpp"
#include "core/localization/locale_preferences.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/state/holder.hpp"
#include "core/utils/time_limit.hpp"
#include "core/widget/dialog_answer.hpp"
#include "core/widget/holder_watch.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "gen/translations.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QWidget>

#include <QCoroTimer>

using namespace std::chrono_literals;

namespace quillon {
namespace {

// The smallest holder with a visible change: it starts at 0 and each bump() publishes the next
// number, so a drawn list such as 0, 1, 2 shows that no change was missed or drawn twice.
class Counter : public Notifier<int> {
public:
    explicit Counter(Container& c) : Notifier(c, 0) {}
    void bump() { setState(state() + 1); }

protected:
    // Without this the container would keep the holder after its last watch went, and the tests
    // that wait for contains() to turn false would fail.
    void created() override { container().setAutoDispose(*this); }
};

// A second holder, found by a provider as views find some.
class Tally : public Counter {
public:
    using Counter::Counter;
};
// Passed to watchAll as a function, to show that a holder can be named by its provider as well as
// by type or by reference.
Tally& tallyProvider(Container& c) { return c.get<Tally>(); }

// Each build uses up a number, even one that fails. A good, a failing and a good build therefore
// give 1, a failure and 3, and the gap tells a reload from a repeat of the old value.
class Loaded : public AsyncNotifier<int> {
public:
    explicit Loaded(Container& c) : AsyncNotifier(c) {}
    int next = 1;
    bool fail = false;

protected:
    FallibleFlow<int> build() override {
        // Number and flag are both read before the first suspension, so changing `fail` while a
        // build sleeps affects only the next build.
        const int value = next++;
        const bool failing = fail;
        co_await QCoro::sleepFor(1ms);
        if (failing) throw FailureException(PlainError{"no"});
        co_return value;
    }
};

// Ends after the test clock moved past `after`; fails instead when asked.
QCoro::Task<int> answerAfter(test::FakeTaskClock& clock, std::chrono::milliseconds after, int value,
                             bool failing = false) {
    // The alarm's lambda holds its own copy of the pointer, so the wakeup exists whichever side
    // finishes first. The clock is taken by reference and must outlive the task.
    auto done = Wakeup::make();
    auto alarm = clock.schedule(after, [done] { done->fire(); });
    co_await *done;
    if (failing) throw FailureException(PlainError{"late"});
    co_return value;
}

TEST(TimeLimit, GivesWhatEndsInTimeAndDropsWhatComesLate) {
    auto clock = std::make_shared<test::FakeTaskClock>();
    // The outer optional tells whether the coroutine got this far, the inner one whether the
    // answer came in time. A timeout is thus a set outer value holding an empty inner one.
    std::optional<std::optional<int>> fast, slow;
    bool lateFailureSeen = false;
    auto run = [&]() -> QCoro::Task<> {
        // The waits follow one another. The first ends at 200 ms; the second starts there, reaches
        // its limit at 1200 ms and its task ends at 1700 ms; the third starts at 1200 ms, reaches
        // its limit at 2200 ms and its task fails at 2700 ms.
        fast = co_await withinTimeLimit(answerAfter(*clock, 200ms, 1), 1000ms, clock);
        slow = co_await withinTimeLimit(answerAfter(*clock, 1500ms, 2), 1000ms, clock);
        try {
            co_await withinTimeLimit(answerAfter(*clock, 1500ms, 3, true), 1000ms, clock);
        } catch (...) {
            lateFailureSeen = true;
        }
    };
    auto task = run();
    clock->advance(200ms);
    EXPECT_EQ(fast, std::optional<int>(1));
    clock->advance(1000ms);
    EXPECT_EQ(slow, std::optional<std::optional<int>>(std::optional<int>()));
    // The slow task still ends, after its waiter left; so does the failing one.
    clock->advance(2000ms);
    EXPECT_TRUE(task.isReady());
    // The failure at 2700 ms came 500 ms after its waiter had been given the empty answer, so it
    // must be dropped and not thrown into the coroutine.
    EXPECT_FALSE(lateFailureSeen);
}

// The counterpart of the late failure: this one comes at 10 ms, well inside the limit, and has to
// reach the waiter as the same exception type.
TEST(TimeLimit, RaisesAFailureThatCameInTime) {
    auto clock = std::make_shared<test::FakeTaskClock>();
    bool raised = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            co_await withinTimeLimit(answerAfter(*clock, 10ms, 0, true), 1000ms, clock);
        } catch (const FailureException&) {
            raised = true;
        }
    };
    auto task = run();
    clock->advance(20ms);
    EXPECT_TRUE(raised);
}

TEST(TimeLimit, ASecondLimitNeverEndsTheWaitBeforeASecond) {
    auto clock = std::make_shared<test::FakeTaskClock>();
    std::optional<std::optional<int>> answer;
    auto run = [&]() -> QCoro::Task<> {
        answer = co_await withinTimeLimit(answerAfter(*clock, 5000ms, 1), 1000ms, clock);
    };
    auto task = run();
    // One millisecond short of the limit nothing may be decided yet; the next single millisecond
    // must decide it.
    clock->advance(999ms);
    EXPECT_FALSE(answer.has_value());
    clock->advance(1ms);
    EXPECT_EQ(answer, std::optional<std::optional<int>>(std::optional<int>()));
    // The late task still ends, after its waiter left.
    clock->advance(4000ms);
    EXPECT_TRUE(task.isReady());
}

// The pairs 19999 ms and 20000 ms pin the exact switch. Qt's very coarse timers keep only
// whole-second accuracy, which a one-second limit could not bear.
TEST(TimeLimit, SystemTimersArePreciseBelowTwentySeconds) {
    // Limits (1 s, 2 s), toasts (3 s, 5 s) and the 5 s device refresh must
    // not fire early; only the long refreshes may round.
    for (auto [delay, type] :
         {std::pair{1ms, Qt::PreciseTimer}, std::pair{1000ms, Qt::PreciseTimer}, std::pair{2000ms, Qt::PreciseTimer},
          std::pair{3000ms, Qt::PreciseTimer}, std::pair{19999ms, Qt::PreciseTimer},
          std::pair{20000ms, Qt::VeryCoarseTimer}, std::pair{900000ms, Qt::VeryCoarseTimer}})
        EXPECT_EQ(TaskClock::timerTypeFor(delay), type) << delay.count();
}

TEST(HolderWatch, DrawsAtOnceOnEachChangeAndNeverAfterTheView) {
    Container c;
    auto view = std::make_unique<QWidget>();
    auto watch = std::make_unique<HolderWatch>(view.get(), c);
    QList<int> drawn;
    // Watching draws the current 0 at once, and each bump draws before it returns, which is why
    // the list is compared without spinning.
    watch->watch<Counter>([&](Counter& n) { drawn << n.state(); });
    c.get<Counter>().bump();
    c.get<Counter>().bump();
    EXPECT_EQ(drawn, (QList<int>{0, 1, 2}));

    // Kept alive while watched, released once the view's watch is gone.
    test::spinUntil([] { return false; }, 20ms);
    // The spin above has a condition that is never true, so it simply gives the container 20 ms in
    // which it could wrongly release a holder that is still watched.
    EXPECT_TRUE(c.contains<Counter>());
    watch.reset();
    test::spinUntil([&] { return !c.contains<Counter>(); });
    EXPECT_FALSE(c.contains<Counter>());
    // Still three drawings: neither dropping the watch nor releasing the holder called the lambda
    // again.
    EXPECT_EQ(drawn.size(), 3);
}

TEST(HolderWatch, KeepsTheLastValueWhileReloadingOrFailing) {
    Container c;
    QWidget view;
    HolderWatch watch(&view, c);
    QList<int> drawn;
    QStringList failures;
    auto& loaded = watch.watchValue<Loaded>([&](int v) { drawn << v; },
                                            [&](const Failure&) { failures << "failed"; });
    test::spinUntil([&] { return drawn.size() == 1; });
    loaded.fail = true;
    // A refresh passes through loading, which must call neither lambda. This build takes number 2
    // and fails, so 2 is never drawn.
    loaded.refresh();
    test::spinUntil([&] { return !failures.isEmpty(); });
    loaded.fail = false;
    loaded.refresh();
    test::spinUntil([&] { return drawn.size() == 2; });
    EXPECT_EQ(drawn, (QList<int>{1, 3}));
    EXPECT_EQ(failures, QStringList{"failed"});
}

TEST(HolderWatch, OutlivingItsContainerIsHarmless) {
    auto c = std::make_unique<Container>();
    QWidget view;
    HolderWatch watch(&view, *c);
    watch.watch<Counter>([](Counter&) {});
    Container::Ref ref = c->watch<Counter>().second;
    // The container goes first, while a watch and a Ref still point at its holder. Afterwards
    // act() must skip its lambda and the Ref must give null.
    c.reset();
    int acted = 0;
    watch.act<Counter>([&](Counter&) { ++acted; });
    EXPECT_EQ(acted, 0);
    EXPECT_EQ(ref.holder(), nullptr);
}

// A drawing that reads two holders: drawn once at the start, then on a
// change of either, always with both as they are then.
TEST(HolderWatch, DrawsFromSeveralHoldersOnceAtTheStartAndOnAChangeOfAny) {
    Container c;
    auto view = std::make_unique<QWidget>();
    auto watch = std::make_unique<HolderWatch>(view.get(), c);
    QStringList drawn;
    const auto draw = [&](Counter& a, Tally& b) { drawn << QString("%1:%2").arg(a.state()).arg(b.state()); };
    watch->watchAll<Counter, Tally>(draw);
    // A second watch made from the first, not from the container. Both run the same drawing, so
    // every expected line appears twice: once from the watch by type, once from the one by
    // reference and provider.
    HolderWatch byProvider(view.get(), *watch);
    byProvider.watchAll(draw, c.get<Counter>(), tallyProvider);
    EXPECT_EQ(drawn, (QStringList{"0:0", "0:0"}));
    drawn.clear();
    c.get<Counter>().bump();
    tallyProvider(c).bump();
    EXPECT_EQ(drawn, (QStringList{"1:0", "1:0", "1:1", "1:1"}));
    // Released once the watches go.
    byProvider.clear();
    watch.reset();
    drawn.clear();
    test::spinUntil([&] { return !c.contains<Counter>() && !c.contains<Tally>(); });
    EXPECT_FALSE(c.contains<Counter>());
    EXPECT_FALSE(c.contains<Tally>());
    EXPECT_TRUE(drawn.isEmpty());
}

// A view built by another: handed its builder's watch, never the
// container, its own watch reaches the same holders, and acting on one
// finds it only while the container exists.
class Built : public QWidget {
public:
    // The view's own watch is tied to `this` and takes from the builder only the way to its
    // holders.
    Built(const HolderWatch& builder, QWidget* parent) : QWidget(parent), watch(this, builder) {}
    HolderWatch watch;
};
// Nothing turns a container into a watch on the way: a view that takes a
// watch cannot be handed the container.
static_assert(!std::is_convertible_v<Container&, const HolderWatch&>);
static_assert(!std::is_constructible_v<Built, Container&, QWidget*>);

TEST(HolderWatch, ViewsItBuildsShareItsHoldersAndActOnlyWhileTheyExist) {
    auto c = std::make_unique<Container>();
    QWidget view;
    HolderWatch watch(&view, *c);
    Built* built = watch.make<Built>(&view);
    HolderWatch child(built, watch);
    QList<int> seen;
    child.watch<Counter>([&](Counter& n) { seen << n.state(); });
    // Acting through one view's watch changes what another watch draws, which proves both reached
    // the same Counter and not one each.
    built->watch.act<Counter>([](Counter& n) { n.bump(); });
    EXPECT_EQ(seen, (QList<int>{0, 1}));
    c.reset();
    int acted = 0;
    child.act<Counter>([&](Counter&) { ++acted; });
    built->watch.act<Counter>([&](Counter&) { ++acted; });
    EXPECT_EQ(acted, 0);
    // With the container gone, make() builds nothing and returns null, so a caller that may
    // outlive it has to check the result.
    EXPECT_EQ(watch.make<Built>(&view), nullptr);
}

// Texts that also show a holder's state follow both, and are drawn again on
// demand, always with the catalogue of the moment.
TEST(FollowTexts, DrawsWithTheCurrentTextsOnEachChangeOfTheCatalogueOrANamedHolder) {
    Container c;
    // Set before anything asks for the store, so the locale preferences read and write memory
    // only.
    c.overrideWith<PreferencesStore>([](Container& cc) {
        return PreferencesStore::opened(cc, std::make_shared<platform::MemoryKeyValueStore>());
    });
    QWidget view;
    HolderWatch watch(&view, c);
    QStringList drawn;
    auto& counter = watch.keep<Counter>();
    const auto redraw = followTexts(
        watch, [&](const Translations& t) { drawn << t.common().exit() + QString::number(counter.state()); },
        counter);
    ASSERT_TRUE(test::spinUntil([&] { return !drawn.isEmpty(); }));
    EXPECT_EQ(drawn, QStringList{"Exit0"});
    counter.bump();
    // Nothing changed since the bump, yet a call to the returned function draws again; hence
    // "Exit1" twice.
    redraw();
    EXPECT_EQ(drawn, (QStringList{"Exit0", "Exit1", "Exit1"}));
    test::await(c.get<LocalePreferences>().changeLocale(AppLocale::ru));
    ASSERT_TRUE(test::spinUntil([&] { return !drawn.last().startsWith("Exit"); }));
    const QString russian = drawn.last();
    EXPECT_TRUE(russian.endsWith("1")) << russian.toStdString();
    counter.bump();
    // Cutting the last character takes off the counter's "1", leaving the Russian word to be
    // compared with "2" after it. The holder is still followed after the change of language.
    EXPECT_EQ(drawn.last(), russian.chopped(1) + "2");
}

TEST(RunFor, SkipsTheContinuationOnceTheViewIsGone) {
    auto slow = []() -> QCoro::Task<int> {
        co_await QCoro::sleepFor(5ms);
        co_return 7;
    };
    QList<int> seen;
    auto kept = std::make_unique<QObject>();
    auto gone = std::make_unique<QObject>();
    runFor(kept.get(), slow(), [&](int v) { seen << v; });
    // The negated value marks this continuation: had it run, -7 would be in the list. Its owner is
    // deleted while the task is still asleep.
    runFor(gone.get(), slow(), [&](int v) { seen << -v; });
    gone.reset();
    test::spinUntil([&] { return !seen.isEmpty(); });
    // Both tasks sleep equally long, so the extra 20 ms after the first result leaves time for an
    // unwanted second one to show.
    test::spinUntil([] { return false; }, 20ms);
    EXPECT_EQ(seen, QList<int>{7});
}

TEST(DialogAnswer, FirstAnswerCountsAndAnUnansweredCardAnswersNone) {
    auto first = DialogAnswer<bool>::make();
    auto second = DialogAnswer<bool>::make();
    std::optional<std::optional<bool>> a, b;
    // The answer is taken by value, so the coroutine's frame keeps it alive after the test resets
    // its own pointers; `out` is a reference and must outlive the task.
    auto waitFor = [](std::shared_ptr<DialogAnswer<bool>> answer,
                      std::optional<std::optional<bool>>& out) -> QCoro::Task<> {
        out = co_await answer->result();
    };
    auto ta = waitFor(first, a);
    auto tb = waitFor(second, b);
    {
        DialogAnswerSlot<bool> card(first);
        card.answer(true);
        card.answer(false);
    }
    { DialogAnswerSlot<bool> card(second); }
    first.reset();
    second.reset();
    test::spinUntil([&] { return a && b; });
    EXPECT_EQ(a, std::optional<std::optional<bool>>(true));
    // A card closed without an answer gives an empty inner value, which is not the same as an
    // answer of false.
    EXPECT_EQ(b, std::optional<std::optional<bool>>(std::optional<bool>()));
}

}  // namespace
}  // namespace quillon
