// A settings write through the JSON file store: what a toggle on the settings
// screen costs the UI thread until its write is on disk, with a store of
// typical size.
#include "core/preferences/preferences_entry.hpp"
#include "key_value_store/json_file_key_value_store.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

namespace quillon {
namespace {

std::shared_ptr<platform::JsonFileKeyValueStore> filledStore(const QTemporaryDir& dir) {
    auto store =
        std::make_shared<platform::JsonFileKeyValueStore>(dir.filePath("preferences.json"));
    for (int i = 0; i < 60; ++i)
        QCoro::waitFor(
            store->set(QStringLiteral("setting-%1").arg(i), QStringLiteral("value %1").arg(i)));
    return store;
}

void BM_SettingsWrite(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = filledStore(dir);
    const PreferencesEntry<bool> entry(store, {.key = "silent_start"});
    bool value = false;
    for (auto _ : state) {
        value = !value;
        benchmark::DoNotOptimize(QCoro::waitFor(entry.write(value)));
    }
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

// Many writes in flight at once, as when the window state saves geometry
// while it is dragged: each still lands on disk in order.
void BM_SettingsWriteBurst(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = filledStore(dir);
    const PreferencesEntry<QString> entry(store, {.key = "window_position"});
    for (auto _ : state) {
        std::vector<QCoro::Task<bool>> writes;
        for (int i = 0; i < 20; ++i)
            writes.push_back(entry.write(QStringLiteral("%1.0,10.0").arg(i)));
        for (auto& w : writes) benchmark::DoNotOptimize(QCoro::waitFor(std::move(w)));
    }
}
BENCHMARK(BM_SettingsWriteBurst)->Unit(benchmark::kMillisecond);

void BM_SettingsRead(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = filledStore(dir);
    const PreferencesEntry<QString> entry(store, {.key = "setting-30"});
    for (auto _ : state) benchmark::DoNotOptimize(entry.read());
}
BENCHMARK(BM_SettingsRead);

}  // namespace
}  // namespace quillon
