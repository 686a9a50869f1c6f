// Lookup by key and typed access on the English catalogue and on a further
// locale's catalogue, and the first build of a further locale.
#include "core/localization/locale_tables.hpp"
#include "core/localization/table_translations.hpp"

#include <benchmark/benchmark.h>

namespace quillon {
namespace {

const QString kFirst = QStringLiteral("common.appTitle");
const QString kLast = QStringLiteral("errors.warp.missingLicenseMsg");
const QString kDeep = QStringLiteral("pages.settings.routing.routeRule.rule.protocol.");
// Differs from kDeep only in the final dot, so adding or dropping that dot turns one case into the
// other.
const QString kMissing = QStringLiteral("pages.settings.routing.routeRule.rule.protocol");

// The catalogue object and the key exist before the loop, so only the lookup is timed.
// DoNotOptimize keeps the compiler from dropping the unused result.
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
    // The key must exist and hold a TextFunction: std::get throws on another kind of entry. The
    // arguments are built once, outside the timing.
    for (auto _ : state) benchmark::DoNotOptimize(std::get<TextFunction>(*t.lookup(key)).text(args));
}
BENCHMARK(lookupAndCallParameterised);

void typedText(benchmark::State& state) {
    const Translations t;
    for (auto _ : state) benchmark::DoNotOptimize(t.pages().settings().general().locale());
}
BENCHMARK(typedText);

// The typed counterpart of lookupAndCallParameterised, with the same path and the same 120, so the
// two figures can be compared.
void typedParameterised(benchmark::State& state) {
    const Translations t;
    for (auto _ : state) benchmark::DoNotOptimize(t.pages().proxies().delay().result(120));
}
BENCHMARK(typedParameterised);

// One iteration makes four calls, so the reported time is their sum, not the cost of one lookup.
void localeLookup(benchmark::State& state) {
    const TableTranslations t(AppLocale::ru, LocaleTables::instance().table(AppLocale::ru));
    const QString own = QStringLiteral("common.ok");
    const QString englishOnly = QStringLiteral("dialogs.proxyInfo.upload");
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.lookup(own));
        benchmark::DoNotOptimize(t.lookup(englishOnly));
        benchmark::DoNotOptimize(t.lookup(kMissing));
        benchmark::DoNotOptimize(t.common().cancel());
    }
}
BENCHMARK(localeLookup);

// What the first choice of a further locale costs: reading and checking its
// table, then building its root. Target: 5 ms or less.
void firstBuildOfLocale(benchmark::State& state) {
    // The argument is the enum value given to Arg() in the registration below.
    const AppLocale locale(static_cast<AppLocale::Value>(state.range(0)));
    (void)Translations::englishTable();  // read at start-up, before any locale
    for (auto _ : state) {
        // A new object for each pass, since the shared instance() could keep a table from an
        // earlier pass. It is declared before the root and so outlives it; destroying both is part
        // of the measured time.
        LocaleTables fresh;
        const TableTranslations root(locale, fresh.table(locale));
        benchmark::DoNotOptimize(root.pages().settings().general().locale());
    }
    // Shows the locale's name in the report, where the run is otherwise known only by its number.
    state.SetLabel(locale.name().toStdString());
}
BENCHMARK(firstBuildOfLocale)
    ->Arg(AppLocale::ar)
    ->Arg(AppLocale::ru)
    ->Arg(AppLocale::zhTw)
    ->Unit(benchmark::kMillisecond);

void buildEnglishRoot(benchmark::State& state) {
    // Unlike typedText, this creates and destroys the root in each pass. The temporary lives until
    // the end of the full expression, so the text is used before the root goes.
    for (auto _ : state) benchmark::DoNotOptimize(Translations().common().appTitle());
}
BENCHMARK(buildEnglishRoot);

}  // namespace
}  // namespace quillon

