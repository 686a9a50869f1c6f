/*
 * Times quillon::isUrl on one ordinary link and on two families of texts that grow with the
 * benchmark's argument, whose times are fitted to a linear curve.
 */
#include "utils/validators.hpp"

#include <benchmark/benchmark.h>

namespace {

void typicalLink(benchmark::State& state) {
    const QString link =
        QStringLiteral("  https://sub.example.com:8443/path/to/profile?token=abc#name  ");
    for (auto _ : state) benchmark::DoNotOptimize(quillon::isUrl(link));
}
BENCHMARK(typicalLink);

// Texts that make a backtracking engine take exponential time: time must
// grow linearly with the length.
void hyphenRuns(benchmark::State& state) {
    const QString text =
        QStringLiteral("http://") + QStringLiteral("a-").repeated(state.range(0)) + '!';
    for (auto _ : state) benchmark::DoNotOptimize(quillon::isUrl(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(hyphenRuns)->RangeMultiplier(10)->Range(10, 100000)->Complexity(benchmark::oN);

void userParts(benchmark::State& state) {
    const QString text =
        QStringLiteral("http://") + QStringLiteral("a.b@").repeated(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(quillon::isUrl(text));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(userParts)->RangeMultiplier(10)->Range(10, 100000)->Complexity(benchmark::oN);

}  // namespace

