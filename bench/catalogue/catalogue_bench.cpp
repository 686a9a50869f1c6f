// Lookup by key and typed access on the English catalogue and on a locale's
// catalogue over a small table.
#include "core/localization/table_translations.hpp"

#include <benchmark/benchmark.h>

namespace quillon {
namespace {

const QString kFirst = QStringLiteral("common.appTitle");
const QString kLast = QStringLiteral("errors.warp.missingLicenseMsg");
const QString kDeep = QStringLiteral("pages.settings.routing.routeRule.rule.protocol.");
const QString kMissing = QStringLiteral("pages.settings.routing.routeRule.rule.protocol");

void lookupText(benchmark::State& state, const QString& key) {
    const Translations t;
    for (auto _ : state) benchmark::DoNotOptimize(t.lookup(key));
}
BENCHMARK_CAPTURE(lookupText, first, kFirst);
BENCHMARK_CAPTURE(lookupText, last, kLast);
BENCHMARK_CAPTURE(lookupText, deep, kDeep);
BENCHMARK_CAPTURE(lookupText, missing, kMissing);

void lookupComposed(benchmark::State& state) {
    const Translations t;
    const QString key = QStringLiteral("dialogs.newVersion.msg");
    for (auto _ : state) benchmark::DoNotOptimize(t.lookup(key));
}
BENCHMARK(lookupComposed);

void lookupAndCallParameterised(benchmark::State& state) {
    const Translations t;
    const QString key = QStringLiteral("pages.proxies.delay.result");
    const TextArgs args{{QStringLiteral("delay"), 120}};
    for (auto _ : state) benchmark::DoNotOptimize(std::get<TextFunction>(*t.lookup(key)).text(args));
}
BENCHMARK(lookupAndCallParameterised);

void typedText(benchmark::State& state) {
    const Translations t;
    for (auto _ : state) benchmark::DoNotOptimize(t.pages().settings().general().locale());
}
BENCHMARK(typedText);

void typedParameterised(benchmark::State& state) {
    const Translations t;
    for (auto _ : state) benchmark::DoNotOptimize(t.pages().proxies().delay().result(120));
}
BENCHMARK(typedParameterised);

void localeLookup(benchmark::State& state) {
    const TableTranslations t(AppLocale::ru,
                              CatalogueTable::parse(R"({"common": {"ok": "ОК"}})", QStringLiteral("ru"),
                                                    Translations::englishTable()));
    const QString own = QStringLiteral("common.ok");
    const QString english = QStringLiteral("common.cancel");
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.lookup(own));
        benchmark::DoNotOptimize(t.lookup(english));
        benchmark::DoNotOptimize(t.common().cancel());
    }
}
BENCHMARK(localeLookup);

void buildEnglishRoot(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Translations().common().appTitle());
}
BENCHMARK(buildEnglishRoot);

}  // namespace
}  // namespace quillon

