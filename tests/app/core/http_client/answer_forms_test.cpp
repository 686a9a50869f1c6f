// What the client makes of answers as servers really send them, well-formed
// or not: from a raw server that writes each answer byte for byte.
#include "core/http_client/app_http_client.hpp"
#include "core/model/failure.hpp"
#include "features/auth/data/api_http_client.hpp"
#include "raw_answer_server.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::RawAnswerServer;

// One try each, and short waits: the forms are about reading, not retrying.
HttpClientOptions oneTry() {
    HttpClientOptions o;
    o.retryDelays = {};
    o.connectTimeout = 2s;
    o.receiveTimeout = 300ms;
    o.tryTimeout = 5s;
    o.probeTimeout = 100ms;
    return o;
}

struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
};

Outcome outcomeOf(QCoro::Task<HttpResponse>&& task) {
    try {
        return {test::await(std::move(task)), std::nullopt};
    } catch (const FailureException& e) {
        if (const auto* error = e.failure().as<HttpError>()) return {std::nullopt, *error};
        ADD_FAILURE() << "not an HTTP error: " << e.what();
        return {};
    }
}

struct Form {
    const char* name;
    std::string answer;
    // What must come of it: an answer with its status, body and these
    // headers among its own, or an error of this kind.
    int status = 0;
    HttpBody body = {};
    HttpHeaderMap headers = {};
    std::optional<HttpErrorKind> error = {};
    bool holdOpen = false;
    const char* says = nullptr;  // in the error's message
};

const std::string k200 = "HTTP/1.1 200 OK\r\n";
// The first half (42 bytes) of a gzip stream of a JSON document.
const std::string kHalfGzip(
    "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xab\x56\x2a\x28\xca\x4f\xcb\xcc\x49\x2d\x56"
    "\xb2\x52\x88\x56\x4a\x54\xc8\xc9\xcf\x4b\x57\x48\xcd\xcb\x2f\x4d\xcf\x50\x48\xca\x4f",
    42);

std::vector<Form> forms() {
    using L = QStringList;
    return {
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Type: text/plain\nContent-Length: 5\n\nhello",
         200, QStringLiteral("hello"), {{"content-type", L{"text/plain"}}}},
        {"bare line feeds, read to the close", "HTTP/1.1 200 OK\nX-A: 1\n\nrest of it", 200,
         QStringLiteral("rest of it"), {{"x-a", L{"1"}}}},
        {"odd-case, repeated and empty headers",
         k200 + "cOnTeNt-TyPe: Application/JSON\r\nX-Twice: a\r\nx-TWICE: b\r\nX-Empty:\r\n"
                "X-Spaced:   v w  \r\nContent-Length: 7\r\n\r\n{\"a\":1}",
         200, nlohmann::ordered_json{{"a", 1}},
         {{"x-twice", L{"a", "b"}}, {"x-empty", L{""}}, {"x-spaced", L{"v w"}}}},
        {"folded header", k200 + "X-Fold: first\r\n  second\r\n\tthird\r\nContent-Length: 2\r\n\r\nok",
         200, QStringLiteral("ok"), {{"x-fold", L{"first second third"}}}},
        {"chunked with extensions and trailers",
         k200 + "Transfer-Encoding: Chunked\r\n\r\n5;name=value\r\nhello\r\n1;x\r\n!\r\n"
                "0\r\nX-Trailer: t\r\n\r\n",
         200, QStringLiteral("hello!"), {{"transfer-encoding", L{"Chunked"}}}},
        {"chunked wins over a length",
         k200 + "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", 200,
         QStringLiteral("ok")},
        {"body longer than its length", k200 + "Content-Length: 3\r\n\r\nabcdef", 200,
         QStringLiteral("abc")},
        {"interim answer first",
         "HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n" + k200 +
             "X-Final: 1\r\nContent-Length: 2\r\n\r\nok",
         200, QStringLiteral("ok"), {{"x-final", L{"1"}}}},
        {"HTTP/1.0 read to the close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nold style",
         200, QStringLiteral("old style")},
        {"no reason phrase", "HTTP/1.1 204\r\n\r\n", 204, std::monostate{}},
        {"error status keeps its body", "HTTP/1.1 503 Busy\r\nContent-Length: 4\r\n\r\nwait", 503,
         QStringLiteral("wait"), {}, HttpErrorKind::badResponse},
        {"body shorter than its length, then closed", k200 + "Content-Length: 10\r\n\r\nhi", 0, {},
         {}, HttpErrorKind::connectionError},
        {"closed mid-chunk", k200 + "Transfer-Encoding: chunked\r\n\r\na\r\nhel", 0, {}, {},
         HttpErrorKind::connectionError},
        {"closed mid-head", k200 + "Content-Le", 0, {}, {}, HttpErrorKind::connectionError},
        {"closed without a byte", "", 0, {}, {}, HttpErrorKind::connectionError},
        {"held open short of its length", k200 + "Content-Length: 10\r\n\r\nhel", 0, {}, {},
         HttpErrorKind::receiveTimeout, true},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2p1\r\n", 0, {}, {}, HttpErrorKind::unknown},
        {"status that is no number", "HTTP/1.1 2x0 OK\r\nContent-Length: 0\r\n\r\n", 0, {}, {},
         HttpErrorKind::unknown},
        {"header line without a colon", k200 + "NoColonHere\r\nContent-Length: 2\r\n\r\nok", 0, {},
         {}, HttpErrorKind::unknown},
        {"chunk size that is no number", k200 + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n",
         0, {}, {}, HttpErrorKind::connectionError},
        {"headers over the cap", k200 + "X-Big: " + std::string(70 * 1024, 'a') + "\r\n\r\n", 0, {},
         {}, HttpErrorKind::unknown, false, "too large"},
        {"one header line far over the cap",
         k200 + "X-Big: " + std::string(1024 * 1024, 'a') + "\r\nContent-Length: 2\r\n\r\nok", 0, {},
         {}, HttpErrorKind::unknown, false, "too large"},
        {"two lengths that differ", k200 + "Content-Length: 3\r\nContent-Length: 5\r\n\r\nhello", 0,
         {}, {}, HttpErrorKind::unknown, false, "Content-Length"},
        {"two lengths in one line that differ", k200 + "Content-Length: 5, 3\r\n\r\nhello", 0, {}, {},
         HttpErrorKind::unknown},
        {"the same length twice", k200 + "Content-Length: 5\r\nContent-Length: 5, 5\r\n\r\nhello",
         200, QStringLiteral("hello")},
        {"gzip coding over a plain chunk",
         k200 + "Transfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0, {}, {},
         HttpErrorKind::unknown},
        {"deflate coding over a plain chunk",
         k200 + "Transfer-Encoding: deflate, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 0, {}, {},
         HttpErrorKind::unknown},
        {"unknown coding", k200 + "Transfer-Encoding: foo, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         0, {}, {}, HttpErrorKind::unknown},
        {"gzip coding cut short, then a proper last chunk",
         k200 + "Transfer-Encoding: gzip, chunked\r\n\r\n2a\r\n" + kHalfGzip + "\r\n0\r\n\r\n", 0,
         {}, {}, HttpErrorKind::unknown, false, "transfer coding"},
        {"chunked twice", k200 + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"
                                 "5\r\nhello\r\n0\r\n\r\n",
         0, {}, {}, HttpErrorKind::unknown},
        {"gzip coding of plain bytes read to the close",
         k200 + "Transfer-Encoding: gzip\r\n\r\nhello", 0, {}, {}, HttpErrorKind::unknown},
        // An error keeps its status (a 401 asks for a new token, a 404 is not
        // asked again); only its body is refused.
        {"not found, in a gzip coding",
         "HTTP/1.1 404 Not Found\r\nTransfer-Encoding: gzip, chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         404, {}, {}, HttpErrorKind::badResponse},
        {"unauthorised, in a gzip coding read to the close",
         "HTTP/1.1 401 Unauthorized\r\nTransfer-Encoding: gzip\r\n\r\nhello", 401, {}, {},
         HttpErrorKind::badResponse},
    };
}

// The same answer reaches every caller alike: `get`, `download` (which
// replaces its file only with a whole answer) and the account client.
enum class Caller { get, download, account };

const char* nameOf(Caller caller) {
    switch (caller) {
        case Caller::get:
            return "get";
        case Caller::download:
            return "download";
        case Caller::account:
            return "account client";
    }
    return "";
}

QByteArray bytesOf(const HttpBody& body) {
    if (const auto* text = std::get_if<QString>(&body)) return text->toUtf8();
    if (const auto* json = std::get_if<nlohmann::ordered_json>(&body))
        return QByteArray::fromStdString(json->dump());
    return {};
}

TEST(HttpAnswerForms, EachFormGivesItsAnswerOrItsError) {
    test::TempHome home;
    RawAnswerServer server;
    const auto options = oneTry();
    AppHttpClient client(QStringLiteral("Quillon/1.0.0 (test)"), options);
    ApiHttpClient account(ApiClientOptions{.baseUrl = QUrl(server.url(QStringLiteral("/api/v1"))),
                                           .connectTimeout = options.connectTimeout,
                                           .receiveTimeout = options.receiveTimeout,
                                           .callTimeout = options.tryTimeout});
    const QString path = home.file(QStringLiteral("configs/form.json"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray kept("kept");
    const auto fileHolds = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    };
    for (const auto& form : forms()) {
        for (const Caller caller : {Caller::get, Caller::download, Caller::account}) {
            SCOPED_TRACE(std::string(form.name) + ", " + nameOf(caller));
            server.answer(form.answer, form.holdOpen ? RawAnswerServer::After::holdOpen
                                                     : RawAnswerServer::After::close);
            {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(kept);
            }
            const int before = server.requests();
            const Outcome got = outcomeOf(
                caller == Caller::get        ? client.get(server.url())
                : caller == Caller::download ? client.download(server.url(), path)
                                             : account.send({.path = QStringLiteral("/form")}));
            // Once: the server may read it after a timed-out try has ended.
            EXPECT_TRUE(test::spinUntil([&] { return server.requests() == before + 1; }))
                << server.requests() - before;
            if (form.error) {
                if (!got.error) {
                    ADD_FAILURE() << "answered " << got.response->status;
                    continue;
                }
                EXPECT_EQ(got.error->kind, *form.error) << got.error->toString().toStdString();
                if (form.says) {
                    EXPECT_TRUE(got.error->message.contains(QLatin1String(form.says)))
                        << got.error->message.toStdString();
                }
                if (form.status) {
                    ASSERT_TRUE(got.error->response);
                    EXPECT_EQ(got.error->response->status, form.status);
                    EXPECT_EQ(got.error->response->body, form.body);
                }
                EXPECT_EQ(fileHolds(), kept);
                continue;
            }
            if (!got.response) {
                ADD_FAILURE() << got.error->toString().toStdString();
                continue;
            }
            EXPECT_EQ(got.response->status, form.status);
            if (caller == Caller::download)
                EXPECT_EQ(fileHolds(), bytesOf(form.body));
            else
                EXPECT_EQ(got.response->body, form.body);
            for (const auto& [name, values] : form.headers)
                EXPECT_EQ(got.response->headers.count(name) ? got.response->headers.at(name)
                                                            : QStringList{QStringLiteral("<none>")},
                          values)
                    << name.toStdString();
            EXPECT_FALSE(got.response->headers.count(QStringLiteral("x-trailer")));
            EXPECT_FALSE(got.response->headers.count(QStringLiteral("x-interim")));
        }
    }
}

// Mutated answers: whatever comes, the client neither crashes nor hangs,
// and every try ends with an answer or an HTTP error. Bounded in count and
// in time; run under the sanitisers too.
TEST(HttpAnswerForms, MutatedAnswersAlwaysEndEachTry) {
    test::TempHome home;
    RawAnswerServer server;
    auto options = oneTry();
    options.receiveTimeout = 200ms;
    options.tryTimeout = 1s;
    AppHttpClient client(QStringLiteral("Quillon/1.0.0 (test)"), options);
    const QString path = home.file(QStringLiteral("configs/fuzz.tmp.json"));

    std::vector<std::string> seeds;
    for (const auto& form : forms())
        if (!form.holdOpen) seeds.push_back(form.answer);
    std::mt19937 random(20261217);
    const auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    static constexpr char bytes[] = "\r\n :;0123456789abcdefHTTP/.-\t\x00\xff";
    const std::string alphabet(bytes, sizeof bytes - 1);
    const auto mutate = [&](std::string s) {
        for (size_t edits = 1 + pick(4); edits > 0; --edits) {
            const size_t at = s.empty() ? 0 : pick(s.size() + 1);
            switch (pick(5)) {
                case 0:  // replace one byte
                    if (at < s.size()) s[at] = alphabet[pick(alphabet.size())];
                    break;
                case 1:  // insert a byte
                    s.insert(at, 1, alphabet[pick(alphabet.size())]);
                    break;
                case 2:  // delete a run
                    if (at < s.size()) s.erase(at, 1 + pick(8));
                    break;
                case 3:  // repeat a run
                    if (at < s.size()) s.insert(at, s.substr(at, 1 + pick(16)));
                    break;
                default:  // cut the answer short
                    s.resize(at);
            }
        }
        return s;
    };

    // The HTTP thread and libcurl start with the first exchange: on a busy
    // machine that alone can outlast a try.
    server.answer(k200 + "Content-Length: 2\r\n\r\nok");
    {
        AppHttpClient first(QStringLiteral("Quillon/1.0.0 (test)"));
        EXPECT_TRUE(outcomeOf(first.get(server.url())).response);
    }
    const int warm = server.requests();

    QElapsedTimer elapsed;
    elapsed.start();
    int tries = 0;
    // Ended by the deadline before a connection was ready: nothing was sent.
    int unsent = 0;
    for (; tries < 300 && elapsed.elapsed() < 60'000; ++tries) {
        const std::string answer = mutate(seeds[pick(seeds.size())]);
        server.answer(answer);
        const Outcome got = outcomeOf(tries % 3 == 0 ? client.download(server.url(), path)
                                                     : client.get(server.url()));
        ASSERT_TRUE(got.response || got.error) << "try " << tries;
        if (got.error && got.error->kind == HttpErrorKind::connectionTimeout) ++unsent;
    }
    EXPECT_GE(tries, 50);
    EXPECT_GE(tries - unsent, tries / 2);
    // Each try that connected sent its request once.
    EXPECT_TRUE(test::spinUntil([&] { return server.requests() - warm == tries - unsent; }))
        << server.requests() - warm << " requests for " << tries - unsent << " tries that connected";
}

}  // namespace
}  // namespace quillon
