/*
 * Runs PelmarkCoreService against engines and hosts that answer, refuse, stall or are absent, and
 * checks what its callers, status listeners, toasts and logs get. Tests on the fixture's own
 * service talk to an engine on the fixture's port, where failNextEngineCall prepares a refusal.
 * The others build a service of their own: on UnreachableEngine or HeldEngine to control how the
 * engine answers, or inside BareHost to control which platform handlers exist. Much of the work is
 * asynchronous, so a test spins until a condition holds before it reads what was recorded.
 */
#include "core_service_fixture.hpp"

#include "core/model/grpc_error.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/utils/wakeup.hpp"
#include "core_harness.hpp"
#include "features/settings/data/config_option_repository.hpp"
#include "pelmarkcore/core_interface/lazy_core_interface.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "pelmarkcore/core_link/grpc_core_api.hpp"
#include "pelmarkcore/core_text_failure.hpp"
#include "pelmarkcore/host_channels.hpp"
#include "pelmarkcore/init_signal.hpp"
#include "support/freed_memory.hpp"

#include "ui_engine/engine.hpp"
#include "ui_engine/engine_client.hpp"
#include "ui_engine/event_channel.hpp"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// The root view's toast layer, as far as the notification controller sees it.
struct RecordedToasts : ToastOverlay {
    void dismissAll() override { ++dismissed; }
    void showToast(const CustomToast& toast) override { shown.push_back(toast); }
    int dismissed = 0;
    // Copies in the order shown, so that a test can compare whole toasts after the controller is
    // done.
    std::vector<CustomToast> shown;
};

// An engine link whose clients point at a port nothing listens on.
class UnreachableEngine : public CoreInterface {
public:
    QCoro::Task<QString> setup(Directories, bool) override {
        // CreateChannel does not connect, so this set-up succeeds although the port is dead. The
        // first call made through the client is what fails.
        auto client = std::make_shared<GrpcCoreApi>(
            grpc::CreateChannel("127.0.0.1:" + std::to_string(m_dead.port()),
                                grpc::InsecureChannelCredentials()),
            "secret");
        setClients(client, client);
        co_return QString();
    }

private:
    LoopbackSocket m_dead{false};
};

// The engine's set-up and answers, held back while `held` is set and unfired.
struct EngineHold {
    // Null lets every pass through at once, which is how a test sets the service up before it
    // starts holding answers.
    std::shared_ptr<Wakeup> held;
    // Counts the passes that had to wait and never goes down, so 1 means that the step under test
    // has reached the engine.
    int waiting = 0;

    QCoro::Task<> pass() {
        // The wakeup is copied into the coroutine, so it stays alive for the suspended wait even
        // if `held` is replaced meanwhile.
        if (const auto wait = held) {
            ++waiting;
            co_await *wait;
        }
    }
};

// An engine that accepts options and cannot parse, each answer when its hold lets it.
class HeldEngine : public CoreInterface {
public:
    explicit HeldEngine(std::shared_ptr<EngineHold> hold) : m_hold(std::move(hold)) {}

    QCoro::Task<QString> setup(Directories, bool) override {
        const auto hold = m_hold;
        co_await hold->pass();
        auto client = std::make_shared<Api>(hold);
        // One object fills both client roles, so a question put to each client in turn meets the
        // same hold both times.
        setClients(client, client);
        co_return QString();
    }

private:
    struct Api : CoreApi {
        explicit Api(std::shared_ptr<EngineHold> h) : hold(std::move(h)) {}
        Fallible<CoreInfo> changePelmarkSettings(QString) const override {
            // The coroutine frame keeps its own reference to the hold. After the wait the Api may
            // already be destroyed, and reading the member then would touch freed memory.
            const auto h = hold;
            co_await h->pass();
            co_return CoreInfo{};
        }
        Fallible<CoreResponse> parse(CoreParseRequest) const override {
            const auto h = hold;
            co_await h->pass();
            co_return fail(GrpcError{kUnavailableCode, QStringLiteral("not up")});
        }
        // Answers at once, without the hold, as no held step asks for it.
        Fallible<WarpGenerationResult> generateWarpConfig(QString, QString,
                                                          QString) const override {
            co_return fail(GrpcError{kUnavailableCode, {}});
        }
        Fallible<CoreResponse> urlTest(QString) const override {
            const auto h = hold;
            co_await h->pass();
            co_return fail(GrpcError{kUnavailableCode, {}});
        }
        // The stream gives no value, error or end. A service that listens to it stays quiet, and
        // the hold's count is left to the calls under test.
        Stream<CoreLogMessage> logListener(CoreLogLevel) const override {
            return Stream<CoreLogMessage>(
                [](StreamSink<CoreLogMessage>) { return Subscription(); });
        }
        Stream<OutboundGroups> mainOutboundsInfo() const override {
            return Stream<OutboundGroups>(
                [](StreamSink<OutboundGroups>) { return Subscription(); });
        }

        // This is gRPC's UNAVAILABLE status, the same code that a call to a dead port yields in
        // the options test.
        static constexpr int kUnavailableCode = 14;
        std::shared_ptr<EngineHold> hold;
    };

    std::shared_ptr<EngineHold> m_hold;
};

using CoreServiceTest = CoreServiceFixture;

// The signal goes from 0 to 1 through init and stays at 1 when setup is called again, so whoever
// watches it sees one restart and not one for each set-up.
TEST_F(CoreServiceTest, InitSetsTheEngineUpAndRaisesTheRestartSignal) {
    auto [signal, keep] = container.watch<CoreRestartSignal>();
    EXPECT_EQ(signal->state(), 0);
    initEngine();
    EXPECT_EQ(signal->state(), 1);

    // Later set-ups do not raise it.
    ASSERT_TRUE(await(service().setup()));
    EXPECT_EQ(signal->state(), 1);

    // Each line of an engine log message becomes a log line, an empty last
    // one included. The stream is open once the engine sees the listener, so
    // the engine is asked until a line comes through.
    const QString profile = writeConfig("1.json", "{}");
    const QString output = QDir(directories().workingDir).filePath("current-config.json");
    // The failure is prepared anew on each turn because it covers only the next call, and a line
    // written before the log stream is open may not come through.
    ASSERT_TRUE(spinUntil([&] {
        failNextEngineCall("Parse", "first\nsecond\n");
        auto refused = await(service().validateConfigByPath(output, profile));
        // The caller gets the engine's text in one piece behind FAILED, line breaks included. Only
        // the log splits it.
        EXPECT_EQ(refused.error(), Failure(CoreTextFailure{"FAILED first\nsecond\n"}));
        spin(20ms);
        return logs.lines().contains("Warning PelmarkCoreService: parse failed: first");
    }));
    const QStringList lines = logs.lines();
    const auto at = lines.indexOf("Warning PelmarkCoreService: parse failed: first");
    ASSERT_GE(lines.size(), at + 3);
    // The text "first\nsecond\n" splits into "first", "second" and "". Only the first piece
    // carries the "parse failed: " prefix.
    EXPECT_EQ(lines.mid(at + 1, 2),
              (QStringList{"Warning PelmarkCoreService: second", "Warning PelmarkCoreService: "}));
}

TEST_F(CoreServiceTest, AFailedSetUpAtStartUpIsReportedAndStartUpGoesOn) {
    // The function that should hand over the library throws instead, so the set-up fails without
    // any file being looked for.
    auto missing = std::make_unique<CoreInterfaceDesktop>(port, []() -> PelmarkCoreNativeLibrary& {
        throw FailureException(PlainError{"libpelmark-core.so: cannot open shared object file"});
    });
    auto owned = std::make_unique<PelmarkCoreService>(container, std::move(missing));
    PelmarkCoreService& lonely = *owned;
    std::vector<CoreStatus> statuses;
    // Listening starts before init, so the status that the failed start-up reports is recorded.
    auto watching =
        lonely.watchStatus().listen([&](const CoreStatus& s) { statuses.push_back(s); });

    // No window content yet: no toast can be shown, and that is no error.
    await(lonely.init());
    EXPECT_TRUE(logs.lines().contains(
        "Error PelmarkCoreService: libpelmark-core.so: cannot open shared object file"));
    // Stops the test here if nothing was reported, since back() on an empty vector is undefined.
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), CoreStatus(CoreStopped{}));
    EXPECT_EQ(lonely.status(), CoreStatus(CoreStopped{}));
    // The failed set-up must leave no restart signal behind, in contrast to the first test, where
    // a working init raises it to 1.
    EXPECT_FALSE(container.contains<CoreRestartSignal>());

    // With the window's toast layer the text is shown as an error toast.
    auto toasts = std::make_shared<RecordedToasts>();
    container.get<InAppNotificationController>().setOverlay(toasts);
    await(lonely.init());
    ASSERT_EQ(toasts->shown.size(), 1u);
    EXPECT_EQ(toasts->shown[0], (CustomToast{"libpelmark-core.so: cannot open shared object file",
                                             AlertType::error,
                                             {},
                                             std::chrono::seconds(5)}));
    // One dismissal goes with the one toast. The recorder counts both but does not keep which came
    // first.
    EXPECT_EQ(toasts->dismissed, 1);
}

// A link library that fails to load must end like any failed set-up: init returns, the status is
// stopped and no restart signal exists. The two cases fail at different steps, one when the file
// is opened and one when its entry point is looked up.
TEST_F(CoreServiceTest, AnEngineLinkThatCannotBeLoadedFailsTheSetUpLikeAnyOther) {
    struct Case {
        const char* fileName;
        const char* why;  // a piece of the loader's message
    } cases[] = {
        {"libquillon-no-such-link.so", "cannot open shared object file"},
        {"libpelmark-core.so", "quillon_core_link_create"},  // loads, but has no entry point
    };
    for (const auto& c : cases) {
        auto owned = std::make_unique<PelmarkCoreService>(
            container, std::make_unique<LazyCoreInterface>(port, c.fileName));
        PelmarkCoreService& lonely = *owned;
        await(lonely.init());
        // The file name is part of the prefix because the log keeps growing over the loop. The
        // second case can therefore not match the line left by the first.
        const QString prefix =
            QStringLiteral("Error PelmarkCoreService: cannot load the engine link %1: ")
                .arg(c.fileName);
        // One copy of the list serves both begin() and end(), and it keeps the found iterator
        // valid for the checks below.
        const QStringList lines = logs.lines();
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const QString& l) { return l.startsWith(prefix); });
        ASSERT_NE(line, lines.end()) << c.fileName;
        // Only a piece of the message is compared, as the rest of its wording belongs to the
        // system's loader.
        EXPECT_TRUE(line->contains(c.why)) << line->toStdString();
        EXPECT_EQ(lonely.status(), CoreStatus(CoreStopped{})) << c.fileName;
        EXPECT_FALSE(container.contains<CoreRestartSignal>()) << c.fileName;
    }
}

TEST_F(CoreServiceTest, OptionsReachTheEngineAndItsRefusalIsTheFailure) {
    initEngine();
    SingboxConfigOption options = container.get<ConfigOptionRepository>().currentOptions();
    options.warp.accessToken = "warp-access-6c1d";
    options.warp.wireguardConfig = R"({"private-key":"cHJpdmF0ZS1rZXktMTIz"})";
    ASSERT_TRUE(await(service().changeOptions(options)));
    EXPECT_TRUE(logs.lines().contains("Debug PelmarkCoreService: changing options"));

    failNextEngineCall("ChangePelmarkSettings", "bad outbound");
    auto refused = await(service().changeOptions(options));
    EXPECT_EQ(refused.error(), Failure(CoreTextFailure{"ERROR_BUILDING_CONFIG bad outbound"}));
    // An engine text that quotes the WARP credentials is withheld.
    failNextEngineCall("ChangePelmarkSettings",
                       R"(cannot use {"wireguard-config":"cHJpdmF0ZS1rZXktMTIz"})");
    auto quoted = await(service().changeOptions(options));
    EXPECT_EQ(quoted.error(), Failure(CoreTextFailure{"ERROR_BUILDING_CONFIG [redacted]"}));
    // Engine log lines arrive through a stream, so late ones get time to come in before the scan
    // for credentials.
    spin(50ms);

    // The scan covers every captured line, so it also catches credentials logged by the successful
    // change and not just those in the two refusals.
    for (const QString& line : logs.lines()) {
        EXPECT_FALSE(line.contains("warp-access-6c1d")) << line.toStdString();
        EXPECT_FALSE(line.contains("cHJpdmF0ZS1rZXktMTIz")) << line.toStdString();
        EXPECT_FALSE(line.contains("wireguard-config")) << line.toStdString();
    }

    // An engine that is not up yet is no failure.
    auto owned = std::make_unique<PelmarkCoreService>(container, std::make_unique<UnreachableEngine>());
    PelmarkCoreService& early = *owned;
    ASSERT_TRUE(await(early.setup()));
    // Code 14 from the engine counts as success here and leaves only a debug line, while the
    // refusals above, from an engine that answers, are failures.
    ASSERT_TRUE(await(early.changeOptions(options)));
    EXPECT_TRUE(std::ranges::any_of(logs.lines(), [](const QString& line) {
        // Only the start is compared, because gRPC words the rest of the message itself.
        return line.startsWith(
            "Debug PelmarkCoreService: background core is not started yet! gRPC Error (code: 14");
    }));
}

// Destroys the service while one of its steps is suspended inside an engine call, then lets the
// engine answer. The step must still finish, with a failure that says the service is gone, and
// must not carry on with the work that normally follows the answer.
TEST_F(CoreServiceTest, AnEngineAnswerThatComesAfterTheServiceWentEndsTheStepReleased) {
    const FreedMemoryScribbled scribbled;
    const SingboxConfigOption options = container.get<ConfigOptionRepository>().currentOptions();
    const QString output = QDir(directories().workingDir).filePath("current-config.json");
    // Each row names a step and says whether the service must be set up before it. The set-up row
    // starts bare because set-up is itself the step being held.
    const struct {
        const char* name;
        bool setUpFirst;
        std::function<Fallible<void>(PelmarkCoreService&)> step;
    } cases[] = {
        // After it the service renews the log stream and follows the host's status.
        {"set-up", false, [](PelmarkCoreService& s) { return s.setup(); }},
        // After the first client's answer the service asks the second one.
        {"options", true, [&](PelmarkCoreService& s) { return s.changeOptions(options); }},
        // An unreachable engine is set up again.
        {"check", true,
         [&](PelmarkCoreService& s) { return s.validateConfigByPath(output, output); }},
        // The engine's error is logged on the service.
        {"URL test", true,
         [](PelmarkCoreService& s) { return s.urlTest(QStringLiteral("proxy")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new hold and a new service for each row, since the row destroys its service and the
        // count must start at 0.
        auto hold = std::make_shared<EngineHold>();
        auto going =
            std::make_unique<PelmarkCoreService>(container, std::make_unique<HeldEngine>(hold));
        if (c.setUpFirst) {
            // `held` is still null here, so this set-up runs straight through and leaves `waiting`
            // at 0.
            ASSERT_TRUE(await(going->setup()));
        }
        hold->held = Wakeup::make();
        auto step = c.step(*going);
        // The service may go only once the step is waiting in the engine. Destroyed sooner, it
        // would not show what happens when an answer comes late.
        ASSERT_TRUE(spinUntil([&] { return hold->waiting == 1; }));
        // The order matters: the service goes first and the wakeup fires second, so the step
        // resumes with no service left.
        going.reset();
        hold->held->fire();
        const Result<void> ended = await(std::move(step));
        ASSERT_FALSE(ended);
        EXPECT_EQ(ended.error(), Failure(CoreTextFailure{"the engine service went"}));
    }
}

TEST_F(CoreServiceTest, EngineCallsBeforeAnySetUp) {
    // The group stream ends at once without a value.
    bool ended = false;
    std::vector<OutboundGroups> groups;
    auto before = service().watchActiveGroups().listen(StreamSink<OutboundGroups>{
        [&](const OutboundGroups& g) { groups.push_back(g); }, {}, [&] { ended = true; }});
    // Checked without spinning, so the end has to be signalled inside listen() itself.
    EXPECT_TRUE(ended);
    EXPECT_TRUE(groups.empty());

    // A check sets the engine up first, then parses once.
    LoopbackSocket dead(false);
    // The extra pair of braces makes "outbounds" an array with one object in it, as nlohmann reads
    // a list of pairs that start with strings as an object. The server port is dead, which does
    // not matter to a check that only parses.
    const QString profile =
        writeConfig("9.json", QByteArray::fromStdString(Json{{"outbounds",
                                                              {{{"type", "shadowsocks"},
                                                                {"tag", "ss"},
                                                                {"server", "127.0.0.1"},
                                                                {"server_port", dead.port()},
                                                                {"method", "aes-128-gcm"},
                                                                {"password", "c2VjcmV0"}}}}}
                                                            .dump()));
    const QString output = QDir(directories().workingDir).filePath("current-config.json");
    ASSERT_TRUE(await(service().validateConfigByPath(output, profile)));
    // The check leaves its result at the output path, so a file with content shows that the parse
    // really ran.
    EXPECT_FALSE(workingFile("current-config.json").isEmpty());

    // After it the groups come: the last known list first, then the engine's.
    auto after = service().watchActiveGroups().listen(
        StreamSink<OutboundGroups>{[&](const OutboundGroups& g) { groups.push_back(g); }, {}, {}});
    ASSERT_TRUE(spinUntil([&] { return groups.size() >= 2; }));
    EXPECT_TRUE(groups[0].empty());
    EXPECT_FALSE(groups[1].empty());

    ASSERT_TRUE(await(service().urlTest("")));
    failNextEngineCall("UrlTest", "no group");
    EXPECT_EQ(await(service().urlTest("")).error(), Failure(CoreTextFailure{"FAILED no group"}));

    // Unlike the calls above, this one gives its value directly and reports a refusal by throwing
    // FailureException, so there is no error() to look at.
    const WarpGenerationResult warp = await(service().generateWarpConfig("", "", ""));
    EXPECT_FALSE(warp.accessToken.isEmpty());
    EXPECT_FALSE(warp.accountId.isEmpty());
    EXPECT_TRUE(Json::parse(warp.wireguardConfig.toStdString()).contains("private-key"));
    failNextEngineCall("GenerateWarpConfig", "no account");
    EXPECT_THROW(await(service().generateWarpConfig("", "", "")), FailureException);
}

// A host that registered nothing but what a test gives it, on the engine's
// messenger pair.
struct BareHost {
    explicit BareHost(int port) {
        container.overrideWith<HostChannels>(
            [library = platform::EngineClient::connect(engine.api())](Container& c) {
                return std::make_unique<HostChannels>(c, library);
            });
        service = std::make_unique<PelmarkCoreService>(
            container, std::make_unique<CoreInterfaceDesktop>(port));
    }

    // Members are destroyed in reverse order: the service goes first, then the container it refers
    // to, and the engine behind their channels last.
    platform::Engine engine{nullptr};
    Container container{Environment::dev};
    std::unique_ptr<PelmarkCoreService> service;
};

// Sends the given events to each listener.
struct ScriptedStatuses : platform::StreamHandler {
    std::optional<platform::MethodError> onListen(const QVariant&,
                                                  platform::EventSink sink) override {
        // The events are sent before onListen returns, in list order.
        for (const auto& event : events) sink.success(event);
        return std::nullopt;
    }
    std::optional<platform::MethodError> onCancel(const QVariant&) override { return std::nullopt; }
    QVariantList events;
};

TEST_F(CoreServiceTest, StatusEventsTheServiceCannotReadAreLoggedAndDropped) {
    BareHost bare(port);
    auto statuses = std::make_shared<ScriptedStatuses>();
    // The first event has the wrong letter case and the second is a bare string, not a map. The
    // readable one comes last, so once it is seen the other two have been handled and their log
    // lines can be checked without more waiting.
    statuses->events = {QVariantMap{{"status", "started"}}, QVariant("Started"),
                        QVariantMap{{"status", "Started"}}};
    // The handler is set before anyone listens, as the events are sent only when a listener
    // arrives. The channel object is a temporary, and the handler stays registered after it.
    platform::EventChannel(bare.engine.messenger(), HostChannels::kStatusChannel)
        .setStreamHandler(statuses);

    std::vector<CoreStatus> seen;
    auto watching =
        bare.service->watchStatus().listen([&](const CoreStatus& s) { seen.push_back(s); });
    ASSERT_TRUE(spinUntil([&] { return !seen.empty(); }));
    // Exactly one status: an unreadable event yields no value and does not end the stream.
    EXPECT_EQ(seen, std::vector<CoreStatus>{CoreStarted{}});
    EXPECT_TRUE(logs.lines().contains(
        "Error PelmarkCoreService: Stream error in macStatusListener: unexpected status "
        "[{\"status\":\"started\"}]"));
    EXPECT_TRUE(
        logs.lines().contains("Error PelmarkCoreService: Stream error in macStatusListener: "
                              "unexpected status [Started]"));
}

TEST_F(CoreServiceTest, AStopTheHostCannotTakeStillEndsStopped) {
    BareHost bare(port);
    auto stopped = await(bare.service->stop());
    EXPECT_EQ(stopped.error(),
              Failure(CoreTextFailure{
                  "No implementation found for method stop on channel com.pelmark.app/method"}));
    EXPECT_EQ(bare.service->status(), CoreStatus(CoreStopped{}));
    // With no handler to ask, the extension counts as enabled. ApprovalTest shows the other
    // answer, from a host that does reply.
    EXPECT_TRUE(await(bare.service->isMacOSSystemExtensionEnabled()));
}

class ApprovalTest : public CoreServiceFixture {
protected:
    ApprovalTest() : CoreServiceFixture({.extensionEnabled = false}) {
        // The extension starts out installed but not enabled, so a start has to wait for the
        // user's approval.
        host.extensions.setInstalled({{HostHarness::extensionId(), "1.0", false}});
    }
};

TEST_F(ApprovalTest, TheHostsApprovalNoticeReachesItsListeners) {
    initEngine();
    int notices = 0;
    // The stream is static and belongs to no single service. It is listened to before the start,
    // so the notice cannot be missed.
    auto listening = PelmarkCoreService::systemExtensionNeedsApproval().listen(
        [&](const std::monostate&) { ++notices; });
    EXPECT_FALSE(await(service().isMacOSSystemExtensionEnabled()));

    // The text has what MacTunnelConfig::looksLikeFullTunnelConfig asks for: a non-empty inbounds
    // array and objects for route and dns.
    writeConfig("4.tmp.json", R"({"inbounds": [{"type": "tun"}], "route": {}, "dns": {}})");
    // The task is kept and not awaited here, because the start is still waiting for approve()
    // below.
    auto start =
        service().start(QDir(directories().workingDir).filePath("configs/4.json"), "Four", false);
    ASSERT_TRUE(spinUntil([&] { return notices == 1; }));
    EXPECT_TRUE(logs.lines().contains(
        "Info PelmarkCoreService: macOS system extension needs user approval"));

    host.extensions.approve();
    EXPECT_TRUE(await(std::move(start)));
    EXPECT_TRUE(await(service().isMacOSSystemExtensionEnabled()));
    // The approval and the finished start must not raise a second notice.
    EXPECT_EQ(notices, 1);
}

}  // namespace
}  // namespace quillon::test
