/*
 * Sends one JSON request to the service and turns the outcome into a decoded answer or a raised
 * failure. send() prepares the headers and body, then loops over HttpExchange hops, carrying the
 * address, method, headers and body from one redirect to the next. The loop ends with an accepted
 * answer, or with a failure from the network, the redirect rules or the status check. Errors built
 * here name the first address, while an answer carries the one finally reached.
 */
#include "features/auth/data/api_http_client.hpp"

#include "core/utils/uri_utils.hpp"

#include <QDeadlineTimer>
#include <QNetworkProxy>

namespace quillon {

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// An empty body becomes monostate, valid JSON a JSON value and anything else text, so an HTML
// error page does not turn into a parse failure and hide the status.
HttpBody decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return std::monostate{};
    try {
        return nlohmann::ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const nlohmann::json::exception&) {
        return QString::fromUtf8(bytes);
    }
}

}  // namespace

std::optional<QString> ApiRequest::header(const QString& name) const {
    for (const auto& [n, v] : headers)
        if (sameName(n, name)) return v;
    return std::nullopt;
}

void ApiRequest::setHeader(const QString& name, const QString& value) {
    // Erases first, so that headers differing only in case, such as "accept" and "Accept", end up
    // as a single entry.
    std::erase_if(headers, [&](const auto& h) { return sameName(h.first, name); });
    headers.emplace_back(name, value);
}

// A mark that was never set reads as false, and looking it up does not add it.
bool ApiRequest::flag(const QString& name) const {
    const auto it = extra.find(name);
    return it != extra.end() && it->second;
}

ApiHttpClient::ApiHttpClient(ApiClientOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {}

ApiHttpClient::~ApiHttpClient() = default;

QUrl ApiHttpClient::urlOf(const ApiRequest& request) const {
    return serviceUrl(m_options.baseUrl, request.path, request.query);
}

QCoro::Task<HttpResponse> ApiHttpClient::send(ApiRequest request) {
    // The client may be gone when an exchange resumes this: nothing of it is
    // read after the first wait.
    const auto options = m_options;
    // Taken once for the whole request: dropConnections() during a redirect affects later
    // requests, not the hops of this one.
    const quint64 connections = m_connections.key();
    const QUrl first = urlOf(request);
    auto error = [&](HttpErrorKind kind, const QString& message,
                     std::optional<HttpResponse> response = {}) {
        return HttpError{kind, message, first, std::move(response), std::nullopt};
    };

    QUrl url = first;
    QByteArray method = request.method;
    HttpRequestHeaders headers = request.headers;
    QByteArray body;
    if (request.body) {
        body = QByteArray::fromStdString(request.body->dump());
        // A content type given by the caller wins, but the body is still the dumped JSON.
        if (!request.header(QStringLiteral("content-type")))
            headers.emplace_back(QStringLiteral("Content-Type"),
                                 QStringLiteral("application/json"));
    }
    if (!request.header(QStringLiteral("accept")))
        headers.emplace_back(QStringLiteral("Accept"), QStringLiteral("application/json"));

    const QString shown = UriUtils::redacted(first);
    // Started once outside the loop, so the hops share it: with a 60 second limit, a first hop of
    // 40 seconds leaves 20 for the rest.
    const QDeadlineTimer deadline(options.callTimeout);
    for (int redirects = 0;; ++redirects) {
        HttpExchange::Request sent{.url = url,
                                   .method = method,
                                   .connections = connections,
                                   .headers = headers,
                                   .body = body,
                                   .token = request.cancelToken,
                                   .connectTimeout = options.connectTimeout,
                                   .receiveTimeout = options.receiveTimeout,
                                   .deadline = deadline,
                                   .maxBodyBytes = options.maxAnswerBytes};
        // Straight to the service: the local engine's proxy is the general
        // client's business.
        HttpExchange hop = co_await HttpExchange::run(QNetworkProxy(QNetworkProxy::NoProxy), sent);
        // Transport failures are raised before the status is looked at.
        if (auto failed = hop.failure(first, sent)) raise(std::move(*failed));

        auto redirect = hop.redirect(url, redirects, options.maxRedirects, shown, headers);
        // The result has two layers: an error means the redirect may not be followed, an empty
        // value means this hop is the final answer, and an address means another round.
        if (!redirect) raise(error(HttpErrorKind::unknown, redirect.error().message));
        if (const auto next = *redirect) {
            // A POST answered with 302 continues as a GET without body or content type, whereas
            // 307 and 308 repeat the POST with its body.
            const bool keepsMethod =
                hop.status == 307 || hop.status == 308 || method == "GET" || method == "HEAD";
            if (!keepsMethod) {
                method = "GET";
                body.clear();
                std::erase_if(headers, [](const auto& h) {
                    return sameName(h.first, QStringLiteral("content-type"));
                });
            }
            url = *next;
            continue;
        }

        HttpResponse response{hop.status, std::move(hop.headers), decode(hop.body), url};
        // The request's own rule replaces the 200 to 299 default entirely rather than adding to
        // it.
        const bool accepted = request.validateStatus
                                  ? request.validateStatus(response.status)
                                  : response.status >= 200 && response.status <= 299;
        if (!accepted) {
            // The space belongs to the reason, so 404 with "Not Found" gives "status 404 Not Found
            // from ..." and without a reason "status 404 from ...".
            const QString reason = hop.reason.isEmpty() ? QString() : QLatin1Char(' ') + hop.reason;
            raise(
                error(HttpErrorKind::badResponse,
                      QStringLiteral("status %1%2 from %3").arg(response.status).arg(reason, shown),
                      std::move(response)));
        }
        co_return response;
    }
}

}  // namespace quillon
