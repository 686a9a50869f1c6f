// A holder's coroutines return Flow<T>: after every wait the flow goes on
// only while its holder, the holders it named and the container are there.
#include "core/state/flow.hpp"
#include "core/state/holder.hpp"
#include "core/utils/wakeup.hpp"
#include "support/freed_memory.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QPointer>

#include <memory>
#include <optional>

namespace quillon {
namespace {

const Failure kReleased = PlainError{QStringLiteral("the keeper was released")};
const Failure kStepFailed = PlainError{QStringLiteral("the step failed")};

// What the flows saw, kept outside every holder so a fault shows as a count.
struct Seen {
    int wentOn = 0;
    int caught = 0;
};

class Named : public Holder {
public:
    explicit Named(Container& c) : Holder(c) {}
};

QCoro::Task<int> step(std::shared_ptr<Wakeup> gate, bool throws) {
    co_await *gate;
    if (throws) throw FailureException(kStepFailed);
    co_return 7;
}

class Keeper : public Holder {
public:
    explicit Keeper(Container& c) : Holder(c) { setReleased(kReleased); }

    Seen* seen = nullptr;
    int touched = 0;

    FallibleFlow<int> fallible(std::shared_ptr<Wakeup> gate, bool throws) {
        try {
            const int value = co_await step(gate, throws);
            ++touched;
            ++seen->wentOn;
            co_return value;
        } catch (...) {
            ++touched;
            ++seen->caught;
            throw;
        }
    }
    Flow<bool> quiet(std::shared_ptr<Wakeup> gate) {
        co_await *gate;
        ++touched;
        ++seen->wentOn;
        co_return true;
    }
    FallibleFlow<int> naming(std::shared_ptr<Wakeup> gate) {
        Named& named = co_await alsoFollow(container().get<Named>());
        co_await *gate;
        ++seen->wentOn;
        co_return named.isEnding() ? 0 : 1;
    }
    FinishingFlow<int> finishing(std::shared_ptr<Wakeup> gate) {
        Seen* mine = seen;
        co_await *gate;
        ++mine->wentOn;
        co_return 3;
    }
    // Awaits its own flow, as an operation awaits a step of its holder.
    Flow<bool> outer(std::shared_ptr<Wakeup> gate) {
        const bool inner = co_await quiet(gate);
        ++seen->wentOn;
        co_return inner;
    }
    // Its local tells, as it goes, whether the holder was still there.
    Flow<> witnessed(std::shared_ptr<Wakeup> gate, std::shared_ptr<std::optional<bool>> holderThere) {
        struct Witness {
            QPointer<Keeper> holder;
            std::shared_ptr<std::optional<bool>> there;
            ~Witness() { *there = !holder.isNull(); }
        } witness{this, holderThere};
        co_await *gate;
        ++seen->wentOn;
    }
};

struct Fixture {
    Seen seen;
    std::optional<Container> container{std::in_place};
    Keeper* keeper = &container->get<Keeper>();
    std::shared_ptr<Wakeup> gate = Wakeup::make();
    Fixture() { keeper->seen = &seen; }

    // Releases the keeper as the container releases an unwatched holder.
    void retireKeeper() {
        container->setAutoDispose(*keeper);
        test::spin();
        ASSERT_FALSE(container->contains<Keeper>());
    }
};

TEST(Flow, GoesOnWhileItsHolderIsThere) {
    Fixture f;
    auto flow = f.keeper->fallible(f.gate, false);
    f.gate->fire();
    EXPECT_EQ(test::await(std::move(flow)), Result<int>(7));
    EXPECT_EQ(f.seen.wentOn, 1);

    auto failing = f.keeper->fallible(f.gate, true);
    EXPECT_THROW(test::await(std::move(failing)), FailureException);
    EXPECT_EQ(f.seen.caught, 1);
}

// Neither the body nor a catch block runs once the holder went: the flow
// ends with the holder's released failure, even when the step failed.
TEST(Flow, EndsWithTheReleasedFailureOnceItsHolderWent) {
    for (const bool throws : {false, true}) {
        test::FreedMemoryScribbled scribbled;
        Fixture f;
        auto flow = f.keeper->fallible(f.gate, throws);
        f.retireKeeper();
        f.gate->fire();
        EXPECT_EQ(test::await(std::move(flow)), Result<int>(fail(kReleased)));
        EXPECT_EQ(f.seen.wentOn, 0);
        EXPECT_EQ(f.seen.caught, 0);
    }
}

TEST(Flow, AFlowOfAnotherKindEndsQuietly) {
    test::FreedMemoryScribbled scribbled;
    Fixture f;
    auto flow = f.keeper->outer(f.gate);
    f.retireKeeper();
    f.gate->fire();
    EXPECT_FALSE(test::await(std::move(flow)));
    EXPECT_EQ(f.seen.wentOn, 0);
}

TEST(Flow, ANamedHolderGoingEndsTheFlow) {
    Fixture f;
    Named& named = f.container->get<Named>();
    auto flow = f.keeper->naming(f.gate);
    f.container->setAutoDispose(named);
    test::spin();
    f.gate->fire();
    EXPECT_EQ(test::await(std::move(flow)), Result<int>(fail(kReleased)));
    EXPECT_EQ(f.seen.wentOn, 0);
}

// The container going ends every flow, also one of a holder it has not
// reached yet (an older one), whose waits are handed out meanwhile.
TEST(Flow, TheContainerGoingEndsEveryFlow) {
    test::FreedMemoryScribbled scribbled;
    Fixture f;
    auto flow = f.keeper->fallible(f.gate, false);
    auto finishing = f.keeper->finishing(f.gate);
    f.gate->fire();
    f.container.reset();
    EXPECT_EQ(test::await(std::move(flow)), Result<int>(fail(kReleased)));
    EXPECT_EQ(test::await(std::move(finishing)), 0);
    EXPECT_EQ(f.seen.wentOn, 0);
}

TEST(Flow, AFinishingFlowFinishesWhenOnlyItsHolderWent) {
    Fixture f;
    auto flow = f.keeper->finishing(f.gate);
    f.retireKeeper();
    f.gate->fire();
    EXPECT_EQ(test::await(std::move(flow)), 3);
    EXPECT_EQ(f.seen.wentOn, 1);
}

// A flow nobody awaits frees itself, whether it ends or is ended.
TEST(Flow, AFlowLetGoOfRunsOnAndEndsByItself) {
    test::FreedMemoryScribbled scribbled;
    Fixture f;
    f.keeper->quiet(f.gate);
    auto later = Wakeup::make();
    f.keeper->quiet(later);
    f.gate->fire();
    test::spin();
    EXPECT_EQ(f.seen.wentOn, 1);
    f.retireKeeper();
    later->fire();
    test::spin();
    EXPECT_EQ(f.seen.wentOn, 1);
}

// A member whose destructor hands out what its holder's flows wait for (as
// the database does) resumes them inside the holder's destruction, after
// the holder's own members are gone.
class Handing : public Holder {
public:
    explicit Handing(Container& c) : Holder(c) {}
    ~Handing() override { m_lastWords = QStringLiteral("gone"); }

    Flow<> waitAndTouch(Seen* seen) {
        co_await *m_hand.gate;
        m_lastWords += QStringLiteral(", touched");
        ++seen->wentOn;
    }

private:
    struct Hand {
        std::shared_ptr<Wakeup> gate = Wakeup::make();
        ~Hand() { gate->fireNow(); }
    };
    // Goes after the text: the flow it resumes would write a freed string.
    Hand m_hand;
    QString m_lastWords = QStringLiteral("alive");
};

// However the holder goes, its going is marked before its members go.
TEST(Flow, AFlowResumedByAMembersDestructorDoesNotRun) {
    enum class Going { withItsContainer, deleted, byItsUniquePointer, withItsParent };
    for (const Going going :
         {Going::withItsContainer, Going::deleted, Going::byItsUniquePointer, Going::withItsParent}) {
        SCOPED_TRACE(static_cast<int>(going));
        test::FreedMemoryScribbled scribbled;
        Seen seen;
        auto container = std::make_unique<Container>();
        std::optional<Flow<>> flow;
        switch (going) {
        case Going::withItsContainer:
            flow.emplace(container->get<Handing>().waitAndTouch(&seen));
            container.reset();
            break;
        case Going::deleted: {
            auto* handing = new Handing(*container);
            flow.emplace(handing->waitAndTouch(&seen));
            delete handing;
            break;
        }
        case Going::byItsUniquePointer: {
            auto handing = std::make_unique<Handing>(*container);
            flow.emplace(handing->waitAndTouch(&seen));
            handing.reset();
            break;
        }
        case Going::withItsParent: {
            auto parent = std::make_unique<QObject>();
            auto* handing = new Handing(*container);
            handing->setParent(parent.get());
            flow.emplace(handing->waitAndTouch(&seen));
            parent.reset();
            break;
        }
        }
        EXPECT_TRUE(flow->isReady());
        test::await(std::move(*flow));
        EXPECT_EQ(seen.wentOn, 0);
    }
}

// A flow's frame goes when what it awaits ends, after its holder went: why
// nothing in it may touch the holder in its destructor.
TEST(Flow, AFlowsLocalsGoAfterItsHolderWent) {
    Fixture f;
    auto holderThere = std::make_shared<std::optional<bool>>();
    auto flow = f.keeper->witnessed(f.gate, holderThere);
    f.retireKeeper();
    EXPECT_FALSE(holderThere->has_value());
    f.gate->fire();
    test::await(std::move(flow));
    EXPECT_EQ(*holderThere, std::optional<bool>(false));
    EXPECT_EQ(f.seen.wentOn, 0);
}

}  // namespace
}  // namespace quillon
