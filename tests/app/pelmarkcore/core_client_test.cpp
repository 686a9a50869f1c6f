/*
 * Tests the gRPC client from both ends. The fixture's engine library answers the ordinary calls,
 * while small servers inside the test produce what that engine would not: unknown enumeration
 * numbers, streams that break off, and calls that wait for each other or never end. The checks
 * concern not only the answers but also the thread they arrive on, how errors are passed on, and
 * how many calls are still running in CallThreads. Streams are gathered by Collected, whose
 * subscription must be kept for as long as messages are wanted. The exit tests run in child
 * processes, since they end the process with calls still open.
 */
#include "engine_fixture.hpp"

#include "pelmarkcore/core_link/call_threads.hpp"
#include "pelmarkcore/core_link/core_messages.hpp"
#include "pelmarkcore/core_link/grpc_core_api.hpp"
#include "pelmarkcore/core_secret.hpp"

#include <grpcpp/create_channel.h>
#include <grpcpp/server_builder.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <dlfcn.h>

namespace quillon::test {
namespace {

// One outbound is enough for the engine to accept the profile and, in the stream test, to fill an
// outbound group.
const char* const kMinimalConfig = R"({"outbounds": [{"type": "vless", "tag": "proxy-a",
    "server": "proxy.example", "server_port": 443, "uuid": "2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21"}]})";

// The next call of `method` on the engine fails with `message`.
void failNext(const char* method, const char* message) {
    using FailNext = int (*)(const char*, const char*);
    // Looked up by name in the loaded library, so the test needs no header or link dependency for
    // this hook.
    const auto function =
        reinterpret_cast<FailNext>(dlsym(openCoreLibrary(), "pelmark_stub_fail_next"));
    ASSERT_EQ(function(method, message), 0);
}

// Plain text without TLS; both ends are on this machine.
std::shared_ptr<grpc::Channel> channelTo(const std::string& host, int port) {
    return grpc::CreateChannel(host + ":" + std::to_string(port),
                               grpc::InsecureChannelCredentials());
}

// Serves `engine` on a free loopback port.
std::unique_ptr<grpc::Server> serve(pcore::Core::Service& engine, int& port) {
    // Port 0 lets the system choose, and BuildAndStart writes the choice into port. It stays 0 if
    // binding failed, which is why callers check both the server and the port. The server does not
    // own the engine, so the engine must be declared first and outlive it.
    grpc::ServerBuilder builder;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&engine);
    return builder.BuildAndStart();
}

// Collects what a stream delivers, and on which thread.
template <class Message>
struct Collected {
    std::vector<Message> messages;
    std::vector<Failure> errors;
    bool done = false;
    // Set by any callback that ran off the UI thread and never reset, so a single stray delivery
    // is enough to show.
    bool offUiThread = false;

    // The callbacks hold a pointer to this object, so it must neither move nor go away while the
    // subscription is active. An error is stored and done is a separate callback, so tests can see
    // whether a failing stream also reports its end.
    Subscription listen(const Stream<Message>& stream) {
        auto onUi = [this] { offUiThread |= QThread::currentThread() != qApp->thread(); };
        return stream.listen(StreamSink<Message>{[this, onUi](const Message& m) {
                                                     onUi();
                                                     messages.push_back(m);
                                                 },
                                                 [this, onUi](const Failure& e, const QString&) {
                                                     onUi();
                                                     errors.push_back(e);
                                                 },
                                                 [this, onUi] {
                                                     onUi();
                                                     done = true;
                                                 }});
    }
};

class CoreClientTest : public EngineFixture {
protected:
    void SetUp() override { setUpEngine(); }

    // Runs a call and checks that its result came back on the UI thread.
    template <class T>
    Result<T> call(Fallible<T> task) {
        // The thread is checked inside a coroutine, right after the co_await, because await
        // returns to its caller's thread in any case and would hide a result delivered elsewhere.
        auto checked = [](Fallible<T> t) -> Fallible<T> {
            Result<T> result = co_await std::move(t);
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            co_return result;
        };
        return await(checked(std::move(task)));
    }

    CoreInfo changeOptions(const QString& document) {
        const auto answer = call(core.fgClient()->changePelmarkSettings(document));
        // GoogleTest evaluates the streamed text only on failure, so error() is not asked of a
        // successful answer. After a failure the caller gets an empty CoreInfo and the test goes
        // on.
        EXPECT_TRUE(answer) << answer.error().toString().toStdString();
        return answer.value_or(CoreInfo());
    }

    QString working(const QString& name) const {
        return QDir(directories.workingDir).filePath(name);
    }

    // Writes a minimal profile and gives the request that parses it into
    // current-config.json.
    CoreParseRequest minimalConfigParse() const {
        // The file is closed, and its content flushed, when this object goes at the return, which
        // is before any caller can send the request.
        QFile input(working(QStringLiteral("profile.json")));
        EXPECT_TRUE(input.open(QIODevice::WriteOnly));
        input.write(kMinimalConfig);
        return CoreParseRequest{
            {}, working(QStringLiteral("current-config.json")), input.fileName(), false};
    }
};

TEST_F(CoreClientTest, EveryUnaryCallReachesTheEngine) {
    EXPECT_EQ(changeOptions(R"({"mixed-port": 2080})"), (CoreInfo{0, 0, "EMPTY", {}}));
    // Text where a number belongs. The engine's refusal arrives as a successful call whose message
    // type names the error, so it is not a GrpcError.
    const auto refused = changeOptions(R"({"mixed-port": "many"})");
    EXPECT_EQ(refused.messageType, pcore::ERROR_BUILDING_CONFIG);
    EXPECT_EQ(refused.messageTypeName, "ERROR_BUILDING_CONFIG");
    EXPECT_TRUE(refused.message.contains("mixed-port"));

    const auto untested = call(core.bgClient()->urlTest(QString()));
    ASSERT_TRUE(untested);
    // Again the call succeeds and the refusal is in the code of the answer.
    EXPECT_EQ(untested->code, pcommon::FAILED);
    EXPECT_EQ(untested->codeName, "FAILED");

    CoreParseRequest parse = minimalConfigParse();
    const auto parsed = call(core.fgClient()->parse(parse));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->code, pcommon::OK) << parsed->message.toStdString();
    EXPECT_TRUE(QFile::exists(working(QStringLiteral("current-config.json"))));
    // Only the input path changes, so the failure can be put down to the missing file.
    parse.tempPath = working(QStringLiteral("missing.json"));
    const auto missing = call(core.fgClient()->parse(parse));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->codeName, "FAILED");
    EXPECT_FALSE(missing->message.isEmpty());

    const auto generated = call(core.fgClient()->generateWarpConfig("", "account-1", "token-1"));
    ASSERT_TRUE(generated);
    EXPECT_EQ(generated->accountId, "account-1");
    EXPECT_FALSE(generated->accessToken.isEmpty());
    // Only the beginning is compared, because the key after it is generated by the engine. It also
    // shows that the private key comes first and without spaces.
    EXPECT_TRUE(generated->wireguardConfig.startsWith(R"({"private-key":")"))
        << generated->wireguardConfig.toStdString();
}

TEST_F(CoreClientTest, FailedCallsGiveTheirGrpcError) {
    failNext("GenerateWarpConfig", "no account left");
    // 13 is gRPC's INTERNAL status, and the message must come through unchanged.
    EXPECT_EQ(grpcErrorOf(call(core.fgClient()->generateWarpConfig("", "", ""))),
              (GrpcError{13, QStringLiteral("no account left")}));

    // A wrong secret is refused; so is every call where nothing listens.
    const GrpcCoreApi intruder(channelTo("localhost", port), "not-the-secret");
    // The secret is the right one here; the port is free, so nothing answers and the call fails as
    // UNAVAILABLE.
    const GrpcCoreApi nobody(channelTo("127.0.0.1", CoreHarness::freePort()), CoreSecret::value());
    for (const auto& [client, code] : {std::pair{&intruder, int(grpc::StatusCode::UNAUTHENTICATED)},
                                       std::pair{&nobody, int(grpc::StatusCode::UNAVAILABLE)}}) {
        // The same code is expected from a single call and from a stream, so both paths must
        // translate the status alike.
        EXPECT_EQ(grpcErrorOf(call(client->changePelmarkSettings("{}"))).code, code);

        Collected<CoreLogMessage> lines;
        const auto subscription = lines.listen(client->logListener(CoreLogLevel::trace));
        // Waiting for done and then finding one error shows that a refused stream reports both,
        // the error and its end.
        ASSERT_TRUE(spinUntil([&] { return lines.done; }));
        ASSERT_EQ(lines.errors.size(), 1u);
        EXPECT_EQ(lines.errors.front().as<GrpcError>()->code, code);
        EXPECT_TRUE(lines.messages.empty());
    }
}

TEST_F(CoreClientTest, StreamsDeliverOnTheUiThreadUntilTheListenerGoes) {
    Collected<CoreLogMessage> lines;
    auto subscription = lines.listen(core.fgClient()->logListener(CoreLogLevel::info));
    Collected<OutboundGroups> groups;
    auto groupSubscription = groups.listen(core.bgClient()->mainOutboundsInfo());
    // The engine sends the current groups as soon as somebody listens. No profile has been parsed
    // yet, so this first message is empty.
    ASSERT_TRUE(spinUntil([&] { return groups.messages.size() == 1; }));
    EXPECT_TRUE(groups.messages.front().empty());

    // The log stream is open once the engine sees the listener; keep
    // changing the options until a line comes through.
    ASSERT_TRUE(spinUntil([&] {
        changeOptions("{}");
        spin(std::chrono::milliseconds(20));
        return !lines.messages.empty();
    }));
    EXPECT_EQ(lines.messages.back(), (CoreLogMessage{CoreLogLevel::info, "options updated"}));

    // Parsing a profile changes the groups, which must come as a further message on the stream
    // already open.
    ASSERT_TRUE(call(core.fgClient()->parse(minimalConfigParse())));
    ASSERT_TRUE(spinUntil([&] { return groups.messages.size() >= 2; }));
    ASSERT_FALSE(groups.messages.back().empty());
    const OutboundGroup& group = groups.messages.back().front();
    ASSERT_FALSE(group.items.empty());
    EXPECT_FALSE(group.tag.isEmpty());
    EXPECT_FALSE(group.items.front().tag.isEmpty());

    // Ending the subscriptions cancels the calls: their threads end, and
    // nothing more is delivered.
    subscription.cancel();
    // Assigning an empty subscription drops the old one and must end the call just as the explicit
    // cancel above does.
    groupSubscription = Subscription();
    ASSERT_TRUE(spinUntil([] { return CallThreads::instance().running() == 0; }));
    const auto seen = lines.messages.size();
    // This change produced a log line earlier in the test; now the count must stay as it was.
    changeOptions("{}");
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(lines.messages.size(), seen);
    for (const auto* collected : {&lines.offUiThread, &groups.offUiThread})
        EXPECT_FALSE(*collected);
    // Ending a stream from the listener's side is silent: it brings neither an error nor done.
    EXPECT_TRUE(lines.errors.empty());
    EXPECT_FALSE(lines.done);
}

// An engine of the test's own, for what the stand-in never sends.
class OddEngine final : public pcore::Core::Service {
public:
    grpc::Status ChangePelmarkSettings(grpc::ServerContext*,
                                       const pcore::ChangePelmarkSettingsRequest*,
                                       pcore::CoreInfoResponse* response) override {
        // Protocol buffers' open enumerations carry a number without a name over the wire, so 99
        // does reach the client; the same holds for the 7 and the 42 below.
        response->set_messagetype(static_cast<pcore::MessageType>(99));
        response->set_message("from a newer engine");
        return grpc::Status::OK;
    }
    grpc::Status UrlTest(grpc::ServerContext*, const pcore::UrlTestRequest*,
                         pcommon::Response* response) override {
        response->set_code(static_cast<pcommon::ResponseCode>(7));
        return grpc::Status::OK;
    }
    grpc::Status LogListener(grpc::ServerContext*, const pcore::LogRequest*,
                             grpc::ServerWriter<pcore::LogMessage>* writer) override {
        pcore::LogMessage message;
        message.set_level(static_cast<pcore::LogLevel>(42));
        message.set_type(pcore::CONFIG);
        // The inner and the trailing line break must arrive as sent, since splitting or trimming
        // is not this client's work.
        message.set_message("first\nsecond\n");
        writer->Write(message);
        return grpc::Status::OK;  // ends the stream normally
    }
    grpc::Status MainOutboundsInfo(grpc::ServerContext*, const pcommon::Empty*,
                                   grpc::ServerWriter<pcore::OutboundGroupList>* writer) override {
        writer->Write(pcore::OutboundGroupList());
        // One message goes out before the failure, so the client has to deliver it and then report
        // the error.
        return grpc::Status(grpc::StatusCode::INTERNAL, "the engine stopped");
    }
};

TEST(CoreClientMessages, UnknownEnumerationNumbersReadAsZeroAndStreamsEndAsTheEngineEndsThem) {
    OddEngine engine;
    int port = 0;
    const auto server = serve(engine, port);
    ASSERT_TRUE(server && port);
    // CoreClient hands out the protocol messages themselves, so the numbers can be checked before
    // they are turned into the application's own types.
    const CoreClient client(channelTo("127.0.0.1", port), "secret");

    pcore::ChangePelmarkSettingsRequest options;
    const auto answer = await(client.changePelmarkSettings(options));
    ASSERT_TRUE(answer);
    // 99 reads as EMPTY while the text beside it survives; likewise the 7 below reads as OK and
    // the 42 as TRACE, and the known type CONFIG is left alone.
    EXPECT_EQ(answer->messagetype(), pcore::EMPTY);
    EXPECT_EQ(answer->message(), "from a newer engine");
    pcore::UrlTestRequest urlTest;
    const auto tested = await(client.urlTest(urlTest));
    ASSERT_TRUE(tested);
    EXPECT_EQ(tested->code(), pcommon::OK);

    Collected<pcore::LogMessage> lines;
    const auto logSubscription = lines.listen(client.logListener(pcore::LogRequest()));
    Collected<pcore::OutboundGroupList> groups;
    const auto groupSubscription = groups.listen(client.mainOutboundsInfo(pcommon::Empty()));
    // done is awaited for both streams although one of them fails: it marks the end of delivery,
    // whether or not an error came first.
    ASSERT_TRUE(spinUntil([&] { return lines.done && groups.done; }));

    ASSERT_EQ(lines.messages.size(), 1u);
    EXPECT_EQ(lines.messages[0].level(), pcore::TRACE);
    EXPECT_EQ(lines.messages[0].type(), pcore::CONFIG);
    EXPECT_EQ(lines.messages[0].message(), "first\nsecond\n");
    EXPECT_TRUE(lines.errors.empty());

    EXPECT_EQ(groups.messages.size(), 1u);
    ASSERT_EQ(groups.errors.size(), 1u);
    EXPECT_EQ(*groups.errors[0].as<GrpcError>(),
              (GrpcError{13, QStringLiteral("the engine stopped")}));
    // Shut down explicitly while the engine still exists; its methods run on the server's threads.
    server->Shutdown();
}

// Answers a connection test only once `expected` of them are in at once.
class GatheringEngine final : public pcore::Core::Service {
public:
    explicit GatheringEngine(int expected) : m_expected(expected) {}

    grpc::Status UrlTest(grpc::ServerContext*, const pcore::UrlTestRequest*,
                         pcommon::Response* response) override {
        // The server runs the calls on several threads, so the counter is guarded. It only grows,
        // and the call that completes the group wakes those already waiting. If the client sent
        // calls one after the other, the first would wait its full ten seconds and answer FAILED.
        std::unique_lock lock(m_mutex);
        ++m_inside;
        m_wake.notify_all();
        const bool gathered = m_wake.wait_for(lock, std::chrono::seconds(10),
                                              [this] { return m_inside >= m_expected; });
        response->set_code(gathered ? pcommon::OK : pcommon::FAILED);
        return grpc::Status::OK;
    }

private:
    const int m_expected;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_inside = 0;
};

// How many threads of this process carry `name`.
int threadsNamed(const QByteArray& name) {
    int found = 0;
    // Linux lists each thread of the process here, with its name in comm followed by a line break,
    // hence the trimming. Names are cut to 15 characters, so a longer one would never match;
    // "nexting_thread" has 14. A thread that ends between the listing and the open is just not
    // counted.
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(tid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++found;
    }
    return found;
}

TEST(CoreClientCalls, UnaryCallsRunSideBySideAnswerOnTheLoopThatAwaitsThemAndStartNoPollingThread) {
    constexpr int kUiCalls = 4;
    // Four calls from the UI thread and one from the worker make five; none is answered until all
    // five are in.
    GatheringEngine engine(kUiCalls + 1);
    int port = 0;
    const auto server = serve(engine, port);
    ASSERT_TRUE(server && port);
    const CoreClient client(channelTo("127.0.0.1", port), "secret");

    struct Answer {
        std::optional<Result<pcommon::Response>> result;
        QThread* thread = nullptr;
    };
    // A coroutine lambda does not keep its closure alive, and this one reaches the client through
    // its capture. It is therefore kept in a local that outlives the calls.
    auto ask = [&client](Answer& answer) -> QCoro::Task<> {
        auto result = co_await client.urlTest(pcore::UrlTestRequest());
        // Taken right after the co_await, so it names the thread on which the caller was resumed.
        answer.thread = QThread::currentThread();
        answer.result = std::move(result);
    };
    // Given its final size at once, because the coroutines hold references to the elements and
    // growing the vector would move them.
    std::vector<Answer> answers(kUiCalls + 1);
    std::vector<QCoro::Task<>> asked;
    for (int i = 0; i < kUiCalls; ++i) asked.push_back(ask(answers[i]));

    // One more from a thread with a loop of its own.
    QThread worker;
    worker.start();
    QObject onWorker;
    // An object living on the worker makes invokeMethod queue the function to the worker's loop,
    // so the call is started and awaited there.
    onWorker.moveToThread(&worker);
    std::atomic<bool> workerAnswered = false;
    QMetaObject::invokeMethod(&onWorker, [&] {
        // Everything is passed as parameters, which live in the coroutine's own frame; captures
        // would be gone once the queued function had returned. The dropped task runs on, and the
        // flag tells when it is done.
        [](auto ask, Answer& answer, std::atomic<bool>& answered) -> QCoro::Task<> {
            co_await ask(answer);
            answered = true;
        }(ask, answers.back(), workerAnswered);
    });

    ASSERT_TRUE(spinUntil([&] {
        // The last answer is left out because the worker may still be writing it; only the atomic
        // flag is looked at for that one.
        return workerAnswered && std::all_of(answers.begin(), answers.end() - 1,
                                             [](const Answer& a) { return a.result.has_value(); });
    }));
    worker.quit();
    // After the wait the worker's answer can be read without a lock, and onWorker is destroyed
    // only when its thread has ended.
    worker.wait();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_TRUE(answers[i].result && *answers[i].result) << i;
        EXPECT_EQ((*answers[i].result)->code(), pcommon::OK) << i;
        // Indexes 0 to 3 must have come back on the UI thread and index 4 on the worker: each
        // answer goes to the loop that awaits it.
        EXPECT_EQ(answers[i].thread, i < kUiCalls ? qApp->thread() : &worker) << i;
    }
    // gRPC's callback form starts readers ("nexting_thread") that wake every
    // second for the life of the process, calls or not.
    EXPECT_EQ(threadsNamed("nexting_thread"), 0);
    server->Shutdown();
}

// A call handed over is started on another thread; one that can't start is
// told why instead of ending, and counts out.
TEST(CoreClientCalls, AsynchronousCallsStartOnAnotherThreadAndAFailedStartIsToldWhy) {
    // The completion is told from another thread, so its flags are guarded by the mutex, and the
    // condition variable lets the test wait for the news.
    struct Call final : CallThreads::Completion {
        grpc::ClientContext context_;
        std::mutex mutex;
        std::condition_variable told;
        std::optional<grpc::Status> notStartedWith;
        bool finishedCalled = false;
        grpc::ClientContext& context() override { return context_; }
        void finished() noexcept override {
            std::lock_guard lock(mutex);
            finishedCalled = true;
        }
        void notStarted(const grpc::Status& why) noexcept override {
            std::lock_guard lock(mutex);
            notStartedWith = why;
            told.notify_all();
        }
    } call;
    CallThreads threads;
    std::thread::id startedOn;
    // The start function throws, which stands for a call that could not be begun. startAsync
    // itself still returns true, since the hand-over to the other thread worked.
    ASSERT_TRUE(threads.startAsync(call, [&](grpc::CompletionQueue&) {
        startedOn = std::this_thread::get_id();
        throw std::runtime_error("no memory for the call");
    }));
    std::unique_lock lock(call.mutex);
    // The condition is tested under the lock, so news that came before this wait is not missed.
    // Taking the lock also makes the write to startedOn visible here.
    ASSERT_TRUE(call.told.wait_for(lock, std::chrono::seconds(10),
                                   [&] { return call.notStartedWith.has_value(); }));
    EXPECT_NE(startedOn, std::this_thread::get_id());
    // The exception's text becomes the message of an INTERNAL status, and finished must not be
    // called as well.
    EXPECT_EQ(call.notStartedWith->error_code(), grpc::StatusCode::INTERNAL);
    EXPECT_EQ(call.notStartedWith->error_message(), "no memory for the call");
    EXPECT_FALSE(call.finishedCalled);
    lock.unlock();
    // The count may drop a little after notStarted was called, so it is polled. Waiting for it
    // also keeps call and threads alive until the other thread is through with them.
    EXPECT_TRUE(spinUntil([&] { return threads.running() == 0; }));
}

// Its outbound groups and connection tests never end until the caller
// cancels.
class EndlessEngine final : public pcore::Core::Service {
public:
    grpc::Status MainOutboundsInfo(grpc::ServerContext* context, const pcommon::Empty*,
                                   grpc::ServerWriter<pcore::OutboundGroupList>* writer) override {
        // The first message tells the listener that the call has reached the engine; after it the
        // method polls for the cancellation every 10 ms.
        writer->Write(pcore::OutboundGroupList());
        while (!context->IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return grpc::Status::OK;
    }
    // Nor does a connection test.
    grpc::Status UrlTest(grpc::ServerContext* context, const pcore::UrlTestRequest*,
                         pcommon::Response*) override {
        // An unanswered call gives the client no sign of having arrived, so the count is what a
        // test can wait for.
        ++testsIn;
        while (!context->IsCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return grpc::Status::OK;
    }
    std::atomic<int> testsIn = 0;
};

TEST(CoreClientExit, ExitingWithAStreamOpenCancelsItsCall) {
    // This style starts the test binary afresh for the child instead of only forking, which
    // matters in a process where gRPC already has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must leave with code 0, which takes one message received and one call still
    // running at the moment of the exit. std::exit does not unwind the block, so neither the
    // server nor the subscription is closed by its destructor; the process can end only if the
    // exit itself gets rid of the running call.
    EXPECT_EXIT(
        {
            EndlessEngine engine;
            int port = 0;
            const auto server = serve(engine, port);
            // Never ended by the test; kept reachable, so the leak checker of
            // sanitiser builds stays quiet.
            static auto* groups = new Collected<pcore::OutboundGroupList>;
            static auto* client = new CoreClient(channelTo("127.0.0.1", port), "secret");
            static auto* open =
                new Subscription(groups->listen(client->mainOutboundsInfo(pcommon::Empty())));
            ASSERT_TRUE(open->active());
            spinUntil([] { return !groups->messages.empty(); });
            std::exit(groups->messages.size() == 1 && CallThreads::instance().running() == 1 ? 0
                                                                                             : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CoreClientExit, ExitingWithUnaryCallsUnansweredCancelsThem) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The same for three unary calls. The exit happens only once all three are inside the engine,
    // so they are really waiting for an answer and not merely about to be sent. The tasks are kept
    // in a vector that is never freed, so dropping them cannot be what ends the calls.
    EXPECT_EXIT(
        {
            static auto* engine = new EndlessEngine;
            int port = 0;
            const auto server = serve(*engine, port);
            static auto* client = new CoreClient(channelTo("127.0.0.1", port), "secret");
            static auto* asked = new std::vector<Fallible<pcommon::Response>>;
            for (int i = 0; i < 3; ++i) asked->push_back(client->urlTest(pcore::UrlTestRequest()));
            spinUntil([] { return engine->testsIn == 3; });
            std::exit(engine->testsIn == 3 && CallThreads::instance().running() == 3 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CoreMessages, WireguardConfigIsCompactJsonUnderItsJsonNames) {
    pcore::WarpWireguardConfig config;
    config.set_local_address_ipv4("172.16.0.2/32");
    config.set_private_key("key");
    // The address was set before the key, yet the key comes first: the order is fixed and does not
    // follow the setters. Fields not set are left out rather than written as empty strings.
    EXPECT_EQ(CoreMessages::wireguardConfigJson(config),
              QStringLiteral(R"({"private-key":"key","local-address-ipv4":"172.16.0.2/32"})"));
    config.set_client_id("c");
    config.set_peer_public_key("p");
    config.set_local_address_ipv6("::2/128");
    EXPECT_EQ(
        CoreMessages::wireguardConfigJson(config),
        QStringLiteral(R"({"private-key":"key","local-address-ipv4":"172.16.0.2/32",)"
                       R"("local-address-ipv6":"::2/128","peer-public-key":"p","client-id":"c"})"));
}

}  // namespace
}  // namespace quillon::test
