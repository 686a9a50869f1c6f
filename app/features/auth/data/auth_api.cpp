/*
 * Talks to the account service on behalf of the signed-in user and keeps the access token fresh.
 * The public calls build a request and pass it to send(), which adds the bearer token and, after a
 * 401, obtains a new token pair and tries once more. Refreshing runs through a single flight and
 * its own HTTP client, and stores the pair through the callbacks before the retry goes out. The
 * preflight functions translate an answer or an HTTP error into the refusal that vpnPreflight()
 * raises.
 */
#include "features/auth/data/auth_api.hpp"

#include "core/http_client/tunnel_routes.hpp"

#include "features/auth/data/auth_storage.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/auth/model/auth_exceptions.hpp"
#include "features/auth/notifier/auth_notifier.hpp"

#include <QDateTime>

namespace quillon {

namespace {

const QString kRetried = QStringLiteral("retriedAfterRefresh");
const QString kRefreshPath = QStringLiteral("/auth/refresh/");

// The result points into the given body, or to a shared null value when the body is text or empty,
// so the body must outlive it.
const nlohmann::ordered_json& jsonOf(const HttpBody& body) {
    static const nlohmann::ordered_json none;
    const auto* json = std::get_if<nlohmann::ordered_json>(&body);
    return json ? *json : none;
}

// A 409 is enough by itself; a 403 counts only when its message mentions a limit. "Device Limit
// reached" with 403 matches, while a 403 without a message stays a general refusal.
bool isDeviceLimit(int status, const std::optional<QString>& message) {
    if (status == 409) return true;
    if (status != 403 || !message) return false;
    const QString lower = message->toLower();
    return lower.contains(QStringLiteral(u"лимит")) || lower.contains(QStringLiteral("limit"));
}

}  // namespace

namespace preflight {

std::optional<QString> messageOf(const HttpBody& body) {
    const auto& json = jsonOf(body);
    if (!json.is_object()) return std::nullopt;
    // The order is the priority, and blank texts are passed over: a blank "message" beside a
    // "detail" of "Too many devices" gives the latter.
    for (const char* key : {"message", "detail", "error", "reason"}) {
        const auto value = lenient::text(json, key);
        if (value && !value->trimmed().isEmpty()) return value;
    }
    return std::nullopt;
}

// The order matters: 404 and 405 count as no objection and must be sorted out before the last
// rule, which turns the remaining statuses from 400 up into a refusal. A 422 without a message
// reads "VPN preflight failed with HTTP 422".
std::optional<Failure> fromAnswer(int status, const HttpBody& body) {
    const auto message = messageOf(body);
    if (status >= 200 && status <= 299) return std::nullopt;
    if (status == 401) return VpnAuthExpiredException{message};
    if (status == 404 || status == 405) return std::nullopt;
    if (isDeviceLimit(status, message)) return VpnDeviceLimitExceededException{message};
    if (status < 400) return std::nullopt;
    return VpnPreflightException{
        message.value_or(QStringLiteral("VPN preflight failed with HTTP %1").arg(status))};
}

std::optional<Failure> fromError(const HttpError& error) {
    // A failure without an answer (the network, a time-out) has no status
    // and ends in the last rule.
    const int status = error.status().value_or(-1);
    // With -1 none of the status rules match, so the text decides: the answer's message first,
    // then the error's own, then a fixed sentence.
    const auto message = error.response ? messageOf(error.response->body) : std::nullopt;
    if (status == 401) return VpnAuthExpiredException{message};
    if (isDeviceLimit(status, message)) return VpnDeviceLimitExceededException{message};
    if (status == 404 || status == 405) return std::nullopt;
    if (message) return VpnPreflightException{*message};
    if (!error.message.isEmpty()) return VpnPreflightException{error.message};
    return VpnPreflightException{QStringLiteral("VPN preflight request failed")};
}

}  // namespace preflight

// The callbacks look their holders up at each call and keep a reference to the container, which
// must outlive them. The base address, in contrast, is read once and stays with both clients.
AuthApi::AuthApi(Container& c)
    : AuthApi(c,
              AuthApiCallbacks{
                  [&c] { return c.get<AuthNotifier>().accessToken(); },
                  [&c] { return c.get<AuthStorage>().readRefresh(); },
                  [&c](AuthTokensResponse tokens) {
                      return c.get<AuthNotifier>().updateTokens(std::move(tokens));
                  },
              },
              ApiClientOptions{.baseUrl = c.get<ServiceEndpointsNotifier>().state().apiBase}) {}

AuthApi::AuthApi(Container& c, AuthApiCallbacks callbacks, ApiClientOptions options)
    : Holder(c),
      m_callbacks(std::move(callbacks)),
      m_main(std::make_unique<ApiHttpClient>(options)),
      m_refresh(std::make_unique<ApiHttpClient>(options)) {
    setReleased(PlainError{QStringLiteral("the account client was released")});
}

void AuthApi::created() {
    // Each client keeps its own connections, so both have to be told; otherwise one would go on
    // using those opened over the old routes.
    listen<TunnelRoutes>([this](TunnelRoutes&) {
        m_main->dropConnections();
        m_refresh->dropConnections();
    });
}

AuthApi::~AuthApi() = default;

QString AuthApi::describeState() const {
    return m_pendingRefresh.running() ? QStringLiteral("refreshing") : QStringLiteral("idle");
}

// A missing callback and an empty token both count as no token, so a bare "Bearer " is never sent.
std::optional<QString> AuthApi::currentToken() const {
    auto token = m_callbacks.accessToken ? m_callbacks.accessToken() : std::nullopt;
    if (token && token->isEmpty()) return std::nullopt;
    return token;
}

// Without a token the request keeps the header it already has, which the retry in send() relies
// on.
void AuthApi::applyBearer(ApiRequest& request) const {
    if (const auto token = currentToken())
        request.setHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
}

Flow<HttpResponse> AuthApi::send(ApiRequest request) {
    applyBearer(request);
    std::optional<HttpError> first;
    try {
        // Sends a copy: the request stays here with its body and header, for the comparison and
        // the retry below.
        co_return co_await m_main->send(request);
    } catch (const FailureException& e) {
        const auto* http = e.failure().as<HttpError>();
        if (!http) throw;
        // Copied out of the handler because a coroutine cannot await inside a catch block, and the
        // refresh has to wait.
        first = *http;
    }
    // The refresh path is excluded because refreshing in answer to a refused refresh would go
    // round in circles.
    const bool refresh =
        first->status() == 401 && !request.flag(kRetried) && request.path != kRefreshPath;
    if (!refresh) raise(*first);

    std::optional<HttpResponse> retried;
    try {
        // Refused with a token that a refresh has replaced meanwhile (its
        // answer came after the refresh ended): the new token is tried
        // without another refresh.
        const auto sentWith = request.header(QStringLiteral("Authorization"));
        std::optional<QString> token = currentToken();
        // Sent with A while A is still current: refresh. Sent with A while B is current: skip the
        // refresh and retry with B. With no current token a refresh is tried as well.
        if (!token || sentWith == QStringLiteral("Bearer ") + *token) {
            const AuthTokensResponse tokens = co_await refreshTokens();
            token = tokens.access;
        }
        ApiRequest again = request;
        again.setHeader(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
        again.extra[kRetried] = true;
        // Takes up a token that is newer still; if there is none now, the one set above stays.
        applyBearer(again);
        // Goes to the client directly and not through send(), so a second 401 cannot start another
        // round.
        retried = co_await m_main->send(again);
    } catch (...) {
        // The caller learns of the first error, not of the refresh's or the
        // retry's.
    }
    if (!retried) raise(*first);
    co_return std::move(*retried);
}

// Two refreshes side by side would both send the same token R1; once the first stored a new R2,
// the second would find R1 replaced and fail.
QCoro::Task<AuthTokensResponse> AuthApi::refreshTokens() {
    return m_pendingRefresh.run([this] { return runRefresh(); });
}

Flow<AuthTokensResponse> AuthApi::runRefresh() {
    const std::optional<QString> sent = co_await m_callbacks.refreshToken();
    if (!sent || sent->isEmpty()) raise(AuthRefreshException{QStringLiteral("No refresh token")});

    ApiRequest request{.method = "POST",
                       .path = kRefreshPath,
                       .body = nlohmann::ordered_json{{"refresh", sent->toStdString()}}};
    // Bypasses send(), so the call carries no bearer token and its own 401 surfaces as a plain
    // failure.
    const HttpResponse response = co_await m_refresh->send(request);
    AuthTokensResponse tokens = AuthTokensResponse::fromJson(jsonOf(response.body));
    // Both tokens are checked before anything is stored, so an incomplete answer leaves the stored
    // pair untouched.
    if (tokens.access.isEmpty() || tokens.refresh.isEmpty())
        raise(AuthRefreshException{QStringLiteral("Refresh response has no token pair")});

    // A sign-out or another sign-in while the refresh ran: its tokens belong
    // to a session that is over and must not be stored.
    const std::optional<QString> stored = co_await m_callbacks.refreshToken();
    // After a sign-out nothing is stored, after another sign-in a different token; both differ
    // from what was sent.
    if (stored != sent)
        raise(AuthRefreshException{QStringLiteral("The sign-in changed during the refresh")});

    // Awaited before returning, since the retry reads the current token again and would otherwise
    // pick up the old one.
    co_await m_callbacks.onTokens(tokens);
    co_return tokens;
}

Flow<AuthMeResponse> AuthApi::me() {
    ApiRequest request{.path = QStringLiteral("/auth/me/")};
    const HttpResponse response = co_await send(request);
    co_return AuthMeResponse::fromJson(jsonOf(response.body));
}

Flow<std::optional<SubscriptionSummary>> AuthApi::mySubscription() {
    ApiRequest request{.path = QStringLiteral("/subscriptions/me/")};
    const HttpResponse response = co_await send(request);
    const auto& body = lenient::object(jsonOf(response.body));
    const auto it = body.find("subscription");
    // A missing key and an explicit null both mean that there is no subscription, not an error.
    if (it == body.end() || !it->is_object()) co_return std::nullopt;
    co_return SubscriptionSummary::fromJson(*it);
}

Flow<VpnStatsResponse> AuthApi::vpnStats() {
    // The changing "_" value makes each address differ, so a cache keyed by address finds no
    // earlier answer; the two headers ask caches for the same.
    ApiRequest request{
        .path = QStringLiteral("/vpn/stats/"),
        .query = {{QStringLiteral("_"), QString::number(QDateTime::currentMSecsSinceEpoch())}},
        .headers = {{QStringLiteral("Cache-Control"), QStringLiteral("no-cache")},
                    {QStringLiteral("Pragma"), QStringLiteral("no-cache")}},
    };
    const HttpResponse response = co_await send(request);
    co_return VpnStatsResponse::fromJson(jsonOf(response.body));
}

Flow<> AuthApi::vpnPreflight(QString deviceId) {
    // Leaving 401 out of the accepted statuses makes it an error, which is what starts the refresh
    // and retry in send(). Statuses from 500 up arrive as errors too.
    ApiRequest request{
        .method = "POST",
        .path = QStringLiteral("/vpn/preflight/"),
        .body = nlohmann::ordered_json{{"device_id", deviceId.toStdString()}},
        // Refusals come as answers, so the check can read their reasons.
        .validateStatus = [](int status) { return status >= 0 && status <= 499 && status != 401; },
    };
    // Filled on either path: a 409 comes back as an answer and goes through fromAnswer, a 503 is
    // thrown and goes through fromError. An empty outcome lets the connection proceed.
    std::optional<Failure> outcome;
    try {
        const HttpResponse response = co_await send(request);
        outcome = preflight::fromAnswer(response.status, response.body);
    } catch (const FailureException& e) {
        const auto* http = e.failure().as<HttpError>();
        if (!http) throw;
        outcome = preflight::fromError(*http);
    }
    if (outcome) raise(*outcome);
}

Flow<> AuthApi::logout(std::optional<QString> refresh) {
    // Without a refresh token the body is an empty JSON object instead of being absent, so the
    // request still goes out as JSON.
    ApiRequest request{
        .method = "POST",
        .path = QStringLiteral("/auth/logout/"),
        .body = refresh ? nlohmann::ordered_json{{"refresh", refresh->toStdString()}}
                        : nlohmann::ordered_json::object(),
    };
    try {
        co_await send(request);
    } catch (...) {
        // The sign-out does not depend on the service.
    }
}

}  // namespace quillon
