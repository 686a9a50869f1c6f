#pragma once

#include "core/http_client/cancel_token.hpp"
#include "core/http_client/http_error.hpp"
#include "core/http_client/http_response.hpp"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <expected>
#include <optional>
#include <utility>
#include <vector>

class QIODevice;

namespace quillon {

// Extra request headers, in the order given.
using HttpRequestHeaders = std::vector<std::pair<QString, QString>>;

// A valid http or https address with a host.
bool isHttpAddress(const QUrl& url);

// The connections one client keeps for reuse while it lives: its exchanges
// leave each connection whose answer they read whole for the next one. They
// close when the client goes, or after the exchanges still using them.
class HttpConnections {
public:
    HttpConnections();
    ~HttpConnections();
    HttpConnections(const HttpConnections&) = delete;
    HttpConnections& operator=(const HttpConnections&) = delete;

    // What an exchange carries, since the client may go while it runs.
    quint64 key() const { return m_key; }

    // Closes the idle connections, and those in use once their exchanges
    // end: later exchanges connect afresh (after the routes changed).
    void drop();

private:
    quint64 m_key = 0;
};

// One request and its answer, before any redirect is followed, sent once
// (libcurl, driven on the process's one HTTP thread, so the caller's loop
// only hands it over and takes the answer): nothing underneath sends it
// again, so every transmission is one the caller counted, but for a GET or
// HEAD whose kept connection closed as it went out (once more, on a fresh
// connection). Until the
// connection is ready for the request the connect time-out runs; from then
// on, the receive time-out, which any byte received starts again; the
// deadline over all of it.
struct HttpExchange {
    enum class Abort {
        none,
        connectTimeout,
        receiveTimeout,
        deadline,
        deadlineConnecting,  // the deadline, before the connection was ready
        tooLarge,
        cancelled,
        sinkFailed
    };

    struct Request {
        QUrl url;
        QByteArray method = "GET";
        // The key of the client's HttpConnections; 0: a connection of its
        // own, closed after the answer.
        quint64 connections = 0;
        // Not over a kept connection: a retry must not meet again what
        // failed the try before.
        bool freshConnection = false;
        HttpRequestHeaders headers = {};
        QByteArray body = {};
        // Takes the body of a 2xx answer in place of `body` below; written
        // on the HTTP thread while the caller waits, never after the exchange.
        QIODevice* sink = nullptr;
        std::optional<CancelToken> token = {};
        // Cancelled when the caller goes away: the exchange then ends as
        // cancelled before `cancel` returns, so nothing of it outlives the
        // caller.
        std::optional<CancelToken> closing = {};
        std::chrono::milliseconds connectTimeout = std::chrono::seconds(15);
        std::chrono::milliseconds receiveTimeout = std::chrono::seconds(15);
        // The whole try, redirects included: the caller starts it once and
        // hands it to each hop. A trickling answer can't outlive it.
        QDeadlineTimer deadline = QDeadlineTimer(std::chrono::seconds(60));
        // Most bytes of body an answer may have, whether kept or sunk.
        qint64 maxBodyBytes = 4 * 1024 * 1024;
        // A PEM file trusted in place of the system's certificates.
        QByteArray trustAnchors = {};
    };

    int status = 0;
    QString reason;
    HttpHeaderMap headers;  // by lower-case name, each text as it came, empty ones too
    QByteArray body;        // unless it went into the sink
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    Abort abort = Abort::none;
    QString detail;  // TLS errors, or why the sink failed

    // Sends without following redirects, cookies or stored credentials,
    // directly or through `proxy` (an HTTP proxy).
    static QCoro::Task<HttpExchange> run(QNetworkProxy proxy, Request request);

    // The error when no answer came (aborted, or failed on the way), for the
    // request made to `url`; none when an answer came. Its message shows the
    // address without query or user information.
    std::optional<HttpError> failure(const QUrl& url, const Request& request) const;

    // Why a redirect may not be followed.
    struct RedirectRefusal {
        QString message;
        // To something other than a web address (as opposed to too many hops).
        bool unsupportedTarget = false;
    };
    // Where this answer sends the request that went to `from`: none when it
    // is no redirect. `followed` redirects came before it; `shown` is the
    // address as messages may show it. The next address carries no user
    // information, and `headers` lose their Authorization when the origin
    // changes: credentials belong to the site they were given for.
    std::expected<std::optional<QUrl>, RedirectRefusal> redirect(const QUrl& from, int followed,
                                                                 int maxRedirects,
                                                                 const QString& shown,
                                                                 HttpRequestHeaders& headers) const;
};

}  // namespace quillon
