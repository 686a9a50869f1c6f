#include "features/auth/data/api_http_client.hpp"

#include "utils/uri_utils.hpp"

#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoroNetworkReply>

namespace quillon {

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme() == b.scheme() && a.host() == b.host() && a.port(-1) == b.port(-1);
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpErrorKind kindOf(QNetworkReply::NetworkError e) {
    switch (e) {
        case QNetworkReply::TimeoutError:
            return HttpErrorKind::connectionTimeout;
        case QNetworkReply::SslHandshakeFailedError:
            return HttpErrorKind::badCertificate;
        case QNetworkReply::OperationCanceledError:
            return HttpErrorKind::cancelled;
        default:
            return HttpErrorKind::connectionError;
    }
}

QString errorName(QNetworkReply::NetworkError e) {
    const char* key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(e);
    return key ? QString::fromLatin1(key) : QString::number(e);
}

HttpBody decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::monostate{};
    try {
        return nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const nlohmann::json::exception&) {
        return QString::fromUtf8(bytes);
    }
}

[[noreturn]] void raise(HttpError error) {
    throw FailureException(std::move(error));
}

}  // namespace

std::optional<QString> ApiRequest::header(const QString& name) const {
    for (const auto& [n, v] : headers)
        if (sameName(n, name)) return v;
    return std::nullopt;
}

void ApiRequest::setHeader(const QString& name, const QString& value) {
    std::erase_if(headers, [&](const auto& h) { return sameName(h.first, name); });
    headers.emplace_back(name, value);
}

bool ApiRequest::flag(const QString& name) const {
    const auto it = extra.find(name);
    return it != extra.end() && it->second;
}

// One exchange, before any redirect is followed.
struct ApiHttpClient::Hop {
    enum class Abort { none, connectTimeout, receiveTimeout, cancelled };
    int status = 0;
    QString reason;
    HttpHeaderMap headers;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    Abort abort = Abort::none;
};

ApiHttpClient::ApiHttpClient(ApiClientOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)), m_nam(new QNetworkAccessManager(this)) {
    m_nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_nam->setAutoDeleteReplies(false);
}

ApiHttpClient::~ApiHttpClient() = default;

QUrl ApiHttpClient::urlOf(const ApiRequest& request) const {
    return serviceUrl(m_options.baseUrl, request.path, request.query);
}

QCoro::Task<HttpResponse> ApiHttpClient::send(ApiRequest request) {
    const QUrl first = urlOf(request);
    auto error = [&](HttpErrorKind kind, const QString& message,
                     std::optional<HttpResponse> response = {},
                     std::optional<Failure> underlying = {}) {
        return HttpError{kind, message, first, std::move(response), std::move(underlying)};
    };

    QUrl url = first;
    QByteArray method = request.method;
    HttpRequestHeaders headers = request.headers;
    QByteArray body;
    if (request.body) {
        body = QByteArray::fromStdString(request.body->dump());
        if (!request.header(QStringLiteral("content-type")))
            headers.emplace_back(QStringLiteral("Content-Type"),
                                 QStringLiteral("application/json"));
    }
    if (!request.header(QStringLiteral("accept")))
        headers.emplace_back(QStringLiteral("Accept"), QStringLiteral("application/json"));

    for (int redirects = 0;; ++redirects) {
        const QString shown = UriUtils::redacted(url);
        Hop hop = co_await exchange(url, method, headers, body, request.cancelToken);
        switch (hop.abort) {
            case Hop::Abort::none:
                break;
            case Hop::Abort::connectTimeout:
                raise(error(HttpErrorKind::connectionTimeout,
                            QStringLiteral("no connection in time: %1").arg(shown)));
            case Hop::Abort::receiveTimeout:
                raise(error(HttpErrorKind::receiveTimeout,
                            QStringLiteral("no answer in time: %1").arg(shown)));
            case Hop::Abort::cancelled:
                raise(error(HttpErrorKind::cancelled,
                            QStringLiteral("request cancelled: %1").arg(shown)));
        }
        if (hop.status == 0) {
            raise(error(kindOf(hop.error),
                        QStringLiteral("network error %1: %2").arg(errorName(hop.error), shown),
                        std::nullopt, PlainError{errorName(hop.error)}));
        }

        const auto location = hop.headers.find(QStringLiteral("location"));
        if (isRedirect(hop.status) && location != hop.headers.end() &&
            !location->second.isEmpty()) {
            if (redirects >= m_options.maxRedirects)
                raise(error(HttpErrorKind::unknown, QStringLiteral("more than %1 redirects: %2")
                                                        .arg(m_options.maxRedirects)
                                                        .arg(shown)));
            QUrl next = url.resolved(QUrl(location->second.first()));
            if (!next.isValid() ||
                (next.scheme() != QLatin1String("https") && next.scheme() != QLatin1String("http")))
                raise(error(HttpErrorKind::unknown,
                            QStringLiteral("redirect to an unsupported address: %1").arg(shown)));
            // A bearer token belongs to the origin it was issued for.
            if (!sameOrigin(url, next))
                std::erase_if(headers, [](const auto& h) {
                    return sameName(h.first, QStringLiteral("authorization"));
                });
            const bool keepsMethod =
                hop.status == 307 || hop.status == 308 || method == "GET" || method == "HEAD";
            if (!keepsMethod) {
                method = "GET";
                body.clear();
                std::erase_if(headers, [](const auto& h) {
                    return sameName(h.first, QStringLiteral("content-type"));
                });
            }
            url = next;
            continue;
        }

        HttpResponse response{hop.status, std::move(hop.headers), decode(hop.body), url};
        const bool accepted = request.validateStatus
                                  ? request.validateStatus(response.status)
                                  : response.status >= 200 && response.status <= 299;
        if (!accepted) {
            const QString reason = hop.reason.isEmpty() ? QString() : QLatin1Char(' ') + hop.reason;
            raise(
                error(HttpErrorKind::badResponse,
                      QStringLiteral("status %1%2 from %3").arg(response.status).arg(reason, shown),
                      std::move(response)));
        }
        co_return response;
    }
}

QCoro::Task<ApiHttpClient::Hop> ApiHttpClient::exchange(QUrl url, QByteArray method,
                                                        HttpRequestHeaders headers, QByteArray body,
                                                        std::optional<CancelToken> token) {
    auto hop = std::make_shared<Hop>();
    if (token && token->isCancelled()) {
        hop->abort = Hop::Abort::cancelled;
        co_return *hop;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : headers) request.setRawHeader(name.toUtf8(), value.toUtf8());

    QNetworkReply* raw = m_nam->sendCustomRequest(request, method, body);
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
    // The connect time-out runs until the request is out; then the receive
    // time-out runs between two signs of the answer.
    auto heard = [connectTimer, receiveTimer] {
        connectTimer->stop();
        receiveTimer->start();
    };
    connectTimer->callOnTimeout(raw, [abort] { abort(Hop::Abort::connectTimeout); });
    receiveTimer->callOnTimeout(raw, [abort] { abort(Hop::Abort::receiveTimeout); });
    QObject::connect(raw, &QNetworkReply::requestSent, raw, heard);
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, heard);
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, heard);
    if (token) token->onCancel(raw, [abort] { abort(Hop::Abort::cancelled); });
    connectTimer->start(m_options.connectTimeout);

    co_await raw;
    if (!reply) {
        hop->error = QNetworkReply::OperationCanceledError;
        co_return *hop;
    }
    connectTimer->stop();
    receiveTimer->stop();
    hop->body = reply->readAll();
    hop->error = reply->error();
    hop->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    hop->reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    for (const auto& [name, value] : reply->rawHeaderPairs())
        hop->headers[QString::fromLatin1(name).toLower()] << QString::fromUtf8(value);
    reply->deleteLater();
    co_return *hop;
}

}  // namespace quillon
