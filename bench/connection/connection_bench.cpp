// One press of the connect button on the main road: from
// `toggleConnection` to the host's "start" call, and to the Connected status,
// with the subscription refresh, the managed import, the options push, the
// pre-connect check and the tunnel configuration on the way. The tunnel
// stand-in connects without delay, so the figures are the program's own.
// The anchor, taken after each connect in the same run: one blocking gRPC
// call on loopback to a server that answers at once. Also the CPU the UI
// thread spends from the press to the host's "start" (the host runs on that
// thread too).
// The floor, taken beside it: plain code doing only what the steps before the
// host's "start" wait for, one after the other as they come (the settings
// write synced and renamed, four HTTP exchanges of their own connection with
// the account service, the profile row's update in SQLite's default journal,
// six gRPC calls for the four option pushes and two checks, and the files
// the engine and the tunnel configuration replace). A connect can't be
// quicker: each step waits for the one before.
// Beside it, calls over TLS to a service that keeps its connections (a
// certificate made for the run, trusted through a bundle of the system's
// certificates and it): a call of one client on its kept connection, a call
// that needs a new connection, and what parsing the trust store adds to each
// new connection with the defaults libcurl has here, as plain libcurl.
// Run in a network namespace of its own, pinned to two cores:
//   unshare -rn sh -c 'ip link set lo up &&
//     scripts/with-keyring taskset -c 2,3 build/bin/connection_bench'
#include "hello.grpc.pb.h"
#include "paired_samples.hpp"
#include "signed_in_rig.hpp"
#include "support/throwaway_certificate.hpp"

#include "core/http_client/app_http_client.hpp"
#include "features/connection/notifier/connection_notifier.hpp"

#include <benchmark/benchmark.h>

#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <curl/curl.h>
#include <httplib.h>
#include <sqlite3.h>

#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace quillon;
using namespace std::chrono_literals;
using test::MainRoadRig;
using test::ThrowawayCertificate;

namespace {

std::chrono::nanoseconds threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Runs the loop until `done`, sleeping between events as the program's loop
// does, so the UI thread's CPU is its own work, not the wait's.
bool settle(const std::function<bool()>& done) {
    QDeadlineTimer deadline(std::chrono::seconds(10));
    QTimer wake;  // the deadline is noticed even when nothing happens
    wake.start(100);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

template <class Member>
bool holds(ConnectionNotifier& connection) {
    const auto& state = connection.state();
    return state.hasValue() && state.value().is<Member>();
}

class AnsweringHello final : public hello::Hello::Service {
    grpc::Status SayHello(grpc::ServerContext*, const hello::HelloRequest* request,
                          hello::HelloResponse* response) override {
        response->set_message(request->name());
        return grpc::Status::OK;
    }
};

// One gRPC call on loopback, as the anchor of the connect.
class LoopbackCall {
public:
    LoopbackCall() {
        int port = 0;
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&m_service);
        m_server = builder.BuildAndStart();
        m_stub = hello::Hello::NewStub(grpc::CreateChannel(
            "127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
        call();  // the connection is made once, outside the samples
    }
    ~LoopbackCall() { m_server->Shutdown(); }
    bool call() {
        grpc::ClientContext context;
        hello::HelloRequest request;
        request.set_name("anchor");
        hello::HelloResponse response;
        return m_stub->SayHello(&context, request, &response).ok();
    }

private:
    AnsweringHello m_service;
    std::unique_ptr<grpc::Server> m_server;
    std::unique_ptr<hello::Hello::Stub> m_stub;
};

// Replaces `path` with `bytes` through a file beside it, synced first when
// `durable`, as the program's writes do.
bool replaceFile(const std::string& path, const std::string& bytes, bool durable) {
    const std::string part = path + ".part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    if (durable) ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(part.c_str(), path.c_str()) == 0;
}

std::string readFile(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        std::fclose(f);
    }
    return bytes;
}

size_t keepBody(char* data, size_t, size_t size, void* body) {
    static_cast<std::string*>(body)->append(data, size);
    return size;
}

// A request to `url` over a connection of its own, its body into `body`.
void ownConnection(CURL* easy, const std::string& url, std::string* body) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keepBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, body);
}

// The least each step before the host's "start" waits for, in their order.
class RoadFloor {
public:
    RoadFloor(MainRoadRig& rig, LoopbackCall& engine) : m_engine(engine) {
        const std::string dir = QDir(rig.home()).filePath(QStringLiteral("floor")).toStdString();
        QDir().mkpath(QString::fromStdString(dir));
        m_settings = dir + "/preferences.json";
        m_download = dir + "/profile.tmp.json";
        m_parsed = dir + "/profile.json";
        m_tunnel = dir + "/current-config.json";
        m_base = "http://127.0.0.1:" + std::to_string(rig.service.port());
        m_config = rig.managedConfigUrl().toStdString();
        m_bearer = "Authorization: Bearer " + rig.service.tokens().access;
        m_ok = sqlite3_open((dir + "/db.sqlite").c_str(), &m_db) == SQLITE_OK &&
               exec("CREATE TABLE IF NOT EXISTS profile_entries (id TEXT PRIMARY KEY, "
                    "last_update TEXT, content TEXT);"
                    "INSERT OR REPLACE INTO profile_entries VALUES ('managed', '', '');");
    }
    ~RoadFloor() { sqlite3_close(m_db); }

    // One pass; false when a piece failed.
    bool run() {
        bool ok = m_ok && replaceFile(m_settings, std::string(140, ' '), true);
        ok = ok && exchange(m_base + "/subscriptions/me/");
        const auto now = std::to_string(QDateTime::currentMSecsSinceEpoch());
        ok = ok && exchange(m_base + "/vpn/stats/?_=" + now);
        std::string config;
        ok = ok && exchange(m_config, {}, &config) && replaceFile(m_download, config, false);
        // The import's check: the options to both of the engine's clients,
        // then its parse, which writes the profile.
        ok = ok && m_engine.call() && m_engine.call() && m_engine.call() &&
             replaceFile(m_parsed, config, false);
        ok = ok && exec(("UPDATE profile_entries SET last_update = '" + now +
                         "' WHERE id = 'managed';").c_str());
        // The connect: the options again, the pre-connect check, the parse
        // into the tunnel configuration and its prepared copy.
        ok = ok && m_engine.call() && m_engine.call();
        ok = ok && exchange(m_base + "/vpn/preflight/", R"({"device_id":"mac_0"})");
        ok = ok && m_engine.call() && replaceFile(m_tunnel, config, false);
        return ok && replaceFile(m_tunnel, readFile(m_tunnel), false);
    }

private:
    bool exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // One request over a connection of its own; any answer counts.
    bool exchange(const std::string& url, const std::string& post = {},
                  std::string* body = nullptr) {
        CURL* easy = curl_easy_init();
        if (!easy) return false;
        std::string kept;
        curl_slist* headers = curl_slist_append(nullptr, m_bearer.c_str());
        if (!post.empty()) headers = curl_slist_append(headers, "Content-Type: application/json");
        ownConnection(easy, url, &kept);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        if (!post.empty()) curl_easy_setopt(easy, CURLOPT_POSTFIELDS, post.c_str());
        const bool ok = curl_easy_perform(easy) == CURLE_OK;
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
        if (body) *body = std::move(kept);
        return ok;
    }

    LoopbackCall& m_engine;
    sqlite3* m_db = nullptr;
    bool m_ok = false;
    std::string m_settings, m_download, m_parsed, m_tunnel, m_base, m_config, m_bearer;
};

void ToggleConnection(benchmark::State& state) {
    auto* r = bench::signedInRig();
    if (!r) {
        state.SkipWithError("the rig did not sign in with a managed profile");
        return;
    }
    auto& connection = r->get<ConnectionNotifier>();
    LoopbackCall anchor;
    RoadFloor floor(*r, anchor);
    quillon::bench::PairedSamples toHostStart, aboveFloor;
    std::vector<double> uiCpu;
    double toHostStartMs = 0;
    for (auto _ : state) {
        if (!settle([&] { return holds<ConnectionStatus::Disconnected>(connection); })) {
            state.SkipWithError("the connection never came to rest");
            break;
        }
        toHostStart.anchor(quillon::bench::PairedSamples::time(
            [&] {
                if (!anchor.call()) state.SkipWithError("the loopback call failed");
            },
            1e3));
        bool floorRan = true;
        aboveFloor.anchor(
            quillon::bench::PairedSamples::time([&] { floorRan = floor.run(); }, 1e3));
        if (!floorRan) {
            state.SkipWithError("the floor's plain steps failed");
            break;
        }
        const std::size_t starts = r->hostStarts().size();
        const auto pressed = MainRoadRig::Clock::now();
        const auto cpuBefore = threadCpu();
        MainRoadRig::wait(connection.toggleConnection());
        if (!settle([&] { return holds<ConnectionStatus::Connected>(connection); })) {
            state.SkipWithError("the connection did not come up");
            break;
        }
        const auto connected = MainRoadRig::Clock::now();
        const auto hostStarts = r->hostStarts();
        if (hostStarts.size() != starts + 1) {
            state.SkipWithError("the host did not get one start");
            break;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(hostStarts.back() - pressed).count();
        uiCpu.push_back(std::chrono::duration<double, std::milli>(
                            r->hostStartThreadCpu().back() - cpuBefore)
                            .count());
        toHostStartMs += ms;
        toHostStart.subject(ms);
        aboveFloor.subject(ms);
        state.SetIterationTime(std::chrono::duration<double>(connected - pressed).count());

        MainRoadRig::wait(connection.toggleConnection());
    }
    toHostStart.report(state, "host_start_ms");
    aboveFloor.report(state, "host_start_ms", "floor_");
    state.counters["ui_cpu_ms_p50"] = quillon::bench::PairedSamples::percentile(uiCpu, 0.5);
    // Per connect, like the time to Connected.
    state.counters["to_host_start_ms"] =
        benchmark::Counter(toHostStartMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ToggleConnection)->UseManualTime()->Unit(benchmark::kMillisecond);

// An HTTPS service on loopback that keeps each connection for the next
// request, as the account service and subscription hosts do.
class KeepingTlsService {
public:
    explicit KeepingTlsService(const ThrowawayCertificate& certificate)
        : m_server(certificate.cert(), certificate.key()) {
        m_server.set_keep_alive_max_count(1'000'000);
        m_server.set_keep_alive_timeout(60);
        // Its head and body go in two writes: without this, each answer
        // waits for the client's delayed acknowledgement.
        m_server.set_tcp_nodelay(true);
        m_server.Get("/sub", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(std::string(2048, 'x'), "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // Bound and listening already: connections wait for the thread.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~KeepingTlsService() {
        m_server.stop();
        m_thread.join();
    }
    KeepingTlsService(const KeepingTlsService&) = delete;
    KeepingTlsService& operator=(const KeepingTlsService&) = delete;

    bool ok() const { return m_port > 0; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(m_port) + "/sub"; }

private:
    httplib::SSLServer m_server;
    int m_port = 0;
    std::thread m_thread;
};

// New connections of one libcurl handle, one per call: the trust store as
// the client reads it (the bundle, parsed once and kept), or as libcurl's
// defaults here do (with the built-in CA folder, so parsed again for each
// connection).
class NewConnections {
public:
    NewConnections(const std::string& url, const std::string& bundle, bool clientTrust)
        : m_easy(curl_easy_init()) {
        ownConnection(m_easy, url, &m_body);
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, bundle.c_str());
        if (clientTrust) curl_easy_setopt(m_easy, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    ~NewConnections() { curl_easy_cleanup(m_easy); }
    NewConnections(const NewConnections&) = delete;
    NewConnections& operator=(const NewConnections&) = delete;

    bool call() {
        m_body.clear();
        return curl_easy_perform(m_easy) == CURLE_OK;
    }

private:
    CURL* m_easy;
    std::string m_body;
};

double msOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Per iteration: 40 calls of one client over its kept connection; beside
// them, calls that each need a new connection (of the client, and of plain
// libcurl with the client's trust store and with the defaults).
void TlsCalls(benchmark::State& state) {
    constexpr int kCalls = 40;
    const QTemporaryDir dir;
    ThrowawayCertificate certificate(dir.path());
    if (!certificate.ok()) {
        state.SkipWithError("the throwaway certificate could not be made");
        return;
    }
    KeepingTlsService service(certificate);
    if (!service.ok()) {
        state.SkipWithError("the TLS service did not start");
        return;
    }
    HttpClientOptions options;
    options.trustAnchors = certificate.bundle();
    const QString url = QString::fromStdString(service.url());
    AppHttpClient kept(QStringLiteral("Quillon/1.0.0 (bench)"), options);
    const auto get = [&](AppHttpClient& client) {
        try {
            return MainRoadRig::wait(client.get(url)).status == 200;
        } catch (const std::exception&) {
            return false;
        }
    };
    if (!get(kept)) {  // the connection and the parsed store, outside the samples
        state.SkipWithError("the client's call over TLS failed");
        return;
    }
    const std::string bundle = certificate.bundle().toStdString();
    NewConnections cached(service.url(), bundle, true);
    NewConnections defaults(service.url(), bundle, false);
    if (!cached.call() || !defaults.call()) {
        state.SkipWithError("plain libcurl's call over TLS failed");
        return;
    }
    std::vector<double> keptMs, freshMs, cachedMs, defaultsMs;
    bool ok = true;
    for (auto _ : state) {
        const double ms = msOf([&] {
            for (int i = 0; i < kCalls; ++i) ok = get(kept) && ok;
        });
        keptMs.push_back(ms / kCalls);
        state.SetIterationTime(ms / 1e3);
        freshMs.push_back(msOf([&] {
            AppHttpClient fresh(QStringLiteral("Quillon/1.0.0 (bench)"), options);
            ok = get(fresh) && ok;
        }));
        cachedMs.push_back(msOf([&] { ok = cached.call() && ok; }));
        defaultsMs.push_back(msOf([&] { ok = defaults.call() && ok; }));
        if (!ok) {
            state.SkipWithError("a call over TLS failed");
            return;
        }
    }
    using quillon::bench::PairedSamples;
    const double cachedP50 = PairedSamples::percentile(cachedMs, 0.5);
    const double defaultsP50 = PairedSamples::percentile(defaultsMs, 0.5);
    state.counters["kept_call_ms_p50"] = PairedSamples::percentile(keptMs, 0.5);
    // A client of its own: its first call connects and parses the store.
    state.counters["new_client_call_ms_p50"] = PairedSamples::percentile(freshMs, 0.5);
    state.counters["new_connection_ms_p50"] = cachedP50;
    state.counters["new_connection_defaults_ms_p50"] = defaultsP50;
    state.counters["trust_store_ms_per_new_connection"] = defaultsP50 - cachedP50;
}
BENCHMARK(TlsCalls)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
