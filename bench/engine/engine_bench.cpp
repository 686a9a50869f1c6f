// Round trips to the engine core over loopback, as the connect path makes
// them: one options push and one configuration check, each from the UI thread
// to the engine and back.
#include "core/directories/app_directories.hpp"
#include "core_harness.hpp"
#include "paired_samples.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "pelmarkcore/core_link/hello_client.hpp"

#include <grpcpp/create_channel.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

namespace quillon {
namespace {

using Json = nlohmann::ordered_json;

// The options document of a user who changed a few settings and has WARP on.
std::string optionsDocument() {
    // Rules 0, 3, 6 and 9 bypass and the other eight go to the proxy. Fields without a value stay
    // in as null or empty text, so each rule carries the same seven keys.
    Json rules = Json::array();
    for (int i = 0; i < 12; ++i)
        rules.push_back({{"rule-set-url", nullptr},
                         {"domains", "example" + std::to_string(i) + ".org, cdn.example.net"},
                         {"ip", nullptr},
                         {"port", nullptr},
                         {"network", ""},
                         {"protocol", nullptr},
                         {"outbound", i % 3 == 0 ? "bypass" : "proxy"}});
    // Nested braces become an object when each element is a pair that starts with a string; one
    // entry of another form would turn its whole level into an array. Keys keep the order written
    // here, as ordered_json does not sort. "wireguard-config" is JSON text inside a string, so
    // dump() escapes its quotes.
    const Json document = {
        {"region", "other"},
        {"block-ads", false},
        {"use-xray-core-when-possible", false},
        {"execute-config-as-is", false},
        {"log-level", "warn"},
        {"resolve-destination", false},
        {"ipv6-mode", "ipv4_only"},
        {"remote-dns-address", "udp://1.1.1.1"},
        {"remote-dns-domain-strategy", ""},
        {"direct-dns-address", "1.1.1.1"},
        {"direct-dns-domain-strategy", ""},
        {"mixed-port", 12334},
        {"tproxy-port", 12335},
        {"local-dns-port", 16450},
        {"tun-implementation", "gvisor"},
        {"mtu", 9000},
        {"strict-route", true},
        {"connection-test-url", "http://cp.cloudflare.com"},
        {"url-test-interval", 600},
        {"enable-clash-api", true},
        {"clash-api-port", 16756},
        {"enable-tun", true},
        {"enable-tun-service", false},
        {"set-system-proxy", false},
        {"bypass-lan", false},
        {"allow-connection-from-lan", false},
        {"enable-fake-dns", false},
        {"enable-dns-routing", true},
        {"independent-dns-cache", true},
        {"rules", rules},
        {"mux", {{"enable", false}, {"padding", false}, {"max-streams", 8}, {"protocol", "h2mux"}}},
        {"tls-tricks",
         {{"enable-fragment", false},
          {"fragment-size", "10-30"},
          {"fragment-sleep", "2-8"},
          {"mixed-sni-case", false},
          {"enable-padding", false},
          {"padding-size", "1-1500"}}},
        {"warp",
         {{"enable", true},
          {"mode", "proxy_over_warp"},
          {"wireguard-config",
           R"({"private-key":"aGVsbG8td29ybGQtaGVsbG8td29ybGQtaGVsbG8tMTI=","local-address-ipv4":"172.16.0.2/32"})"},
          {"license-key", ""},
          {"account-id", "0f4c7a2e-5b8d-4e51-9a39-1c2d3e4f5a6b"},
          {"access-token", "7d3b1c9e-2a4f-4b6d-8e0c-5f1a2b3c4d5e"},
          {"clean-ip", "auto"},
          {"clean-port", 0},
          {"noise", "1-3"},
          {"noise-size", "10-30"},
          {"noise-delay", "10-30"},
          {"noise-mode", "m4"}}},
    };
    return document.dump();
}

// A subscription of twenty servers in three protocols.
std::string subscriptionConfig() {
    Json outbounds = Json::array();
    for (int i = 0; i < 20; ++i) {
        const std::string tag = "server-" + std::to_string(i);
        const std::string host = "node" + std::to_string(i) + ".example.net";
        // Remainders 0 and 1 come up seven times each and 2 six times: server-0 is vless, server-1
        // trojan, server-2 shadowsocks, server-3 vless again. Tags and hosts carry the number, so
        // no two servers coincide.
        switch (i % 3) {
            case 0:
                outbounds.push_back({{"type", "vless"},
                                     {"tag", tag},
                                     {"server", host},
                                     {"server_port", 443},
                                     {"uuid", "2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21"},
                                     {"flow", "xtls-rprx-vision"},
                                     {"tls", {{"enabled", true}, {"server_name", host}}}});
                break;
            case 1:
                outbounds.push_back({{"type", "trojan"},
                                     {"tag", tag},
                                     {"server", host},
                                     {"server_port", 443},
                                     {"password", "p4ssw0rd-" + tag},
                                     {"tls", {{"enabled", true}, {"server_name", host}}}});
                break;
            default:
                outbounds.push_back({{"type", "shadowsocks"},
                                     {"tag", tag},
                                     {"server", host},
                                     {"server_port", 8388},
                                     {"method", "2022-blake3-aes-128-gcm"},
                                     {"password", "c2FcdiG7EGQoY2AorK7gLb=="}});
        }
    }
    // The one pair makes an object with a single key, and dump(2) indents it, so the engine is
    // given a text with line breaks and spaces, unlike the compact options document.
    return Json({{"outbounds", outbounds}}).dump(2);
}

class Engine {
public:
    // m_port is declared before m_core and so is set first; the core and channel() must use the
    // same port.
    Engine() : m_port(test::CoreHarness::freePort()), m_core(m_port) {
        qputenv("QUILLON_HOME", m_home.path().toUtf8());
        m_directories = *AppDirectories::resolve();
        // Both directories are made before setup() receives them; BM_ParseRoundTrip also writes
        // its input into the working one.
        QDir().mkpath(m_directories.workingDir);
        QDir().mkpath(m_directories.tempDir);
        // The answer is an error text, empty on success. Ending the process on failure means
        // client() is reached only with a core that was set up.
        const QString error = QCoro::waitFor(m_core.setup(m_directories, false));
        if (!error.isEmpty()) qFatal("the engine did not start: %s", qPrintable(error));
    }
    const CoreApi& client() { return *m_core.fgClient(); }
    std::shared_ptr<grpc::Channel> channel() const {
        // Each call makes a new channel, and gRPC connects it only when it is first used.
        return grpc::CreateChannel("127.0.0.1:" + std::to_string(m_port),
                                   grpc::InsecureChannelCredentials());
    }
    QString working(const QString& name) const {
        return QDir(m_directories.workingDir).filePath(name);
    }

private:
    QTemporaryDir m_home;
    int m_port;
    CoreInterfaceDesktop m_core;
    Directories m_directories;
};

Engine& engine() {
    // The first caller starts the engine and later ones share it, across benchmarks and across the
    // repeated runs the framework makes to settle on an iteration count.
    static Engine instance;
    return instance;
}

void BM_OptionsPush(benchmark::State& state) {
    // Built once outside the loop, so the iterations cover the call and not the making of the
    // document.
    const QString document = QString::fromStdString(optionsDocument());
    for (auto _ : state) {
        const auto answer = QCoro::waitFor(engine().client().changePelmarkSettings(document));
        if (!answer || answer->messageType != 0) state.SkipWithError("options refused");
    }
    // Counted in UTF-8, because QString::size() gives UTF-16 units.
    state.counters["document_bytes"] = static_cast<double>(document.toUtf8().size());
}
BENCHMARK(BM_OptionsPush)->Unit(benchmark::kMicrosecond);

void BM_ParseRoundTrip(benchmark::State& state) {
    QFile input(engine().working(QStringLiteral("subscription.json")));
    input.open(QIODevice::WriteOnly);
    input.write(QByteArray::fromStdString(subscriptionConfig()));
    // The file object lives to the end of the function, so without this close the text could still
    // sit in its buffer when the engine opens the file by its path.
    input.close();
    const CoreParseRequest request{
        {}, engine().working(QStringLiteral("current-config.json")), input.fileName(), false};
    for (auto _ : state) {
        const auto answer = QCoro::waitFor(engine().client().parse(request));
        if (!answer || answer->code != 0) state.SkipWithError("parse failed");
    }
}
BENCHMARK(BM_ParseRoundTrip)->Unit(benchmark::kMicrosecond);

// One call through the app's client, from the UI thread's loop and back to
// it, against the same call made by a bare blocking stub on the same thread;
// the two take turns. Times in microseconds.
void BM_CallThroughClientVsBareStub(benchmark::State& state) {
    // Client and stub get a channel each. Neither is connected yet; that happens at their first
    // calls, inside the loop.
    const HelloClient client(engine().channel());
    const auto bare = hello::Hello::NewStub(engine().channel());
    hello::HelloRequest request;
    request.set_name("bench");
    bench::PairedSamples samples;
    for (auto _ : state) {
        // The client goes first and the stub second in every turn, so a slow spell of the machine
        // tends to fall on both sides. The factor turns seconds into microseconds: 0.00025 s
        // becomes 250.
        samples.subject(bench::PairedSamples::time(
            [&] {
                if (!QCoro::waitFor(client.sayHello(request))) state.SkipWithError("call failed");
            },
            1e6));
        samples.anchor(bench::PairedSamples::time(
            [&] {
                // gRPC allows a ClientContext for one call only, so it has to be made anew in each
                // turn. Its making is timed along with the call.
                grpc::ClientContext context;
                hello::HelloResponse response;
                if (!bare->SayHello(&context, request, &response).ok())
                    state.SkipWithError("bare call failed");
            },
            1e6));
    }
    samples.report(state, "client_us");
}
// The fixed count gives 3000 turns, thus 6000 calls. The framework's own time per iteration spans
// both calls of a turn, which is why the two are also sampled apart.
BENCHMARK(BM_CallThroughClientVsBareStub)->Iterations(3000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon
