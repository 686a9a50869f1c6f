#include "core/http_client/http_exchange.hpp"

#include "utils/uri_utils.hpp"

#include "core/model/format_error.hpp"

#include <QMetaEnum>
#include <QSslError>
#include <QSslSocket>
#include <QTimer>

#include <QCoroTimer>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace quillon {

namespace {

// Errors of the connection itself, as opposed to an HTTP status Qt also turns
// into an error code.
bool isTransportError(QNetworkReply::NetworkError e) {
    return (e > QNetworkReply::NoError && e < QNetworkReply::ProxyConnectionRefusedError) ||
           (e >= QNetworkReply::ProxyConnectionRefusedError &&
            e <= QNetworkReply::ProxyTimeoutError) ||
           e == QNetworkReply::UnknownProxyError;
}

QString errorName(QNetworkReply::NetworkError e) {
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(e);
    return key ? QString::fromLatin1(key) : QString::number(e);
}

// Qt's own error texts quote the whole address, query included, so the
// messages are built here.
QString describe(QNetworkReply::NetworkError e) {
    switch (e) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("connection refused");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("the server closed the connection");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("host not found");
        case QNetworkReply::TimeoutError:
            return QStringLiteral("the connection timed out");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("TLS handshake failed");
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return QStringLiteral("the network is not available");
        case QNetworkReply::ProxyConnectionRefusedError:
            return QStringLiteral("the proxy refused the connection");
        case QNetworkReply::ProxyConnectionClosedError:
            return QStringLiteral("the proxy closed the connection");
        case QNetworkReply::ProxyNotFoundError:
            return QStringLiteral("proxy host not found");
        case QNetworkReply::ProxyTimeoutError:
            return QStringLiteral("the proxy timed out");
        default:
            return QStringLiteral("network error %1").arg(errorName(e));
    }
}

HttpErrorKind kindOf(QNetworkReply::NetworkError e) {
    switch (e) {
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
            return HttpErrorKind::connectionTimeout;
        case QNetworkReply::SslHandshakeFailedError:
            return HttpErrorKind::badCertificate;
        case QNetworkReply::OperationCanceledError:
            return HttpErrorKind::cancelled;
        default:
            return isTransportError(e) ? HttpErrorKind::connectionError : HttpErrorKind::unknown;
    }
}

QString seconds(std::chrono::milliseconds d) {
    return d.count() % 1000 == 0 ? QStringLiteral("%1 s").arg(d.count() / 1000)
                                 : QStringLiteral("%1 ms").arg(d.count());
}

// Most bytes of status line and headers an answer may have.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

QString byteCount(qint64 n) {
    constexpr qint64 mib = 1024 * 1024;
    return n % mib == 0 ? QStringLiteral("%1 MiB").arg(n / mib) : QStringLiteral("%1 bytes").arg(n);
}

QNetworkReply::NetworkError networkError(QAbstractSocket::SocketError e, bool toProxy) {
    switch (e) {
        case QAbstractSocket::ConnectionRefusedError:
            return toProxy ? QNetworkReply::ProxyConnectionRefusedError
                           : QNetworkReply::ConnectionRefusedError;
        case QAbstractSocket::HostNotFoundError:
            return toProxy ? QNetworkReply::ProxyNotFoundError : QNetworkReply::HostNotFoundError;
        case QAbstractSocket::RemoteHostClosedError:
            return toProxy ? QNetworkReply::ProxyConnectionClosedError
                           : QNetworkReply::RemoteHostClosedError;
        case QAbstractSocket::SocketTimeoutError:
            return QNetworkReply::TimeoutError;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            return QNetworkReply::SslHandshakeFailedError;
        case QAbstractSocket::ProxyConnectionRefusedError:
            return QNetworkReply::ProxyConnectionRefusedError;
        case QAbstractSocket::ProxyConnectionClosedError:
            return QNetworkReply::ProxyConnectionClosedError;
        case QAbstractSocket::ProxyNotFoundError:
            return QNetworkReply::ProxyNotFoundError;
        case QAbstractSocket::ProxyConnectionTimeoutError:
            return QNetworkReply::ProxyTimeoutError;
        case QAbstractSocket::ProxyAuthenticationRequiredError:
            return QNetworkReply::ProxyAuthenticationRequiredError;
        case QAbstractSocket::ProxyProtocolError:
            return QNetworkReply::UnknownProxyError;
        case QAbstractSocket::NetworkError:
            return QNetworkReply::TemporaryNetworkFailureError;
        default:
            return QNetworkReply::UnknownNetworkError;
    }
}

// HTTP/1.1 over one socket: writes the request once, reads one answer, with
// "Connection: close" so the answer ends the connection. Headers are kept as
// they came (repeats apart, empty values kept), which a higher-level client
// would fold together.
class HttpWire {
public:
    HttpWire(const HttpExchange::Request& request, const QNetworkProxy& proxy, HttpExchange& hop,
             std::function<void()> finished)
        : m_request(request), m_hop(hop), m_finished(std::move(finished)) {
        const bool tls = request.url.scheme() == QLatin1String("https");
        const bool proxied = proxy.type() == QNetworkProxy::HttpProxy;
        // Plain HTTP through the proxy goes to the proxy with the whole
        // address; TLS asks it for a tunnel (the socket does that itself).
        m_toProxyDirectly = proxied && !tls;
        m_toProxy = proxied;
        if (tls)
            m_socket = std::make_unique<QSslSocket>();
        else
            m_socket = std::make_unique<QTcpSocket>();
        m_socket->setProxy(proxied && tls ? proxy : QNetworkProxy(QNetworkProxy::NoProxy));
        if (m_toProxyDirectly) {
            m_host = proxy.hostName();
            m_port = proxy.port();
        } else {
            m_host = request.url.host();
            m_port = static_cast<quint16>(request.url.port(tls ? 443 : 80));
        }

        m_connectTimer.setSingleShot(true);
        m_receiveTimer.setSingleShot(true);
        m_receiveTimer.setInterval(request.receiveTimeout);
        m_connectTimer.callOnTimeout([this] { abort(HttpExchange::Abort::connectTimeout); });
        m_receiveTimer.callOnTimeout([this] { abort(HttpExchange::Abort::receiveTimeout); });

        QTcpSocket* socket = m_socket.get();
        if (auto* secure = qobject_cast<QSslSocket*>(socket)) {
            QObject::connect(secure, &QSslSocket::encrypted, secure, [this] { sendRequest(); });
            QObject::connect(secure, &QSslSocket::sslErrors, secure,
                             [this](const QList<QSslError>& errors) {
                                 QStringList texts;
                                 for (const auto& e : errors) texts << e.errorString();
                                 m_hop.detail = texts.join(QStringLiteral("; "));
                             });
        } else {
            QObject::connect(socket, &QTcpSocket::connected, socket, [this] { sendRequest(); });
        }
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this](qint64 n) {
            m_unwritten -= n;
            if (m_unwritten <= 0) heard();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { take(); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ended(); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                         [this](QAbstractSocket::SocketError e) {
                             if (e == QAbstractSocket::RemoteHostClosedError)
                                 ended();
                             else
                                 fail(networkError(e, m_toProxy && !m_requestSent));
                         });
        if (request.token)
            request.token->onCancel(socket, [this] { abort(HttpExchange::Abort::cancelled); });
    }

    void start() {
        m_connectTimer.start(m_request.connectTimeout);
        if (auto* secure = qobject_cast<QSslSocket*>(m_socket.get()))
            secure->connectToHostEncrypted(m_host, m_port);
        else
            m_socket->connectToHost(m_host, m_port);
    }

    // The deadline passed, unless the exchange ended first.
    void expire() { abort(HttpExchange::Abort::deadline); }

    ~HttpWire() { close(); }

private:
    void close() {
        m_done = true;
        m_connectTimer.stop();
        m_receiveTimer.stop();
        m_socket->disconnect();
        m_socket->abort();
    }

    enum class Phase { head, fixedBody, chunkSize, chunkData, chunkDataEnd, trailers, toClose };

    void sendRequest() {
        const QUrl& url = m_request.url;
        QByteArray out = m_request.method + ' ';
        if (m_toProxyDirectly)
            out += url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        else {
            QByteArray target =
                url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
            out += target.isEmpty() ? QByteArray("/") : target;
        }
        out += " HTTP/1.1\r\nHost: ";
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        if (host.contains(':')) host = '[' + host + ']';
        out += host;
        if (url.port() != -1) out += ':' + QByteArray::number(url.port());
        out += "\r\n";
        // A header given again replaces the earlier value, in its place.
        HttpRequestHeaders headers;
        for (const auto& [name, value] : m_request.headers) {
            const auto same = std::ranges::find_if(headers, [&](const auto& h) {
                return h.first.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (same == headers.end())
                headers.emplace_back(name, value);
            else
                same->second = value;
        }
        for (const auto& [name, value] : headers)
            out += name.toUtf8() + ": " + value.toUtf8() + "\r\n";
        const bool sendsBody = !m_request.body.isEmpty() || m_request.method == "POST" ||
                               m_request.method == "PUT" || m_request.method == "PATCH";
        if (sendsBody)
            out += "Content-Length: " + QByteArray::number(m_request.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        out += m_request.body;
        m_unwritten = out.size();
        m_requestSent = true;
        m_socket->write(out);
    }

    // The request is out, or the answer has begun: from now on only silence counts.
    void heard() {
        m_connectTimer.stop();
        if (!m_done) m_receiveTimer.start();
    }

    void take() {
        if (m_done) return;
        heard();
        m_in += m_socket->readAll();
        parse();
    }

    void ended() {
        if (m_done) return;
        m_in += m_socket->readAll();
        parse();
        if (m_done) return;
        if (m_phase == Phase::toClose)
            finish();
        else
            fail(m_toProxy && !m_requestSent ? QNetworkReply::ProxyConnectionClosedError
                                             : QNetworkReply::RemoteHostClosedError);
    }

    void parse() {
        while (!m_done) {
            switch (m_phase) {
                case Phase::head: {
                    const qsizetype end = m_in.indexOf("\r\n\r\n");
                    if (end < 0) {
                        if (m_in.size() > kMaxHeaderBytes) tooLarge(QStringLiteral("headers"));
                        return;
                    }
                    if (end > kMaxHeaderBytes) return tooLarge(QStringLiteral("headers"));
                    const QByteArray head = m_in.left(end);
                    m_in.remove(0, end + 4);
                    if (!readHead(head)) return fail(QNetworkReply::ProtocolFailure);
                    break;
                }
                case Phase::fixedBody: {
                    const qint64 n = std::min<qint64>(m_left, m_in.size());
                    if (n == 0) return;
                    if (!deliver(m_in.left(n))) return;
                    m_in.remove(0, n);
                    m_left -= n;
                    if (m_left == 0) return finish();
                    break;
                }
                case Phase::chunkSize: {
                    const qsizetype end = m_in.indexOf("\r\n");
                    if (end < 0) {
                        if (m_in.size() > kMaxHeaderBytes) fail(QNetworkReply::ProtocolFailure);
                        return;
                    }
                    const QByteArray line = m_in.left(end).split(';').first().trimmed();
                    m_in.remove(0, end + 2);
                    bool ok = false;
                    m_left = line.toLongLong(&ok, 16);
                    if (!ok || m_left < 0) return fail(QNetworkReply::ProtocolFailure);
                    m_phase = m_left == 0 ? Phase::trailers : Phase::chunkData;
                    break;
                }
                case Phase::chunkData: {
                    const qint64 n = std::min<qint64>(m_left, m_in.size());
                    if (n == 0) return;
                    if (!deliver(m_in.left(n))) return;
                    m_in.remove(0, n);
                    m_left -= n;
                    if (m_left == 0) m_phase = Phase::chunkDataEnd;
                    break;
                }
                case Phase::chunkDataEnd:
                    if (m_in.size() < 2) return;
                    if (!m_in.startsWith("\r\n")) return fail(QNetworkReply::ProtocolFailure);
                    m_in.remove(0, 2);
                    m_phase = Phase::chunkSize;
                    break;
                case Phase::trailers: {
                    const qsizetype end = m_in.indexOf("\r\n");
                    if (end < 0) {
                        if (m_in.size() > kMaxHeaderBytes) tooLarge(QStringLiteral("headers"));
                        return;
                    }
                    m_in.remove(0, end + 2);
                    if (end == 0) return finish();
                    break;
                }
                case Phase::toClose:
                    if (m_in.isEmpty()) return;
                    if (!deliver(m_in)) return;
                    m_in.clear();
                    return;
            }
        }
    }

    // The status line and headers of one answer; false when they are no HTTP.
    bool readHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        const QByteArray statusLine = lines.first().trimmed();
        if (!statusLine.startsWith("HTTP/1.")) return false;
        const QList<QByteArray> parts = statusLine.split(' ');
        if (parts.size() < 2) return false;
        bool ok = false;
        const int status = parts[1].toInt(&ok);
        if (!ok || status < 100 || status > 999) return false;
        const qsizetype reasonAt = statusLine.indexOf(' ', statusLine.indexOf(' ') + 1);

        HttpHeaderMap headers;
        QStringList* last = nullptr;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r')) line.chop(1);
            if (!line.isEmpty() && (line[0] == ' ' || line[0] == '\t')) {
                // An old-style continuation of the header before.
                if (!last || last->isEmpty()) return false;
                last->last() += QLatin1Char(' ') + QString::fromUtf8(line.trimmed());
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) return false;
            const QString name = QString::fromLatin1(line.left(colon)).trimmed().toLower();
            last = &headers[name];
            *last << QString::fromUtf8(line.mid(colon + 1).trimmed());
        }

        // An interim answer ("100 Continue"); the real one follows.
        if (status < 200 && status != 101) return true;

        m_hop.status = status;
        m_hop.reason = reasonAt < 0 ? QString() : QString::fromUtf8(statusLine.mid(reasonAt + 1));
        m_hop.headers = std::move(headers);
        const auto header = [&](const char* name) -> QString {
            const auto it = m_hop.headers.find(QString::fromLatin1(name));
            return it == m_hop.headers.end() ? QString() : it->second.join(QStringLiteral(", "));
        };
        if (m_request.method == "HEAD" || status == 204 || status == 304 || status < 200) {
            m_phase = Phase::fixedBody;
            m_left = 0;
            finish();
            return true;
        }
        if (header("transfer-encoding").toLower().contains(QLatin1String("chunked"))) {
            m_phase = Phase::chunkSize;
        } else if (const QString length = header("content-length"); !length.isEmpty()) {
            bool valid = false;
            m_left = length.toLongLong(&valid);
            if (!valid || m_left < 0) return false;
            if (m_left > m_request.maxBodyBytes) {
                tooLarge(QStringLiteral("body"));
                return true;
            }
            m_phase = Phase::fixedBody;
            if (m_left == 0) finish();
        } else {
            m_phase = Phase::toClose;
        }
        return true;
    }

    // Hands body bytes on; false once the exchange stopped.
    bool deliver(const QByteArray& data) {
        m_bodyBytes += data.size();
        if (m_bodyBytes > m_request.maxBodyBytes) {
            tooLarge(QStringLiteral("body"));
            return false;
        }
        if (m_request.sink && m_hop.status >= 200 && m_hop.status <= 299) {
            if (m_request.sink->write(data) != data.size()) {
                m_hop.detail = m_request.sink->errorString();
                abort(HttpExchange::Abort::sinkFailed);
                return false;
            }
        } else {
            m_hop.body += data;
        }
        return true;
    }

    void tooLarge(const QString& what) {
        m_hop.detail = what == QLatin1String("headers")
                           ? QStringLiteral("headers over %1").arg(byteCount(kMaxHeaderBytes))
                           : QStringLiteral("over %1").arg(byteCount(m_request.maxBodyBytes));
        abort(HttpExchange::Abort::tooLarge);
    }

    void abort(HttpExchange::Abort why) {
        if (m_done) return;
        m_hop.abort = why;
        stop();
    }

    void fail(QNetworkReply::NetworkError error) {
        if (m_done) return;
        m_hop.error = error;
        stop();
    }

    void finish() {
        if (m_done) return;
        stop();
    }

    void stop() {
        close();
        m_finished();
    }

    const HttpExchange::Request& m_request;
    HttpExchange& m_hop;
    std::function<void()> m_finished;
    QString m_host;
    quint16 m_port = 0;
    bool m_toProxy = false;          // the connection is made to (or through) a proxy
    bool m_toProxyDirectly = false;  // plain HTTP handed to the proxy whole
    bool m_requestSent = false;
    bool m_done = false;
    qint64 m_unwritten = 0;
    Phase m_phase = Phase::head;
    qint64 m_left = 0;  // of the body or of the current chunk
    qint64 m_bodyBytes = 0;
    QByteArray m_in;
    QTimer m_connectTimer;
    QTimer m_receiveTimer;
    std::unique_ptr<QTcpSocket> m_socket;  // a QSslSocket for https
};

}  // namespace

std::optional<HttpError> HttpExchange::failure(const QUrl& url, const Request& request) const {
    const QString shown = UriUtils::redacted(url);
    auto make = [&](HttpErrorKind kind, const QString& message,
                    std::optional<Failure> underlying = {}) {
        return HttpError{kind, message, url, std::nullopt, std::move(underlying)};
    };
    switch (abort) {
        case Abort::none:
            break;
        case Abort::connectTimeout:
            return make(HttpErrorKind::connectionTimeout,
                        QStringLiteral("no connection within %1: %2")
                            .arg(seconds(request.connectTimeout), shown));
        case Abort::receiveTimeout:
            return make(
                HttpErrorKind::receiveTimeout,
                QStringLiteral("no data for %1: %2").arg(seconds(request.receiveTimeout), shown));
        case Abort::deadline:
            return make(HttpErrorKind::receiveTimeout,
                        QStringLiteral("the answer did not complete in time: %1").arg(shown));
        case Abort::tooLarge:
            // Asking again would fetch the same answer.
            return make(HttpErrorKind::unknown,
                        QStringLiteral("the answer is too large (%1): %2").arg(detail, shown),
                        FormatError{QStringLiteral("answer too large: ") + detail});
        case Abort::cancelled:
            return make(HttpErrorKind::cancelled,
                        QStringLiteral("request cancelled: %1").arg(shown));
        case Abort::sinkFailed:
            return make(HttpErrorKind::unknown,
                        QStringLiteral("can't write the download: %1").arg(detail),
                        PlainError{detail});
    }
    if (isTransportError(error) || status == 0) {
        const QString more = detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
        return make(kindOf(error), QStringLiteral("%1%2: %3").arg(describe(error), more, shown),
                    PlainError{errorName(error)});
    }
    return std::nullopt;
}

QCoro::Task<HttpExchange> HttpExchange::run(QNetworkProxy proxy, Request request) {
    HttpExchange hop;
    if (request.token && request.token->isCancelled()) {
        hop.abort = Abort::cancelled;
        co_return hop;
    }
    // Declared before the wire, which may still signal while it goes.
    QTimer outcome;
    outcome.setSingleShot(true);
    {
        HttpWire wire(request, proxy, hop, [&outcome] { outcome.start(0); });
        // Runs until the wire finishes or the deadline passes.
        const qint64 left = request.deadline.remainingTime();  // -1: none
        outcome.start(left < 0 || left > std::numeric_limits<int>::max()
                          ? std::numeric_limits<int>::max()
                          : int(left));
        wire.start();
        co_await outcome;
        wire.expire();
    }
    co_return hop;
}

bool isHttpAddress(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

std::expected<std::optional<QUrl>, HttpExchange::RedirectRefusal> HttpExchange::redirect(
    const QUrl& from, int followed, int maxRedirects, const QString& shown,
    HttpRequestHeaders& headers) const {
    const bool redirectStatus =
        status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    const auto location = this->headers.find(QStringLiteral("location"));
    if (!redirectStatus || location == this->headers.end() || location->second.isEmpty())
        return std::nullopt;
    if (followed >= maxRedirects)
        return std::unexpected(RedirectRefusal{
            QStringLiteral("more than %1 redirects: %2").arg(maxRedirects).arg(shown)});
    QUrl next = from.resolved(QUrl(location->second.first()));
    // Only web addresses: a redirect must not reach local files.
    if (!isHttpAddress(next))
        return std::unexpected(RedirectRefusal{
            QStringLiteral("redirect to an unsupported address: %1").arg(shown), true});
    next.setUserInfo(QString());
    const bool sameOrigin = from.scheme() == next.scheme() && from.host() == next.host() &&
                            from.port(-1) == next.port(-1);
    if (!sameOrigin)
        std::erase_if(headers, [](const auto& h) {
            return h.first.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0;
        });
    return next;
}

}  // namespace quillon
