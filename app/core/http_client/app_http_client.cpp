#include "core/http_client/app_http_client.hpp"

#include "core/logger/logger.hpp"
#include "core/model/format_error.hpp"
#include "utils/uri_utils.hpp"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QSslError>
#include <QTcpSocket>
#include <QTimer>

#include <QCoroNetworkReply>
#include <QCoroTimer>

#include <algorithm>
#include <array>

namespace quillon {

namespace {

// The proxy of the "both" variant, read at connection time so a port change
// reaches the next connection without rebuilding the client.
class LocalProxyFactory : public QNetworkProxyFactory {
public:
    explicit LocalProxyFactory(std::function<int()> port) : m_port(std::move(port)) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery&) override {
        return {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("localhost"),
                              static_cast<quint16>(m_port()))};
    }

private:
    std::function<int()> m_port;
};

constexpr std::array retryableStatuses{408, 429, 500, 502, 503, 504, 440, 499, 460,
                                       598, 599, 520, 521, 522, 523, 524, 525, 527};

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}
bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}
bool isHttpAddress(const QUrl& url) {
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}
bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(-1) == b.port(-1);
}
bool isAuthorization(const std::pair<QString, QString>& header) {
    return header.first.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0;
}

// Errors of the connection itself, as opposed to an HTTP status Qt also turns
// into an error code.
bool isTransportError(QNetworkReply::NetworkError e) {
    return (e > QNetworkReply::NoError && e < QNetworkReply::ProxyConnectionRefusedError) ||
           (e >= QNetworkReply::ProxyConnectionRefusedError &&
            e <= QNetworkReply::ProxyTimeoutError) ||
           e == QNetworkReply::UnknownProxyError;
}

bool proxyUnreachable(QNetworkReply::NetworkError e) {
    return e == QNetworkReply::ConnectionRefusedError || e == QNetworkReply::HostNotFoundError ||
           e == QNetworkReply::ProxyConnectionRefusedError ||
           e == QNetworkReply::ProxyNotFoundError;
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

[[noreturn]] void raise(HttpError error) {
    throw FailureException(std::move(error));
}

bool isJsonType(const QString& contentType) {
    const QString mime = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return mime == QLatin1String("application/json") || mime == QLatin1String("text/json") ||
           (mime.contains(QLatin1Char('/')) && mime.endsWith(QLatin1String("+json")));
}

}  // namespace

struct AppHttpClient::Request {
    QUrl url;     // as given, for errors
    QUrl target;  // without user information: the header carries it
    HttpRequestHeaders headers;
    std::optional<QString> savePath;
    std::optional<CancelToken> token;
};

// One request/response exchange, before any redirect is followed.
struct AppHttpClient::Hop {
    enum class Abort { none, connectTimeout, receiveTimeout, cancelled, sinkFailed };
    int status = 0;
    QString reason;
    HttpHeaderMap headers;
    QByteArray body;  // unless it went into the sink
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    Abort abort = Abort::none;
    QString detail;  // TLS errors, or why the sink failed
};

AppHttpClient::AppHttpClient(QString userAgent, HttpClientOptions options, QObject* parent)
    : QObject(parent),
      m_userAgent(std::move(userAgent)),
      m_options(std::move(options)),
      m_direct(new QNetworkAccessManager(this)),
      m_both(new QNetworkAccessManager(this)) {
    m_direct->setProxy(QNetworkProxy::NoProxy);
    m_both->setProxyFactory(new LocalProxyFactory([this] { return proxyPort(); }));
    for (auto* nam : {m_direct, m_both}) {
        nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        nam->setAutoDeleteReplies(false);
    }
}

AppHttpClient::~AppHttpClient() = default;

void AppHttpClient::setProxyPort(int port) {
    m_proxyPort.store(port);
    Logger::named(QStringLiteral("AppHttpClient"))
        .debug(QStringLiteral("setting proxy port: [%1]").arg(port));
}

QCoro::Task<bool> AppHttpClient::isPortOpen(int port) {
    if (port <= 0 || port > 65535) co_return false;
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    // Whichever comes first: connected, refused, or the time-out. (Waiting for
    // the connection alone would sit out the whole time-out on a refusal.)
    QTimer outcome;
    outcome.setSingleShot(true);
    bool open = false;
    QObject::connect(&socket, &QTcpSocket::connected, &outcome, [&] {
        open = true;
        outcome.start(0);
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &outcome, [&] { outcome.start(0); });
    outcome.start(m_options.probeTimeout);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
    co_await outcome;
    if (open)
        socket.disconnectFromHost();  // a polite close for the engine's port
    else
        socket.abort();
    co_return open;
}

QCoro::Task<HttpResponse> AppHttpClient::download(QString url, QString path,
                                                  std::optional<CancelToken> cancelToken,
                                                  HttpRequestHeaders headers,
                                                  std::optional<QString> userAgent) {
    Request request;
    request.url = QUrl(url);
    if (!isHttpAddress(request.url))
        raise(HttpError{HttpErrorKind::unknown, QStringLiteral("not an http or https address"),
                        request.url, std::nullopt,
                        FormatError{QStringLiteral("not an http or https address")}});
    request.target = request.url.adjusted(QUrl::RemoveUserInfo);
    request.headers.emplace_back(QStringLiteral("User-Agent"), m_userAgent);
    request.headers.insert(request.headers.end(), headers.begin(), headers.end());
    if (userAgent) request.headers.emplace_back(QStringLiteral("User-Agent"), *userAgent);
    // The user information as written, before any decoding.
    const QString userInfo = request.url.userInfo(QUrl::FullyEncoded);
    if (!userInfo.isEmpty())
        request.headers.emplace_back(
            QStringLiteral("authorization"),
            QStringLiteral("Basic ") + QString::fromLatin1(userInfo.toUtf8().toBase64()));
    if (!path.isNull()) request.savePath = path;
    request.token = std::move(cancelToken);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> AppHttpClient::get(QString url) {
    co_return co_await download(url, QString());
}

QCoro::Task<HttpResponse> AppHttpClient::send(Request request) {
    const bool viaProxy = co_await isPortOpen(proxyPort());
    for (size_t retries = 0;; ++retries) {
        std::optional<HttpError> error;
        try {
            co_return co_await attempt(request, viaProxy);
        } catch (const FailureException& e) {
            const auto* http = e.failure().as<HttpError>();
            if (!http) throw;
            error = *http;
        }
        bool retry = false;
        switch (error->kind) {
            case HttpErrorKind::badResponse:
                retry =
                    !error->response || std::ranges::find(retryableStatuses, *error->status()) !=
                                            retryableStatuses.end();
                break;
            case HttpErrorKind::cancelled:
                break;
            default:
                retry = !(error->underlying && error->underlying->is<FormatError>());
        }
        if (!retry || retries >= m_options.retryDelays.size()) raise(std::move(*error));
        co_await pause(m_options.retryDelays[retries], request.token);
    }
}

QCoro::Task<HttpResponse> AppHttpClient::attempt(const Request& request, bool viaProxy) {
    const QString shown = UriUtils::redacted(request.url);
    auto error = [&](HttpErrorKind kind, const QString& message,
                     std::optional<Failure> underlying = {},
                     std::optional<HttpResponse> response = {}) {
        return HttpError{kind, message, request.url, std::move(response), std::move(underlying)};
    };

    // Written next to the target and moved over it only once complete.
    std::unique_ptr<QSaveFile> file;
    if (request.savePath) {
        QDir().mkpath(QFileInfo(*request.savePath).absolutePath());
        file = std::make_unique<QSaveFile>(*request.savePath);
        if (!file->open(QIODevice::WriteOnly))
            raise(error(HttpErrorKind::unknown,
                        QStringLiteral("can't write the download: %1").arg(file->errorString()),
                        PlainError{file->errorString()}));
    }

    QUrl url = request.target;
    HttpRequestHeaders headers = request.headers;
    for (int redirects = 0;; ++redirects) {
        Hop hop = co_await exchange(viaProxy ? *m_both : *m_direct, url, headers, file.get(),
                                    request.token);
        // Like "PROXY localhost:<port>; DIRECT": an unreachable proxy means go
        // direct. Through an HTTP proxy every connection is one to the proxy,
        // so a refused or unresolved connection is the proxy's.
        if (viaProxy && hop.abort == Hop::Abort::none && proxyUnreachable(hop.error))
            hop = co_await exchange(*m_direct, url, headers, file.get(), request.token);

        switch (hop.abort) {
            case Hop::Abort::none:
                break;
            case Hop::Abort::connectTimeout:
                raise(error(HttpErrorKind::connectionTimeout,
                            QStringLiteral("no connection within %1: %2")
                                .arg(seconds(m_options.connectTimeout), shown)));
            case Hop::Abort::receiveTimeout:
                raise(error(HttpErrorKind::receiveTimeout,
                            QStringLiteral("no data for %1: %2")
                                .arg(seconds(m_options.receiveTimeout), shown)));
            case Hop::Abort::cancelled:
                raise(error(HttpErrorKind::cancelled,
                            QStringLiteral("request cancelled: %1").arg(shown)));
            case Hop::Abort::sinkFailed:
                raise(error(HttpErrorKind::unknown,
                            QStringLiteral("can't write the download: %1").arg(hop.detail),
                            PlainError{hop.detail}));
        }
        if (isTransportError(hop.error) || hop.status == 0) {
            const QString detail =
                hop.detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(hop.detail);
            raise(error(kindOf(hop.error),
                        QStringLiteral("%1%2: %3").arg(describe(hop.error), detail, shown),
                        PlainError{errorName(hop.error)}));
        }

        const auto location = hop.headers.find(QStringLiteral("location"));
        if (isRedirect(hop.status) && location != hop.headers.end() &&
            !location->second.isEmpty()) {
            if (redirects >= m_options.maxRedirects)
                raise(error(HttpErrorKind::unknown, QStringLiteral("more than %1 redirects: %2")
                                                        .arg(m_options.maxRedirects)
                                                        .arg(shown)));
            QUrl next = url.resolved(QUrl(location->second.first()));
            // Only web addresses: a redirect must not reach local files.
            if (!isHttpAddress(next))
                raise(error(HttpErrorKind::unknown,
                            QStringLiteral("redirect to an unsupported address: %1").arg(shown),
                            FormatError{QStringLiteral("unsupported redirect target")}));
            next.setUserInfo(QString());
            // Credentials belong to the site they were given for.
            if (!sameOrigin(url, next)) std::erase_if(headers, isAuthorization);
            url = next;
            continue;
        }

        HttpResponse response{hop.status, std::move(hop.headers), {}, url};
        const bool ok = isSuccess(hop.status);
        if (!request.savePath || !ok) {
            const QString text = QString::fromUtf8(hop.body);  // malformed bytes become U+FFFD
            if (hop.body.isEmpty()) {
                // no body
            } else if (isJsonType(
                           response.header(QStringLiteral("content-type")).value_or(QString()))) {
                try {
                    response.body = nlohmann::ordered_json::parse(text.toStdString());
                } catch (const nlohmann::json::exception& e) {
                    // An error answer keeps its body as text; a success must parse.
                    if (ok)
                        raise(error(HttpErrorKind::unknown,
                                    QStringLiteral("malformed JSON in the answer: %1").arg(shown),
                                    FormatError{QString::fromUtf8(e.what())}));
                    response.body = text;
                }
            } else {
                response.body = text;
            }
        }
        if (!ok) {
            const int status = response.status;
            raise(error(
                HttpErrorKind::badResponse,
                QStringLiteral("status %1%2 from %3")
                    .arg(status)
                    .arg(hop.reason.isEmpty() ? QString() : QLatin1Char(' ') + hop.reason, shown),
                std::nullopt, std::move(response)));
        }
        if (file && !file->commit())
            raise(error(HttpErrorKind::unknown,
                        QStringLiteral("can't write the download: %1").arg(file->errorString()),
                        PlainError{file->errorString()}));
        co_return response;
    }
}

QCoro::Task<AppHttpClient::Hop> AppHttpClient::exchange(QNetworkAccessManager& nam, QUrl url,
                                                        HttpRequestHeaders headers, QIODevice* sink,
                                                        std::optional<CancelToken> token) {
    auto hop = std::make_shared<Hop>();
    if (token && token->isCancelled()) {
        hop->abort = Hop::Abort::cancelled;
        co_return *hop;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : headers) request.setRawHeader(name.toUtf8(), value.toUtf8());

    QNetworkReply* raw = nam.get(request);
    QPointer<QNetworkReply> reply(raw);
    auto* connectTimer = new QTimer(raw);
    auto* receiveTimer = new QTimer(raw);
    connectTimer->setSingleShot(true);
    receiveTimer->setSingleShot(true);
    receiveTimer->setInterval(m_options.receiveTimeout);

    auto abort = [hop, reply](Hop::Abort why) {
        if (hop->abort == Hop::Abort::none) hop->abort = why;
        if (reply) reply->abort();
    };
    // Until the request is out (or the first sign of an answer) the connect
    // time-out runs; from then on, the receive time-out between chunks.
    auto heard = [connectTimer, receiveTimer] {
        connectTimer->stop();
        receiveTimer->start();
    };
    auto take = [hop, reply, sink, abort, heard] {
        if (!reply || hop->abort != Hop::Abort::none) return;
        heard();
        const QByteArray data = reply->readAll();
        if (data.isEmpty()) return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (sink && isSuccess(status)) {
            if (sink->write(data) != data.size()) {
                hop->detail = sink->errorString();
                abort(Hop::Abort::sinkFailed);
            }
        } else {
            hop->body += data;
        }
    };
    connectTimer->callOnTimeout(raw, [abort] { abort(Hop::Abort::connectTimeout); });
    receiveTimer->callOnTimeout(raw, [abort] { abort(Hop::Abort::receiveTimeout); });
    QObject::connect(raw, &QNetworkReply::requestSent, raw, heard);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, heard);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    QObject::connect(raw, &QNetworkReply::sslErrors, raw, [hop](const QList<QSslError>& errors) {
        QStringList texts;
        for (const auto& e : errors) texts << e.errorString();
        hop->detail = texts.join(QStringLiteral("; "));
    });
    if (token) token->onCancel(raw, [abort] { abort(Hop::Abort::cancelled); });
    connectTimer->start(m_options.connectTimeout);

    co_await raw;
    if (!reply) {
        hop->error = QNetworkReply::OperationCanceledError;
        co_return *hop;
    }
    take();
    connectTimer->stop();
    receiveTimer->stop();
    hop->error = reply->error();
    hop->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    hop->reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        hop->headers[QString::fromLatin1(name).toLower()] << QString::fromUtf8(value);
    reply->deleteLater();
    co_return *hop;
}

QCoro::Task<> AppHttpClient::pause(std::chrono::milliseconds delay,
                                   std::optional<CancelToken> token) {
    if (m_options.sleep) {
        co_await m_options.sleep(delay);
        co_return;
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    // A cancelled request stops waiting; its next exchange reports it.
    if (token) token->onCancel(&timer, [&timer] { timer.start(0); });
    co_await timer;
}

}  // namespace quillon
