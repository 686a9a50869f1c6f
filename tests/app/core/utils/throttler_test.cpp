/*
 * Checks the spacing between runs on a clock that is a plain variable.
 */
#include "core/utils/throttler.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillon {
namespace {

using namespace std::chrono_literals;

TEST(Throttler, RunsOncePerSpacingCountedFromTheEndOfTheLastRun) {
    std::chrono::microseconds now = 1000s;
    Throttler throttler(1s, [&] { return now; });
    int runs = 0;
    // Calls at time `t`; an action that runs moves the clock on by `takes`.
    auto at = [&](std::chrono::microseconds t, std::chrono::microseconds takes = 0us) {
        now = t;
        throttler.call([&] {
            ++runs;
            now += takes;
        });
    };
    at(1000s);
    at(1000s + 500ms);
    EXPECT_EQ(runs, 1);
    at(1001s);  // exactly the spacing still drops
    EXPECT_EQ(runs, 1);
    // Runs from 1001.2 s to 1001.7 s, so the next run must come later than 1002.7 s.
    at(1000s + 1200ms, 500ms);
    EXPECT_EQ(runs, 2);
    at(1000s + 2400ms);  // 1.2 s after the start of the last run, 0.7 s after its end
    EXPECT_EQ(runs, 2);
    at(1000s + 2700ms + 1us);
    EXPECT_EQ(runs, 3);
}

TEST(Throttler, AThrowingActionRecordsNothing) {
    std::chrono::microseconds now = 0us;
    Throttler throttler(1s, [&] { return now; });
    EXPECT_THROW(throttler.call([] { throw std::runtime_error("boom"); }), std::runtime_error);
    int runs = 0;
    // The clock still stands at 0, so a recorded failure would have dropped this call.
    throttler.call([&] { ++runs; });
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace quillon
