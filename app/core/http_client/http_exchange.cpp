#include "core/http_client/http_exchange.hpp"

#include "utils/uri_utils.hpp"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslError>
#include <QTimer>

#include <QCoroNetworkReply>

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

QCoro::Task<HttpExchange> HttpExchange::run(QNetworkAccessManager& nam, Request request) {
    auto hop = std::make_shared<HttpExchange>();
    if (request.token && request.token->isCancelled()) {
        hop->abort = Abort::cancelled;
        co_return *hop;
    }

    QNetworkRequest sent(request.url);
    sent.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    sent.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    sent.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    sent.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : request.headers)
        sent.setRawHeader(name.toUtf8(), value.toUtf8());

    QNetworkReply* raw = request.method == "GET" && request.body.isEmpty()
                             ? nam.get(sent)
                             : nam.sendCustomRequest(sent, request.method, request.body);
    QPointer<QNetworkReply> reply(raw);
    auto* connectTimer = new QTimer(raw);
    auto* receiveTimer = new QTimer(raw);
    connectTimer->setSingleShot(true);
    receiveTimer->setSingleShot(true);
    receiveTimer->setInterval(request.receiveTimeout);

    auto abort = [hop, reply](Abort why) {
        if (hop->abort == Abort::none) hop->abort = why;
        if (reply) reply->abort();
    };
    auto heard = [connectTimer, receiveTimer] {
        connectTimer->stop();
        receiveTimer->start();
    };
    auto take = [hop, reply, sink = request.sink, abort, heard] {
        if (!reply || hop->abort != Abort::none) return;
        heard();
        const QByteArray data = reply->readAll();
        if (data.isEmpty()) return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (sink && status >= 200 && status <= 299) {
            if (sink->write(data) != data.size()) {
                hop->detail = sink->errorString();
                abort(Abort::sinkFailed);
            }
        } else {
            hop->body += data;
        }
    };
    connectTimer->callOnTimeout(raw, [abort] { abort(Abort::connectTimeout); });
    receiveTimer->callOnTimeout(raw, [abort] { abort(Abort::receiveTimeout); });
    QObject::connect(raw, &QNetworkReply::requestSent, raw, heard);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, heard);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    QObject::connect(raw, &QNetworkReply::sslErrors, raw, [hop](const QList<QSslError>& errors) {
        QStringList texts;
        for (const auto& e : errors) texts << e.errorString();
        hop->detail = texts.join(QStringLiteral("; "));
    });
    if (request.token) request.token->onCancel(raw, [abort] { abort(Abort::cancelled); });
    connectTimer->start(request.connectTimeout);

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
