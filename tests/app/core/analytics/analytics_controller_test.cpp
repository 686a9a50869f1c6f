/*
 * Drives AnalyticsController against an in-memory settings store and a reporter the tests can
 * stall or make fail. They check that the controller's state, the stored setting, the log printer
 * and the reporter move together on success and go back together on failure. The fixture owns the
 * settings and the reporter while each container is disposable, so dropping one container and
 * calling start() again stands for a restart of the application. A test awaits the first load
 * through analytics() before it reads a value from the state.
 */
#include "core/analytics/analytics_controller.hpp"
#include "core/analytics/crash_report_printer.hpp"
#include "core/analytics/offline_crash_reporter.hpp"
#include "core/logger/logger_controller.hpp"
#include "core/preferences/preferences_store.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <QCoroTimer>

namespace quillon {
namespace {

// A reporter whose start and close wait for the test, or fail.
class ScriptedReporter : public OfflineCrashReporter {
public:
    // While true, start and close stay suspended. The test must clear it before awaiting such a
    // call, since nothing else here does.
    bool hold = false;
    // Checked before the base class starts, so a failed start leaves the underlying reporter
    // untouched.
    bool failStart = false;
    bool failClose = false;

    QCoro::Task<> start(CrashReporterOptions options) override {
        co_await waitWhileHeld();
        if (failStart) throw FailureException(PlainError{"reporter would not start"});
        co_await OfflineCrashReporter::start(std::move(options));
    }
    QCoro::Task<> close() override {
        co_await waitWhileHeld();
        if (failClose) throw FailureException(PlainError{"reporter would not close"});
        co_await OfflineCrashReporter::close();
    }

private:
    // Sleeping between checks hands control back to the event loop, so the test body can go on and
    // clear the flag. A loop that did not suspend would never let it.
    QCoro::Task<> waitWhileHeld() {
        while (hold) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    }
};

class AnalyticsControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoggerController::init(dir.filePath("app.log"));
        controller = LoggerController::instance();
    }
    // The root logger is shared by the whole process. Detaching it here keeps later log calls away
    // from this test's file, whose folder goes with the fixture.
    void TearDown() override { Logger::setRoot(nullptr, LoggerLevel::all); }

    // A fresh container over the same settings, as at the next start.
    std::unique_ptr<Container> start() {
        auto c = std::make_unique<Container>(Environment::dev);
        // Each container opens its own PreferencesStore, but over the same settings, which is how
        // a choice reaches the next start. The lambdas capture the fixture, so a container must
        // not outlive it.
        c->overrideWith<PreferencesStore>([this](Container& c) { return PreferencesStore::opened(c, settings); });
        c->overrideWith<AnalyticsController>(
            [this](Container& c) { return std::make_unique<AnalyticsController>(c, reporter); });
        return c;
    }
    AnalyticsController& analytics(Container& c) {
        auto& a = c.get<AnalyticsController>();
        EXPECT_TRUE(test::await(a.future()));
        return a;
    }
    bool hasPrinter() const {
        for (const auto& [name, printer] : controller->printers())
            if (name == "analytics") return true;
        return false;
    }
    // Reads the key underneath PreferencesStore, so a setting never written (nullopt) can be told
    // from a stored false.
    std::optional<platform::StoredValue> stored() const { return settings->get("enable_analytics"); }
    QString appLog() const {
        QFile f(dir.filePath("app.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    std::shared_ptr<LoggerController> controller;
    std::shared_ptr<platform::MemoryKeyValueStore> settings = std::make_shared<platform::MemoryKeyValueStore>();
    std::shared_ptr<ScriptedReporter> reporter = std::make_shared<ScriptedReporter>();
};

TEST_F(AnalyticsControllerTest, EnableAndDisableAcrossStarts) {
    auto c = start();
    auto& a = analytics(*c);
    EXPECT_TRUE(a.state().value()) << "on by default";

    ASSERT_TRUE(test::await(a.enableAnalytics()));
    EXPECT_TRUE(a.state().value());
    EXPECT_EQ(stored(), std::nullopt) << "already true: nothing stored";
    EXPECT_TRUE(hasPrinter());
    EXPECT_TRUE(reporter->isRunning());
    // The error travels from the logger through the analytics printer to the reporter, so the
    // count of one proves the whole chain is connected.
    Logger::named("Widget").error("reported", Failure(PlainError{"bug"}));
    EXPECT_EQ(reporter->events().size(), 1u);

    ASSERT_TRUE(test::await(a.disableAnalytics()));
    EXPECT_FALSE(a.state().value());
    EXPECT_EQ(stored(), platform::StoredValue(false));
    EXPECT_FALSE(hasPrinter());
    EXPECT_FALSE(reporter->isRunning());
    Logger::named("Widget").error("not reported", Failure(PlainError{"bug"}));
    EXPECT_EQ(reporter->events().size(), 1u);

    const QString log = appLog();
    EXPECT_TRUE(log.contains("[D] AnalyticsController: enabling analytics"));
    EXPECT_TRUE(log.contains("[D] AnalyticsController: disabling analytics"));

    // Destroys the first controller, so `a` dangles from here on.
    c.reset();
    auto next = start();
    auto& again = analytics(*next);
    EXPECT_FALSE(again.state().value()) << "the choice survives a restart";
    ASSERT_TRUE(test::await(again.enableAnalytics()));
    EXPECT_EQ(stored(), platform::StoredValue(true));
}

TEST_F(AnalyticsControllerTest, CallsWhileLoadingChangeNothing) {
    auto c = start();
    auto& a = analytics(*c);
    reporter->hold = true;
    auto enabling = a.enableAnalytics();
    EXPECT_TRUE(a.state().isLoading());
    // The reporter is still held, so a disable that reached close() would wait on the same flag.
    // Returning success at once, with nothing stored, shows the call was ignored while the enable
    // was under way.
    EXPECT_TRUE(test::await(a.disableAnalytics()));
    EXPECT_EQ(stored(), std::nullopt);
    reporter->hold = false;
    EXPECT_TRUE(test::await(std::move(enabling)));
    EXPECT_TRUE(a.state().value());
    EXPECT_TRUE(reporter->isRunning());
}

TEST_F(AnalyticsControllerTest, FailuresRestoreThePreviousStateAndReachTheCaller) {
    // Seeded with false because the default is true: enabling would then store nothing, and the
    // refused write below would never be tried.
    test::await(settings->set("enable_analytics", false));
    auto c = start();
    auto& a = analytics(*c);
    ASSERT_FALSE(a.state().value());

    // The setting cannot be written.
    settings->setFailWrites(true);
    auto failed = test::await(a.enableAnalytics());
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().toString().contains("enable_analytics"));
    EXPECT_FALSE(a.state().value()) << "back to the previous value, not stuck loading";
    EXPECT_FALSE(hasPrinter());
    settings->setFailWrites(false);

    // The reporter does not start: the printer and the setting are undone.
    reporter->failStart = true;
    failed = test::await(a.enableAnalytics());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), Failure(PlainError{"reporter would not start"}));
    EXPECT_FALSE(a.state().value());
    EXPECT_FALSE(hasPrinter());
    EXPECT_EQ(stored(), platform::StoredValue(false));
    reporter->failStart = false;

    // Later calls work again.
    ASSERT_TRUE(test::await(a.enableAnalytics()));
    EXPECT_TRUE(a.state().value());

    // The same rollback in the other direction: the state before the call is now enabled, so the
    // printer and the stored true must come back.
    reporter->failClose = true;
    failed = test::await(a.disableAnalytics());
    ASSERT_FALSE(failed);
    // The caller's log shows where it was raised.
    EXPECT_EQ(failed.error(), Failure(PlainError{"reporter would not close"}));
    EXPECT_TRUE(a.lastFailureTrace().startsWith("#0 ")) << a.lastFailureTrace().toStdString();
    EXPECT_TRUE(a.state().value());
    EXPECT_TRUE(hasPrinter());
    EXPECT_EQ(stored(), platform::StoredValue(true));
}

}  // namespace
}  // namespace quillon
