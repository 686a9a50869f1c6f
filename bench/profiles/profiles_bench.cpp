// Listing the stored profiles: what the profile list costs from the moment
// it is asked for until the first full list arrives on the UI thread, with
// 1,000 profiles of typical size.
#include "core/db/db.hpp"
#include "features/profile/data/profile_dao.hpp"
#include "core/db/type_converters.hpp"
#include "features/profile/data/profile_data_mapper.hpp"
#include "paired_samples.hpp"

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

namespace quillon {
namespace {

constexpr int kProfiles = 1000;

// The result depends only on i and now, so a second call with the same i gives the same id, which
// the update bench relies on to find its rows.
RemoteProfileEntity sampleProfile(int i, const DateTime& now) {
    // For i = 7 the id ends in 000000000007 and the last update lies 7 minutes before now. The
    // date in SubscriptionInfo runs from 20 days past (i % 60 = 0) through now (20) to 39 days
    // ahead (59), so the list mixes past and future dates.
    return RemoteProfileEntity{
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
}

struct Store {
    // Declared before the container, so it is destroyed after it: the database is gone before its
    // directory is removed.
    QTemporaryDir dir;
    Container container;
    ProfileDataSource* dao = nullptr;

    Store() {
        const QString path = dir.path();
        // The override has to be in place before the provider below is first asked, or the data
        // source could be built on another Db. The path is captured by value because the factory
        // runs later.
        container.overrideWith<Db>([path](Container& c) { return std::make_unique<Db>(c, path); });
        dao = &profileDataSourceProvider(container);
        const DateTime now = DateTime::now();
        Db& db = container.get<Db>();
        // Filling is not measured; it need not wait for the disk.
        QCoro::waitFor(
            db.run<void>([](const Connection& c) { c.execute("PRAGMA synchronous = OFF;"); }));
        // Each insert is awaited before the next begins, so the store is full when the constructor
        // returns.
        for (int i = 0; i < kProfiles; ++i) {
            const RemoteProfileEntity p = sampleProfile(i, now);
            QCoro::waitFor(dao->insert(ProfileEntityMapper::toInsertEntry(p)));
        }
        // Back to full syncing before a benchmark uses the store.
        QCoro::waitFor(
            db.run<void>([](const Connection& c) { c.execute("PRAGMA synchronous = FULL;"); }));
    }

    // Subscribes anew on each call and blocks in a local event loop until the first list arrives.
    // The subscription is declared last, so it ends before the loop and the rows that its callback
    // refers to.
    std::vector<ProfileEntry> firstList() {
        std::vector<ProfileEntry> rows;
        QEventLoop loop;
        auto subscription = dao->watchAll(ProfilesSort::lastUpdate, SortMode::descending)
                                .listen([&](const std::vector<ProfileEntry>& r) {
                                    rows = r;
                                    loop.quit();
                                });
        // A quit() before exec() would have no effect, so the list has to be delivered from the
        // event loop and not from within listen().
        loop.exec();
        return rows;
    }
};

void BM_ListProfileRows(benchmark::State& state) {
    // Built and filled before the timed loop, so only the listing is measured.
    Store store;
    for (auto _ : state) {
        auto rows = store.firstList();
        if (rows.size() != kProfiles) state.SkipWithError("incomplete list");
        benchmark::DoNotOptimize(rows);
    }
    // Gives a rate in profiles, not lists: 10 ms a list would show as 100,000 items per second.
    state.SetItemsProcessed(state.iterations() * kProfiles);
}
BENCHMARK(BM_ListProfileRows)->Unit(benchmark::kMillisecond);

// The same list read as profiles, as the profile list shows it.
void BM_ListProfiles(benchmark::State& state) {
    Store store;
    for (auto _ : state) {
        std::vector<ProfileEntity> profiles;
        // The fetch is timed together with the mapping, so the difference from BM_ListProfileRows
        // is what the mapping adds.
        for (const auto& row : store.firstList())
            profiles.push_back(ProfileEntryMapper::toEntity(row));
        benchmark::DoNotOptimize(profiles);
    }
    state.SetItemsProcessed(state.iterations() * kProfiles);
}
BENCHMARK(BM_ListProfiles)->Unit(benchmark::kMillisecond);

// The same rows written straight through SQLite's C API, all inserts in one
// transaction and all updates in another, with SQLite's default settings.
std::pair<double, double> rawWrites(const QString& path, const std::vector<ProfileEntry>& rows) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE p (id TEXT PRIMARY KEY, name TEXT, url TEXT, last_update TEXT, "
                 "populated_headers TEXT, profile_override TEXT, user_override TEXT);",
                 nullptr, nullptr, nullptr);
    // Times one statement run over all the rows. The flag only changes the bound name, for example
    // "Profile 3" to "Profile 3!", so that an update really alters the row.
    auto write = [&](const char* sql, bool update) {
        return bench::PairedSamples::time(
            [&] {
                // One transaction around the rows means one commit to disk instead of one for each
                // row.
                sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
                sqlite3_stmt* statement = nullptr;
                sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
                for (const auto& row : rows) {
                    // The order must match ?1 to ?7 in both statements; the update uses ?1, the
                    // id, in its WHERE clause. Missing optional values are written as empty
                    // strings, not as NULL.
                    const QByteArray values[] = {
                        row.id.toUtf8(), (update ? row.name + "!" : row.name).toUtf8(),
                        row.url.value_or(QString()).toUtf8(),
                        DateTimeTypeConverter::toSql(row.lastUpdate).toUtf8(),
                        row.populatedHeaders.value_or(QString()).toUtf8(),
                        row.profileOverride.value_or(QString()).toUtf8(),
                        row.userOverride.value_or(QString()).toUtf8()};
                    // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the bytes,
                    // as the array lives for one row only.
                    for (int i = 0; i < 7; ++i)
                        sqlite3_bind_text(statement, i + 1, values[i].constData(),
                                          int(values[i].size()), SQLITE_TRANSIENT);
                    sqlite3_step(statement);
                    // A stepped statement must be reset before it can take new bindings.
                    sqlite3_reset(statement);
                }
                sqlite3_finalize(statement);
                sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
            },
            1.0);
    };
    // Inserts run first, since the updates need the rows to exist.
    const double inserts =
        write("INSERT INTO p (id, name, url, last_update, populated_headers, profile_override, "
              "user_override) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7);",
              false);
    const double updates =
        write("UPDATE p SET name = ?2, url = ?3, last_update = ?4, populated_headers = ?5, "
              "profile_override = ?6, user_override = ?7 WHERE id = ?1;",
              true);
    sqlite3_close(db);
    return {inserts, updates};
}

// 1,000 profiles inserted, then each updated, one operation after another
// through the profile store as the repository makes them, against the same
// rows written straight through SQLite. Times in seconds.
void BM_InsertAndUpdateThroughTheStore(benchmark::State& state) {
    const DateTime now = DateTime::now();
    bench::PairedSamples inserts, updates;
    for (auto _ : state) {
        // A fresh directory and database for each iteration, as the same ids are inserted again.
        QTemporaryDir dir;
        Container container;
        const QString path = dir.path();
        container.overrideWith<Db>([path](Container& c) { return std::make_unique<Db>(c, path); });
        ProfileDataSource& dao = profileDataSourceProvider(container);
        std::vector<ProfileEntry> rows;
        inserts.subject(bench::PairedSamples::time(
            [&] {
                for (int i = 0; i < kProfiles; ++i)
                    if (!QCoro::waitFor(
                            dao.insert(ProfileEntityMapper::toInsertEntry(sampleProfile(i, now)))))
                        state.SkipWithError("insert failed");
            },
            1.0));
        updates.subject(bench::PairedSamples::time(
            [&] {
                for (int i = 0; i < kProfiles; ++i) {
                    // Same ids with dates one hour later: profile 5 moves from 5 minutes before
                    // now to 55 minutes after it.
                    const RemoteProfileEntity p = sampleProfile(i, now.add(std::chrono::hours(1)));
                    if (!QCoro::waitFor(dao.edit(p.id, ProfileEntityMapper::toUpdateEntry(p))))
                        state.SkipWithError("update failed");
                }
            },
            1.0));
        // Read back outside the timed parts, so that the raw run writes the values the store
        // really holds.
        auto all = QCoro::waitFor(container.get<Db>().run<std::vector<ProfileEntry>>([](const Connection& c) {
            std::vector<ProfileEntry> out;
            auto statement = c.prepare(QStringLiteral("SELECT %1 FROM profile_entries;")
                                           .arg(ProfileEntry::selectColumns()));
            while (statement.step()) out.push_back(ProfileEntry::fromRow(statement));
            return out;
        }));
        // Checked before the list is dereferenced; a failed query and a wrong row count both end
        // the benchmark.
        if (!all || all->size() != kProfiles) {
            state.SkipWithError("rows missing");
            break;
        }
        // The raw file lies in the same directory as the store's, so both sides write to the same
        // file system.
        const auto [rawInserts, rawUpdates] = rawWrites(dir.filePath(QStringLiteral("raw.sqlite")), *all);
        // Pairs the raw times with the store's times from this same iteration.
        inserts.anchor(rawInserts);
        updates.anchor(rawUpdates);
    }
    inserts.report(state, "insert_s", "insert_");
    updates.report(state, "update_s", "update_");
}
BENCHMARK(BM_InsertAndUpdateThroughTheStore)->Iterations(5)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quillon
