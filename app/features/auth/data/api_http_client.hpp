#pragma once

#include "core/http_client/app_http_client.hpp"
#include "features/auth/data/service_endpoints.hpp"

#include <QObject>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace quillon {

// One request to the account service, kept whole so it can be sent again.
struct ApiRequest {
    QByteArray method = "GET";
    QString path = {};  // appended to the base address
    QueryItems query = {};
    HttpRequestHeaders headers = {};
    std::optional<nlohmann::ordered_json> body = {};  // sent as application/json
    // Which statuses are answers; 200 to 299 when empty. Every other status
    // is an HTTP error carrying the answer.
    std::function<bool(int)> validateStatus = {};
    // Marks a request carries through its retries.
    std::map<QString, bool> extra = {};
    std::optional<CancelToken> cancelToken = {};

    std::optional<QString> header(const QString& name) const;
    // Replaces every header of that name (compared without case).
    void setHeader(const QString& name, const QString& value);
    bool flag(const QString& name) const;
};

struct ApiClientOptions {
    QUrl baseUrl;
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(15);
    // Longest silence while waiting for the answer or between two chunks.
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(30);
    // The whole request, redirects included: room for the connect and the
    // longest silence above, so an answer that trickles in still ends.
    std::chrono::milliseconds callTimeout = std::chrono::seconds(60);
    // Account answers are small JSON documents.
    qint64 maxAnswerBytes = 4 * 1024 * 1024;
    int maxRedirects = 5;
};

// A JSON client of the account service: each request accepts JSON, sends
// its body as JSON, follows redirects (never carrying credentials to another
// origin) and decodes the answer as JSON, or keeps it as text when it is
// not. No retries of its own.
class ApiHttpClient : public QObject {
    Q_OBJECT

public:
    explicit ApiHttpClient(ApiClientOptions options, QObject* parent = nullptr);
    ~ApiHttpClient() override;

    const ApiClientOptions& options() const { return m_options; }
    QUrl urlOf(const ApiRequest& request) const;

    // The answer; throws FailureException holding an HttpError for a status
    // the request does not accept, or when no answer came.
    QCoro::Task<HttpResponse> send(ApiRequest request);
    // The next requests connect afresh (the routes changed).
    void dropConnections() { m_connections.drop(); }

private:
    ApiClientOptions m_options;
    HttpConnections m_connections;
};

}  // namespace quillon
