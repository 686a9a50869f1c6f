#pragma once

#include "core/http_client/cancel_token.hpp"
#include "core/http_client/http_error.hpp"
#include "core/http_client/http_exchange.hpp"
#include "core/http_client/http_response.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace quillon {

struct HttpClientOptions {
    // Until the request is sent. GET requests carry no body, so sending is
    // part of connecting and no send time-out of its own can elapse.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(15);
    // Longest silence while waiting for the answer or between two chunks of it.
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(15);
    int maxRedirects = 5;
    // One delay per retry; their number is the number of retries.
    std::vector<std::chrono::milliseconds> retryDelays{
        std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(3)};
    std::chrono::milliseconds probeTimeout = std::chrono::seconds(5);
    // The whole of one try, redirects included, so an answer that trickles
    // in still ends and the retry rule can act. Two minutes carry the
    // largest download over a link of about 1 Mbit/s.
    std::chrono::milliseconds tryTimeout = std::chrono::minutes(2);
    // Most bytes an answer's body may have: `get` answers are feeds and
    // documents; downloads are subscription files, large lists of links.
    qint64 maxAnswerBytes = 4 * 1024 * 1024;
    qint64 maxDownloadBytes = 16 * 1024 * 1024;
    // How a retry waits; a timer when empty. Tests record the delays here.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
    // A PEM file of the certificates trusted in place of the system's, for
    // test servers; the system's when empty.
    QString trustAnchors;
};

// The one HTTP client of the library. Every request carries the user agent,
// is retried on transient failures, and goes through the local proxy of the
// running engine when its port answers, directly otherwise.
class AppHttpClient : public QObject {
    Q_OBJECT

public:
    explicit AppHttpClient(QString userAgent, HttpClientOptions options = {},
                           QObject* parent = nullptr);
    ~AppHttpClient() override;

    const QString& userAgent() const { return m_userAgent; }
    int proxyPort() const { return m_proxyPort.load(); }
    // Requests under way keep their connections; the next ones use the port.
    void setProxyPort(int port);
    // The next requests connect afresh (the routes changed).
    void dropConnections() { m_connections.drop(); }

    // Whether something accepts TCP connections on 127.0.0.1 at `port`.
    // Virtual so tests can claim a port answers when it will refuse.
    virtual QCoro::Task<bool> isPortOpen(int port);

    // GETs `url` into the file at `path` (replaced only once the whole body
    // arrived) and gives the status and headers. Throws FailureException
    // holding an HttpError.
    QCoro::Task<HttpResponse> download(QString url, QString path,
                                       std::optional<CancelToken> cancelToken = {},
                                       HttpRequestHeaders headers = {},
                                       std::optional<QString> userAgent = {});

    // GETs `url` and gives the response with its body decoded as JSON or
    // text. Throws FailureException holding an HttpError.
    QCoro::Task<HttpResponse> get(QString url);

private:
    struct Request;

    QCoro::Task<HttpResponse> send(Request request);
    // `self` reads null once the client is gone, and the client's end
    // cancels it: the request then ends as cancelled.
    // A retry goes out on a fresh connection. A kept connection that fails
    // a request before any answer (never sent, or a GET sent as it closed)
    // is settled within the try, on a fresh connection: no retry here.
    QCoro::Task<HttpResponse> attempt(const Request& request, bool viaProxy, bool retry,
                                      QPointer<AppHttpClient> self);
    static HttpError released(const QUrl& url);
    QCoro::Task<> pause(std::chrono::milliseconds delay, std::optional<CancelToken> token);
    bool closed() const { return m_closing.isCancelled(); }

    QString m_userAgent;
    HttpClientOptions m_options;
    std::atomic<int> m_proxyPort{0};
    HttpConnections m_connections;
    // Cancelled by the destructor: every call in flight ends with it.
    CancelToken m_closing;
};

}  // namespace quillon
