// A client keeps its connections for its next requests, and every request
// that reaches the server is still one try the retry rule counted.
#include "core/http_client/http_client_provider.hpp"
#include "core/http_client/tunnel_routes.hpp"
#include "features/auth/data/api_http_client.hpp"
#include "http_client_fixture.hpp"
#include "raw_answer_server.hpp"

#include <gtest/gtest.h>

#include <QFile>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::RawAnswerServer;
using After = RawAnswerServer::After;

using test::kAgent;
// Content-Length matches the body to the byte in both answers, so the client knows where each one
// ends and can reuse the connection. The bodies differ so that a test can tell which answer a call
// received.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";
const std::string kKept =
    "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 4\r\n\r\nkept";

// Tests that need counts starting from zero for each case declare a local server that hides the
// fixture's one.
class KeptConnectionsTest : public test::RecordedRetriesTest {
protected:
    // No recording sleep is passed here, so `waits` only shows the retries of clients built with
    // `options()`.
    ApiClientOptions accountOptions() const {
        return {.baseUrl = QUrl(server.url(QStringLiteral("/api/v1")))};
    }
    static ApiRequest post() {
        return {.method = "POST",
                .path = QStringLiteral("/vpn/preflight/"),
                .body = nlohmann::ordered_json{{"device_id", "d"}}};
    }

    RawAnswerServer server;
};

using test::httpErrorOf;

TEST_F(KeptConnectionsTest, SequentialCallsOfOneClientShareOneConnectionUntilItGoes) {
    server.answer(kOk, After::keep);
    {
        // The block ends the client's life before the account client starts, so the two cannot
        // overlap in the counts below.
        AppHttpClient client(kAgent, options());
        EXPECT_EQ(test::await(client.get(server.url())).body, HttpBody(QStringLiteral("ok")));
        EXPECT_EQ(test::await(client.download(server.url(), home.file(QStringLiteral("f.txt"))))
                      .status,
                  200);
        EXPECT_EQ(test::await(client.get(server.url())).status, 200);
        EXPECT_EQ(server.requests(), 3);
        EXPECT_EQ(server.connections(), 1);
    }
    {
        // The server's counts run on from the first block: 3 + 3 requests make 6, and one more
        // connection makes 2. Another client does not take over the first one's connection.
        ApiHttpClient account(accountOptions());
        EXPECT_EQ(test::await(account.send({.path = QStringLiteral("/auth/me/")})).status, 200);
        EXPECT_EQ(test::await(account.send(post())).status, 200);
        EXPECT_EQ(test::await(account.send({.path = QStringLiteral("/vpn/stats/")})).status, 200);
        EXPECT_EQ(server.requests(), 6);
        EXPECT_EQ(server.connections(), 2);
    }
    // The connections close with their clients.
    EXPECT_TRUE(test::spinUntil([&] { return server.idle(); }));
    EXPECT_TRUE(waits.empty());
}

// The 503 carries its full 4-byte body and leaves the connection open, so it could be reused. Two
// connections for two requests show that the retry did not do so.
TEST_F(KeptConnectionsTest, ARetryGoesOutOnAFreshConnection) {
    server.answers(
        {"HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nwait", kOk}, After::keep);
    AppHttpClient client(kAgent, options());
    EXPECT_EQ(test::await(client.get(server.url())).status, 200);
    // The one-second delay is recorded, not slept through.
    EXPECT_EQ(waits, Waits{1s});
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(server.connections(), 2);
}

// A kept connection never costs a failure, a smuggled answer or a wait that a
// fresh connection would not: each case, for each caller.
enum class KeptCaller { get, download, accountGet, accountPost };

// Both counts are totals over the two calls to a new server, so the first call is included. Three
// requests over two connections means the first call, the request that got no answer, and its
// repeat on a fresh connection.
struct KeptCase {
    const char* name;
    After after;
    // Done to the kept connection between the two calls.
    std::function<void(RawAnswerServer&, AppHttpClient&, ApiHttpClient&)> between;
    // What the server saw of the two calls.
    int requests;
    int connections;
    // The second call fails (a POST the server may have read).
    bool postFails = false;
};

std::vector<KeptCase> keptCases() {
    return {
        {"bytes sent unasked after an answer", After::keep,
         [](RawAnswerServer& server, AppHttpClient&, ApiHttpClient&) {
             // This is a complete, well-formed answer. A client that reused the connection would
             // take it for the reply to its next request, and the later check for "kept" would
             // fail.
             server.sendOnOpen("HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\nSMUGGLED");
             // The second call must not start before the stray bytes have arrived, or it could go
             // out on a connection that still looks clean.
             EXPECT_TRUE(test::spinUntil([&] { return server.clientsHaveInput(); }));
         },
         2, 2},
        {"junk sent unasked after an answer", After::keep,
         [](RawAnswerServer& server, AppHttpClient&, ApiHttpClient&) {
             // The space ends the hex escape; a hex digit directly after it would be read as part
             // of the same character.
             server.sendOnOpen("\x01\x02 junk");
             EXPECT_TRUE(test::spinUntil([&] { return server.clientsHaveInput(); }));
         },
         2, 2},
        {"reset while idle", After::keep,
         [](RawAnswerServer& server, AppHttpClient&, ApiHttpClient&) {
             server.resetOpen();
             EXPECT_TRUE(test::spinUntil([&] { return server.idle(); }));
             EXPECT_TRUE(test::spinUntil([&] { return server.clientsHaveInput(); }));
         },
         2, 2},
        // The server reads the next request and hangs up: a GET goes out once
        // more on a fresh connection; a POST may have been acted on.
        {"closed as the next request arrives", After::hangUpOnNext,
         [](RawAnswerServer&, AppHttpClient&, ApiHttpClient&) {}, 3, 2, true},
        {"the tunnel's routes changed", After::keep,
         [](RawAnswerServer& server, AppHttpClient& client, ApiHttpClient& account) {
             // The step is not told which caller is running, so it drops the connections of both
             // clients.
             client.dropConnections();
             account.dropConnections();
             // The idle connection closes now, not at the next request.
             EXPECT_TRUE(test::spinUntil([&] { return server.idle(); }));
         },
         2, 2},
    };
}

// Indexed by the value of KeptCaller, so the order must follow the enum: accountPost is 3 and
// picks "account POST".
constexpr const char* kCallerNames[] = {"get", "download", "account GET", "account POST"};

TEST_F(KeptConnectionsTest, AKeptConnectionCostsNothingAFreshOneWouldNot) {
    const QString path = home.file(QStringLiteral("configs/kept.json"));
    for (const auto& c : keptCases()) {
        for (const KeptCaller caller :
             {KeptCaller::get, KeptCaller::download, KeptCaller::accountGet, KeptCaller::accountPost}) {
            SCOPED_TRACE(std::string(c.name) + ", " + kCallerNames[int(caller)]);
            // A new server for each pair of case and caller keeps the counts independent. It is
            // declared before the clients, so they are destroyed first.
            RawAnswerServer server;
            server.answers({kOk, kKept}, c.after);
            waits.clear();
            AppHttpClient client(kAgent, options());
            ApiHttpClient account(
                ApiClientOptions{.baseUrl = QUrl(server.url(QStringLiteral("/api/v1")))});
            // Each use starts a new call of the same kind. The POST leaves the switch and returns
            // at the end, which gives every path a return value.
            const auto call = [&] {
                switch (caller) {
                    case KeptCaller::get:
                        return client.get(server.url());
                    case KeptCaller::download:
                        return client.download(server.url(), path);
                    case KeptCaller::accountGet:
                        return account.send({.path = QStringLiteral("/auth/me/")});
                    case KeptCaller::accountPost:
                        break;
                }
                return account.send(post());
            };
            // A failed call is reported and the next case runs.
            const auto answered = [&]() -> std::optional<HttpResponse> {
                // Only FailureException is turned into a test failure and an empty result; any
                // other exception leaves the test.
                try {
                    return test::await(call());
                } catch (const FailureException& e) {
                    ADD_FAILURE() << e.what();
                    return std::nullopt;
                }
            };
            const auto first = answered();
            if (!first) continue;
            EXPECT_EQ(first->status, 200);
            c.between(server, client, account);
            if (c.postFails && caller == KeptCaller::accountPost) {
                // This goes round `answered`, which would report the expected error as a test
                // failure.
                const auto error = httpErrorOf(call());
                EXPECT_EQ(error.kind, HttpErrorKind::connectionError);
                // With 3 requests listed for the case, a POST must stop at 2: the first call and
                // the one left unanswered. A third would mean it was sent twice.
                EXPECT_EQ(server.requests(), c.requests - 1);
                continue;
            }
            const auto second = answered();
            if (!second) continue;
            EXPECT_EQ(second->status, 200);
            // The second download goes to the same path as the first, so the file must hold
            // exactly "kept", with nothing left of "ok".
            if (caller == KeptCaller::download) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), QByteArray("kept"));
            } else {
                EXPECT_EQ(second->body, HttpBody(QStringLiteral("kept")));
            }
            EXPECT_EQ(server.requests(), c.requests);
            EXPECT_EQ(server.connections(), c.connections);
            // The repeat after a hang-up must not pass through the retry delay either.
            EXPECT_TRUE(waits.empty());
        }
    }
}

// A call under way keeps its own connection until it ends; the client's
// idle ones close when the routes change, not once that call ends.
TEST_F(KeptConnectionsTest, IdleConnectionsCloseAtOnceWhileAnotherCallIsUnderWay) {
    for (const bool viaAccount : {false, true}) {
        SCOPED_TRACE(viaAccount ? "account client" : "general client");
        RawAnswerServer server;
        RawAnswerServer busy;
        // Ten bytes are promised and three sent, so the call cannot complete and stays under way
        // until it is cancelled.
        busy.answer("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel", After::holdOpen);
        // The redirect goes over the kept connection, which is idle again
        // while the call waits on the other server.
        const std::string toBusy = "HTTP/1.1 302 Found\r\nLocation: " +
                                   busy.url(QStringLiteral("/held")).toStdString() +
                                   "\r\nContent-Length: 0\r\n\r\n";
        // The answers are used in order: the first call, the redirect that leads to the busy
        // server, and the last call after the drop.
        server.answers({kOk, toBusy, kKept}, After::keep);
        AppHttpClient client(kAgent, options());
        ApiHttpClient account(ApiClientOptions{.baseUrl = QUrl(server.url(QStringLiteral("/api/v1")))});
        const auto call = [&](std::optional<CancelToken> token = {}) {
            return viaAccount ? account.send({.path = QStringLiteral("/auth/me/"), .cancelToken = token})
                              : client.download(server.url(), QString(), token);
        };
        EXPECT_EQ(test::await(call()).status, 200);
        CancelToken token;
        // The task is kept without being awaited, so the test can act while the call is in
        // progress.
        auto waiting = call(token);
        // Once the busy server has the request, the redirect has been followed and the first
        // connection is idle again. Dropping earlier could hit it while in use.
        ASSERT_TRUE(test::spinUntil([&] { return busy.requests() == 1; }));
        EXPECT_EQ(server.connections(), 1);
        viaAccount ? account.dropConnections() : client.dropConnections();
        EXPECT_TRUE(test::spinUntil([&] { return server.idle(); }));
        // The drop must spare the connection that is still receiving its body.
        EXPECT_FALSE(busy.idle());
        token.cancel();
        EXPECT_EQ(httpErrorOf(std::move(waiting)).kind, HttpErrorKind::cancelled);
        // The cancelled call's connection has an unfinished body and cannot serve another request,
        // so it has to close.
        EXPECT_TRUE(test::spinUntil([&] { return busy.idle(); }));
        EXPECT_EQ(test::await(call()).body, HttpBody(QStringLiteral("kept")));
        EXPECT_EQ(server.requests(), 3);
        // The first connection carried two requests and the last call opened the second. The held
        // request counts on the other server.
        EXPECT_EQ(server.connections(), 2);
    }
    EXPECT_TRUE(waits.empty());
}

// Where the connection says the tunnel came up or went down, the client of
// the container connects afresh.
TEST_F(KeptConnectionsTest, TheContainersClientConnectsAfreshWhenTheRoutesChange) {
    server.answer(kOk, After::keep);
    Container c(Environment::dev);
    // The override comes before the first `get` of the provider, so the client under test is built
    // with the recorded delays.
    c.overrideWith<HttpClientProvider>(
        [this](Container& c) { return std::make_unique<HttpClientProvider>(c, kAgent, options()); });
    // The same client is used throughout: a route change replaces its connections, not the client.
    AppHttpClient& client = c.get<HttpClientProvider>().client();
    auto& routes = c.get<TunnelRoutes>();
    EXPECT_EQ(test::await(client.get(server.url())).status, 200);
    routes.setUp(false);  // no change: the connection stays
    EXPECT_EQ(test::await(client.get(server.url())).status, 200);
    EXPECT_EQ(server.connections(), 1);
    routes.setUp(true);
    // Waiting before the next request shows that the change itself closes the connection.
    EXPECT_TRUE(test::spinUntil([&] { return server.idle(); }));
    EXPECT_EQ(test::await(client.get(server.url())).status, 200);
    routes.setUp(false);
    EXPECT_TRUE(test::spinUntil([&] { return server.idle(); }));
    EXPECT_EQ(test::await(client.get(server.url())).status, 200);
    EXPECT_EQ(server.requests(), 4);
    // One connection served the first two requests, and each of the two real changes led to one
    // more: 1 + 1 + 1.
    EXPECT_EQ(server.connections(), 3);
}

}  // namespace
}  // namespace quillon
