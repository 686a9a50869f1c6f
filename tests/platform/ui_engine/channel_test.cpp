/*
 * Puts a host end and a library end of the same engine in one process and checks what crosses
 * between them. A call goes from a MethodChannel on one side to the handler set under the same
 * name on the other, and its answer comes back through the MethodResult handed to that handler;
 * events go from host to library through a sink. Calls and answers need the event loop to run, so
 * the tests wait with await or spinUntil for what must come, and spin briefly where something
 * extra could still arrive.
 */
#include "support/support.hpp"

#include "ui_engine/app_library.hpp"
#include "ui_engine/engine.hpp"
#include "ui_engine/engine_client.hpp"
#include "ui_engine/event_channel.hpp"
#include "ui_engine/method_channel.hpp"

#include <gtest/gtest.h>

#include <QThread>
#include <QWidget>

#include <thread>

namespace quillon::platform {
namespace {

using test::await;

// The host's end and the library's end of one engine, joined through the C table.
struct Ends {
    // The order matters: library is built from engine.api(), so the engine must come first.
    // Destruction runs in reverse, so this reference to the client is released while the engine
    // still exists.
    Engine engine{nullptr};
    std::shared_ptr<EngineClient> library = EngineClient::connect(engine.api());
};

TEST(ChannelTest, CallsReachTheOtherSideAndEveryAnswerKindComesBack) {
    Ends ends;
    MethodChannel host(ends.engine.messenger(), "com.pelmark.app/method");
    QVariant seen;
    host.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        // Kept so the test can compare what the handler received with the map that was sent.
        seen = call.arguments;
        if (call.method == "start")
            result.success(true);
        else if (call.method == "fail")
            result.error("SETUP_CONNECTION", QStringLiteral("refused"));
        else if (call.method == "bare")
            result.error("INVALID_ARGS");
        else
            result.notImplemented();
    });
    MethodChannel library(ends.library, "com.pelmark.app/method");

    QVariantMap args{{"configContent", "{}"}, {"deviceId", "mac_1"}};
    auto ok = await(library.call("start", args));
    ASSERT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok.value(), QVariant(true));
    EXPECT_EQ(seen, QVariant(args));

    auto failed = await(library.call("fail"));
    ASSERT_TRUE(failed.isError());
    EXPECT_EQ(failed.error(),
              (MethodError{"SETUP_CONNECTION", QStringLiteral("refused"), QVariant()}));
    // A message left out comes back as nullopt, which differs from an empty text.
    EXPECT_EQ(await(library.call("bare")).error(),
              (MethodError{"INVALID_ARGS", std::nullopt, QVariant()}));
    // Method names are case-sensitive: "Start" matches none of the handler's branches and ends in
    // notImplemented().
    EXPECT_TRUE(await(library.call("Start")).isNotImplemented());
    // A channel nobody answers.
    EXPECT_TRUE(await(MethodChannel(ends.library, "com.pelmark.app/installed_apps").call("get"))
                    .isNotImplemented());
}

TEST(ChannelTest, TheUnansweredCallSwitchKeepsOnlyThatCallsAnswerFromTheLibrary) {
    // Declared outside the block because the callback that fills it runs as late as the
    // destruction of Ends.
    QList<MethodResponse> stopAnswers;
    {
        // The value is a channel name, a '#' and a method. It is set only while Ends is built,
        // which is enough for the switch to hold afterwards, and removing it at once keeps it away
        // from engines made by later tests.
        qputenv("QUILLON_ENGINE_UNANSWERED_CALL", "com.pelmark.app/method#stop");
        Ends ends;
        qunsetenv("QUILLON_ENGINE_UNANSWERED_CALL");
        MethodChannel host(ends.engine.messenger(), "com.pelmark.app/method");
        MethodChannel other(ends.engine.messenger(), "other");
        QStringList reached;
        auto answer = [&](const MethodCall& call, MethodResult result) {
            reached << call.method;
            result.success(true);
        };
        host.setMethodCallHandler(answer);
        other.setMethodCallHandler(answer);

        MethodChannel library(ends.library, "com.pelmark.app/method");
        library.invokeMethod("stop", {}, [&](const MethodResponse& r) { stopAnswers << r; });
        // Calls behind it, of the same method elsewhere too, are answered (and
        // answers keep their order, so the stop's would be in by then).
        EXPECT_TRUE(await(library.call("start")).isSuccess());
        EXPECT_TRUE(await(MethodChannel(ends.library, "other").call("stop")).isSuccess());
        // The first "stop" did reach the host's handler, which answered success(true); only its
        // answer is held back. The "stop" on the channel "other" differs in channel name, so it is
        // answered as usual.
        EXPECT_EQ(reached, QStringList({"stop", "start", "stop"}));
        EXPECT_TRUE(stopAnswers.isEmpty());
    }
    // Only the library's end, as it goes, answers the held call: with nothing.
    test::spin(std::chrono::milliseconds(20));
    ASSERT_EQ(stopAnswers.size(), 1);
    // The host's success(true) is not what arrives, even now.
    EXPECT_TRUE(stopAnswers[0].isNotImplemented());
}

TEST(ChannelTest, TheLibrarysEndAnswersItsPendingCallsWithNothingWhenItClosesOrTheViewGoes) {
    // A raw pointer, since the test deletes the view itself while the engine object is still in
    // scope.
    auto* view = new QWidget;
    Engine engine(view);
    auto first = EngineClient::connect(engine.api());
    auto second = EngineClient::connect(engine.api());
    // The host keeps every call and answers none until told.
    std::vector<MethodResult> held;
    // The channel object is a temporary, yet its handler stays registered on the messenger after
    // this statement.
    MethodChannel(engine.messenger(), "held").setMethodCallHandler(
        [&](const MethodCall&, MethodResult result) { held.push_back(result); });
    QStringList answers;
    // Builds a callback labelled with its caller. The label is captured by value because the
    // callback runs after record has returned, while answers is a local that outlasts it.
    auto record = [&](const QString& who) {
        return [&answers, who](const MethodResponse& r) {
            answers << who + (r.isNotImplemented() ? ": nothing" : ": answered");
        };
    };
    // The library listens to the host on a channel of its own.
    int hostCalls = 0;
    MethodChannel(first, "to library").setMethodCallHandler([&](const MethodCall&, MethodResult r) {
        ++hostCalls;
        r.success();
    });
    MethodChannel(first, "held").invokeMethod("a", {}, record("first"));
    MethodChannel(second, "held").invokeMethod("b", {}, record("second"));
    // Both calls must be with the host before an end closes. They were sent in this order, so
    // held[0] belongs to "first" and held[1] to "second".
    ASSERT_TRUE(test::spinUntil([&] { return held.size() == 2; }));

    // Closing one end answers its call at once, and only its call.
    first->close();
    // Checked without spinning: the answer has to be given inside close() itself.
    EXPECT_EQ(answers, QStringList{"first: nothing"});
    // The host's late answer finds nothing left to answer.
    held[0].success(true);
    // Leaves time for a wrong second answer to show up before the list is compared again.
    test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(answers, QStringList{"first: nothing"});
    // Its handlers went with it, and a later call hears nothing back.
    EXPECT_TRUE(await(MethodChannel(engine.messenger(), "to library").call("x")).isNotImplemented());
    EXPECT_EQ(hostCalls, 0);
    EXPECT_TRUE(await(MethodChannel(first, "held").call("c")).isNotImplemented());
    // Still two: the call made on the closed end was answered without reaching the host's handler.
    EXPECT_EQ(held.size(), 2u);

    // The view going takes the engine with it: the other end's call is answered.
    delete view;
    // Again no spin in between, so the pending call is answered during the deletion of the view.
    EXPECT_EQ(answers, QStringList({"first: nothing", "second: nothing"}));
    EXPECT_EQ(second->view(), nullptr);
    // The host may still hold a result whose call was already answered; using it must leave the
    // count at two.
    held[1].success(true);
    test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(answers.size(), 2);
}

TEST(ChannelTest, AnswersFromOtherThreadsArriveOnTheUiThreadOnce) {
    Ends ends;
    MethodChannel host(ends.engine.messenger(), "slow");
    std::vector<std::thread> workers;
    // The handler returns before its worker has answered, so the worker takes its own copy of
    // result. Both copies of the call's answer path are used off the UI thread here.
    host.setMethodCallHandler([&](const MethodCall&, MethodResult result) {
        workers.emplace_back([result] {
            result.success(QStringLiteral("first"));
            result.success(QStringLiteral("second"));
        });
    });
    int answers = 0;
    QThread* answeredOn = nullptr;
    // The counters need no lock because this callback is expected on the UI thread, the one that
    // also reads them.
    MethodChannel(ends.library, "slow").invokeMethod("go", {}, [&](const MethodResponse& r) {
        ++answers;
        answeredOn = QThread::currentThread();
        EXPECT_EQ(r.value(), QVariant(QStringLiteral("first")));
    });
    ASSERT_TRUE(test::spinUntil([&] { return answers > 0; }));
    test::spin(std::chrono::milliseconds(20));
    // A std::thread must be joined before it is destroyed, or the program terminates.
    for (auto& w : workers) w.join();
    // Two success() calls give one answer, and the check in the callback shows it is the earlier
    // one.
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answeredOn, qApp->thread());
}

TEST(ChannelTest, HostCallsReachTheLibrarysHandler) {
    Ends ends;
    MethodChannel library(ends.library, "com.pelmark.app/method");
    QStringList calls;
    library.setMethodCallHandler([&](const MethodCall& call, MethodResult result) {
        calls << call.method;
        result.success();
    });
    auto r = await(MethodChannel(ends.engine.messenger(), "com.pelmark.app/method")
                       .call("systemExtensionNeedsApproval"));
    EXPECT_TRUE(r.isSuccess());
    EXPECT_EQ(calls, QStringList{"systemExtensionNeedsApproval"});
    // A handler dropped without answering still answers once, with nothing.
    library.setMethodCallHandler([](const MethodCall&, MethodResult) {});
    // The empty handler has replaced the recording one. Its MethodResult is destroyed when it
    // returns, and that is what releases the waiting caller.
    EXPECT_TRUE(await(MethodChannel(ends.engine.messenger(), "com.pelmark.app/method").call("x"))
                    .isNotImplemented());
}

// A stream source that keeps the sink of each accepted listen, so a test can send through old and
// new ones at will. A refused listen returns its error before a sink is stored and so does not
// raise the number.
class Counter : public StreamHandler {
public:
    std::optional<MethodError> onListen(const QVariant& args, EventSink sink) override {
        if (args == QVariant("refuse")) return MethodError{"NO", QStringLiteral("refused"), {}};
        // Stored before the first event is sent, so the size already counts this listener: the
        // first gets n = 1, the second n = 2.
        sinks.push_back(sink);
        sink.success(QVariantMap{{"n", qint64(sinks.size())}});
        return std::nullopt;
    }
    std::optional<MethodError> onCancel(const QVariant&) override {
        ++cancels;
        return std::nullopt;
    }
    std::vector<EventSink> sinks;
    int cancels = 0;
};

TEST(ChannelTest, EventsFlowFromListenUntilCancelToTheNewestListener) {
    Ends ends;
    auto handler = std::make_shared<Counter>();
    EventChannel(ends.engine.messenger(), "events").setStreamHandler(handler);
    EventChannel library(ends.library, "events");

    QVariantList events;
    library.listen({}, [&](const QVariant& e) { events << e; });
    ASSERT_TRUE(test::spinUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(events[0], QVariant(QVariantMap{{"n", qint64(1)}}));

    // Listens again without cancelling. Both callbacks append to the same list, so the second
    // listener's greeting makes its size 2.
    library.listen({}, [&](const QVariant& e) { events << e; });
    ASSERT_TRUE(test::spinUntil([&] { return events.size() == 2; }));
    EXPECT_FALSE(handler->sinks[0].isActive());
    // Sent ahead of "fresh" on purpose: had it got through, it would be the third event, and the
    // check of events[2] would fail.
    handler->sinks[0].success("stale");
    handler->sinks[1].success("fresh");
    ASSERT_TRUE(test::spinUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events[2], QVariant("fresh"));

    library.cancel();
    // Waits until the host has handled the cancel, so the next event is certainly sent after it.
    ASSERT_TRUE(test::spinUntil([&] { return handler->cancels == 1; }));
    handler->sinks[1].success("after cancel");
    test::spin(std::chrono::milliseconds(20));
    EXPECT_EQ(events.size(), 3);

    std::optional<MethodError> error;
    // The error that onListen returns reaches the library through the second callback, not as an
    // event.
    library.listen(
        "refuse", [&](const QVariant& e) { events << e; },
        [&](const MethodError& e) { error = e; });
    ASSERT_TRUE(test::spinUntil([&] { return error.has_value(); }));
    EXPECT_EQ(error->code, "NO");
}

TEST(ChannelTest, TheEngineRunsTheLibrarysEntryPointByFileName) {
    Engine engine(nullptr);
    auto entry = AppLibrary::entry();
    // The result has two layers: has_value() tells whether the entry point could be run, and the
    // value is the status it returned.
    auto status = entry(engine.api());
    ASSERT_TRUE(status.has_value()) << status.error().toStdString();
    // Without a view there is nothing to show the application in.
    EXPECT_NE(*status, 0);

    auto missing =
        AppLibrary::entry(QStringLiteral("/nonexistent/libquillon-app.so"))(engine.api());
    EXPECT_FALSE(missing.has_value());
}

}  // namespace
}  // namespace quillon::platform
