// A client keeps its connections for its next requests, and every request
// that reaches the server is still one try the retry rule counted.
#include "features/auth/data/api_http_client.hpp"
#include "http_client_fixture.hpp"
#include "raw_answer_server.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::RawAnswerServer;
using After = RawAnswerServer::After;

using test::kAgent;
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nok";

class KeptConnectionsTest : public test::RecordedRetriesTest {
protected:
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

TEST_F(KeptConnectionsTest, ARetryGoesOutOnAFreshConnection) {
    server.answers(
        {"HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nwait", kOk}, After::keep);
    AppHttpClient client(kAgent, options());
    EXPECT_EQ(test::await(client.get(server.url())).status, 200);
    EXPECT_EQ(waits, Waits{1s});
    EXPECT_EQ(server.requests(), 2);
    EXPECT_EQ(server.connections(), 2);
}

// The server reads the next request on a kept connection and hangs up: the
// request may have been acted on, so it is not sent again within its try.
// The try fails, and only the retry rule sends it again.
TEST_F(KeptConnectionsTest, AKeptConnectionLostBeforeTheAnswerEndsItsTry) {
    server.answer(kOk, After::hangUpOnNext);
    AppHttpClient client(kAgent, options());
    EXPECT_EQ(test::await(client.get(server.url())).status, 200);
    EXPECT_EQ(test::await(client.get(server.url())).status, 200);
    EXPECT_EQ(waits, Waits{1s});
    EXPECT_EQ(server.requests(), 3);  // two calls, one retry

    // The account client has no retries: the call fails.
    ApiHttpClient account(accountOptions());
    EXPECT_EQ(test::await(account.send(post())).status, 200);
    const auto error = httpErrorOf(account.send(post()));
    EXPECT_EQ(error.kind, HttpErrorKind::connectionError);
    EXPECT_TRUE(error.message.contains(QStringLiteral("closed"))) << error.message.toStdString();
    EXPECT_EQ(server.requests(), 5);
}

}  // namespace
}  // namespace quillon
