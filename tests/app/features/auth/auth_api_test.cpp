/*
 * Runs the account API client against a local service that records each request and can hold,
 * script or expire its answers. The fixture's client takes its tokens from plain members through
 * callbacks and writes refreshed ones back to them, so a test sets the tokens, makes a call, then
 * compares the result with the recorded requests and the delivered tokens. The tests follow a
 * request through a 401, one refresh and one retry, and check when that road must stop early. The
 * rest cover how the pre-connect check sorts answers into failures, how records read odd JSON, and
 * which overrides of the API address are taken. The last two groups need no service, and the
 * address test changes a process-wide environment variable.
 */
#include "account_fixture.hpp"
#include "features/auth/model/auth_exceptions.hpp"

#include <QDateTime>

namespace quillon {
namespace {

using nlohmann::json;
using test::AccountService;
using test::Answer;
using test::apiPath;
using test::httpErrorOf;

// An API client over fixed callbacks: the tokens are plain values here.
class AuthApiTest : public test::AccountFixture {
protected:
    // Built at the first call and kept for the whole test. The callbacks read the members each
    // time they run, so tokens changed after the client exists still count; the base URL is fixed
    // at that first call.
    AuthApi& client() {
        if (!m_api) {
            AuthApiCallbacks callbacks{
                [this] { return access; },
                [this]() -> QCoro::Task<std::optional<QString>> {
                    // Counted before the value is chosen: the first read gives refresh, and from
                    // the second on refreshAfterwards wins if it is set. Set means engaged, so an
                    // empty string there counts as a value too.
                    ++refreshReads;
                    std::optional<QString> value =
                        refreshReads > 1 && refreshAfterwards ? refreshAfterwards : refresh;
                    co_return value;
                },
                [this](AuthTokensResponse tokens) -> QCoro::Task<> {
                    // Kept for the test's checks first, then written to the members that the other
                    // callbacks read, so that the retry after a refresh picks up the new access
                    // token.
                    delivered.push_back(tokens);
                    access = tokens.access;
                    refresh = tokens.refresh;
                    co_return;
                },
            };
            m_api = std::make_unique<AuthApi>(
                container, std::move(callbacks),
                ApiClientOptions{.baseUrl = QUrl(QString::fromStdString(service.apiBase()))});
        }
        return *m_api;
    }
    void useServiceTokens() {
        const auto t = service.signIn();
        access = QString::fromStdString(t.access);
        refresh = QString::fromStdString(t.refresh);
    }

    std::optional<QString> access;
    std::optional<QString> refresh;
    std::optional<QString> refreshAfterwards;  // what a later read gives
    // Matters only once refreshAfterwards is set; until then every read gives refresh.
    int refreshReads = 0;
    // Grows only when the client hands tokens over, so an empty list shows that the result of a
    // refresh was dropped.
    std::vector<AuthTokensResponse> delivered;

private:
    // Declared last and therefore destroyed first, before the members that its callbacks read.
    std::unique_ptr<AuthApi> m_api;
};

// Two calls leave with the same expired token. The refresh is held until both are refused, which
// forces the overlap that timing alone would only sometimes give.
TEST_F(AuthApiTest, ConcurrentUnauthorizedAnswersShareOneRefreshAndRetryWithTheNewToken) {
    useServiceTokens();
    // Copied now, because the delivery of the new tokens overwrites refresh.
    const std::string oldRefresh = refresh->toStdString();
    service.expireAccess();
    service.hold(apiPath("/auth/refresh/"));

    // QCoro tasks start when they are called, so both requests are under way before either is
    // awaited.
    auto me = client().me();
    auto stats = client().vpnStats();
    // Both 401 answers are in before the refresh answers.
    ASSERT_TRUE(test::spinUntil([&] {
        int refused = 0;
        for (const auto& r : service.requests()) refused += r.answered == 401;
        return refused == 2 && service.requests(apiPath("/auth/refresh/")).size() == 1;
    }));
    service.release(apiPath("/auth/refresh/"));
    EXPECT_EQ(test::await(std::move(me)).email, QStringLiteral("user@example.com"));
    EXPECT_EQ(test::await(std::move(stats)).deviceCount, 3);

    const auto refreshes = service.requests(apiPath("/auth/refresh/"));
    ASSERT_EQ(refreshes.size(), 1u);
    // The refresh token travels in the body; the expired access token is not sent along.
    EXPECT_FALSE(refreshes[0].has("Authorization"));
    EXPECT_EQ(refreshes[0].json(), json({{"refresh", oldRefresh}}));
    ASSERT_EQ(delivered.size(), 1u);
    // Read after the refresh, so this is the new access token that the second request of each call
    // must carry.
    const std::string bearer = "Bearer " + service.tokens().access;
    for (const auto& path : {apiPath("/auth/me/"), apiPath("/vpn/stats/")}) {
        const auto seen = service.requests(path);
        // Exactly two for each path: the refused request and its one retry.
        ASSERT_EQ(seen.size(), 2u) << path;
        EXPECT_EQ(seen[0].answered, 401);
        EXPECT_EQ(seen[1].header("Authorization"), bearer);
        EXPECT_EQ(seen[1].answered, 200);
    }
}

// A 401 whose answer comes after the refresh ended is retried with the
// token that refresh brought, without another refresh.
TEST_F(AuthApiTest, ALateUnauthorizedAnswerUsesTheTokenOfTheRefreshThatEnded) {
    useServiceTokens();
    service.expireAccess();
    // Keeps the first call's 401 back while vpnStats below goes through its own 401, refresh and
    // retry to the end.
    service.hold(apiPath("/auth/me/"));
    auto me = client().me();
    // The request must have reached the service before the refresh starts; otherwise it could
    // leave with the new token and would not be refused at all.
    ASSERT_TRUE(
        test::spinUntil([&] { return service.requests(apiPath("/auth/me/")).size() == 1; }));
    test::await(client().vpnStats());
    service.release(apiPath("/auth/me/"));
    EXPECT_TRUE(test::await(std::move(me)).email);

    // The single refresh is the one vpnStats caused; a second would mean the late 401 had started
    // its own.
    EXPECT_EQ(service.requests(apiPath("/auth/refresh/")).size(), 1u);
    const auto seen = service.requests(apiPath("/auth/me/"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].answered, 401);
    EXPECT_EQ(seen[1].header("Authorization"), "Bearer " + service.tokens().access);
}

TEST_F(AuthApiTest, RequestsCarryTheirHeadersAndQuery) {
    useServiceTokens();
    // Taken before the call, so a time stamp made for the request cannot be smaller.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    test::await(client().vpnStats());
    const auto seen = service.requests(apiPath("/vpn/stats/"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("Authorization"), "Bearer " + access->toStdString());
    EXPECT_EQ(seen[0].header("Accept"), "application/json");
    EXPECT_EQ(seen[0].header("Cache-Control"), "no-cache");
    EXPECT_EQ(seen[0].header("Pragma"), "no-cache");
    // A missing parameter reads as 0 and fails the comparison instead of throwing.
    EXPECT_GE(std::stoll(seen[0].param("_").value_or("0")), before);

    access.reset();  // no sign-in: no bearer
    // The plus and the ampersand have a meaning in form and query encoding; the JSON body must
    // bring them through unchanged.
    test::await(client().logout(QStringLiteral("r+1&x")));
    test::await(client().logout(std::nullopt));
    const auto logouts = service.requests(apiPath("/auth/logout/"));
    ASSERT_EQ(logouts.size(), 2u);
    EXPECT_FALSE(logouts[0].has("Authorization"));
    EXPECT_EQ(logouts[0].header("Content-Type"), "application/json");
    EXPECT_EQ(logouts[0].json(), json({{"refresh", "r+1&x"}}));
    // Without a refresh token the key is left out altogether rather than sent as null.
    EXPECT_EQ(logouts[1].json(), json::object());
}

// A 401 that the refresh cannot mend reaches the caller as it came.
TEST_F(AuthApiTest, AFailedRefreshPassesTheFirstErrorOn) {
    struct Case {
        const char* name;
        std::optional<QString> refreshToken;
        std::optional<Answer> refreshAnswer;  // none: the service's rules
        // 0 means that the client gives up without asking the service; 1 means that it asked and
        // could not use the answer.
        size_t refreshRequests;
    };
    // An absent and an empty token both count as none and cost no request. The last two rows
    // answer 200 but lack one of the two tokens: such a pair is a failed refresh, and neither half
    // of it is delivered.
    const Case cases[] = {
        {"no stored refresh token", std::nullopt, std::nullopt, 0},
        {"empty stored refresh token", QString(), std::nullopt, 0},
        {"refresh refused (and not refreshed itself)", QStringLiteral("stale"), std::nullopt, 1},
        {"answer without a refresh token", QStringLiteral("r"),
         Answer::json(200, {{"access", "a2"}, {"refresh", ""}}), 1},
        {"answer without an access token", QStringLiteral("r"),
         Answer::json(200, {{"refresh", "r2"}}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts below are absolute, so requests, scripts and deliveries of the round before
        // must go first.
        service.clearRequests();
        service.clearScripts();
        delivered.clear();
        access = QStringLiteral("expired");
        refresh = c.refreshToken;
        if (c.refreshAnswer) service.script("POST", apiPath("/auth/refresh/"), *c.refreshAnswer);
        const auto error = httpErrorOf(client().me());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), 401);
        EXPECT_EQ(service.requests(apiPath("/auth/refresh/")).size(), c.refreshRequests);
        // One request: without new tokens there is nothing to retry with.
        EXPECT_EQ(service.requests(apiPath("/auth/me/")).size(), 1u);
        EXPECT_TRUE(delivered.empty());
    }
}

TEST_F(AuthApiTest, ARetryRefusedAgainEndsWithTheFirstErrorAndNoSecondRefresh) {
    useServiceTokens();
    int answers = 0;
    // Refuses every request and numbers its answers, so the text in the error shows which of the
    // two reached the caller.
    service.script("GET", apiPath("/auth/me/"), [&](const test::RecordedRequest&) {
        return Answer::json(401, {{"detail", ++answers == 1 ? "first" : "second"}});
    });
    const auto error = httpErrorOf(client().me());
    ASSERT_TRUE(error && error->response);
    EXPECT_EQ(std::get<nlohmann::ordered_json>(error->response->body)["detail"], "first");
    // The first request and one retry. The retry's 401 ends the call, or a service that keeps
    // refusing would be asked for ever.
    EXPECT_EQ(service.requests(apiPath("/auth/me/")).size(), 2u);
    EXPECT_EQ(service.requests(apiPath("/auth/refresh/")).size(), 1u);
}

// Signed out (or signed in anew) while the refresh ran: its tokens are not
// handed over, so they cannot be stored for a session that is over.
TEST_F(AuthApiTest, TokensOfASessionThatEndedDuringTheRefreshAreDropped) {
    useServiceTokens();
    service.expireAccess();
    // The first read gives the token that is sent; the read after the refresh gives an empty one,
    // as after a sign-out. That difference tells the client that its session is over, and the
    // caller gets the 401.
    refreshAfterwards = QStringLiteral("");
    const auto error = httpErrorOf(client().me());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->status(), 401);
    EXPECT_EQ(service.requests(apiPath("/auth/refresh/")).size(), 1u);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(AuthApiTest, ABearerTokenNeverFollowsARedirectToAnotherOrigin) {
    // A second service on its own port: the same host, but another origin, since the port is part
    // of it.
    AccountService elsewhere;
    useServiceTokens();
    service.script("GET", apiPath("/auth/me/"),
                   Answer{307, "", "", {{"Location", elsewhere.apiBase() + "/auth/me/"}}});
    // Scripted, because this service issued no token and the request must arrive without one.
    elsewhere.script("GET", apiPath("/auth/me/"), Answer::json(200, {{"email", "x@example.com"}}));
    EXPECT_EQ(test::await(client().me()).email, QStringLiteral("x@example.com"));
    const auto seen = elsewhere.requests(apiPath("/auth/me/"));
    ASSERT_EQ(seen.size(), 1u);
    // The redirect is followed, as the e-mail above shows, but the header is left behind.
    EXPECT_FALSE(seen[0].has("Authorization"));
}

// The pre-connect check's reading of answers and errors.
TEST_F(AuthApiTest, PreflightOutcomes) {
    // What the caller sees: ok throws nothing, and each of the others stands for its own exception
    // type in the switch below.
    enum Outcome { ok, expired, limit, refused };
    struct Case {
        const char* name;
        Answer answer;
        Outcome outcome;
        std::optional<QString> message;  // of the refusal
    };
    const auto body = [](int status, json b) { return Answer::json(status, std::move(b)); };
    // Both 409 rows mean the device limit, with or without text. A 403 means it only if its text
    // speaks of a limit, in any case of letters or in Russian. The text is the first usable one:
    // null and blank values are passed over, a number becomes text, and what is found is not
    // trimmed. With no text at all a 422 is refused with a message naming the status.
    const Case cases[] = {
        {"200", body(200, {{"ok", true}}), ok, {}},
        {"204", Answer::empty(204), ok, {}},
        {"300 without a location", body(300, {{"detail", "choose"}}), ok, {}},
        {"404", body(404, {{"detail", "nope"}}), ok, {}},
        {"405", Answer::empty(405), ok, {}},
        {"409", body(409, {{"message", "too many"}}), limit, QStringLiteral("too many")},
        {"409 without a message", Answer::empty(409), limit, std::nullopt},
        {"403 with LIMIT in capitals", body(403, {{"detail", "Device LIMIT reached"}}), limit,
         QStringLiteral("Device LIMIT reached")},
        {"403 in Russian", body(403, {{"error", "Лимит устройств"}}), limit,
         QStringLiteral("Лимит устройств")},
        {"403 for another reason", body(403, {{"reason", "banned"}}), refused,
         QStringLiteral("banned")},
        {"422 without a body", Answer::empty(422), refused,
         QStringLiteral("VPN preflight failed with HTTP 422")},
        {"blank message, spaced detail", body(400, {{"message", "   "}, {"detail", "  spaced  "}}),
         refused, QStringLiteral("  spaced  ")},
        {"null message, numeric detail", body(400, {{"message", nullptr}, {"detail", 7}}), refused,
         QStringLiteral("7")},
        {"500 with a message", body(500, {{"detail", "down"}}), refused, QStringLiteral("down")},
        {"401 (no refresh token)", body(401, {{"detail", "expired"}}), expired,
         QStringLiteral("expired")},
    };
    useServiceTokens();
    // Without a refresh token the scripted 401 goes straight to the reading of the error; with
    // one, the client would refresh and send the request again.
    refresh.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service.clearScripts();
        service.clearRequests();
        service.script("POST", apiPath("/vpn/preflight/"), c.answer);
        std::optional<Failure> failure;
        try {
            test::await(client().vpnPreflight(QStringLiteral("mac_abc")));
        } catch (const FailureException& e) {
            failure = e.failure();
        }
        const auto seen = service.requests(apiPath("/vpn/preflight/"));
        // One request for each row: no outcome is retried.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].json(), json({{"device_id", "mac_abc"}}));
        switch (c.outcome) {
            case ok:
                EXPECT_FALSE(failure) << failure->toString().toStdString();
                break;
            case expired:
                EXPECT_EQ(failure, Failure(VpnAuthExpiredException{c.message}));
                break;
            case limit:
                EXPECT_EQ(failure, Failure(VpnDeviceLimitExceededException{c.message}));
                break;
            case refused:
                // Dereferences the message, so every refused row must have one; a limit row may go
                // without.
                EXPECT_EQ(failure, Failure(VpnPreflightException{*c.message}));
                break;
        }
    }
}

TEST_F(AuthApiTest, PreflightFailuresWithoutAMessageOfTheService) {
    useServiceTokens();
    // A 500 without a message: the HTTP error's own text.
    service.script("POST", apiPath("/vpn/preflight/"), Answer::empty(500));
    std::optional<Failure> failure;
    try {
        test::await(client().vpnPreflight(QStringLiteral("mac_abc")));
    } catch (const FailureException& e) {
        failure = e.failure();
    }
    ASSERT_TRUE(failure && failure->is<VpnPreflightException>());
    EXPECT_TRUE(failure->toString().startsWith(QStringLiteral("status 500")))
        << failure->toString().toStdString();

    // No answer at all reaches the same rule rather than escaping it.
    int closedPort = 0;
    {
        // Lives just long enough to take a port. Once it is gone nothing listens there, and a
        // connection fails without an HTTP answer.
        AccountService gone;
        closedPort = gone.port();
    }
    // Must be set before the client is built, because the options below read the address from the
    // current endpoints.
    qputenv("QUILLON_API_BASE",
            QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closedPort).toUtf8());
    auto owned = std::make_unique<AuthApi>(
        container, AuthApiCallbacks{[] { return std::optional<QString>(); }, {}, {}},
        ApiClientOptions{.baseUrl = ServiceEndpoints::current().apiBase});
    AuthApi& offline = *owned;
    // Cleared so that the failure of the first half cannot pass for this one.
    failure.reset();
    try {
        test::await(offline.vpnPreflight(QStringLiteral("mac_abc")));
    } catch (const FailureException& e) {
        failure = e.failure();
    }
    ASSERT_TRUE(failure && failure->is<VpnPreflightException>())
        << (failure ? failure->toString().toStdString() : "");
    EXPECT_FALSE(failure->toString().isEmpty());

    // And an HTTP error without any text gets the fixed one.
    EXPECT_EQ(
        preflight::fromError(HttpError{HttpErrorKind::connectionError, QString(), {}, {}, {}}),
        Failure(VpnPreflightException{QStringLiteral("VPN preflight request failed")}));
}

// The records are read from JSON directly. A field that is missing or of the wrong type gives none
// or a default, so one odd field does not cost the whole answer.
TEST(AuthApiRecords, LenientReading) {
    // The subscription token: the first key with a value, even an empty one.
    struct TokenCase {
        json body;
        std::optional<QString> token;
        bool importable;
    };
    // An empty subscription_token wins over the later token "t" and leaves nothing to import,
    // while a null one is passed over for vpn_token. The number 42 is read as "42", and a body
    // that is not an object has no token.
    const TokenCase tokens[] = {
        {{{"subscription_token", ""}, {"token", "t"}}, QString(), false},
        {{{"token", "t"}, {"sub_token", "s"}}, QStringLiteral("t"), true},
        {{{"subscription_token", nullptr}, {"vpn_token", "v"}}, QStringLiteral("v"), true},
        {{{"sub_token", 42}}, QStringLiteral("42"), true},
        {json::array(), std::nullopt, false},
    };
    const ServiceEndpoints endpoints{{}, {}, QUrl(QStringLiteral("https://config.example.com"))};
    for (const auto& c : tokens) {
        SCOPED_TRACE(c.body.dump());
        const auto stats = VpnStatsResponse::fromJson(c.body);
        EXPECT_EQ(stats.subscriptionToken, c.token);
        EXPECT_EQ(stats.importUrl(endpoints).has_value(), c.importable);
    }
    // Plus, ampersand and equals sign are percent-encoded, so the token stays a single query
    // value; a bare ampersand would cut it at "a+b".
    EXPECT_EQ(
        subscriptionUrlFromToken(QStringLiteral("a+b&c=d"), endpoints).toString(QUrl::FullyEncoded),
        QStringLiteral("https://config.example.com/get_server?token=a%2Bb%26c%3Dd"));

    // Whole numbers may come as text, so "2" gives 2. The fraction 1.5, the text "x" and null give
    // none rather than a rounded value or zero.
    const auto stats = VpnStatsResponse::fromJson({{"active_connections", "2"},
                                                   {"active_devices", 1.5},
                                                   {"device_count", "x"},
                                                   {"known_devices", nullptr}});
    EXPECT_EQ(stats.activeConnections, 2);
    EXPECT_EQ(stats.activeDevices, std::nullopt);
    EXPECT_EQ(stats.deviceCount, std::nullopt);
    EXPECT_EQ(stats.knownDevices, std::nullopt);

    const auto pair =
        AuthTokensResponse::fromJson({{"access", "a"}, {"user", {{"email", "u@example.com"}}}});
    // A missing refresh token reads as an empty string, and the e-mail is taken from the nested
    // user object.
    EXPECT_EQ(pair.refresh, QString());
    EXPECT_EQ(pair.email, QStringLiteral("u@example.com"));

    // A fixed time, so that the dates below do not change sides as the real clock moves on.
    const DateTime now = DateTime::parse(QStringLiteral("2025-06-01T00:00:00Z"));
    struct ActiveCase {
        json summary;
        bool active;
    };
    // The status "active" is enough even with a date in 2020. A canceled subscription still counts
    // until its date, here 2026 against a now of 2025; without a readable future date it does not.
    // The comparison minds case: "Active" alone is not active.
    const ActiveCase summaries[] = {
        {{{"status", "active"}, {"expires_at", "2020-01-01T00:00:00Z"}}, true},
        {{{"status", "canceled"}, {"expires_at", "2026-01-01T00:00:00Z"}}, true},
        {{{"status", "canceled"}}, false},
        {{{"status", "Active"}, {"expires_at", "not a date"}}, false},
        {{{"expires_at", ""}}, false},
    };
    for (const auto& c : summaries)
        EXPECT_EQ(SubscriptionSummary::fromJson(c.summary).isActive(now), c.active)
            << c.summary.dump();
    // The text "true" is not taken for a boolean, whereas "12" is taken for a number.
    const auto summary =
        SubscriptionSummary::fromJson({{"auto_renew", "true"}, {"days_left", "12"}});
    EXPECT_FALSE(summary.autoRenew);
    EXPECT_EQ(summary.daysLeft, 12);
}

// Tokens go over HTTPS, or in the clear only to this machine.
TEST(ServiceEndpointsTest, OverridesOfTheApiAddress) {
    // The address in force before the test, kept so that the last line can put it back.
    const QString built = ServiceEndpoints::current().apiBase.toString();
    qunsetenv("QUILLON_API_BASE");
    ASSERT_EQ(ServiceEndpoints::current().apiBase.scheme(), QStringLiteral("https"));
    ASSERT_TRUE(ServiceEndpoints::current().apiBase.path().endsWith(QStringLiteral("/api/v1")));
    // Read with the variable unset: the address that a refused override must leave in force.
    const QString fallback = ServiceEndpoints::current().apiBase.toString();
    struct Case {
        const char* value;
        bool taken;
    };
    // Plain http passes for the three spellings of the loopback host and for no other host here.
    // Another scheme is refused even on loopback, and so is text that is no URL.
    const Case cases[] = {
        {"https://api.example.com/api/v1", true},
        {"http://127.0.0.1:8080/api/v1", true},
        {"http://localhost:8080/api/v1", true},
        {"http://[::1]:8080/api/v1", true},
        {"http://api.example.com/api/v1", false},
        {"ftp://127.0.0.1/api/v1", false},
        {"not an address", false},
    };
    for (const auto& c : cases) {
        qputenv("QUILLON_API_BASE", c.value);
        EXPECT_EQ(ServiceEndpoints::current().apiBase.toString(),
                  c.taken ? QString::fromLatin1(c.value) : fallback)
            << c.value;
    }
    // Later tests in this process then see the address that was in force before.
    qputenv("QUILLON_API_BASE", built.toUtf8());
}

}  // namespace
}  // namespace quillon
