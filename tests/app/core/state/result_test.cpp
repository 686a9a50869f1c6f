/*
 * Checks how errors become failures. Exceptions thrown by a task and errors sent down a stream
 * both pass through a factory that wraps them, which lets the tests tell a converted error from a
 * failure that was returned as it stands. Failures are compared by content and type.
 */
#include "core/model/stream.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

struct WrappedFailure {
    Failure inner;
    QString toString() const { return "WrappedFailure(" + inner.toString() + ")"; }
    bool operator==(const WrappedFailure&) const = default;
};

// The second argument is ignored, so equality depends on the wrapped failure alone.
FailureFactory wrap() {
    return [](const Failure& e, const QString&) { return Failure(WrappedFailure{e}); };
}

TEST(ExceptionHandler, TurnsExceptionIntoFailureAndRunsBodyEachTime) {
    int runs = 0;
    auto task = exceptionHandler<int>(
        [&]() -> Fallible<int> {
            ++runs;
            throw std::runtime_error("boom");
            // Not reached, but the keyword makes this lambda a coroutine, so the throw happens
            // inside the task.
            co_return 1;
        },
        wrap());
    auto r1 = test::await(task());
    auto r2 = test::await(task());
    EXPECT_EQ(runs, 2);
    ASSERT_FALSE(r1.has_value());
    EXPECT_EQ(r1.error(), Failure(WrappedFailure{PlainError{"boom"}}));
    EXPECT_EQ(r1.error(), r2.error());
}

TEST(ExceptionHandler, PassesResultsThrough) {
    auto ok = exceptionHandler<int>([]() -> Fallible<int> { co_return 7; }, wrap());
    // A returned failure is not an exception, so it comes out without the wrapper.
    auto bad = exceptionHandler<int>([]() -> Fallible<int> { co_return fail(PlainError{"no"}); }, wrap());
    EXPECT_EQ(*test::await(ok()), 7);
    EXPECT_EQ(test::await(bad()).error(), Failure(PlainError{"no"}));
}

TEST(HandleExceptions, ErrorsBecomeFailuresAndTheStreamGoesOn) {
    StreamSink<int> source;
    Stream<int> stream([&](StreamSink<int> sink) {
        // Keeps the sink handed over on listening, so the test can send events by hand.
        source = sink;
        return Subscription([] {});
    });
    std::vector<Result<int>> seen;
    auto sub = handleExceptions(stream, wrap()).listen([&](const Result<int>& r) { seen.push_back(r); });
    source.data(1);
    source.error(PlainError{"bad"}, {});
    source.data(2);
    // No event loop turn is needed: all three events have arrived by now.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(*seen[0], 1);
    EXPECT_EQ(seen[1].error(), Failure(WrappedFailure{PlainError{"bad"}}));
    EXPECT_EQ(*seen[2], 2);
}

TEST(Failure, ComparesByValueAndType) {
    EXPECT_EQ(Failure(PlainError{"a"}), Failure(PlainError{"a"}));
    EXPECT_FALSE(Failure(PlainError{"a"}) == Failure(PlainError{"b"}));
    EXPECT_FALSE(Failure(PlainError{"a"}) == Failure(WrappedFailure{PlainError{"a"}}));
    EXPECT_NE(Failure(PlainError{"a"}).as<PlainError>(), nullptr);
    EXPECT_EQ(Failure(PlainError{"a"}).as<WrappedFailure>(), nullptr);
}

}  // namespace
}  // namespace quillon
