/*
 * Checks that a guard lets one action run at a time, answers a second caller through the busy
 * callback, and is free again after a result or an error.
 */
#include "core/utils/single_call.hpp"
#include "core/utils/wakeup.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>


#include <stdexcept>

namespace quillon {
namespace {

TEST(SingleCall, ASecondRunWhileTheFirstWaitsGetsTheBusyAnswer) {
    SingleCall guard;
    // The first run waits for it. Not a timer's signal: Qt hands a queued
    // private signal to QCoro's awaiter as a null reference.
    const auto gate = Wakeup::make();
    int actions = 0;
    int busy = 0;
    auto action = [&]() -> QCoro::Task<QString> {
        ++actions;
        co_await *gate;
        co_return QStringLiteral("done");
    };
    auto onBusy = [&] {
        ++busy;
        return QStringLiteral("busy");
    };

    // The action starts inside this call and stops at the gate, so the guard is taken before
    // anything is awaited.
    auto first = guard.run(action, onBusy);
    EXPECT_TRUE(guard.running());
    EXPECT_EQ(test::await(guard.run(action, onBusy)), QStringLiteral("busy"));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(busy, 1);

    gate->fire();
    EXPECT_EQ(test::await(std::move(first)), QStringLiteral("done"));
    EXPECT_FALSE(guard.running());
    // The gate has fired already, so this run goes straight through.
    EXPECT_EQ(test::await(guard.run(action, onBusy)), QStringLiteral("done"));
    EXPECT_EQ(actions, 2);
}

TEST(SingleCall, AThrowingActionFreesTheGuard) {
    SingleCall guard;
    auto failing = []() -> QCoro::Task<> {
        throw std::runtime_error("boom");
        // Never reached, but it makes the lambda a coroutine, so the error travels in the task.
        co_return;
    };
    EXPECT_THROW(test::await(guard.run(failing, [] {})), std::runtime_error);
    EXPECT_FALSE(guard.running());
    bool ran = false;
    test::await(guard.run(
        [&]() -> QCoro::Task<> {
            ran = true;
            co_return;
        },
        [] {}));
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace quillon
