// Listing the stored profiles: what the profile list costs from the moment
// it is asked for until the first full list arrives on the UI thread, with
// 1,000 profiles of typical size.
#include "core/db/db.hpp"
#include "features/profile/data/profile_dao.hpp"
#include "features/profile/data/profile_data_mapper.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

namespace quillon {
namespace {

constexpr int kProfiles = 1000;

struct Store {
    QTemporaryDir dir;
    Container container;
    ProfileDataSource* dao = nullptr;

    Store() {
        const QString path = dir.path();
        container.overrideWith<Db>([path](Container& c) { return std::make_unique<Db>(c, path); });
        dao = &profileDataSourceProvider(container);
        const DateTime now = DateTime::now();
        Db& db = container.get<Db>();
        // Filling is not measured; it need not wait for the disk.
        QCoro::waitFor(
            db.run<void>([](const Connection& c) { c.execute("PRAGMA synchronous = OFF;"); }));
        for (int i = 0; i < kProfiles; ++i) {
            RemoteProfileEntity p{
                QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')),
                i == 0,
                QStringLiteral("Profile %1").arg(i),
                QStringLiteral("https://sub.example/%1?token=abcdef0123456789").arg(i),
                now.add(-std::chrono::minutes(i)),
                ProfileOptions{std::chrono::hours(1)},
                SubscriptionInfo{i * 1000LL, i * 2000LL, 1LL << 40,
                                 now.add(std::chrono::hours(24 * (i % 60 - 20))),
                                 QStringLiteral("https://web.example"), std::nullopt},
                nlohmann::json{{"profile-title", "Profile"}, {"profile-update-interval", "1"}},
                QStringLiteral(R"({"tls-fragment":true})"),
                UserOverride{1, QStringLiteral("Quillon"), false, 1, std::nullopt, std::nullopt}};
            QCoro::waitFor(dao->insert(ProfileEntityMapper::toInsertEntry(p)));
        }
        QCoro::waitFor(
            db.run<void>([](const Connection& c) { c.execute("PRAGMA synchronous = FULL;"); }));
    }

    std::vector<ProfileEntry> firstList() {
        std::vector<ProfileEntry> rows;
        QEventLoop loop;
        auto subscription = dao->watchAll(ProfilesSort::lastUpdate, SortMode::descending)
                                .listen([&](const std::vector<ProfileEntry>& r) {
                                    rows = r;
                                    loop.quit();
                                });
        loop.exec();
        return rows;
    }
};

void BM_ListProfileRows(benchmark::State& state) {
    Store store;
    for (auto _ : state) {
        auto rows = store.firstList();
        if (rows.size() != kProfiles) state.SkipWithError("incomplete list");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * kProfiles);
}
BENCHMARK(BM_ListProfileRows)->Unit(benchmark::kMillisecond);

// The same list read as profiles, as the profile list shows it.
void BM_ListProfiles(benchmark::State& state) {
    Store store;
    for (auto _ : state) {
        std::vector<ProfileEntity> profiles;
        for (const auto& row : store.firstList())
            profiles.push_back(ProfileEntryMapper::toEntity(row));
        benchmark::DoNotOptimize(profiles);
    }
    state.SetItemsProcessed(state.iterations() * kProfiles);
}
BENCHMARK(BM_ListProfiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
