#include "core/http_client/app_http_client.hpp"
#include "core/http_client/http_client_provider.hpp"
#include "core/logger/logger.hpp"
#include "core/model/format_error.hpp"
#include "http_client_fixture.hpp"
#include "http_test_server.hpp"
#include "raw_answer_server.hpp"
#include "support/support.hpp"
#include "support/throwaway_certificate.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::HttpTestServer;
using Waits = std::vector<std::chrono::milliseconds>;

using test::kAgent;

int closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A listening socket on 127.0.0.1 at a free port; gives its address.
sockaddr_in listenOnLoopback(int backlog, int& listener) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, backlog);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    return addr;
}

// A listener whose accept queue is already full: new connections get no
// answer at all, so connecting to it can only time out.
class SilentListener {
public:
    SilentListener() {
        sockaddr_in addr = listenOnLoopback(0, m_listener);
        m_port = ntohs(addr.sin_port);
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ~SilentListener() {
        ::close(m_filler);
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    int m_port = 0;
};

// A server that reads each request and closes the connection unanswered.
class HangUpServer {
public:
    HangUpServer() {
        m_port = ntohs(listenOnLoopback(16, m_listener).sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int fd = ::accept(m_listener, nullptr, nullptr);
                if (fd < 0) return;  // the listener was shut down
                std::string head;
                char buffer[1024];
                while (head.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                    if (n <= 0) break;
                    head.append(buffer, static_cast<size_t>(n));
                }
                if (head.find("\r\n\r\n") != std::string::npos) ++m_requests;
                ::close(fd);
            }
        });
    }
    ~HangUpServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/sub").arg(m_port); }
    int requests() const { return m_requests; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_requests{0};
    std::thread m_thread;
};

using HttpClientTest = test::RecordedRetriesTest;
using test::httpErrorOf;

TEST_F(HttpClientTest, GetDecodesTheBodyByContentTypeAndSendsTheUserAgent) {
    struct Case {
        const char* type;
        std::string body;
        HttpBody expected;
    };
    const std::vector<Case> cases{
        {"application/json", R"({"b":1,"a":[true]})",
         nlohmann::ordered_json::parse(R"({"b":1,"a":[true]})")},
        {"text/json; charset=utf-8", "[1]", nlohmann::ordered_json::array({1})},
        {"application/vnd.api+json", "{}", nlohmann::ordered_json::object()},
        {"text/plain", "h\xffi", QStringLiteral("h\uFFFDi")},
        {"application/jsonx", "[1]", QStringLiteral("[1]")},
        {"text/html", "", std::monostate{}},
    };
    HttpTestServer server([&](const httplib::Request& req, httplib::Response& res) {
        const auto& c = cases.at(std::stoul(req.path.substr(1)));
        res.set_content(c.body, c.type);
    });
    AppHttpClient client(kAgent, options());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].type);
        const auto response = test::await(client.get(server.url(QStringLiteral("/%1").arg(i))));
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.body, cases[i].expected);
        EXPECT_EQ(response.header(QStringLiteral("Content-Type")),
                  QString::fromLatin1(cases[i].type));
    }
    for (const auto& seen : server.seen())
        EXPECT_EQ(seen.header("User-Agent"), kAgent.toStdString());
}

TEST_F(HttpClientTest, RetriesTransientFailuresOnlyWithDelaysOfOneTwoThreeSeconds) {
    struct Case {
        std::vector<int> answers;  // the last one repeats
        std::optional<int> failedWith;
        size_t hits;
        Waits waits;
    };
    const std::vector<Case> cases{
        {{503, 503, 503, 200}, std::nullopt, 4, {1s, 2s, 3s}},
        {{503}, 503, 4, {1s, 2s, 3s}},
        {{429, 200}, std::nullopt, 2, {1s}},
        {{404}, 404, 1, {}},
        {{401}, 401, 1, {}},
        {{403}, 403, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers.front());
        waits.clear();
        std::atomic<size_t> n{0};
        HttpTestServer server([&](const httplib::Request&, httplib::Response& res) {
            res.status = c.answers[std::min(n++, c.answers.size() - 1)];
            res.set_content("answer", "text/plain");
        });
        AppHttpClient client(kAgent, options());
        if (c.failedWith) {
            const auto error = httpErrorOf(client.get(server.url()));
            EXPECT_EQ(error.kind, HttpErrorKind::badResponse);
            EXPECT_EQ(error.status(), c.failedWith);
            EXPECT_EQ(error.response->body, HttpBody(QStringLiteral("answer")));
        } else {
            EXPECT_EQ(test::await(client.get(server.url())).status, 200);
        }
        EXPECT_EQ(server.hits(), c.hits);
        EXPECT_EQ(waits, c.waits);
    }
}

// Every transmission of the request is a try the retry rule counted: a
// connection closed before any answer is not sent again underneath.
TEST_F(HttpClientTest, AConnectionClosedUnansweredCostsOneTryEach) {
    HangUpServer server;
    AppHttpClient client(kAgent, options());
    EXPECT_EQ(httpErrorOf(client.get(server.url())).kind, HttpErrorKind::connectionError);
    EXPECT_EQ(server.requests(), 4);
    EXPECT_EQ(waits, (Waits{1s, 2s, 3s}));

    waits.clear();
    const QString path = home.file(QStringLiteral("configs/3.tmp.json"));
    EXPECT_EQ(httpErrorOf(client.download(server.url(), path)).kind,
              HttpErrorKind::connectionError);
    EXPECT_EQ(server.requests(), 8);
}

TEST_F(HttpClientTest, AnswersPastTheirCapFailWithoutRetryAndLeaveTheFile) {
    const std::string big(5 * 1024 * 1024, 'x');
    HttpTestServer server([&](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/chunked")  // no length announced: counted as it comes
            res.set_chunked_content_provider("text/plain",
                                             [&](size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= big.size()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return sink.write(big.data() + offset, 64 * 1024);
                                             });
        else
            res.set_content(big, "text/plain");
    });
    auto o = options();
    o.maxDownloadBytes = 1024 * 1024;
    AppHttpClient client(kAgent, o);
    for (const QString& path : {QStringLiteral("/"), QStringLiteral("/chunked")}) {
        SCOPED_TRACE(path.toStdString());
        const auto error = httpErrorOf(client.get(server.url(path)));
        EXPECT_EQ(error.kind, HttpErrorKind::unknown);
        EXPECT_TRUE(error.message.contains(QStringLiteral("too large")))
            << error.message.toStdString();
        ASSERT_TRUE(error.underlying);
        EXPECT_TRUE(error.underlying->is<FormatError>());
    }
    EXPECT_EQ(server.hits(), 2u);
    EXPECT_TRUE(waits.empty());

    const QString file = home.file(QStringLiteral("configs/4.tmp.json"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile before(file);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("kept");
    }
    for (const QString& path : {QStringLiteral("/"), QStringLiteral("/chunked")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(httpErrorOf(client.download(server.url(path), file)).kind,
                  HttpErrorKind::unknown);
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), QByteArray("kept"));
    }
    EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files),
              QStringList{QFileInfo(file).fileName()});

    // Under the cap, a download of the same size goes through.
    o.maxDownloadBytes = 8 * 1024 * 1024;
    AppHttpClient roomy(kAgent, o);
    EXPECT_EQ(test::await(roomy.download(server.url(), file)).status, 200);
    EXPECT_EQ(QFileInfo(file).size(), static_cast<qint64>(big.size()));
}

// An answer that never pauses long enough for the receive time-out still
// ends each try at the try's deadline, and the retry rule ends the call.
// The tries are the client's, counted by the waits between them: on a busy
// machine a try can end before the server's handler ever runs.
TEST_F(HttpClientTest, ATricklingAnswerEndsAtTheDeadlineOfEachTry) {
    std::atomic<bool> over{false};
    HttpTestServer server(test::trickling(over, 10ms));
    auto o = options();
    o.receiveTimeout = 1s;
    o.tryTimeout = 200ms;
    AppHttpClient client(kAgent, o);
    const auto error = httpErrorOf(client.get(server.url()));
    over = true;
    EXPECT_EQ(error.kind, HttpErrorKind::receiveTimeout);
    EXPECT_TRUE(error.message.contains(QStringLiteral("in time"))) << error.message.toStdString();
    EXPECT_EQ(waits, (Waits{1s, 2s, 3s}));
    EXPECT_LE(server.hits(), 4u);
}

// A head line that comes a few bytes at a time is no silence, though no
// whole line arrives within the receive time-out.
TEST_F(HttpClientTest, EveryByteOfAnAnswerEndsASilence) {
    test::RawAnswerServer server;
    server.answer("HTTP/1.1 200 OK\r\nX-Slow: " + std::string(80, 'a') +
                  "\r\nContent-Length: 2\r\n\r\nok");
    server.pace(10ms);  // the X-Slow line alone takes 0.8 s
    auto o = options();
    o.receiveTimeout = 500ms;
    AppHttpClient client(kAgent, o);
    const auto response = test::await(client.get(server.url()));
    EXPECT_EQ(response.body, HttpBody(QStringLiteral("ok")));
    EXPECT_TRUE(waits.empty());
}

TEST_F(HttpClientTest, MalformedJsonFailsWithoutRetry) {
    HttpTestServer server([](const httplib::Request&, httplib::Response& res) {
        res.set_content("{oops", "application/json");
    });
    AppHttpClient client(kAgent, options());
    const auto error = httpErrorOf(client.get(server.url()));
    EXPECT_EQ(error.kind, HttpErrorKind::unknown);
    ASSERT_TRUE(error.underlying);
    EXPECT_TRUE(error.underlying->is<FormatError>());
    EXPECT_EQ(server.hits(), 1u);
    EXPECT_TRUE(waits.empty());
}

TEST_F(HttpClientTest, ConnectionErrorsAreRetriedAfterRealWaits) {
    HttpClientOptions o;
    o.retryDelays = {5ms, 5ms, 5ms};  // the timer path, shortened
    AppHttpClient client(kAgent, o);
    const auto error =
        httpErrorOf(client.get(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort())));
    EXPECT_EQ(error.kind, HttpErrorKind::connectionError);
}

TEST_F(HttpClientTest, TimeOutsAreReportedByPhaseAndRetried) {
    SilentListener unanswered;

    auto o = options();
    o.connectTimeout = 150ms;
    o.receiveTimeout = 150ms;
    AppHttpClient client(kAgent, o);

    HttpTestServer held([&](const httplib::Request&, httplib::Response& res) {
        held.hold();
        res.set_content("late", "text/plain");
    });
    auto error = httpErrorOf(client.get(held.url()));
    EXPECT_EQ(error.kind, HttpErrorKind::receiveTimeout);
    // Four tries; a try may end before the server's handler runs.
    EXPECT_EQ(waits, (Waits{1s, 2s, 3s}));
    EXPECT_LE(held.hits(), 4u);

    const QString unansweredUrl = QStringLiteral("http://127.0.0.1:%1/").arg(unanswered.port());
    waits.clear();
    error = httpErrorOf(client.get(unansweredUrl));
    EXPECT_EQ(error.kind, HttpErrorKind::connectionTimeout);
    EXPECT_EQ(waits, (Waits{1s, 2s, 3s}));

    // A try whose deadline comes before its connection sent nothing either.
    o.connectTimeout = 10s;
    o.tryTimeout = 150ms;
    AppHttpClient hurried(kAgent, o);
    waits.clear();
    error = httpErrorOf(hurried.get(unansweredUrl));
    EXPECT_EQ(error.kind, HttpErrorKind::connectionTimeout);
    EXPECT_TRUE(error.message.startsWith(QStringLiteral("no connection"))) << error.message.toStdString();
    EXPECT_EQ(waits, (Waits{1s, 2s, 3s}));
}

TEST_F(HttpClientTest, CancelledDownloadIsNotRetriedAndWritesNothing) {
    HttpTestServer server([&](const httplib::Request&, httplib::Response& res) {
        server.hold();
        res.set_content("late", "text/plain");
    });
    AppHttpClient client(kAgent, options());
    const QString path = home.file(QStringLiteral("configs/1.tmp.json"));

    CancelToken token;
    auto task = client.download(server.url(), path, token);
    ASSERT_TRUE(test::spinUntil([&] { return server.hits() == 1; }));
    token.cancel();
    EXPECT_EQ(httpErrorOf(std::move(task)).kind, HttpErrorKind::cancelled);
    EXPECT_EQ(server.hits(), 1u);
    EXPECT_TRUE(waits.empty());
    EXPECT_FALSE(QFile::exists(path));

    // A token cancelled beforehand stops the request before it leaves.
    EXPECT_EQ(httpErrorOf(client.download(server.url(), path, token)).kind,
              HttpErrorKind::cancelled);
    EXPECT_EQ(server.hits(), 1u);
}

TEST_F(HttpClientTest, DownloadWritesTheFileAndReplacesItOnlyOnSuccess) {
    HttpTestServer server([](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/missing") {
            res.status = 404;
            res.set_content("gone", "text/plain");
            return;
        }
        res.set_header("Profile-Title", "base64:VGVzdA==");
        res.set_content("vless://a\nvless://b\n", "text/plain");
    });
    AppHttpClient client(kAgent, options());
    const QString path = home.file(QStringLiteral("configs/2.tmp.json"));

    const auto response = test::await(
        client.download(server.url(QStringLiteral("/sub")), path, std::nullopt,
                        {{QStringLiteral("X-Device-Fingerprint"), QStringLiteral("mac_abc")}},
                        QStringLiteral("PelmarkNextX/1")));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers.at(QStringLiteral("profile-title")),
              QStringList{QStringLiteral("base64:VGVzdA==")});
    EXPECT_EQ(response.body, HttpBody{});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("vless://a\nvless://b\n"));
    file.close();
    const auto seen = server.seen().at(0);
    EXPECT_EQ(seen.header("User-Agent"), "PelmarkNextX/1");
    EXPECT_EQ(seen.header("X-Device-Fingerprint"), "mac_abc");

    EXPECT_EQ(httpErrorOf(client.download(server.url(QStringLiteral("/missing")), path)).status(),
              404);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("vless://a\nvless://b\n"));
}

TEST_F(HttpClientTest, BasicAuthorizationFromUserInfoNeverLeavesItsSite) {
    HttpTestServer other([](const httplib::Request&, httplib::Response& res) {
        res.set_content("other", "text/plain");
    });
    HttpTestServer site([&](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/same")
            res.set_redirect("/final");
        else if (req.path == "/away")
            res.set_redirect(other.url(QStringLiteral("/landing")).toStdString(), 307);
        else
            res.set_content("final", "text/plain");
    });
    AppHttpClient client(kAgent, options());
    const std::string basic = "Basic " + QByteArray("user:pa%20ss").toBase64().toStdString();
    const QString base = QStringLiteral("http://user:pa%20ss@127.0.0.1:%1").arg(site.port());

    EXPECT_EQ(test::await(client.get(base + QStringLiteral("/same"))).body,
              HttpBody(QStringLiteral("final")));
    auto seen = site.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].header("Authorization"), basic);
    EXPECT_EQ(seen[1].target, "/final");
    EXPECT_EQ(seen[1].header("Authorization"), basic);

    const auto response = test::await(client.get(base + QStringLiteral("/away")));
    EXPECT_EQ(response.body, HttpBody(QStringLiteral("other")));
    EXPECT_EQ(response.url, QUrl(other.url(QStringLiteral("/landing"))));
    EXPECT_EQ(site.seen().at(2).header("Authorization"), basic);
    ASSERT_EQ(other.hits(), 1u);
    EXPECT_FALSE(other.seen()[0].has("Authorization"));
    EXPECT_EQ(other.seen()[0].header("User-Agent"), kAgent.toStdString());
}

TEST_F(HttpClientTest, FollowsAtMostFiveRedirectsAndOnlyToWebAddresses) {
    HttpTestServer server([](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/file") return res.set_redirect("file:///etc/passwd");
        const int left = std::stoi(req.path.substr(1));
        if (left > 0) return res.set_redirect("/" + std::to_string(left - 1));
        res.set_content("arrived", "text/plain");
    });
    AppHttpClient client(kAgent, options());
    EXPECT_EQ(test::await(client.get(server.url(QStringLiteral("/5")))).body,
              HttpBody(QStringLiteral("arrived")));
    EXPECT_EQ(httpErrorOf(client.get(server.url(QStringLiteral("/6")))).kind,
              HttpErrorKind::unknown);

    waits.clear();
    const auto before = server.hits();
    EXPECT_EQ(httpErrorOf(client.get(server.url(QStringLiteral("/file")))).kind,
              HttpErrorKind::unknown);
    EXPECT_EQ(server.hits(), before + 1);  // refused, not retried
    EXPECT_EQ(httpErrorOf(client.get(QStringLiteral("file:///etc/passwd"))).kind,
              HttpErrorKind::unknown);
    EXPECT_TRUE(waits.empty());
}

TEST_F(HttpClientTest, ErrorTextsHideQueryAndUserInfo) {
    HttpTestServer server(
        [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    AppHttpClient client(kAgent, options());
    for (const QString& url :
         {server.url(QStringLiteral("/sub?token=s3cr3t-token")),
          QStringLiteral("http://127.0.0.1:%1/sub?token=s3cr3t-token").arg(closedPort())}) {
        SCOPED_TRACE(url.toStdString());
        QUrl withUser(url);
        withUser.setUserInfo(QStringLiteral("user:hunter2"));
        const auto error = httpErrorOf(client.get(withUser.toString()));
        for (const QString& text : {error.toString(), error.message}) {
            EXPECT_TRUE(text.contains(QStringLiteral("/sub"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("s3cr3t"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();
        }
    }
}

class RecordingPrinter : public LogPrinter {
public:
    void onLog(const LogRecord& record) override {
        lines << record.level.name + ' ' + record.message;
    }
    QStringList lines;
};

TEST_F(HttpClientTest, GoesThroughTheLocalProxyWhileItsPortAnswers) {
    HttpTestServer direct([](const httplib::Request&, httplib::Response& res) {
        res.set_content("direct", "text/plain");
    });
    HttpTestServer proxy([](const httplib::Request&, httplib::Response& res) {
        res.set_content("via proxy", "text/plain");
    });
    auto printer = std::make_shared<RecordingPrinter>();
    Logger::setRoot(printer, LoggerLevel::all);
    AppHttpClient client(kAgent, options());

    EXPECT_EQ(test::await(client.get(direct.url(QStringLiteral("/x")))).body,
              HttpBody(QStringLiteral("direct")));

    client.setProxyPort(proxy.port());
    EXPECT_EQ(test::await(client.get(direct.url(QStringLiteral("/x")))).body,
              HttpBody(QStringLiteral("via proxy")));
    ASSERT_EQ(proxy.hits(), 1u);
    EXPECT_EQ(proxy.seen()[0].target, direct.url(QStringLiteral("/x")).toStdString());
    EXPECT_EQ(proxy.seen()[0].header("User-Agent"), kAgent.toStdString());

    client.setProxyPort(closedPort());  // the engine stopped: its port no longer answers
    EXPECT_EQ(test::await(client.get(direct.url(QStringLiteral("/x")))).body,
              HttpBody(QStringLiteral("direct")));
    EXPECT_EQ(proxy.hits(), 1u);
    EXPECT_EQ(direct.hits(), 2u);
    EXPECT_TRUE(printer->lines.contains(
        QStringLiteral("Debug setting proxy port: [%1]").arg(proxy.port())));
    Logger::setRoot(nullptr, LoggerLevel::all);
}

// The proxy's port answered the probe but refuses the connection itself.
class RefusingProxyClient : public AppHttpClient {
public:
    using AppHttpClient::AppHttpClient;
    QCoro::Task<bool> isPortOpen(int) override { co_return true; }
};

TEST_F(HttpClientTest, FallsBackToDirectWhenTheProxyRefuses) {
    HttpTestServer direct([](const httplib::Request&, httplib::Response& res) {
        res.set_content("direct", "text/plain");
    });
    RefusingProxyClient client(kAgent, options());
    client.setProxyPort(closedPort());
    const QString path = home.file(QStringLiteral("f.json"));
    EXPECT_EQ(test::await(client.download(direct.url(), path)).status, 200);
    EXPECT_EQ(direct.hits(), 1u);
    EXPECT_TRUE(waits.empty());
}

TEST(HttpClientProbe, IsPortOpenOnlyForAListeningPort) {
    HttpTestServer server([](const httplib::Request&, httplib::Response&) {});
    SilentListener unanswered;
    HttpClientOptions o;
    o.probeTimeout = 100ms;
    AppHttpClient client(kAgent, o);
    EXPECT_TRUE(test::await(client.isPortOpen(server.port())));
    EXPECT_FALSE(test::await(client.isPortOpen(closedPort())));
    EXPECT_FALSE(test::await(client.isPortOpen(0)));
    EXPECT_FALSE(test::await(client.isPortOpen(unanswered.port())));
}

TEST(HttpClientRelease, ARequestWhoseClientGoesEndsCancelledAndSendsNothing) {
    HttpTestServer server([](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    SilentListener proxy;
    HttpClientOptions o;
    o.probeTimeout = 200ms;
    auto client = std::make_unique<AppHttpClient>(kAgent, o);
    client->setProxyPort(proxy.port());
    auto request = client->get(server.url(QStringLiteral("/")));
    client.reset();  // while the proxy probe waits
    EXPECT_EQ(httpErrorOf(std::move(request)).kind, HttpErrorKind::cancelled);
    EXPECT_EQ(server.hits(), 0u);
}

// Nothing of a call outlives its client: one waiting for its answer and one
// waiting to retry both end, cancelled, before the client's destructor
// returns, and a download leaves no file behind.
TEST(HttpClientRelease, CallsInFlightEndBeforeTheClientIsGone) {
    test::TempHome home;
    HttpTestServer server([&](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/busy") {
            res.status = 503;
            return;
        }
        server.hold();
        res.set_content("late", "text/plain");
    });
    HttpClientOptions o;
    o.retryDelays = {std::chrono::seconds(30)};
    auto client = std::make_unique<AppHttpClient>(kAgent, o);
    const QString path = home.file(QStringLiteral("configs/5.tmp.json"));
    auto answering = client->download(server.url(QStringLiteral("/held")), path);
    auto retrying = client->get(server.url(QStringLiteral("/busy")));
    ASSERT_TRUE(test::spinUntil([&] { return server.hits() == 2; }));
    test::spin(std::chrono::milliseconds(50));  // the 503 is read, the retry waits
    client.reset();
    EXPECT_TRUE(answering.isReady());
    EXPECT_TRUE(retrying.isReady());
    EXPECT_EQ(httpErrorOf(std::move(answering)).kind, HttpErrorKind::cancelled);
    EXPECT_EQ(httpErrorOf(std::move(retrying)).kind, HttpErrorKind::cancelled);
    EXPECT_EQ(server.hits(), 2u);
    EXPECT_TRUE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files).isEmpty());
}

// The trust store is parsed once per client and kept, and verifies as
// before: a certificate it does not hold is refused at every new
// connection, one it holds is taken.
TEST_F(HttpClientTest, EachNewConnectionIsVerifiedAgainstTheKeptTrustStore) {
    QTemporaryDir dir;
    test::ThrowawayCertificate certificate(dir.path());
    ASSERT_TRUE(certificate.ok());
    httplib::SSLServer server(certificate.cert(), certificate.key());
    std::atomic<int> hits{0};
    server.Get("/", [&](const httplib::Request&, httplib::Response& response) {
        ++hits;
        response.set_content("ok", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    const QString url = QStringLiteral("https://127.0.0.1:%1/").arg(port);

    AppHttpClient system(kAgent, options());
    for (int call = 0; call < 2; ++call) {
        const auto error = httpErrorOf(system.get(url));
        EXPECT_EQ(error.kind, HttpErrorKind::badCertificate) << error.message.toStdString();
    }
    EXPECT_EQ(waits.size(), 6u);  // each try a new connection, each refused
    EXPECT_EQ(hits, 0);

    {
        auto trusting = options();
        trusting.trustAnchors = certificate.bundle();
        AppHttpClient client(kAgent, trusting);
        EXPECT_EQ(test::await(client.get(url)).body, HttpBody(QStringLiteral("ok")));
        EXPECT_EQ(test::await(client.get(url)).body, HttpBody(QStringLiteral("ok")));
        EXPECT_EQ(hits, 2);
    }  // its kept connection closes before the server stops
    server.stop();
    serving.join();
}

TEST(HttpClientProvider, KeepsOneClientAndFeedsItEachNewPort) {
    Container c(Environment::dev);
    c.overrideWith<HttpClientProvider>(
        [](Container& c) { return std::make_unique<HttpClientProvider>(c, kAgent); });
    auto& provider = c.get<HttpClientProvider>();
    AppHttpClient* client = &provider.client();
    EXPECT_EQ(client->userAgent(), kAgent);
    EXPECT_EQ(client->proxyPort(), 0);
    provider.setProxyPort(12334);
    EXPECT_EQ(&c.get<HttpClientProvider>().client(), client);
    EXPECT_EQ(client->proxyPort(), 12334);
}

}  // namespace
}  // namespace quillon
