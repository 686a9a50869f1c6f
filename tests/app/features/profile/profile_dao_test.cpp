// The stored profile list: its order, the single active profile, unique
// names, exact address lookup, and the active-profile watch.
#include "features/profile/data/profile_dao.hpp"
#include "app/core/db/db_fixture.hpp"
#include "app/core/preferences/log_capture.hpp"
#include "core/db/sqlite_failure.hpp"
#include "features/profile/data/profile_data_mapper.hpp"
#include "support/freed_memory.hpp"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

namespace quillon {
namespace {

using test::DbFixture;

const DateTime kBase = DateTime::fromSecondsSinceEpoch(1714550400, true);
const DateTime kFarFuture = DateTime::fromSecondsSinceEpoch(92233720368);

// A local profile row updated `hours` after the base time.
ProfileEntriesCompanion row(const QString& id, bool active = false, int hours = 0) {
    // The id doubles as the name, so a test can expect the same text from either column.
    return ProfileEntriesCompanion::forInsert(id, ProfileType::local, active, id,
                                              kBase.add(std::chrono::hours(hours)).toLocal());
}

class ProfileDaoTest : public DbFixture {
protected:
    ProfileDataSource& dao() { return profileDataSourceProvider(container()); }

    void insert(ProfileEntriesCompanion entry) {
        auto result = test::await(dao().insert(std::move(entry)));
        ASSERT_TRUE(result) << result.error().toString().toStdString();
    }
    // Unwraps a result. A failure is reported and gives a default value, an empty optional for the
    // lookups, so the test goes on with its other checks.
    template <class T>
    T ok(Fallible<T>&& task) {
        auto result = test::await(std::move(task));
        if (!result) ADD_FAILURE() << result.error().toString().toStdString();
        if constexpr (!std::is_void_v<T>) return result ? *result : T{};
    }
    template <class T>
    T ok(FallibleFlow<T>&& flow) {
        return ok(std::move(flow).task());
    }

    // The first list `watchAll` delivers.
    QStringList listed(SortMode mode) {
        std::optional<std::vector<ProfileEntry>> rows;
        // The callback writes to `rows`, which is declared first and so outlives the subscription.
        // Holding the subscription in a local keeps the watch going during the spin.
        auto subscription =
            dao().watchAll(ProfilesSort::lastUpdate, mode).listen([&](const auto& r) { rows = r; });
        EXPECT_TRUE(test::spinUntil([&] { return rows.has_value(); }));
        QStringList ids;
        for (const auto& r : rows.value_or(std::vector<ProfileEntry>{})) ids << r.id;
        return ids;
    }

    // Reads the table directly, not through the DAO, so the check does not depend on the code it
    // checks.
    QStringList activeIds() {
        return read<QStringList>([](const Connection& c) {
            QStringList ids;
            for (const auto& r : test::dump(c, "SELECT id FROM profile_entries WHERE active = 1;"))
                ids << r[0];
            return ids;
        });
    }
    // In order of insertion: SQLite gives a new row the highest rowid plus one, so
    // `names().last()` is the name the latest insert ended up with.
    QStringList names() {
        return read<QStringList>([](const Connection& c) {
            QStringList out;
            for (const auto& r : test::dump(c, "SELECT name FROM profile_entries ORDER BY rowid;"))
                out << r[0];
            return out;
        });
    }
};

TEST_F(ProfileDaoTest, ListsActiveFirstThenUsableThenUsedUpOrExpired) {
    // Used up means upload plus download reaching the total: 5 + 5 against 10 is used up, 4 + 5 is
    // not. No total and a total of zero both mean no limit.
    auto usedUp = [](ProfileEntriesCompanion c, qint64 up, qint64 down,
                     std::optional<qint64> total) {
        c.upload = std::optional(up);
        c.download = std::optional(down);
        c.total = total;
        return c;
    };
    auto expiring = [](ProfileEntriesCompanion c, DateTime expire) {
        c.expire = std::optional(expire);
        return c;
    };
    // The hours from 0 to 5 give each row its own update time, so the order inside a group is
    // fixed. The active row has used up its 10 and is listed first even so.
    insert(usedUp(row("activeUsedUp", true, 0), 5, 5, 10));
    insert(usedUp(row("noTotal", false, 1), 5, 5, std::nullopt));
    insert(usedUp(row("within", false, 2), 4, 5, 10));
    insert(expiring(usedUp(row("zeroTotal", false, 3), 5, 5, 0), kFarFuture));
    insert(usedUp(row("usedUp", false, 4), 5, 5, 10));
    insert(expiring(row("expired", false, 5), DateTime::now().add(-std::chrono::minutes(1))));

    // The groups stay where they are in both directions; the mode turns the order inside them. The
    // usable rows are from hours 1, 2 and 3, so descending gives 3, 2, 1, and the last group gives
    // 5 before 4.
    EXPECT_EQ(listed(SortMode::descending),
              (QStringList{"activeUsedUp", "zeroTotal", "within", "noTotal", "expired", "usedUp"}));
    EXPECT_EQ(listed(SortMode::ascending),
              (QStringList{"activeUsedUp", "noTotal", "within", "zeroTotal", "usedUp", "expired"}));
}

TEST_F(ProfileDaoTest, AtMostOneProfileIsActiveAfterEveryOperation) {
    test::LogCapture log;
    struct Step {
        const char* what;
        std::function<Fallible<void>(ProfileDataSource&)> run;
        QStringList active;
    };
    auto activating = [](ProfileEntriesCompanion c) {
        c.active = true;
        return c;
    };
    // A companion with one field set: fields left absent are not written, so a rename keeps the
    // active mark as it was.
    auto renamed = [](const char* name) {
        ProfileEntriesCompanion c;
        c.name = QString(name);
        return c;
    };
    // The steps build on one another in one database, and `active` is the state after each. The
    // flag given to `deleteById`, not the row, decides whether a successor is made active:
    // deleting "a" unflagged leaves none active, and deleting the missing "zz" flagged then
    // activates "d". Activating a missing id must not take the mark from "c".
    const Step steps[] = {
        {"insert active a", [](auto& d) { return d.insert(row("a", true)); }, {"a"}},
        {"insert active b", [](auto& d) { return d.insert(row("b", true)); }, {"b"}},
        {"insert inactive c", [](auto& d) { return d.insert(row("c", false)); }, {"b"}},
        {"activate c", [&](auto& d) { return d.edit("c", activating({})); }, {"c"}},
        {"rename a", [&](auto& d) { return d.edit("a", renamed("A")); }, {"c"}},
        {"activate a missing id", [&](auto& d) { return d.edit("zz", activating({})); }, {"c"}},
        {"delete active c", [](auto& d) { return d.deleteById("c", true); }, {"a"}},
        {"delete b said to be active", [](auto& d) { return d.deleteById("b", true); }, {"a"}},
        {"insert d", [](auto& d) { return d.insert(row("d", false)); }, {"a"}},
        {"delete active a unflagged", [](auto& d) { return d.deleteById("a", false); }, {}},
        {"delete missing id flagged", [](auto& d) { return d.deleteById("zz", true); }, {"d"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ok(step.run(dao()));
        EXPECT_EQ(activeIds(), step.active);
    }
    EXPECT_TRUE(
        log.lines(LoggerLevel::info).contains("ProfileDao: profile with id : [zz] deleted"));
}

// The file's change counter (header bytes 24-27) moves with every commit
// that wrote a page.
quint32 fileChangeCounter(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    // The counter's four bytes end at 28, so a shorter read does not hold all of it. Zero stands
    // for unreadable.
    const QByteArray header = file.read(28);
    if (header.size() < 28) return 0;
    return qFromBigEndian<quint32>(header.constData() + 24);
}

TEST_F(ProfileDaoTest, AnEditThatChangesNothingWritesNothing) {
    insert(row("a", true));
    insert(row("b", false));
    ProfileEntriesCompanion activate;
    activate.active = true;
    ProfileEntriesCompanion sameName;
    sameName.name = QString("b");
    // Read after the inserts, so a commit by either edit below would move it. Both edits set what
    // is already so: "a" is active and "b" has that name.
    const quint32 before = fileChangeCounter(path());
    ok(dao().edit("a", activate));
    ok(dao().edit("b", sameName));
    EXPECT_EQ(fileChangeCounter(path()), before);
    EXPECT_EQ(activeIds(), QStringList{"a"});

    // A real change is still written, and leaves one profile active.
    ok(dao().edit("b", activate));
    EXPECT_NE(fileChangeCounter(path()), before);
    EXPECT_EQ(activeIds(), QStringList{"b"});
    ProfileEntriesCompanion renamed;
    renamed.name = QString("B");
    ok(dao().edit("b", renamed));
    EXPECT_EQ(names(), (QStringList{"a", "B"}));
}

TEST_F(ProfileDaoTest, FailedWritesChangeNothing) {
    insert(row("a", true));
    // A duplicate id fails at SQLite after the other rows were deactivated;
    // the whole insert is rolled back.
    auto duplicate = test::await(dao().insert(row("a", true)));
    ASSERT_FALSE(duplicate);
    EXPECT_EQ(duplicate.error().as<SqliteFailure>()->extendedCode, 1555);  // primary key
    EXPECT_EQ(activeIds(), QStringList{"a"});

    struct Case {
        ProfileEntriesCompanion entry;
        const char* error;
    };
    // Both rows ask to be active, so a refusal that left the other rows deactivated would show in
    // the last check. A null name counts as zero characters long.
    auto nameless = row("b", true);
    nameless.name = QString();
    auto typeless = row("b", true);
    typeless.type = Value<ProfileType>();
    for (const auto& [entry, error] :
         {Case{nameless, "name: Must at least be 1 characters long."},
          Case{typeless, "type: This value was required, but isn't present"}}) {
        auto result = test::await(dao().insert(entry));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().toString(), error);
    }
    // The length rule holds for edits as well as for inserts.
    auto emptyName = test::await(dao().edit("a", ProfileEntriesCompanion{.name = QString()}));
    EXPECT_FALSE(emptyName);
    EXPECT_EQ(names(), QStringList{"a"});
    EXPECT_EQ(activeIds(), QStringList{"a"});
}

TEST_F(ProfileDaoTest, InsertedNamesGrowByOneDigitPerCollision) {
    // A taken name gets a digit from 0 to 8, and if the result is taken too it gets another:
    // "Work" to "Work4" to "Work47", for example.
    auto named = [](const QString& id, const QString& name) {
        auto c = row(id);
        c.name = name;
        return c;
    };
    insert(named("w", "Work"));
    insert(named("w2", "Work"));
    EXPECT_TRUE(QRegularExpression("^Work[0-8]$").match(names().last()).hasMatch())
        << names().last().toStdString();

    // With every one-digit name taken, the next one needs two digits.
    for (int digit = 0; digit <= 8; ++digit) {
        const QString name = "Work" + QString::number(digit);
        // One of the nine exists already from the second insert. Inserting it again would be a
        // collision of its own and add a two-digit name too early.
        if (!names().contains(name)) insert(named("w-" + name, name));
    }
    insert(named("w3", "Work"));
    EXPECT_TRUE(QRegularExpression("^Work[0-8][0-8]$").match(names().last()).hasMatch())
        << names().last().toStdString();
    // Eleven rows by now: "Work", nine with one digit and one with two.
    const QStringList all = names();
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());
}

TEST_F(ProfileDaoTest, LooksUpTheExactAddressAndName) {
    auto at = [](const QString& id, const QString& url) {
        auto c = row(id);
        c.type = ProfileType::remote;
        c.url = std::optional(url);
        return c;
    };
    // "long" comes first and begins with the address of "exact", so a lookup by prefix or
    // substring would return it. "twin" has the same address as "exact": addresses, unlike names,
    // may repeat.
    insert(at("long", "https://a.example/sub?token=12"));
    insert(at("exact", "https://a.example/sub?token=1"));
    insert(at("upper", "HTTPS://A.EXAMPLE/SUB?TOKEN=1"));
    insert(at("twin", "https://a.example/sub?token=1"));

    struct Case {
        const char* url;
        std::optional<QString> id;
    };
    // `_` and `%` are wildcards of SQL LIKE. The last two addresses would find rows if the lookup
    // used LIKE, and "a.example" would if it searched inside the address. The upper-case address
    // has to find its own row, not "exact".
    const Case cases[] = {
        {"https://a.example/sub?token=1", "exact"},  // the first of two in table order
        {"HTTPS://A.EXAMPLE/SUB?TOKEN=1", "upper"},      {"a.example", std::nullopt},
        {"https://a.example/sub?token=_", std::nullopt}, {"https://a.example/sub%", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto found = ok(dao().getByUrl(c.url));
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.id);
    }
    EXPECT_EQ(ok(dao().getByName("exact"))->id, "exact");
    EXPECT_EQ(ok(dao().getByName("EXACT")), std::nullopt);
}

TEST_F(ProfileDaoTest, ActiveProfileWatchDeliversOnlyChanges) {
    std::vector<std::optional<QString>> seen;  // name of the active profile, or none
    auto subscription =
        dao().watchActiveProfile().listen([&](const std::optional<ProfileEntry>& e) {
            seen.push_back(e ? std::optional(e->name) : std::nullopt);
        });
    // The first delivery has to come before the first write; otherwise the watch might start with
    // "a" and the leading empty entry would be missing.
    ASSERT_TRUE(test::spinUntil([&] { return seen.size() == 1; }));
    insert(row("a", true));
    insert(row("b", false));  // the active row is unchanged
    ok(dao().edit("b", ProfileEntriesCompanion{.name = QString("B")}));  // still unchanged
    ok(dao().edit("a", ProfileEntriesCompanion{.name = QString("A")}));
    ProfileEntriesCompanion activate;
    activate.active = true;
    ok(dao().edit("b", activate));
    ok(dao().deleteById("b", false));
    // Gives a surplus delivery the time to arrive, so that the exact comparison can catch it.
    test::spin(std::chrono::milliseconds(50));
    // The start, the insert of "a", its rename, the switch to "b" under its new name, and the
    // delete. The unflagged delete picks no successor, hence the empty end.
    EXPECT_EQ(seen,
              (std::vector<std::optional<QString>>{std::nullopt, "a", "A", "B", std::nullopt}));
}

TEST_F(ProfileDaoTest, RefreshThroughTheMapperKeepsTheRowsIdentity) {
    RemoteProfileEntity remote{"r",
                               true,
                               "Work",
                               "https://sub.example/s",
                               kBase.toLocal(),
                               ProfileOptions{std::chrono::hours(1)},
                               SubscriptionInfo{1, 2, 3, kFarFuture, "https://web", std::nullopt},
                               std::nullopt,
                               std::nullopt,
                               std::nullopt};
    insert(ProfileEntityMapper::toInsertEntry(remote));
    const auto stored = ok(dao().getByUrl("https://sub.example/s"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(ProfileEntryMapper::toEntity(*stored), ProfileEntity(remote));

    auto refreshed = remote;
    refreshed.name = "Renamed";
    // Values taken away must reach the row as nulls. If the update entry left them absent, the old
    // subscription data would stay and the last comparison would fail.
    refreshed.subInfo.reset();
    refreshed.options.reset();
    ok(dao().edit("r", ProfileEntityMapper::toUpdateEntry(refreshed)));
    const auto after = ok(dao().getByName("Renamed"));
    ASSERT_TRUE(after);
    EXPECT_EQ(ProfileEntryMapper::toEntity(*after), ProfileEntity(refreshed));
}

// At exit the database hands each waiter its result inside its own
// destruction, after the newer DAO went: the edit of a row that vanished
// meanwhile ends there instead of logging on the DAO.
TEST(ProfileDaoGone, AnEditPendingAtExitEndsWithoutTouchingTheDao) {
    const test::FreedMemoryScribbled scribbled;
    test::TempHome home;
    test::LogCapture log;
    auto container = std::make_unique<Container>();
    // The database is opened before the DAO is asked for, which makes the DAO the newer holder and
    // the first to go.
    container->get<Db>();
    auto edit = profileDataSourceProvider(*container).edit("gone", row("gone", true));
    container.reset();
    // Ready straight after the reset, with no turn of the event loop: the result was handed over
    // during the destruction.
    ASSERT_TRUE(edit.isReady());
    const Result<void> ended = test::await(std::move(edit));
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error(), Failure(PlainError{"holder released"}));
    EXPECT_FALSE(log.lines(LoggerLevel::info).join('\n').contains("deleted"));
}

}  // namespace
}  // namespace quillon
