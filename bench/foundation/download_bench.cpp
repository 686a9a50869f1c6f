// A 703 kB download through the app's HTTP client from the HTTP server the
// tests use, against the same download from a bare loopback server that
// writes the whole answer at once; the two take turns. Times in ms.
#include "app/core/http_client/http_test_server.hpp"
#include "core/http_client/app_http_client.hpp"
#include "bare_http_server.hpp"
#include "paired_samples.hpp"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <QCoroTask>

namespace quillon {
namespace {

void BM_DownloadFromTestServerVsBareServer(benchmark::State& state) {
    const std::string body(703 * 1024, 'x');
    test::HttpTestServer tested([&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "text/plain");
    });
    bench::BareHttpServer bare(body);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("download"));
    AppHttpClient client(QStringLiteral("PelmarkNext/1.0"));
    auto fetch = [&](const QString& url) {
        return bench::PairedSamples::time(
            [&] {
                try {
                    QCoro::waitFor(client.download(url, file));
                } catch (...) {
                    state.SkipWithError("download failed");
                }
            },
            1e3);
    };
    bench::PairedSamples samples;
    for (auto _ : state) {
        samples.subject(fetch(tested.url(QStringLiteral("/sub"))));
        samples.anchor(fetch(bare.url()));
    }
    samples.report(state, "test_server_ms");
}
BENCHMARK(BM_DownloadFromTestServerVsBareServer)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
