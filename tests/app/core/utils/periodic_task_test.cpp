// The periodic worker's schedule, run on a clock the test moves by hand.
#include "core/utils/periodic_task.hpp"
#include "fake_task_clock.hpp"

#include <gtest/gtest.h>

namespace quillon {
namespace {

using std::chrono::seconds;

// Holds a worker on the fake clock and notes when each run begins.
class PeriodicTaskTest : public ::testing::Test {
protected:
    // The body gets the number of its run, counted from 1. It is copied into the work because a
    // coroutine lambda reaches its captures through the lambda, which must outlive the run.
    void make(std::function<QCoro::Task<>(int run)> body) {
        task = PeriodicTask::make(
            {QStringLiteral("test worker"), seconds(900), seconds(300), seconds(300),
             seconds(10800)},
            [this, body]() -> QCoro::Task<> {
                // Noted before the body is called, so a run that throws or hangs is counted too.
                runs.push_back(clock->now().difference(start));
                return body(static_cast<int>(runs.size()));
            },
            clock);
    }
    // Seconds after the start at which the runs began.
    std::vector<qint64> runSeconds() const {
        std::vector<qint64> out;
        for (auto d : runs) out.push_back(std::chrono::duration_cast<seconds>(d).count());
        return out;
    }

    std::shared_ptr<test::FakeTaskClock> clock = std::make_shared<test::FakeTaskClock>();
    DateTime start = clock->now();
    std::shared_ptr<PeriodicTask> task;
    std::vector<Duration> runs;
};

QCoro::Task<> succeed(int) {
    co_return;
}

TEST_F(PeriodicTaskTest, RunsAtOnceThenEveryIntervalCheckingAtHalfOfIt) {
    make(succeed);
    task->start();
    // No time passes, but advance() also turns the event loop, which lets the first run finish.
    clock->advance(seconds(0));
    EXPECT_EQ(runSeconds(), (std::vector<qint64>{0}));
    EXPECT_EQ(task->status().state, PeriodicTask::State::finished);
    clock->advance(seconds(899));
    EXPECT_EQ(runSeconds(), (std::vector<qint64>{0}));
    // Reaches 1800 s. The checks come at 450, 900, 1350 and 1800, and only every second one finds
    // a run due.
    clock->advance(seconds(1) + seconds(900));
    EXPECT_EQ(runSeconds(), (std::vector<qint64>{0, 900, 1800}));
    // The run's time-out, then the sleep after it finished.
    ASSERT_GE(clock->delays().size(), 2u);
    EXPECT_EQ(clock->delays()[0], seconds(300));
    EXPECT_EQ(clock->delays()[1], seconds(450));
    test::await(task->stop());
}

TEST_F(PeriodicTaskTest, AFailedRunComesBackAfterTheTimeout) {
    make([](int run) -> QCoro::Task<> {
        if (run == 1) throw std::runtime_error("no network");
        co_return;
    });
    task->start();
    clock->advance(seconds(299));
    // The failure is not shown as an end: the state stays running until the next try.
    EXPECT_EQ(task->status().state, PeriodicTask::State::running);
    clock->advance(seconds(1));
    EXPECT_EQ(runSeconds(), (std::vector<qint64>{0, 300}));
    EXPECT_EQ(task->status().state, PeriodicTask::State::finished);
    test::await(task->stop());
}

TEST_F(PeriodicTaskTest, ARunThatOutlastsItsTimeoutIsNeverOverlapped) {
    auto release = Wakeup::make();
    int running = 0, most = 0;
    make([&](int run) -> QCoro::Task<> {
        // Counts the runs inside the body at once; an overlap would raise `most` to 2.
        most = std::max(most, ++running);
        if (run == 1) co_await *release;
        --running;
    });
    task->start();
    clock->advance(seconds(600));
    // Overdue, but the first run still holds the worker.
    EXPECT_EQ(runSeconds(), (std::vector<qint64>{0}));
    // The second run is long due, so it starts at 600 without any more time passing.
    release->fire();
    clock->advance(seconds(0));
    EXPECT_EQ(runSeconds(), (std::vector<qint64>{0, 600}));
    EXPECT_EQ(most, 1);
    test::await(task->stop());
}

TEST_F(PeriodicTaskTest, StoppingEndsASleepAtOnce) {
    make(succeed);
    test::await(task->stop());  // never started: nothing to wait for
    make(succeed);
    task->start();
    clock->advance(seconds(10));
    bool stopped = false;
    // The coroutine holds its own share of the task while it waits.
    [](std::shared_ptr<PeriodicTask> t, bool& done) -> QCoro::Task<> {
        co_await t->stop();
        done = true;
    }(task, stopped);
    // Spinning does not move the fake clock, so the sleep's alarm cannot be what ends the wait.
    EXPECT_TRUE(test::spinUntil([&] { return stopped; }));
    // Four intervals pass, and a worker still alive would have run again.
    clock->advance(seconds(3600));
    EXPECT_EQ(runs.size(), 1u);
}

}  // namespace
}  // namespace quillon
