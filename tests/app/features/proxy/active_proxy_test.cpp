/*
 * Checks the path from the engine's group reports to the active proxy and its delay display. Most
 * tests swap a fake connection flag and a fake repository into the container, then push reports
 * and read the notifier's state. The notifier listens only some time after it is created, so a
 * test must wait for that before its first push. Time comes from a field the tests move by hand.
 * The last test instead runs the real repository over a client that cannot connect, to see how
 * engine errors come out.
 */
#include "app/core/preferences/preferences_fixture.hpp"
#include "app/features/proxy/proxy_fakes.hpp"
#include "core_harness.hpp"
#include "features/proxy/model/proxy_failure.hpp"
#include "features/proxy/notifier/active_proxy_notifier.hpp"
#include "features/proxy/widget/active_proxy_delay_indicator.hpp"
#include "gen/translations.hpp"
#include "pelmarkcore/core_interface/core_interface.hpp"
#include "pelmarkcore/core_link/grpc_core_api.hpp"
#include "pelmarkcore/init_signal.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include <grpcpp/create_channel.h>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using Groups = ProxyRepository::Groups;

using test::FakeProxyRepository;
using test::FakeServiceRunning;
using test::group;
using test::proxy;

class ActiveProxyTest : public test::PreferencesFixture {
protected:
    ActiveProxyTest() {
        container.overrideWith<ServiceRunning>(
            [](Container& c) { return std::make_unique<FakeServiceRunning>(c, true); });
        // The repository member is already initialised when the constructor body runs, and the
        // factory hands out that same object, so pushes from a test reach the notifier.
        container.overrideWith<ProxyRepositoryProvider>([this](Container& c) {
            return std::make_unique<ProxyRepositoryProvider>(c, repository);
        });
        // The clock reads the member at each call, so adding to now moves the notifier's time
        // without waiting.
        container.overrideWith<ActiveProxyNotifier>([this](Container& c) {
            return std::make_unique<ActiveProxyNotifier>(c, [this] { return now; });
        });
        // Finishes loading the preferences before the test body starts.
        EXPECT_TRUE(test::await(container.get<PreferencesStore>().future()));
    }

    ActiveProxyNotifier& notifier() { return container.get<ActiveProxyNotifier>(); }
    FakeServiceRunning& running() {
        // The cast holds because this fixture, and the test that overrides the flag again, both
        // install a FakeServiceRunning.
        return static_cast<FakeServiceRunning&>(container.get<ServiceRunning>());
    }
    // Waits until the notifier follows the reports.
    ActiveProxyNotifier& following() {
        // Asking for the notifier creates it, but its build runs asynchronously; a push before it
        // listens would fail the test.
        auto& n = notifier();
        EXPECT_TRUE(test::spinUntil([&] { return repository->listening(); }));
        return n;
    }

    std::shared_ptr<FakeProxyRepository> repository = std::make_shared<FakeProxyRepository>();
    std::chrono::microseconds now{1'000'000'000};
};

TEST_F(ActiveProxyTest, TheActiveProxyIsTheFirstMemberOfTheFirstGroup) {
    auto& n = following();
    EXPECT_TRUE(n.state().isLoading());

    const Failure reportError = ProxyFailure::unexpected(PlainError{"stream broke"});
    struct Case {
        const char* name;
        Result<Groups> event;
        // An empty tag is a real value, the state when there are no groups, and not the same as
        // none.
        std::optional<std::string> tag;  // none: the state is an error
    } cases[] = {
        {"two groups", Groups{group({proxy("a", 120), proxy("b", 80)}), group({proxy("c", 5)})},
         "a"},
        {"no groups", Groups{}, ""},
        {"a failed report counts as empty", fail(reportError), ""},
        {"a first group without members", Groups{group({})}, std::nullopt},
    };
    // The cases share one notifier and run in order. The group without members comes last because
    // the check after the loop reads the error it leaves behind.
    for (const auto& c : cases) {
        repository->push(c.event);
        if (c.tag) {
            ASSERT_TRUE(n.state().hasValue()) << c.name;
            EXPECT_EQ(n.state().value().tag.toStdString(), *c.tag) << c.name;
        } else {
            EXPECT_TRUE(n.state().hasError()) << c.name;
        }
    }
    // The 22 characters end one short of the variant's name, enough to tell it from the others
    // without fixing the error's details.
    EXPECT_EQ(n.state().error().toString().left(22), "ProxyFailure.unexpecte");
}

TEST_F(ActiveProxyTest, FollowsTheReportsOnlyWhileTheConnectionIsUp) {
    // Replaced before the notifier is created, so its first build finds the connection down and
    // must not listen at all.
    container.overrideWith<ServiceRunning>(
        [](Container& c) { return std::make_unique<FakeServiceRunning>(c, false); });
    auto& n = notifier();
    ASSERT_TRUE(test::spinUntil([&] { return !n.state().isLoading(); }));
    EXPECT_EQ(n.state().error(), Failure(ProxyFailure(ServiceNotRunning{})));
    EXPECT_EQ(repository->listens, 0);

    running().set(true);
    ASSERT_TRUE(test::spinUntil([&] { return repository->listening(); }));
    repository->push(Groups{group({proxy("a", 42)})});
    ASSERT_TRUE(n.state().hasValue());
    EXPECT_EQ(n.state().value().urlTestDelay, 42);

    // Going down has to do two things: turn the state into an error, dropping the last proxy, and
    // end the subscription.
    running().set(false);
    ASSERT_TRUE(test::spinUntil([&] { return n.state().hasError(); }));
    EXPECT_FALSE(repository->listening());

    // A new engine set-up starts the holder over.
    running().set(true);
    ASSERT_TRUE(test::spinUntil([&] { return repository->listening(); }));
    container.get<CoreRestartSignal>().restart();
    // Read before the event loop runs again, so the old data must be gone as soon as the restart
    // is signalled.
    EXPECT_TRUE(n.state().isLoading());
    ASSERT_TRUE(test::spinUntil([&] { return repository->listening(); }));
    // One listen for the first connection, one after going down and up, and one after the restart.
    EXPECT_EQ(repository->listens, 3);
}

TEST_F(ActiveProxyTest, StartsAtMostOneTestASecond) {
    auto& n = following();
    n.urlTest();  // no data yet: nothing to test
    // Lets the event loop run, so that a test started by mistake would be recorded before the
    // check.
    test::spin();
    EXPECT_TRUE(repository->tags.isEmpty());

    repository->push(Groups{group({proxy("a", 0)})});
    // Moves well past a second, so the earlier call without data cannot hold back the first step.
    now += 2s;
    struct Step {
        std::chrono::microseconds after;
        // The waits add up. After the first test at 0, calls at 500 ms and at exactly 1 s start
        // nothing; 1 µs later the second starts, and 1.5 s after that the third. The gap must be
        // longer than a second, not equal to it.
        int tests;
    } steps[] = {{0us, 1}, {500ms, 1}, {500ms, 1}, {1us, 2}, {1500ms, 3}};
    for (const auto& s : steps) {
        now += s.after;
        n.urlTest();
        test::spin();
        EXPECT_EQ(repository->tags.size(), s.tests) << "after " << s.after.count() << "us";
    }
    // The tests are requested with an empty group tag, not with the tag of the reported group.
    EXPECT_EQ(repository->tags, QStringList(3, QString()));
}

TEST_F(ActiveProxyTest, AFailedTestIsLoggedAndLeavesTheState) {
    auto& n = following();
    repository->push(Groups{group({proxy("a", 300)})});
    const auto before = n.stateRef();
    repository->failTests = true;
    n.urlTest();
    // The first wait sees the request arrive; the spin after it gives the failure time to come
    // back before the state is compared.
    ASSERT_TRUE(test::spinUntil([&] { return !repository->tags.isEmpty(); }));
    test::spin();
    EXPECT_EQ(n.stateRef(), before);
    // Exactly one warning comes from the notifier, while the error level only has to hold
    // something.
    EXPECT_EQ(logs.lines(LoggerLevel::warning),
              QStringList{"ActiveProxyNotifier: error testing group"});
    EXPECT_FALSE(logs.lines(LoggerLevel::error).isEmpty());
}

TEST_F(ActiveProxyTest, TheIndicatorShowsOnlyWithDataAndTestsOnClick) {
    auto& n = following();
    QWidget home;
    const HolderWatch holders(&home, container);
    // The parent widget owns the indicator and deletes it.
    auto& indicator = *new ActiveProxyDelayIndicator(holders, &home);
    home.show();
    // The window is already shown, so being invisible is the indicator's own doing: there is no
    // data yet.
    EXPECT_FALSE(indicator.isVisible());

    repository->push(Groups{group({proxy("a", 42)})});
    EXPECT_TRUE(indicator.isVisible());
    EXPECT_EQ(indicator.accessibleName(), "Delay: 42ms");
    indicator.click();
    test::spin();
    EXPECT_EQ(repository->tags.size(), 1);

    running().set(false);
    ASSERT_TRUE(test::spinUntil([&] { return n.state().hasError(); }));
    EXPECT_FALSE(indicator.isVisible());
}

TEST(DelayView, ShowsPlaceholderNumberOrTimeout) {
    const Translations t;
    using Kind = DelayView::Kind;
    // The limits from both sides: zero and below mean still testing, 1 to 65000 is a result, and
    // 65001 is a timeout. The visible text puts a space before the unit and the accessible label
    // does not.
    struct Case {
        int delay;
        Kind kind;
        QString text;
        QString label;
    } cases[] = {
        {0, Kind::testing, "", "Delay: testing..."},
        {-5, Kind::testing, "", "Delay: testing..."},
        {1, Kind::result, "1 ms", "Delay: 1ms"},
        {65000, Kind::result, "65000 ms", "Delay: 65000ms"},
        {65001, Kind::timeout, "Timeout", "Delay test timeout"},
    };
    for (const auto& c : cases) {
        const auto view = DelayView::of(AsyncValue<OutboundInfo>(proxy("a", c.delay)), t);
        ASSERT_TRUE(view) << c.delay;
        EXPECT_EQ(*view, (DelayView{c.kind, c.text, c.label})) << c.delay;
    }
    // Without data there is no view at all, whether the state is still loading or has failed.
    EXPECT_FALSE(DelayView::of({}, t));
    EXPECT_FALSE(DelayView::of(Failure(ProxyFailure(ServiceNotRunning{})), t));
}

}  // namespace
}  // namespace quillon

namespace quillon {
namespace {

// Engine clients that reach nothing: every call fails as unreachable.
class UnreachableCore : public CoreInterface {
public:
    UnreachableCore() {
        // A gRPC channel connects lazily, so creating it succeeds and the failure appears only
        // when a call is made. One client serves both roles.
        auto client = std::make_shared<GrpcCoreApi>(
            grpc::CreateChannel("127.0.0.1:" + std::to_string(test::CoreHarness::freePort()),
                                grpc::InsecureChannelCredentials()),
            "secret");
        setClients(client, client);
    }
    QCoro::Task<QString> setup(Directories, bool) override { co_return QString(); }
};

TEST(ProxyRepositoryImplTest, EngineErrorsBecomeUnexpectedFailuresAndTheReportGoesOn) {
    test::LogCapture logs;
    Container container(Environment::dev);
    auto owned = std::make_unique<PelmarkCoreService>(container, std::make_unique<UnreachableCore>());
    PelmarkCoreService& core = *owned;
    ProxyRepositoryImpl repository(core);

    // Declared before the subscription, whose callback refers to it, so it is destroyed after the
    // subscription.
    std::vector<Result<ProxyRepository::Groups>> events;
    auto subscription = repository.watchActiveProxies().listen(
        [&](const Result<ProxyRepository::Groups>& e) { events.push_back(e); });
    ASSERT_TRUE(test::spinUntil([&] { return events.size() == 2; }));
    // The last known (empty) list first, then the stream's error as an event.
    ASSERT_TRUE(events[0]);
    EXPECT_TRUE(events[0]->empty());
    // The failure arrives as an ordinary event holding an error, so listeners handle it like any
    // report.
    ASSERT_FALSE(events[1]);
    const auto* failure = events[1].error().as<ProxyFailure>();
    ASSERT_NE(failure, nullptr);
    EXPECT_TRUE(failure->is<ProxyUnexpectedFailure>());
    EXPECT_EQ(logs.lines(LoggerLevel::error).filter("error watching active proxies").size(), 1);

    // A single call takes the same conversion as the stream: the engine error comes back as a
    // failed result, not as an exception.
    const auto tested = test::await(repository.urlTest(QString()));
    ASSERT_FALSE(tested);
    EXPECT_TRUE(tested.error().as<ProxyFailure>()->is<ProxyUnexpectedFailure>());
    EXPECT_EQ(tested.error().marker(), FailureMarker::unexpected);
}

}  // namespace
}  // namespace quillon
