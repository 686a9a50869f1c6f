/*
 * Checks how long a holder's state outlives its last watcher. Draft asks for its delay when it is
 * created, and the tests watch it, let go and watch again on a real event loop.
 */
#include "core/utils/ref_life_cycle.hpp"

#include "core/state/holder.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using namespace std::chrono_literals;

// The delay is part of the type, so each test names the one it needs and the container can build
// the holder itself.
template <int DelayMs>
class Draft : public Notifier<int> {
public:
    explicit Draft(Container& c) : Notifier(c, 0) {}
    void set(int v) { setState(v); }

protected:
    void created() override {
        RefLifeCycle::disposeDelay(*this, std::chrono::milliseconds(DelayMs));
    }
};

TEST(RefLifeCycle, AWatcherComingBackInTimeFindsTheSameState) {
    Container c(Environment::dev);
    using Held = Draft<60'000>;
    {
        // The binding `ref` keeps the watch until the block ends.
        auto [draft, ref] = c.watch<Held>();
        draft->set(7);
    }
    test::spin(20ms);  // past the container's own release check
    ASSERT_TRUE(c.contains<Held>());
    auto [again, ref] = c.watch<Held>();
    EXPECT_EQ(again->state(), 7);
}

TEST(RefLifeCycle, AHolderLeftAloneIsReleasedAfterTheDelayAndStartsAfresh) {
    Container c(Environment::dev);
    using Held = Draft<30>;
    {
        auto [draft, ref] = c.watch<Held>();
        draft->set(7);
    }
    EXPECT_TRUE(c.contains<Held>());
    ASSERT_TRUE(test::spinUntil([&] { return !c.contains<Held>(); }));
    auto [fresh, ref] = c.watch<Held>();
    // Back at 0 and not 7: a new holder was made.
    EXPECT_EQ(fresh->state(), 0);
}

TEST(RefLifeCycle, WaitsAMinuteByDefault) {
    EXPECT_EQ(RefLifeCycle::defaultDelay, 60s);
}

}  // namespace
}  // namespace quillon
