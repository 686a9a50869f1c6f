#include "core/utils/lifeline.hpp"
#include "core/utils/wakeup.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace quillon {
namespace {

const Failure kReleased = PlainError{QStringLiteral("the keeper was released")};

QCoro::Task<int> step(std::shared_ptr<Wakeup> gate, bool throws) {
    co_await *gate;
    if (throws) throw FailureException(PlainError{QStringLiteral("the step failed")});
    co_return 7;
}

// A holder's flow: one wait, then it counts that it went on (in the test's
// memory, not the holder's, so a fault shows as a count, not a crash).
Fallible<int> counted(Lifeline life, std::shared_ptr<Wakeup> gate, bool throws, int* wentOn) {
    auto waiting = step(gate, throws);
    const int value = co_await life(std::move(waiting));
    ++*wentOn;
    co_return value;
}

QCoro::Task<> quietly(Lifeline life, std::shared_ptr<Wakeup> gate, int* wentOn) {
    auto waiting = step(gate, false);
    co_await life(std::move(waiting));
    ++*wentOn;
}

struct Keeper {
    std::unique_ptr<QObject> holder = std::make_unique<QObject>();
    std::unique_ptr<QObject> named = std::make_unique<QObject>();
    std::shared_ptr<const bool> token = std::make_shared<const bool>(true);
    Lifeline life{kReleased, token, {holder.get(), named.get()}};
};

enum class Goes { nothing, holder, named, owner, later };

struct Case {
    const char* name;
    Goes goes;
    bool stepThrows;
    // The value, or none for the released failure.
    std::optional<int> value;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class LifelineTest : public ::testing::TestWithParam<Case> {};

// What goes while the flow waits decides whether it goes on; the holder's
// going outweighs a failure of the step, whose handler would touch it.
TEST_P(LifelineTest, AFlowGoesOnOnlyWhileEverythingItFollowsExists) {
    const Case c = GetParam();
    Keeper keeper;
    auto later = std::make_unique<QObject>();
    const Lifeline life = c.goes == Goes::later ? keeper.life.also(later.get()) : keeper.life;
    const auto gate = Wakeup::make();
    int wentOn = 0;
    auto flow = life.endsReleased(counted(life, gate, c.stepThrows, &wentOn));
    switch (c.goes) {
        case Goes::nothing:
            break;
        case Goes::holder:
            keeper.holder.reset();
            break;
        case Goes::named:
            keeper.named.reset();
            break;
        case Goes::owner:
            keeper.token.reset();
            break;
        case Goes::later:
            later.reset();
            break;
    }
    gate->fire();
    const Result<int> result = test::await(std::move(flow));
    EXPECT_EQ(wentOn, c.value ? 1 : 0);
    if (c.value) {
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, *c.value);
    } else {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), kReleased);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Waits, LifelineTest,
    ::testing::Values(Case{"AllThere", Goes::nothing, false, 7},
                      Case{"HolderGone", Goes::holder, false, std::nullopt},
                      Case{"NamedHolderGone", Goes::named, false, std::nullopt},
                      Case{"OwnerGone", Goes::owner, false, std::nullopt},
                      Case{"HolderTakenLaterGone", Goes::later, false, std::nullopt},
                      Case{"HolderGoneAndTheStepFailed", Goes::holder, true, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lifeline, AStepThatFailsWhileAllIsThereRaisesItsOwnError) {
    Keeper keeper;
    const auto gate = Wakeup::make();
    int wentOn = 0;
    auto flow = keeper.life.endsReleased(counted(keeper.life, gate, true, &wentOn));
    gate->fire();
    try {
        test::await(std::move(flow));
        FAIL() << "the step's error is raised";
    } catch (const HolderGone&) {
        FAIL() << "nothing went";
    } catch (const FailureException& e) {
        EXPECT_EQ(e.failure(), Failure(PlainError{QStringLiteral("the step failed")}));
    }
    EXPECT_EQ(wentOn, 0);
}

TEST(Lifeline, AQuietFlowEndsWithNothingOnceItsHolderWent) {
    Keeper keeper;
    const auto gate = Wakeup::make();
    int wentOn = 0;
    auto flow = keeper.life.endsQuietly(quietly(keeper.life, gate, &wentOn));
    keeper.holder.reset();
    gate->fire();
    EXPECT_NO_THROW(test::await(std::move(flow)));
    EXPECT_EQ(wentOn, 0);

    // A flow with a result ends with the empty one: success, no value.
    Keeper other;
    const auto again = Wakeup::make();
    auto counting = other.life.endsQuietly(counted(other.life, again, false, &wentOn));
    other.named.reset();
    again->fire();
    const Result<int> result = test::await(std::move(counting));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(wentOn, 0);
}

// A holder whose flow awaited another's gets the other's going as an error:
// it is that holder's to tell, not this one's released failure.
TEST(Lifeline, AnEntryPointLeavesTheGoingOfAnotherHolderAsItIs) {
    Keeper mine;
    Keeper theirs;
    const auto gate = Wakeup::make();
    int wentOn = 0;
    auto flow = mine.life.endsReleased(counted(theirs.life, gate, false, &wentOn));
    theirs.holder.reset();
    gate->fire();
    EXPECT_THROW(test::await(std::move(flow)), HolderGone);
    EXPECT_FALSE(mine.life.gone());
}

}  // namespace
}  // namespace quillon
