// A subscription refresh as the repository runs it: download, link-line
// expansion, headers and parse, the engine's check of the configuration, and
// the write of the profile row; against a plain download of the same answer
// to a file through the same HTTP client, taken in turns. Times in ms.
// For the large subscription, the memory the refresh adds at its peak is
// read in a fresh process (refresh_memory_probe) and set against the size
// of the download.
#include "bare_http_server.hpp"
#include "core/http_client/app_http_client.hpp"
#include "paired_samples.hpp"
#include "refresh_rig.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>

#include <QCoroTask>

namespace quillon::bench {
namespace {

RefreshRig& rig() {
    static RefreshRig* instance = [] {
        auto* made = new RefreshRig;
        qAddPostRoutine([] { delete &rig(); });
        return made;
    }();
    return *instance;
}

// Added peak memory of one refresh of `entries` in a fresh process, in KiB,
// and the size of its download; nothing when the probe failed.
std::optional<std::pair<double, double>> probeMemory(int entries) {
    QProcess probe;
    probe.start(QCoreApplication::applicationDirPath() + QStringLiteral("/refresh_memory_probe"),
                {QString::number(entries)});
    if (!probe.waitForFinished(120'000) || probe.exitCode() != 0) return std::nullopt;
    double added = -1, download = -1;
    for (const QByteArray& line : probe.readAllStandardOutput().split('\n')) {
        const auto parts = line.split(' ');
        if (parts.size() != 2) continue;
        if (parts[0] == "added_peak_kib") added = parts[1].toDouble();
        if (parts[0] == "download_bytes") download = parts[1].toDouble();
    }
    if (added < 0 || download < 0) return std::nullopt;
    return std::pair{added, download / 1024};
}

void BM_RefreshVsPlainDownload(benchmark::State& state) {
    const int entries = int(state.range(0));
    BareHttpServer server(subscriptionBody(entries), subscriptionHeaders());
    RefreshRig& r = rig();
    if (!r.refresh(server.url())) {  // the first import; later runs refresh it
        state.SkipWithError("the import failed");
        return;
    }
    PairedSamples samples;
    for (auto _ : state) {
        samples.subject(PairedSamples::time(
            [&] {
                if (!r.refresh(server.url())) state.SkipWithError("the refresh failed");
            },
            1e3));
        samples.anchor(PairedSamples::time(
            [&] {
                try {
                    QCoro::waitFor(r.client().download(server.url(), r.scratchFile()));
                } catch (...) {
                    state.SkipWithError("the download failed");
                }
            },
            1e3));
    }
    samples.report(state, "refresh_ms");
    state.counters["download_kib"] = double(server.bodySize()) / 1024;

    if (state.range(1) == 0) return;
    std::vector<double> added;
    double download = 0;
    for (int i = 0; i < 3; ++i) {
        const auto probe = probeMemory(entries);
        if (!probe) {
            state.SkipWithError("the memory probe failed");
            return;
        }
        added.push_back(probe->first);
        download = probe->second;
    }
    const double median = PairedSamples::percentile(added, 0.5);
    state.counters["added_peak_kib_p50"] = median;
    state.counters["added_peak_per_download"] = median / download;
}
BENCHMARK(BM_RefreshVsPlainDownload)
    ->Args({5000, 0})
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshVsPlainDownload)
    ->Args({50000, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon::bench
