// Reading a large subscription: 10,000 share links under a few header lines,
// as one operation each: the headers and the parse that names the profile
// and reads its subscription information, and the pass over the downloaded
// file that looks for link lines to fetch.
#include "core/http_client/app_http_client.hpp"
#include "core/state/container.hpp"
#include "features/profile/data/profile_parser.hpp"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

namespace quillon {
namespace {

constexpr int kLines = 10000;

// Builds the text anew on each call, so the benchmarks call it once, outside their timed loops.
QString subscription() {
    QStringList lines{
        QStringLiteral("#profile-title: base64:") +
            QString::fromLatin1(QByteArray("Benchmark").toBase64()),
        QStringLiteral("#profile-update-interval: 12"),
        QStringLiteral("#subscription-userinfo: upload=1; download=2; total=3; expire=4"),
        QStringLiteral("//support-url: https://support.example.com")};
    // Counting starts after the four header lines, so i runs from 4 to 9999: 9,996 links, and
    // 10,000 lines in all. The number goes into both the host and the name, which keeps each link
    // different.
    for (int i = lines.size(); i < kLines; ++i)
        lines << QStringLiteral(
                     "vless://2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21@node%1.example.com:443"
                     "?security=tls&type=ws&path=%%2Fws#Node%%20%1")
                     .arg(i);
    return lines.join(QLatin1Char('\n'));
}

// Times both steps together. The links reach only populateHeaders; parse gets the gathered headers
// inside the profile, and an empty string beside it. Building that profile, with its clock
// reading, is part of the measured time.
void BM_HeadersAndParse(benchmark::State& state) {
    const QString content = subscription();
    const PopulatedHeaders response{{"content-disposition", "attachment; filename=\"sub.txt\""}};
    for (auto _ : state) {
        auto headers = ProfileParser::populateHeaders(content, response);
        if (!headers) state.SkipWithError("headers failed");
        const ProfileEntity profile = RemoteProfileEntity{QStringLiteral("id"),
                                                          true,
                                                          QString(),
                                                          QStringLiteral("https://h.example/sub"),
                                                          DateTime::now(),
                                                          std::nullopt,
                                                          std::nullopt,
                                                          *headers,
                                                          std::nullopt,
                                                          std::nullopt};
        auto parsed = ProfileParser::parse(profile, QString());
        if (!parsed) state.SkipWithError("parse failed");
        // Keeps the compiler from dropping a parse whose result is otherwise unused.
        benchmark::DoNotOptimize(parsed);
    }
    // An item is one line of the text, header lines included, so one iteration counts as 10,000.
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_HeadersAndParse)->Unit(benchmark::kMillisecond);

// Times the pass over the file alone. The folder, client, container and encoded text are made
// once, before the loop.
void BM_ExpandWithoutLinks(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.tmp.json"));
    const QByteArray content = subscription().toUtf8();
    Container container;
    AppHttpClient client(QStringLiteral("PelmarkNext/1.0"));
    for (auto _ : state) {
        // The file is written afresh for each iteration, with the clock stopped, so each pass
        // starts from the same content whatever the last one left there.
        state.PauseTiming();
        QFile file(path);
        // A short write counts as a failure too, since a cut file would make the pass look faster.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            state.SkipWithError("can't write the file");
        // Closing flushes what QFile still buffers, so the pass, which gets only the path, finds
        // the whole text.
        file.close();
        state.ResumeTiming();
        QCoro::waitFor(
            ProfileParser::expandRemoteLinesInParallel(CancelToken(), client, container, path));
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ExpandWithoutLinks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
