#include "core/utils/single_call.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QTimer>

#include <stdexcept>

namespace quillon {
namespace {

TEST(SingleCall, ASecondRunWhileTheFirstWaitsGetsTheBusyAnswer) {
    SingleCall guard;
    QTimer gate;  // the first run waits for it
    gate.setSingleShot(true);
    int actions = 0;
    int busy = 0;
    auto action = [&]() -> QCoro::Task<QString> {
        ++actions;
        co_await qCoro(&gate, &QTimer::timeout);
        co_return QStringLiteral("done");
    };
    auto onBusy = [&] {
        ++busy;
        return QStringLiteral("busy");
    };

    auto first = guard.run(action, onBusy);
    EXPECT_TRUE(guard.running());
    EXPECT_EQ(test::await(guard.run(action, onBusy)), QStringLiteral("busy"));
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(busy, 1);

    gate.start(0);
    EXPECT_EQ(test::await(std::move(first)), QStringLiteral("done"));
    EXPECT_FALSE(guard.running());
    gate.start(0);
    EXPECT_EQ(test::await(guard.run(action, onBusy)), QStringLiteral("done"));
    EXPECT_EQ(actions, 2);
}

TEST(SingleCall, AThrowingActionFreesTheGuard) {
    SingleCall guard;
    auto failing = []() -> QCoro::Task<> {
        throw std::runtime_error("boom");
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
