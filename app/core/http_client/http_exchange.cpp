#include "core/http_client/http_exchange.hpp"

#include "core/utils/uri_utils.hpp"

#include "core/model/format_error.hpp"

#include "core/http_client/curl_api.hpp"
#include "core/utils/wakeup.hpp"

#include <QCoreApplication>
#include <QMetaEnum>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
constexpr qint64 kMaxHeaderBytes = 64 * 1024;

QString byteCount(qint64 n) {
    constexpr qint64 mib = 1024 * 1024;
    return n % mib == 0 ? QStringLiteral("%1 MiB").arg(n / mib) : QStringLiteral("%1 bytes").arg(n);
}

// What a finished transfer's code means, for the request's kind of route.
QNetworkReply::NetworkError networkError(CURLcode code, bool viaProxy) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            return QNetworkReply::HostNotFoundError;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return QNetworkReply::ProxyNotFoundError;
        case CURLE_COULDNT_CONNECT:
            // Through a proxy, libcurl connects to the proxy only.
            return viaProxy ? QNetworkReply::ProxyConnectionRefusedError
                            : QNetworkReply::ConnectionRefusedError;
        case CURLE_PROXY:
            return QNetworkReply::UnknownProxyError;
        case CURLE_OPERATION_TIMEDOUT:
            return QNetworkReply::TimeoutError;
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
        case CURLE_SEND_ERROR:
            return QNetworkReply::RemoteHostClosedError;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
            return QNetworkReply::SslHandshakeFailedError;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:  // bytes that are no HTTP
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_RANGE_ERROR:
        case CURLE_HTTP_RETURNED_ERROR:
            return QNetworkReply::ProtocolFailure;
        default:
            return QNetworkReply::UnknownNetworkError;
    }
}

class CurlTransfer;

// A libcurl multi handle on the HTTP thread, with the connections it keeps:
// every exchange of one client runs in the same pool, so a connection an
// answer leaves open serves that client's next request. Its sockets are
// watched by the thread's loop and every callback comes there.
class CurlPool {
public:
    // `keeps`: false for an exchange with a connection of its own.
    explicit CurlPool(bool keeps) : m_api(CurlApi::get()), m_keeps(keeps) {
        m_curlTimer.setSingleShot(true);
        m_curlTimer.setTimerType(Qt::PreciseTimer);
        m_curlTimer.callOnTimeout([this] { drive(CURL_SOCKET_TIMEOUT, 0); });
        m_multi = m_api.multi_init();
        if (!m_multi) throw std::bad_alloc();
        m_api.multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlPool::onSocket);
        m_api.multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
        m_api.multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlPool::onTimer);
        m_api.multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    }

    // Its transfers are gone (each holds the pool); the kept connections
    // close here.
    ~CurlPool() {
        m_api.multi_cleanup(m_multi);
        for (auto& [fd, watched] : m_watches) retire(watched);
    }

    CurlPool(const CurlPool&) = delete;
    CurlPool& operator=(const CurlPool&) = delete;

    bool keeps() const { return m_keeps; }
    // While libcurl runs, a transfer may only be marked to stop.
    bool inCurl() const { return m_inCurl; }

    // Every socket of the pool's connections passes through here, so a
    // kept connection can be found by its ends.
    static curl_socket_t openSocket(CurlPool& pool, const curl_sockaddr& address) {
        const curl_socket_t fd =
            ::socket(address.family, address.socktype | SOCK_CLOEXEC, address.protocol);
        if (fd != CURL_SOCKET_BAD) pool.m_sockets.insert(fd);
        return fd;
    }
    static int closeSocket(void* self, curl_socket_t fd) {
        static_cast<CurlPool*>(self)->m_sockets.erase(fd);
        return ::close(fd);
    }

    // The socket of a connection, by its two ends as libcurl shows them.
    std::optional<curl_socket_t> socketOf(int localPort, const char* peer, int peerPort) const {
        const auto end = [](const sockaddr_storage& a) {
            char text[INET6_ADDRSTRLEN] = {};
            if (a.ss_family == AF_INET6) {
                const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
                ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
                return std::pair(QByteArray(text), int(ntohs(v6.sin6_port)));
            }
            const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
            ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
            return std::pair(QByteArray(text), int(ntohs(v4.sin_port)));
        };
        for (const curl_socket_t fd : m_sockets) {
            sockaddr_storage local{}, remote{};
            socklen_t localSize = sizeof local, remoteSize = sizeof remote;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
                ::getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &remoteSize) != 0)
                continue;
            if (end(local).second == localPort && end(remote) == std::pair(QByteArray(peer), peerPort))
                return fd;
        }
        return std::nullopt;
    }

    bool add(CurlTransfer* transfer, CURL* easy) {
        if (m_api.multi_add_handle(m_multi, easy) != CURLM_OK) return false;
        m_transfers.insert(transfer);
        return true;
    }

    // Ends every kept connection no transfer is using: the server sees it
    // closed now, and libcurl, finding it dead, never sends on it again. Its
    // socket is released when the pool goes.
    void closeIdle() {
        for (const curl_socket_t fd : m_sockets) {
            const auto watched = m_watches.find(fd);
            const bool inUse = watched != m_watches.end() && watched->second.owner &&
                               m_transfers.contains(watched->second.owner);
            if (!inUse) ::shutdown(fd, SHUT_RDWR);
        }
    }

    void remove(CurlTransfer* transfer, CURL* easy) {
        m_transfers.erase(transfer);
        m_api.multi_remove_handle(m_multi, easy);
        for (auto& [fd, watched] : m_watches)
            if (watched.owner == transfer) watched.owner = nullptr;
    }

private:
    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
        CurlTransfer* owner = nullptr;  // the transfer using the socket now
    };

    static int onSocket(CURL* easy, curl_socket_t fd, int what, void* self, void*) {
        static_cast<CurlPool*>(self)->watch(easy, fd, what);
        return 0;
    }

    static int onTimer(CURLM*, long timeoutMs, void* self) {
        auto* pool = static_cast<CurlPool*>(self);
        if (timeoutMs < 0)
            pool->m_curlTimer.stop();
        else
            pool->m_curlTimer.start(int(std::min<long>(timeoutMs, 24L * 3600 * 1000)));
        return 0;
    }

    void watch(CURL* easy, curl_socket_t fd, int what);

    // A notifier may be the one whose signal is running: it is switched off
    // now and deleted on a later turn.
    static void retire(Watch& watched) {
        for (auto* n : {&watched.read, &watched.write}) {
            if (!*n) continue;
            (*n)->setEnabled(false);
            n->release()->deleteLater();
        }
    }

    // Lets libcurl act on a socket's readiness or its time-out, then ends
    // the transfers that stopped meanwhile.
    void drive(curl_socket_t fd, int events);

    const CurlApi& m_api;
    const bool m_keeps;
    CURLM* m_multi = nullptr;
    bool m_inCurl = false;
    std::unordered_set<CurlTransfer*> m_transfers;  // added to the multi handle
    std::map<curl_socket_t, Watch> m_watches;
    std::unordered_set<curl_socket_t> m_sockets;  // open, in use or kept
    QTimer m_curlTimer;  // libcurl's own next time-out
};

// One try over libcurl's multi interface, on the HTTP thread, in a pool of
// connections: a time-out or a cancellation stops it at once, and nothing of
// it is left behind but a connection whose answer was read whole. The
// answer's head is read from the header lines as they came, so repeated and
// empty values stay.
class CurlTransfer {
public:
    CurlTransfer(const HttpExchange::Request& request, const QNetworkProxy& proxy,
                 std::shared_ptr<CurlPool> pool, HttpExchange& hop,
                 std::function<void()> finished)
        : m_api(CurlApi::get()),
          m_pool(std::move(pool)),
          m_request(request),
          m_hop(hop),
          m_finished(std::move(finished)),
          m_viaProxy(proxy.type() == QNetworkProxy::HttpProxy) {
        for (QTimer* timer : {&m_connectTimer, &m_receiveTimer, &m_deadlineTimer}) {
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
        }
        m_receiveTimer.setInterval(request.receiveTimeout);
        m_connectTimer.callOnTimeout([this] { abort(HttpExchange::Abort::connectTimeout); });
        m_receiveTimer.callOnTimeout([this] { abort(HttpExchange::Abort::receiveTimeout); });
        // No request left before then: the try never had a connection.
        m_deadlineTimer.callOnTimeout([this] {
            abort(m_ready ? HttpExchange::Abort::deadline : HttpExchange::Abort::deadlineConnecting);
        });

        m_easy = m_api.easy_init();
        if (!m_easy) throw std::bad_alloc();
        configure(proxy);
    }

    ~CurlTransfer() {
        if (m_added) m_pool->remove(this, m_easy);
        m_api.easy_cleanup(m_easy);
        m_api.slist_free_all(m_headerList);
    }

    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    void start() {
        const qint64 left = m_request.deadline.remainingTime();  // -1: none
        if (left >= 0)
            m_deadlineTimer.start(int(std::min<qint64>(left, std::numeric_limits<int>::max())));
        m_connectTimer.start(m_request.connectTimeout);
        // Adding asks for a time-out of 0 through the pool's timer: the
        // transfer begins on the next turn of the loop.
        if (!m_pool->add(this, m_easy)) {
            m_hop.detail = QStringLiteral("libcurl refused the transfer");
            fail(QNetworkReply::UnknownNetworkError);
            return;
        }
        m_added = true;
    }

    void abort(HttpExchange::Abort why) {
        if (m_done || m_hop.abort != HttpExchange::Abort::none) return;
        m_hop.abort = why;
        // Inside libcurl the callbacks refuse to go on; it returns, then stops.
        if (!m_pool->inCurl()) stop();
    }

    // Bytes arrived on the transfer's connection: whole header lines or
    // not, they end a silence.
    void received() {
        if (m_ready && !stopping()) m_receiveTimer.start();
    }

    bool stopping() const {
        return m_done || m_hop.abort != HttpExchange::Abort::none || m_failed || m_bodyRefused;
    }

    void complete(CURLcode code) {
        if (code == CURLE_OK) {
            long status = 0;
            m_api.easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
            if (!m_headEnded) {
                // The connection closed inside the head: no whole answer.
                m_hop.detail = QStringLiteral("the answer ended inside its head");
                return fail(QNetworkReply::RemoteHostClosedError);
            }
            m_hop.status = int(status);
            return stop();
        }
        if (code == CURLE_FILESIZE_EXCEEDED) {
            tooLarge(QStringLiteral("over %1").arg(byteCount(m_request.maxBodyBytes)));
            return stop();
        }
        if (code == CURLE_OUT_OF_MEMORY) {
            // How libcurl refuses a header line longer than it holds (far
            // over the cap): the same answer as a head of many lines.
            headersTooLarge();
            return stop();
        }
        const QNetworkReply::NetworkError error = networkError(code, m_viaProxy);
        // What libcurl saw, where our own words say too little.
        if (error == QNetworkReply::SslHandshakeFailedError ||
            error == QNetworkReply::ProtocolFailure ||
            error == QNetworkReply::UnknownNetworkError) {
            const QString seen = QString::fromUtf8(m_errorText);
            m_hop.detail =
                seen.isEmpty() ? QString::fromUtf8(m_api.easy_strerror(code)) : seen;
        }
        fail(error);
    }

    void stop() {
        if (m_done) return;
        m_done = true;
        m_connectTimer.stop();
        m_receiveTimer.stop();
        m_deadlineTimer.stop();
        if (m_added) {
            m_pool->remove(this, m_easy);
            m_added = false;
        }
        m_finished();
    }

private:
    void set(CURLoption option, long value) { m_api.easy_setopt(m_easy, option, value); }
    void set(CURLoption option, const char* value) { m_api.easy_setopt(m_easy, option, value); }
    template <class T>
    void set(CURLoption option, T* value) {
        m_api.easy_setopt(m_easy, option, value);
    }

    void configure(const QNetworkProxy& proxy) {
        const QUrl& url = m_request.url;
        m_target = url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
        set(CURLOPT_URL, m_target.constData());
        set(CURLOPT_PRIVATE, this);
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_PATH_AS_IS, 1L);
        set(CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        if (!m_pool->keeps()) {
            // A connection of its own, closed after the answer.
            set(CURLOPT_FRESH_CONNECT, 1L);
            set(CURLOPT_FORBID_REUSE, 1L);
        } else if (m_request.freshConnection) {
            set(CURLOPT_FRESH_CONNECT, 1L);
        }
        set(CURLOPT_OPENSOCKETFUNCTION, &CurlTransfer::onOpenSocket);
        set(CURLOPT_OPENSOCKETDATA, this);
        set(CURLOPT_CLOSESOCKETFUNCTION, &CurlPool::closeSocket);
        // Each connection closes through the pool, which outlives them all.
        set(CURLOPT_CLOSESOCKETDATA, m_pool.get());
        // The system's bundle, parsed once per pool rather than per
        // connection: libcurl keeps a parsed store only when no CA folder is
        // given, and Debian's has one built in (it holds the bundle's
        // certificates, hashed). A day's age lets an updated store in.
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        if (!m_request.trustAnchors.isEmpty()) set(CURLOPT_CAINFO, m_request.trustAnchors.constData());
        set(CURLOPT_CA_CACHE_TIMEOUT, 24L * 3600);
        set(CURLOPT_FOLLOWLOCATION, 0L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ERRORBUFFER, m_errorText);
        // Over the cap by its Content-Length: stop before reading it.
        m_api.easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_request.maxBodyBytes));

        // Plain HTTP goes to the proxy with the whole address; HTTPS asks it
        // for a tunnel. Proxies from the environment are never used.
        if (m_viaProxy) {
            m_proxy = QStringLiteral("http://%1:%2")
                          .arg(proxy.hostName())
                          .arg(proxy.port())
                          .toUtf8();
            set(CURLOPT_PROXY, m_proxy.constData());
            set(CURLOPT_NOPROXY, "");
            set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        } else {
            set(CURLOPT_PROXY, "");
        }

        const QByteArray& method = m_request.method;
        const bool sendsBody = !m_request.body.isEmpty() || method == "POST" || method == "PUT" ||
                               method == "PATCH";
        if (method == "HEAD") {
            set(CURLOPT_NOBODY, 1L);
        } else if (sendsBody) {
            m_api.easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE,
                              curl_off_t(m_request.body.size()));
            set(CURLOPT_POSTFIELDS, m_request.body.constData());
            if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.constData());
        } else if (method != "GET") {
            set(CURLOPT_CUSTOMREQUEST, method.constData());
        }
        setHeaders(sendsBody);

        set(CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
        set(CURLOPT_WRITEDATA, this);
        set(CURLOPT_PREREQFUNCTION, &CurlTransfer::onReady);
        set(CURLOPT_PREREQDATA, this);
    }

    void setHeaders(bool sendsBody) {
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
        const auto given = [&](QLatin1String name) {
            return std::ranges::any_of(headers, [&](const auto& h) {
                return h.first.compare(name, Qt::CaseInsensitive) == 0;
            });
        };
        const auto add = [this](const QByteArray& line) {
            m_headerList = m_api.slist_append(m_headerList, line.constData());
        };
        for (const auto& [name, value] : headers)
            // "Name;" is libcurl's way to send a header without a value.
            add(value.isEmpty() ? name.toUtf8() + ';' : name.toUtf8() + ": " + value.toUtf8());
        // Only what the caller asked for: none of libcurl's own defaults.
        if (!given(QLatin1String("accept"))) add("Accept:");
        if (sendsBody && !given(QLatin1String("content-type"))) add("Content-Type:");
        add("Expect:");
        if (!m_pool->keeps()) add("Connection: close");
        set(CURLOPT_HTTPHEADER, m_headerList);
    }

    static curl_socket_t onOpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
        auto* transfer = static_cast<CurlTransfer*>(self);
        ++transfer->m_socketsOpened;
        return CurlPool::openSocket(*transfer->m_pool, *address);
    }

    // The connection (and any TLS or proxy tunnel) is ready for the request.
    // A kept connection must cost no failure a fresh one would not have:
    // - one that holds unread bytes or an error is closed before anything is
    //   sent on it (what a server sends unasked is never an answer);
    // - a request that never left (the kept connection was dead at its first
    //   send) goes out on a fresh connection;
    // - a GET or HEAD that went out on a kept connection which closed before
    //   any byte of an answer goes out once more, at once, on a fresh one (it
    //   may be repeated); any other request fails: the server may have acted
    //   on it.
    // libcurl itself sends again after such a loss, so these decide whether
    // it may; none of it is a try of the retry rule.
    static int onReady(void* self, char* peer, char*, int peerPort, int localPort) {
        return static_cast<CurlTransfer*>(self)->ready(peer, peerPort, localPort)
                   ? CURL_PREREQFUNC_OK
                   : CURL_PREREQFUNC_ABORT;
    }

    bool ready(const char* peer, int peerPort, int localPort) {
        if (!m_ready) {
            m_ready = true;
            m_socketsAtReady = m_socketsOpened;
            heard();
            // Whatever libcurl sends again goes out on a connection of its own.
            set(CURLOPT_FRESH_CONNECT, 1L);
            if (m_socketsOpened == 0)
                if (const auto fd = m_pool->socketOf(localPort, peer, peerPort);
                    fd && holdsSomething(*fd))
                    // The send fails with nothing sent: libcurl then connects
                    // afresh, as after a dead connection, and closes this one.
                    ::shutdown(*fd, SHUT_RDWR);
            return true;
        }
        long sent = 0;
        m_api.easy_getinfo(m_easy, CURLINFO_REQUEST_SIZE, &sent);
        const bool fresh = m_socketsOpened > m_socketsAtReady;
        const QByteArray& method = m_request.method;
        if (fresh && sent == 0) return true;
        if (fresh && !m_resent && (method == "GET" || method == "HEAD")) {
            m_resent = true;
            return true;
        }
        m_hop.detail = QStringLiteral("a kept connection, before any answer");
        fail(QNetworkReply::RemoteHostClosedError);
        return false;
    }

    // Unread bytes, an end or an error wait on an idle connection.
    static bool holdsSomething(curl_socket_t fd) {
        pollfd polled{fd, POLLIN | POLLPRI | POLLRDHUP, 0};
        return ::poll(&polled, 1, 0) != 0;
    }

    static size_t onHeader(char* data, size_t, size_t size, void* self) {
        return static_cast<CurlTransfer*>(self)->takeHeader(QByteArray(data, qsizetype(size)))
                   ? size
                   : 0;
    }

    static size_t onBody(char* data, size_t, size_t size, void* self) {
        return static_cast<CurlTransfer*>(self)->deliver(data, qint64(size)) ? size : 0;
    }

    // From now on only silence counts.
    void heard() {
        m_connectTimer.stop();
        if (!m_done) m_receiveTimer.start();
    }

    // One line of the answer's head as it came, line end included; false to
    // stop the transfer.
    bool takeHeader(QByteArray line) {
        if (stopping()) return false;
        heard();
        m_headerBytes += line.size();
        if (m_headerBytes > kMaxHeaderBytes) {
            headersTooLarge();
            return false;
        }
        if (m_headEnded) return true;  // trailers of a chunked body: not part of the head
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);

        if (line.startsWith("HTTP/")) {
            // A new answer: the first, or the one after an interim "100 Continue".
            const QList<QByteArray> parts = line.split(' ');
            m_status = parts.size() > 1 ? parts[1].toInt() : 0;
            const qsizetype reasonAt = line.indexOf(' ', line.indexOf(' ') + 1);
            m_reason = reasonAt < 0 ? QString() : QString::fromUtf8(line.mid(reasonAt + 1));
            m_headers.clear();
            m_last = nullptr;
            return true;
        }
        if (line.isEmpty()) {
            if (m_status >= 100 && m_status < 200 && m_status != 101) return true;
            if (!lengthAgrees()) return protocolFailure(QStringLiteral("conflicting Content-Length"));
            const bool success = m_status >= 200 && m_status <= 299;
            const bool codingRefused = !codingTaken();
            if (codingRefused && success)
                return protocolFailure(QStringLiteral("a transfer coding other than chunked"));
            m_headEnded = true;
            m_hop.status = m_status;
            m_hop.reason = m_reason;
            m_hop.headers = std::move(m_headers);
            // Any other answer still says what its status says (a 401 asks
            // for a new token, a 404 is not asked again); only its body is
            // left unread.
            if (codingRefused) {
                m_bodyRefused = true;
                return false;
            }
            return true;
        }
        if (line[0] == ' ' || line[0] == '\t') {
            // An old-style continuation of the header before.
            if (!m_last || m_last->isEmpty()) return protocolFailure();
            m_last->last() += QLatin1Char(' ') + QString::fromUtf8(line.trimmed());
            return true;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) return protocolFailure();
        m_last = &m_headers[QString::fromLatin1(line.left(colon)).trimmed().toLower()];
        *m_last << QString::fromUtf8(line.mid(colon + 1).trimmed());
        return true;
    }

    // Without a transfer coding, the body's length is the Content-Length:
    // every value given must be the same number, or the answer has no
    // length a client may trust.
    bool lengthAgrees() const {
        if (m_headers.contains(QStringLiteral("transfer-encoding"))) return true;
        const auto given = m_headers.find(QStringLiteral("content-length"));
        if (given == m_headers.end()) return true;
        std::optional<qulonglong> length;
        for (const QString& value : given->second)
            for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool number = false;
                const QString digits = part.trimmed();
                const qulonglong n = digits.toULongLong(&number);
                if (!number || !std::ranges::all_of(digits, [](QChar c) { return c.isDigit(); }) ||
                    (length && *length != n))
                    return false;
                length = n;
            }
        return true;
    }

    // No TE goes out, so `chunked` is the only coding a server may apply
    // unasked; libcurl would decode others, but misses a gzip stream cut
    // short and would give what came as the whole body.
    bool codingTaken() const {
        const auto given = m_headers.find(QStringLiteral("transfer-encoding"));
        if (given == m_headers.end() || m_request.method == "HEAD" || m_status == 204 ||
            m_status == 304)
            return true;
        QStringList codings;
        for (const QString& value : given->second)
            for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
                if (const QString coding = part.trimmed(); !coding.isEmpty()) codings << coding;
        return codings.size() == 1 &&
               codings.first().compare(QLatin1String("chunked"), Qt::CaseInsensitive) == 0;
    }

    // Hands body bytes on; false once the transfer must stop.
    bool deliver(const char* data, qint64 size) {
        if (stopping()) return false;
        heard();
        m_bodyBytes += size;
        if (m_bodyBytes > m_request.maxBodyBytes) {
            tooLarge(QStringLiteral("over %1").arg(byteCount(m_request.maxBodyBytes)));
            return false;
        }
        if (m_request.sink && m_hop.status >= 200 && m_hop.status <= 299) {
            if (m_request.sink->write(data, size) != size) {
                m_hop.detail = m_request.sink->errorString();
                abort(HttpExchange::Abort::sinkFailed);
                return false;
            }
        } else {
            m_hop.body.append(data, qsizetype(size));
        }
        return true;
    }

    bool protocolFailure(const QString& what = QStringLiteral("malformed header line")) {
        m_hop.error = QNetworkReply::ProtocolFailure;
        m_hop.detail = what;
        m_failed = true;
        return false;
    }

    void headersTooLarge() {
        tooLarge(QStringLiteral("headers over %1").arg(byteCount(kMaxHeaderBytes)));
    }

    void tooLarge(const QString& what) {
        m_hop.detail = what;
        abort(HttpExchange::Abort::tooLarge);
    }

    void fail(QNetworkReply::NetworkError error) {
        if (m_done) return;
        m_hop.error = error;
        m_failed = true;
        if (!m_pool->inCurl()) stop();
    }

    const CurlApi& m_api;
    // Outlives the easy handle: its multi handle must.
    std::shared_ptr<CurlPool> m_pool;
    const HttpExchange::Request& m_request;
    HttpExchange& m_hop;
    std::function<void()> m_finished;
    bool m_viaProxy = false;
    CURL* m_easy = nullptr;
    curl_slist* m_headerList = nullptr;
    QByteArray m_target;
    QByteArray m_proxy;
    char m_errorText[CURL_ERROR_SIZE] = {};
    bool m_added = false;
    bool m_ready = false;  // the request went out
    bool m_resent = false;
    int m_socketsOpened = 0;  // for this transfer's connections
    int m_socketsAtReady = 0;
    bool m_done = false;
    bool m_failed = false;
    // The head of the answer being read.
    int m_status = 0;
    QString m_reason;
    HttpHeaderMap m_headers;
    QStringList* m_last = nullptr;
    bool m_headEnded = false;
    bool m_bodyRefused = false;  // the head is the whole answer
    qint64 m_headerBytes = 0;
    qint64 m_bodyBytes = 0;
    QTimer m_connectTimer;
    QTimer m_receiveTimer;
    QTimer m_deadlineTimer;
};

void CurlPool::watch(CURL* easy, curl_socket_t fd, int what) {
    Watch& watched = m_watches[fd];
    if (what == CURL_POLL_REMOVE) {
        retire(watched);
        m_watches.erase(fd);
        return;
    }
    // Null for libcurl's own handle that closes kept connections.
    char* owner = nullptr;
    if (easy) m_api.easy_getinfo(easy, CURLINFO_PRIVATE, &owner);
    watched.owner = reinterpret_cast<CurlTransfer*>(owner);
    const auto notifier = [&](std::unique_ptr<QSocketNotifier>& n, QSocketNotifier::Type type,
                              int events, bool wanted) {
        if (!n && wanted) {
            n = std::make_unique<QSocketNotifier>(qintptr(fd), type);
            QObject::connect(n.get(), &QSocketNotifier::activated, n.get(),
                             [this, fd, events] { drive(fd, events); });
        }
        if (n) n->setEnabled(wanted);
    };
    notifier(watched.read, QSocketNotifier::Read, CURL_CSELECT_IN, what & CURL_POLL_IN);
    notifier(watched.write, QSocketNotifier::Write, CURL_CSELECT_OUT, what & CURL_POLL_OUT);
}

void CurlPool::drive(curl_socket_t fd, int events) {
    if (events & CURL_CSELECT_IN)
        if (const auto watched = m_watches.find(fd);
            watched != m_watches.end() && watched->second.owner)
            watched->second.owner->received();
    int running = 0;
    m_inCurl = true;
    m_api.multi_socket_action(m_multi, fd, events, &running);
    m_inCurl = false;
    const std::vector<CurlTransfer*> transfers(m_transfers.begin(), m_transfers.end());
    for (CurlTransfer* transfer : transfers)
        if (transfer->stopping()) transfer->stop();
    int left = 0;
    while (CURLMsg* message = m_api.multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        const CURLcode code = message->data.result;
        char* owner = nullptr;
        m_api.easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        auto* transfer = reinterpret_cast<CurlTransfer*>(owner);
        if (m_transfers.contains(transfer)) transfer->complete(code);
    }
}

class Caller;

// One exchange handed to the HTTP thread. Until `over`, the answer is the
// HTTP thread's alone; from then on, the caller's.
struct Job : std::enable_shared_from_this<Job> {
    HttpExchange::Request request;  // its tokens stay with the caller
    QNetworkProxy proxy;
    HttpExchange hop;
    std::exception_ptr thrown;               // what the transfer's making threw
    std::unique_ptr<CurlTransfer> transfer;  // the HTTP thread's

    std::mutex mutex;   // guards the two below
    bool over = false;  // the transfer ended and is gone, or never came
    Caller* caller = nullptr;
};

// Everything on the HTTP thread's side: the transfers it runs.
class HttpWorker : public QObject {
public:
    // The thread ends (with the application): what still runs stops here.
    ~HttpWorker() override {
        for (const auto& job : std::exchange(m_jobs, {})) {
            if (job->transfer) job->transfer->abort(HttpExchange::Abort::cancelled);
            job->transfer.reset();
            report(*job);
        }
    }

    void begin(const std::shared_ptr<Job>& job) {
        m_jobs.insert(job);
        try {
            job->transfer = std::make_unique<CurlTransfer>(
                job->request, job->proxy, pool(job->request.connections), job->hop,
                [this, raw = job.get()] {
                    // Destroyed on a later turn: the notifier or timer that
                    // ended it may be the one running.
                    QMetaObject::invokeMethod(
                        this, [this, job = raw->shared_from_this()] { finish(job); },
                        Qt::QueuedConnection);
                });
        } catch (const FailureException& e) {  // libcurl could not be loaded
            job->hop.error = QNetworkReply::UnknownNetworkError;
            job->hop.detail = e.failure().toString();
            return finish(job);
        } catch (...) {
            job->thrown = std::current_exception();
            return finish(job);
        }
        job->transfer->start();
    }

    void cancel(const std::shared_ptr<Job>& job) {
        if (m_jobs.contains(job) && job->transfer)
            job->transfer->abort(HttpExchange::Abort::cancelled);
    }

    // Ends the transfer now, for a caller that waits for it and is told
    // nothing more.
    void stop(const std::shared_ptr<Job>& job) {
        if (!m_jobs.erase(job)) return;
        if (job->transfer) job->transfer->abort(HttpExchange::Abort::cancelled);
        job->transfer.reset();
        std::lock_guard lock(job->mutex);
        job->over = true;
    }

    // Exchanges from now on get new connections; those in use close once
    // their exchanges end, the idle ones now, though an exchange still
    // running keeps their pool.
    void drop(quint64 connections) {
        const auto pool = m_pools.find(connections);
        if (pool == m_pools.end()) return;
        pool->second->closeIdle();
        m_pools.erase(pool);
    }

    // Their client went: the idle ones close now, those in use once their
    // exchanges end, and a later exchange that names them gets a connection
    // of its own.
    void close(quint64 connections) {
        m_closed.insert(connections);
        drop(connections);
    }

private:
    std::shared_ptr<CurlPool> pool(quint64 connections) {
        if (connections == 0 || m_closed.contains(connections))
            return std::make_shared<CurlPool>(false);
        auto& pool = m_pools[connections];
        if (!pool) pool = std::make_shared<CurlPool>(true);
        return pool;
    }

    void finish(const std::shared_ptr<Job>& job) {
        if (!m_jobs.erase(job)) return;  // stopped meanwhile
        job->transfer.reset();
        report(*job);
    }

    static void report(Job& job);

    std::unordered_set<std::shared_ptr<Job>> m_jobs;
    std::map<quint64, std::shared_ptr<CurlPool>> m_pools;  // by the key of their connections
    std::unordered_set<quint64> m_closed;
};

// The one thread every transfer runs on: started with the first exchange,
// ended (its transfers with it) when the application object goes.
class HttpThread final : public QThread {
public:
    // Runs `work` on the HTTP thread, queued or waited for (never from that
    // thread). False when the thread has ended, or when it is not running
    // and `start` is false.
    static bool send(std::function<void(HttpWorker&)> work, Qt::ConnectionType type,
                     bool start = false) {
        std::lock_guard lock(s_mutex);
        if (!s_thread) {
            if (!start || !QCoreApplication::instance()) return false;
            s_thread = new HttpThread;
            s_thread->moveToThread(QCoreApplication::instance()->thread());
            s_thread->start();
            qAddPostRoutine(&HttpThread::end);
        }
        Q_ASSERT(QThread::currentThread() != s_thread);
        HttpWorker* worker = s_thread->m_worker;
        return QMetaObject::invokeMethod(
            worker, [worker, work = std::move(work)] { work(*worker); }, type);
    }

private:
    HttpThread() : m_worker(new HttpWorker) {
        setObjectName(QStringLiteral("http"));
        m_worker->moveToThread(this);
    }

    void run() override {
        exec();
        delete m_worker;
    }

    static void end() {
        HttpThread* thread = nullptr;
        {
            std::lock_guard lock(s_mutex);
            thread = std::exchange(s_thread, nullptr);
        }
        if (!thread) return;
        thread->quit();
        thread->wait();
        delete thread;
    }

    HttpWorker* m_worker;
    // Held while work is handed over, so the thread cannot end meanwhile.
    static inline std::mutex s_mutex;
    static inline HttpThread* s_thread = nullptr;
};

// The caller's end of a job, on the caller's thread: the end of the
// transfer is reported to it, and the transfer is stopped (and waited for)
// before it goes, so nothing writes to the caller's sink after that.
class Caller : public QObject {
public:
    explicit Caller(std::shared_ptr<Job> job) : m_job(std::move(job)) {
        std::lock_guard lock(m_job->mutex);
        m_job->caller = this;
    }
    ~Caller() override {
        stop();
        std::lock_guard lock(m_job->mutex);
        m_job->caller = nullptr;
    }
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;

    void stop() {
        {
            std::lock_guard lock(m_job->mutex);
            if (m_job->over) return;
        }
        HttpThread::send([job = m_job](HttpWorker& worker) { worker.stop(job); },
                         Qt::BlockingQueuedConnection);
    }

    const std::shared_ptr<Wakeup> ended = Wakeup::make();

private:
    std::shared_ptr<Job> m_job;
};

void HttpWorker::report(Job& job) {
    std::lock_guard lock(job.mutex);
    job.over = true;
    // Under the lock: the caller cannot go while this is posted to it. The
    // posted call is already a later turn of the caller's loop, so the wait
    // resumes at once (and may end the caller with it, which Qt allows).
    if (Caller* caller = job.caller)
        QMetaObject::invokeMethod(
            caller, [caller] { caller->ended->fireNow(); }, Qt::QueuedConnection);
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
        case Abort::deadline:
            return make(HttpErrorKind::receiveTimeout,
                        QStringLiteral("the answer did not complete in time: %1").arg(shown));
        case Abort::deadlineConnecting:
            return make(HttpErrorKind::connectionTimeout,
                        QStringLiteral("no connection in time: %1").arg(shown));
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
    // A failed transfer is no answer, whatever its head said.
    if (error != QNetworkReply::NoError || status == 0) {
        const QString more = detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
        return make(kindOf(error), QStringLiteral("%1%2: %3").arg(describe(error), more, shown),
                    PlainError{errorName(error)});
    }
    return std::nullopt;
}

HttpConnections::HttpConnections() {
    static std::atomic<quint64> last{0};
    m_key = ++last;
}

HttpConnections::~HttpConnections() {
    // Not started yet: no exchange ever used them.
    HttpThread::send([key = m_key](HttpWorker& worker) { worker.close(key); },
                     Qt::QueuedConnection);
}

void HttpConnections::drop() {
    // Not started yet: nothing is kept.
    HttpThread::send([key = m_key](HttpWorker& worker) { worker.drop(key); },
                     Qt::QueuedConnection);
}

QCoro::Task<HttpExchange> HttpExchange::run(QNetworkProxy proxy, Request request) {
    const auto cancelled = [](const std::optional<CancelToken>& t) { return t && t->isCancelled(); };
    if (cancelled(request.token) || cancelled(request.closing)) {
        HttpExchange hop;
        hop.abort = Abort::cancelled;
        co_return hop;
    }
    // A copy for the HTTP thread, as the caller's frame may change meanwhile.
    const auto job = std::make_shared<Job>();
    job->request = request;
    job->request.token.reset();
    job->request.closing.reset();
    job->proxy = proxy;
    Caller caller(job);  // ends the cancel hooks with this try
    if (request.token)
        request.token->onCancel(&caller, [job] {
            HttpThread::send([job](HttpWorker& worker) { worker.cancel(job); },
                             Qt::QueuedConnection);
        });
    if (request.closing)
        request.closing->onCancel(&caller, [&caller] {
            caller.stop();
            caller.ended->fireNow();
        });
    if (!HttpThread::send([job](HttpWorker& worker) { worker.begin(job); }, Qt::QueuedConnection,
                          true)) {
        {
            std::lock_guard lock(job->mutex);
            job->over = true;
        }
        job->hop.abort = Abort::cancelled;  // the application is ending
        co_return std::move(job->hop);
    }
    co_await *caller.ended;
    if (job->thrown) std::rethrow_exception(job->thrown);
    co_return std::move(job->hop);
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
