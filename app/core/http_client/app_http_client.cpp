/*
 * Fetches http and https addresses into memory or a file, through a local proxy when its port
 * answers. download checks the address and builds the request, send probes the proxy once and
 * repeats tries after the configured delays, and attempt performs one try, following redirects and
 * decoding the answer. Failures travel as HttpError, whose kind and cause decide whether send
 * tries again. The client may be destroyed while a coroutine waits, so send and attempt check self
 * and the closing token after their waits before touching members again.
 */
#include "core/http_client/app_http_client.hpp"

#include "core/logger/logger.hpp"
#include "core/model/format_error.hpp"
#include "core/utils/wakeup.hpp"
#include "key_value_store/owner_only_files.hpp"
#include "core/utils/uri_utils.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <array>

namespace quillon {

namespace {

// Answers with these statuses are tried again; others outside 200 to 299, such as 404 or 501, end
// the request at once.
constexpr std::array retryableStatuses{408, 429, 500, 502, 503, 504, 440, 499, 460,
                                       598, 599, 520, 521, 522, 523, 524, 525, 527};

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

// Only these errors lead to a direct connection. A time-out is not among them, so it counts as the
// failure of the try.
bool proxyUnreachable(QNetworkReply::NetworkError e) {
    return e == QNetworkReply::ConnectionRefusedError || e == QNetworkReply::HostNotFoundError ||
           e == QNetworkReply::ProxyConnectionRefusedError ||
           e == QNetworkReply::ProxyNotFoundError;
}

// Parameters are cut off and case is ignored, so "Application/Problem+JSON; charset=utf-8" counts
// as JSON.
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

AppHttpClient::AppHttpClient(QString userAgent, HttpClientOptions options, QObject* parent)
    : QObject(parent), m_userAgent(std::move(userAgent)), m_options(std::move(options)) {}

// Calls in flight end here, as cancelled, before the client's members go:
// their waits resume at once rather than on a later turn that may not come.
AppHttpClient::~AppHttpClient() {
    m_closing.cancel();
}

void AppHttpClient::setProxyPort(int port) {
    m_proxyPort.store(port);
    Logger::named(QStringLiteral("AppHttpClient"))
        .debug(QStringLiteral("setting proxy port: [%1]").arg(port));
}

QCoro::Task<bool> AppHttpClient::isPortOpen(int port) {
    // Port 0 or a negative one gives false without opening a socket, which makes send connect
    // directly.
    if (port <= 0 || port > 65535 || closed()) co_return false;
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    // Whichever comes first: connected, refused, or the time-out. (Waiting for
    // the connection alone would sit out the whole time-out on a refusal.)
    const auto answered = Wakeup::make();
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    bool open = false;
    // The timer is the context of these connections and is declared after the socket, so it is
    // destroyed first and the lambdas, which refer to locals here, cannot run while the socket is
    // torn down.
    QObject::connect(&socket, &QTcpSocket::connected, &limit, [&open, answered] {
        open = true;
        answered->fire();
    });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &limit,
                     [answered] { answered->fire(); });
    limit.callOnTimeout([answered] { answered->fire(); });
    // fireNow resumes the wait inside the client's destructor, while its members still exist.
    m_closing.onCancel(&limit, [answered] { answered->fireNow(); });
    limit.start(m_options.probeTimeout);
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
    co_await *answered;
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
    // Raised before send is entered, so a bad address costs neither a port probe nor a retry.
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
    // The percent-encoded form is what gets encoded: a%40b:c goes into the header as those
    // characters, not as a@b:c.
    if (!userInfo.isEmpty())
        request.headers.emplace_back(
            QStringLiteral("authorization"),
            QStringLiteral("Basic ") + QString::fromLatin1(userInfo.toUtf8().toBase64()));
    // Only a null path means that the body stays in memory, which is what get passes; an empty but
    // non-null path would still count as a file.
    if (!path.isNull()) request.savePath = path;
    request.token = std::move(cancelToken);
    co_return co_await send(std::move(request));
}

QCoro::Task<HttpResponse> AppHttpClient::get(QString url) {
    co_return co_await download(url, QString());
}

QCoro::Task<HttpResponse> AppHttpClient::send(Request request) {
    // The client may go (with its owner) while a request waits; what resumes
    // then must not touch it.
    QPointer<AppHttpClient> self(this);
    // Probed once for the whole request, so all tries share the choice between proxy and direct,
    // even if the proxy starts or stops between them.
    const bool viaProxy = co_await isPortOpen(proxyPort());
    // There is one try more than there are delays: with two delays, at most three tries.
    for (size_t retries = 0;; ++retries) {
        // self is tested first because closed() reads the client, which may be gone after the
        // probe or a pause.
        if (!self || closed()) raise(released(request.url));
        std::optional<HttpError> error;
        try {
            // From the second try on, a fresh connection is asked for.
            co_return co_await attempt(request, viaProxy, retries > 0, self);
        } catch (const FailureException& e) {
            const auto* http = e.failure().as<HttpError>();
            // A failure of another type is passed on unchanged and never retried.
            if (!http) throw;
            // Copied out because a coroutine cannot wait inside a catch block, and the pause comes
            // later.
            error = *http;
        }
        bool retry = false;
        switch (error->kind) {
            case HttpErrorKind::badResponse:
                // A bad response that carries no answer is retried; otherwise its status must be
                // in the list.
                retry =
                    !error->response || std::ranges::find(retryableStatuses, *error->status()) !=
                                            retryableStatuses.end();
                break;
            case HttpErrorKind::cancelled:
                break;
            default:
                // The remaining kinds are retried unless a FormatError caused them: malformed JSON
                // or an unsupported redirect target would most likely come back the same.
                retry = !(error->underlying && error->underlying->is<FormatError>());
        }
        // Once the delays are used up, the caller receives the error of the last try.
        if (!retry || retries >= m_options.retryDelays.size()) raise(std::move(*error));
        const auto delay = m_options.retryDelays[retries];
        co_await pause(delay, request.token);
    }
}

HttpError AppHttpClient::released(const QUrl& url) {
    return HttpError{HttpErrorKind::cancelled, QStringLiteral("the HTTP client was released"), url,
                     std::nullopt, std::nullopt};
}

// Makes one complete try. The save file, address and headers start anew from the request each
// time, so nothing from a failed try or its redirects carries over into the next.
QCoro::Task<HttpResponse> AppHttpClient::attempt(const Request& request, bool viaProxy,
                                                  bool retry, QPointer<AppHttpClient> self) {
    // Messages use this redacted address, while the error's own url field keeps the address as
    // given.
    const QString shown = UriUtils::redacted(request.url);
    auto error = [&](HttpErrorKind kind, const QString& message,
                     std::optional<Failure> underlying = {},
                     std::optional<HttpResponse> response = {}) {
        return HttpError{kind, message, request.url, std::move(response), std::move(underlying)};
    };

    // Written next to the target and moved over it only once complete; a
    // download may hold server credentials, so it is the owner's alone. The
    // server keeps the original, so the UI thread does not wait for the disk.
    std::unique_ptr<platform::OwnerOnlySaveFile> file;
    if (request.savePath) {
        // The result is not looked at: if the folder could not be made, opening the file below
        // fails and reports it.
        QDir().mkpath(QFileInfo(*request.savePath).absolutePath());
        file = std::make_unique<platform::OwnerOnlySaveFile>(
            *request.savePath, platform::OwnerOnlySaveFile::Durability::cache);
        if (!file->open())
            raise(error(HttpErrorKind::unknown,
                        QStringLiteral("can't write the download: %1").arg(file->errorString()),
                        PlainError{file->errorString()}));
    }

    QUrl url = request.target;
    HttpRequestHeaders headers = request.headers;
    // Set once outside the loop, so the redirects of a try share one allowance: if the first hop
    // uses 20 of 30 seconds, 10 remain for the rest.
    const QDeadlineTimer deadline(m_options.tryTimeout);
    for (int redirects = 0;; ++redirects) {
        // With a file, the body goes to its device and the download limit applies; without one,
        // the limit for answers held in memory does.
        HttpExchange::Request sent{
            .url = url,
            .connections = m_connections.key(),
            .freshConnection = retry,
            .headers = headers,
            .sink = file ? &file->device() : nullptr,
            .token = request.token,
            .closing = m_closing,
            .connectTimeout = m_options.connectTimeout,
            .receiveTimeout = m_options.receiveTimeout,
            .deadline = deadline,
            .maxBodyBytes = file ? m_options.maxDownloadBytes : m_options.maxAnswerBytes,
            .trustAnchors = QFile::encodeName(m_options.trustAnchors)};
        // The port is read for each connection, so a change reaches the next one.
        const QNetworkProxy proxy =
            viaProxy ? QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("localhost"),
                                     static_cast<quint16>(proxyPort()))
                     : QNetworkProxy(QNetworkProxy::NoProxy);
        HttpExchange hop = co_await HttpExchange::run(proxy, sent);
        if (!self || closed()) raise(released(request.url));
        // Like "PROXY localhost:<port>; DIRECT": an unreachable proxy means go
        // direct.
        if (viaProxy && hop.abort == HttpExchange::Abort::none && proxyUnreachable(hop.error))
            hop = co_await HttpExchange::run(QNetworkProxy(QNetworkProxy::NoProxy), sent);
        // Checked again because the direct exchange is another wait during which the client may
        // go.
        if (!self || closed()) raise(released(request.url));

        // Comes before the redirect and body steps, so those work only on an exchange that
        // reported no failure.
        if (auto failed = hop.failure(request.url, sent)) raise(std::move(*failed));

        // There are three outcomes: an error when the redirect is refused, an empty value when
        // this answer is final, or the next address to request.
        auto redirect = hop.redirect(url, redirects, m_options.maxRedirects, shown, headers);
        if (!redirect) {
            const auto& refusal = redirect.error();
            raise(refusal.unsupportedTarget
                      ? error(HttpErrorKind::unknown, refusal.message,
                              FormatError{QStringLiteral("unsupported redirect target")})
                      : error(HttpErrorKind::unknown, refusal.message));
        }
        if (*redirect) {
            url = **redirect;
            continue;
        }

        // The url is that of the last hop, so after redirects it differs from the address that was
        // asked for.
        HttpResponse response{hop.status, std::move(hop.headers), {}, url};
        const bool ok = isSuccess(hop.status);
        // A successful download leaves body empty, as its content is in the file. A failed one
        // still gets its body, so that the error can carry it.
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
        // Decided before the commit below, so an error page never replaces the file at the target
        // path.
        if (!ok) {
            const int status = response.status;
            // Reason and address are filled in by one call, so a "%3" inside the server's reason
            // is not taken for a placeholder.
            raise(error(
                HttpErrorKind::badResponse,
                QStringLiteral("status %1%2 from %3")
                    .arg(status)
                    .arg(hop.reason.isEmpty() ? QString() : QLatin1Char(' ') + hop.reason, shown),
                std::nullopt, std::move(response)));
        }
        // The last step that can fail; returning without it would leave the finished download out
        // of its target path.
        if (file && !file->commit())
            raise(error(HttpErrorKind::unknown,
                        QStringLiteral("can't write the download: %1").arg(file->errorString()),
                        PlainError{file->errorString()}));
        co_return response;
    }
}

// Waits between tries. It returns normally when cut short, and leaves it to send's loop to find
// out whether the client has closed.
QCoro::Task<> AppHttpClient::pause(std::chrono::milliseconds delay,
                                   std::optional<CancelToken> token) {
    // A supplied sleep replaces the timer and both cancellation hooks below, so the length of the
    // wait is then entirely its own.
    if (m_options.sleep) {
        co_await m_options.sleep(delay);
        co_return;
    }
    const auto over = Wakeup::make();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // The wakeup is captured by value, so each callback shares ownership of it with this frame.
    timer.callOnTimeout([over] { over->fire(); });
    // A cancelled request stops waiting; its next exchange reports it.
    if (token) token->onCancel(&timer, [over] { over->fire(); });
    m_closing.onCancel(&timer, [over] { over->fireNow(); });
    timer.start(delay);
    co_await *over;
}

}  // namespace quillon
