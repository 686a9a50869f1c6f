// How to write a state holder: derive from Notifier<State> (or AsyncNotifier),
// take the Container in the constructor, watch what you are built on, and
// publish with setState. The container creates it on first use and owns it.
#include "core/state/holder.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QCoroTimer>
#include <QPointer>
#include <QTimer>

namespace quillon {
namespace {

// Drives a container through small holders built on one another. A counter publishes whole
// numbers; one holder watches it and recomputes itself, another only listens, and an async one
// answers after a short timer so that tests can release it in mid-wait. An observer writes
// additions, updates and disposals down as text for comparison. Auto-dispose does its work in the
// event loop, so tests call test::spin() before they check that a holder is gone.
class CounterNotifier : public Notifier<int> {
public:
    explicit CounterNotifier(Container& c) : Notifier(c, 0) {}
    void increment() { setState(state() + 1); }
    QString describeState() const override { return QString::number(state()); }
};

// Rebuilt (doubled again) whenever the counter publishes.
class DoubledNotifier : public Notifier<int> {
public:
    // Zero is only a placeholder: the body runs rebuild() at once, so builds is already 1 when the
    // holder is handed out.
    explicit DoubledNotifier(Container& c) : Notifier(c, 0) { rebuild(); }
    int builds = 0;

protected:
    void rebuild() override {
        ++builds;
        // Watching creates the counter if it is missing and ties this holder to its later
        // publishes; a counter at 2 gives 4 here.
        setState(watch<CounterNotifier>().state() * 2);
    }
};

// Listens without being rebuilt.
class EchoNotifier : public Notifier<QStringList> {
public:
    explicit EchoNotifier(Container& c) : Notifier(c, {}) {
        // The callback runs on publishes only, so the counter's starting 0 does not appear in the
        // list.
        listen<CounterNotifier>([this](CounterNotifier& n) { setState(state() + QStringList{QString::number(n.state())}); });
    }
};

// Built on a holder that nothing can make: its constructor throws after its
// base was built.
class NoWayToMake : public Holder {
public:
    NoWayToMake() = delete;
};
class BuiltOnNothing : public Notifier<int> {
public:
    explicit BuiltOnNothing(Container& c) : Notifier(c, 0) { setState(watch<NoWayToMake>().describeState().size()); }
};

class SlowAnswer : public AsyncNotifier<QString> {
public:
    explicit SlowAnswer(Container& c) : AsyncNotifier(c) {}
    int builds = 0;

protected:
    FallibleFlow<QString> build() override {
        // The holder may be gone once the timer fired.
        const int build = ++builds;
        QTimer timer;
        timer.start(5);
        // Past this wait only locals are read, which is why the build number was copied from the
        // member first; reading builds here could touch a destroyed holder.
        co_await timer;
        if (build == 2) throw FailureException(PlainError{"second build fails"});
        co_return QStringLiteral("answer %1").arg(build);
    }
};

class Recorder : public ContainerObserver {
public:
    QStringList lines;
    void didAdd(const Holder& h) override { lines << "add " + h.holderName() + " " + h.describeState(); }
    void didUpdate(const Holder& h, const QString& p, const QString& n) override {
        lines << "update " + h.holderName() + " " + p + " -> " + n;
    }
    void didDispose(const Holder& h) override { lines << "dispose " + h.holderName(); }
};

TEST(Container, CreatesOnFirstUseAndKeepsOneInstance) {
    Container c(Environment::dev);
    EXPECT_FALSE(c.contains<CounterNotifier>());
    auto& a = c.get<CounterNotifier>();
    EXPECT_EQ(&a, &c.get<CounterNotifier>());
    EXPECT_EQ(c.environment(), Environment::dev);
}

TEST(Container, EnvironmentMustBeGiven) {
    Container c;
    try {
        (void)c.environment();
        // Reached only when environment() returned instead of throwing.
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "override environmentProvider");
    }
}

// A holder whose constructor throws passes the error on to whoever asked for
// it; the container keeps nothing of it.
TEST(Container, AHolderWhoseConstructorThrowsPassesTheErrorOn) {
    Container c(Environment::dev);
    EXPECT_THROW(c.get<BuiltOnNothing>(), std::logic_error);
    EXPECT_FALSE(c.contains<BuiltOnNothing>());
}

TEST(Container, WatcherRebuildsAndListenerDoesNot) {
    Container c(Environment::dev);
    // Asked for before the counter, which is thereby created from inside the watcher's
    // constructor; the get two lines down returns that same counter.
    auto& doubled = c.get<DoubledNotifier>();
    auto& echo = c.get<EchoNotifier>();
    auto& counter = c.get<CounterNotifier>();
    counter.increment();
    counter.increment();
    EXPECT_EQ(doubled.state(), 4);
    // One build on creation and one for each of the two increments.
    EXPECT_EQ(doubled.builds, 3);
    EXPECT_EQ(echo.state(), (QStringList{"1", "2"}));
}

TEST(Container, SameStateObjectNotifiesNobody) {
    Container c(Environment::dev);
    auto& counter = c.get<CounterNotifier>();
    int seen = 0;
    QObject::connect(&counter, &Holder::changed, [&] { ++seen; });
    counter.increment();
    EXPECT_EQ(seen, 1);
}

TEST(Container, AutoDisposeReleasesWhenLastWatcherLeaves) {
    Container c(Environment::dev);
    Recorder log;
    c.addObserver(&log);
    {
        // ref stands for the watch: while it lives the counter stays, even across the spin below,
        // and the end of this scope drops it.
        auto [counter, ref] = c.watch<CounterNotifier>();
        c.setAutoDispose(*counter);
        counter->increment();
        test::spin();
        EXPECT_TRUE(c.contains<CounterNotifier>());
    }
    test::spin();
    EXPECT_FALSE(c.contains<CounterNotifier>());
    EXPECT_EQ(c.get<CounterNotifier>().state(), 0);  // starts afresh
    EXPECT_EQ(log.lines, (QStringList{"add CounterNotifier 0", "update CounterNotifier 0 -> 1",
                                      "dispose CounterNotifier", "add CounterNotifier 0"}));
    // log is declared after c and so is destroyed first; left registered, it could be told of the
    // second counter's disposal when c goes.
    c.removeObserver(&log);
}

TEST(Container, KeptAliveHolderSurvivesWithoutWatchers) {
    Container c(Environment::dev);
    auto& counter = c.get<CounterNotifier>();
    // Must come before the spin, because get() adds no watcher and auto-dispose would then release
    // the counter.
    counter.setKeepAlive(true);
    c.setAutoDispose(counter);
    test::spin();
    EXPECT_TRUE(c.contains<CounterNotifier>());
    // Clearing the flag is enough for the release; auto-dispose need not be asked for again.
    counter.setKeepAlive(false);
    test::spin();
    EXPECT_FALSE(c.contains<CounterNotifier>());
}

TEST(Container, OverrideReplacesHowAHolderIsMade) {
    Container c(Environment::dev);
    c.overrideWith<CounterNotifier>([](Container& cc) {
        auto n = std::make_unique<CounterNotifier>(cc);
        // Done before the container owns the holder, so the first get sees 1 instead of the
        // constructor's 0.
        n->increment();
        return n;
    });
    EXPECT_EQ(c.get<CounterNotifier>().state(), 1);
}

TEST(AsyncNotifier, LoadsThenGivesValueAndFailureOnRefresh) {
    Container c(Environment::dev);
    auto& answer = c.get<SlowAnswer>();
    EXPECT_TRUE(answer.state().isLoading());
    auto first = test::await(answer.future());
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, "answer 1");
    answer.refresh();
    // This future is taken after refresh(), so the second build answers it, and the exception that
    // build throws arrives as a failed result.
    auto second = test::await(answer.future());
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().toString(), "second build fails");
}

// Callers drop the returned task; the coroutine starts at once and runs on by itself. It owns the
// future, but got is a plain pointer and must outlive the wait.
QCoro::Task<> awaitAnswer(FallibleFlow<QString> future, std::optional<Result<QString>>* got) {
    *got = co_await std::move(future);
}

TEST(AsyncNotifier, ReleasingTheHolderEndsTheWaitForItsValue) {
    // The first round drops the last watch while the container lives; the second leaves the holder
    // watched until the scope ends and the container goes too.
    for (const bool wholeContainer : {false, true}) {
        std::optional<Result<QString>> got;
        {
            Container c(Environment::dev);
            auto [answer, ref] = c.watch<SlowAnswer>();
            c.setAutoDispose(*answer);
            awaitAnswer(answer->future(), &got);
            if (!wholeContainer) {
                ref = {};
                test::spin();
                ASSERT_FALSE(c.contains<SlowAnswer>());
            }
        }
        ASSERT_TRUE(got) << "container released: " << wholeContainer;
        ASSERT_FALSE(*got);
        EXPECT_EQ(got->error().toString(), "holder released");
        test::spin(std::chrono::milliseconds(10));  // lets the abandoned build end
    }
}

// Waits for the value, then looks through a guarded pointer whether the
// holder is still there, as a view would.
QCoro::Task<> awaitThenLook(FallibleFlow<QString> future, QPointer<QObject> holder,
                            QStringList* seen) {
    // The waiter must be resumed only after the holder's QObject is destroyed, since that is what
    // clears the guarded pointer; woken any earlier, it would record "still there".
    const auto got = co_await std::move(future);
    *seen << (got ? *got : got.error().toString());
    *seen << (holder ? QStringLiteral("still there") : QStringLiteral("gone"));
}

TEST(AsyncNotifier, AWaiterWokenByTheReleaseFindsTheHolderGone) {
    for (const bool wholeContainer : {false, true}) {
        QStringList seen;
        {
            Container c(Environment::dev);
            auto [answer, ref] = c.watch<SlowAnswer>();
            c.setAutoDispose(*answer);
            awaitThenLook(answer->future(), QPointer<QObject>(answer), &seen);
            if (!wholeContainer) {
                ref = {};
                test::spin();
                ASSERT_FALSE(c.contains<SlowAnswer>());
            }
        }
        EXPECT_EQ(seen, (QStringList{"holder released", "gone"})) << "container: " << wholeContainer;
        test::spin(std::chrono::milliseconds(10));
    }
}

}  // namespace
}  // namespace quillon
