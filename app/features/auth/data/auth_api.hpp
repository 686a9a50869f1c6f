#pragma once

#include "core/state/holder.hpp"
#include "core/utils/single_flight.hpp"
#include "features/auth/data/api_http_client.hpp"
#include "features/auth/model/auth_api_models.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace quillon {

// Where the client finds the tokens of the sign-in.
struct AuthApiCallbacks {
    // The access token of the current sign-in, read at each request.
    std::function<std::optional<QString>()> accessToken;
    // The stored refresh token.
    std::function<QCoro::Task<std::optional<QString>>()> refreshToken;
    // Takes a refreshed token pair (stores it and updates the sign-in).
    std::function<QCoro::Task<>(AuthTokensResponse)> onTokens;
};

// The outcome of the pre-connect check, from an answer or an HTTP error:
// nothing for success, else the failure to raise.
namespace preflight {
std::optional<Failure> fromAnswer(int status, const HttpBody& body);
std::optional<Failure> fromError(const HttpError& error);
// The first of "message", "detail", "error", "reason" whose text is not blank.
std::optional<QString> messageOf(const HttpBody& body);
}  // namespace preflight

// The client of the account service. Requests carry the sign-in's bearer
// token; a 401 answer is followed by one shared token refresh and one retry
// of the request. Throws FailureException: an HttpError for HTTP and network
// failures, the check's refusals for `vpnPreflight`.
class AuthApi : public Holder {
    Q_OBJECT

public:
    // Over the sign-in state and the stored sign-in, at the build's address.
    explicit AuthApi(Container& c);
    AuthApi(Container& c, AuthApiCallbacks callbacks, ApiClientOptions options);
    ~AuthApi() override;

    Flow<AuthMeResponse> me();
    // None when the answer has no object under "subscription".
    Flow<std::optional<SubscriptionSummary>> mySubscription();
    Flow<VpnStatsResponse> vpnStats();
    // Returns when the service lets the device connect.
    Flow<> vpnPreflight(QString deviceId);
    // Never fails.
    Flow<> logout(std::optional<QString> refresh);

    QString describeState() const override;

protected:
    void created() override;

private:
    Flow<HttpResponse> send(ApiRequest request);
    QCoro::Task<AuthTokensResponse> refreshTokens();
    Flow<AuthTokensResponse> runRefresh();
    std::optional<QString> currentToken() const;
    void applyBearer(ApiRequest& request) const;

    AuthApiCallbacks m_callbacks;
    std::unique_ptr<ApiHttpClient> m_main;
    std::unique_ptr<ApiHttpClient> m_refresh;
    SingleFlight<AuthTokensResponse> m_pendingRefresh;
};

}  // namespace quillon
