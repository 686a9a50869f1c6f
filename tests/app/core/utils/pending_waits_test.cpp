// One-shot waits that each run on their own and are forgotten once fired.
#include "core/utils/pending_waits.hpp"
#include "fake_task_clock.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using std::chrono::seconds;

// Keeps sight of every timer handed out, without keeping it.
class WatchedClock : public test::FakeTaskClock {
public:
    std::shared_ptr<void> schedule(std::chrono::milliseconds delay, std::function<void()> fire) override {
        auto handle = FakeTaskClock::schedule(delay, std::move(fire));
        handles.push_back(handle);
        return handle;
    }
    int kept() const {
        return int(std::ranges::count_if(handles, [](const auto& h) { return !h.expired(); }));
    }
    std::vector<std::weak_ptr<void>> handles;
};

TEST(PendingWaitsTest, EachWaitFiresOnItsOwnAndIsForgottenOnceFired) {
    auto clock = std::make_shared<WatchedClock>();
    std::vector<int> fired;
    {
        PendingWaits waits(clock);
        waits.after(seconds(5), [&] { fired.push_back(1); });
        clock->advance(seconds(2));
        waits.after(seconds(5), [&] { fired.push_back(2); });
        clock->advance(seconds(3));
        EXPECT_EQ(fired, std::vector<int>{1});
        clock->advance(seconds(2));
        EXPECT_EQ(fired, (std::vector<int>{1, 2}));

        // Many waits over a long run: only the one still running is kept.
        for (int i = 3; i < 10; ++i) {
            waits.after(seconds(5), [&fired, i] { fired.push_back(i); });
            clock->advance(seconds(6));
        }
        waits.after(seconds(5), [&] { fired.push_back(10); });
        EXPECT_EQ(fired.size(), 9u);
        EXPECT_EQ(clock->kept(), 1);
    }
    // The last one goes with its owner, unfired.
    EXPECT_EQ(clock->kept(), 0);
    clock->advance(seconds(10));
    EXPECT_EQ(fired.size(), 9u);
}

}  // namespace
}  // namespace quillon
