// Files of every earlier schema version come up to the current one with
// their rows intact, also when an earlier upgrade was cut short.
#include "app/core/db/db_fixture.hpp"
#include "core/db/profile_entry.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <ostream>

namespace quillon {
namespace {

using test::DbFixture;
using test::dump;

// The shapes of `profile_entries` as earlier versions made them.
const char kColumnsV1[] =
    R"("id" TEXT NOT NULL, "active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), "name" TEXT NOT NULL, )"
    R"("url" TEXT NULL, "last_update" TEXT NOT NULL, "update_interval" INTEGER NULL, "upload" INTEGER NULL, )"
    R"("download" INTEGER NULL, "total" INTEGER NULL, "expire" TEXT NULL, "web_page_url" TEXT NULL, )"
    R"("support_url" TEXT NULL)";
// The second shape puts `type` between `id` and `active` and is otherwise the first one. That
// position is what lets makeOldFile() turn a first-shape row into a second-shape row with a single
// insertion.
const char kColumnsV2[] =
    R"("id" TEXT NOT NULL, "type" TEXT NOT NULL, "active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), )"
    R"("name" TEXT NOT NULL, "url" TEXT NULL, "last_update" TEXT NOT NULL, "update_interval" INTEGER NULL, )"
    R"("upload" INTEGER NULL, "download" INTEGER NULL, "total" INTEGER NULL, "expire" TEXT NULL, )"
    R"("web_page_url" TEXT NULL, "support_url" TEXT NULL)";
// Laid down empty from version 3 on. The upgrade has to drop this table again, which the table
// list in the Upgrade test checks.
const char kGeoAssets[] =
    R"(CREATE TABLE "geo_asset_entries" ("id" TEXT NOT NULL, "type" TEXT NOT NULL, )"
    R"("active" INTEGER NOT NULL CHECK ("active" IN (0, 1)), "name" TEXT NOT NULL, "provider_name" TEXT NOT NULL, )"
    R"("version" TEXT NULL, "last_check" TEXT NULL, PRIMARY KEY ("id"), UNIQUE ("name", "provider_name"));)";

// Twelve SQL literals in the order of kColumnsV1, so without a `type`. The id must stay first and
// free of commas, because makeOldFile() splits the text at its first comma.
const QString kWork = QStringLiteral(
    "'w', 1, 'Work', 'https://sub.example/s?token=t', '2024-05-01T10:00:00.000 +02:00', 3600, 10, "
    "20, 300, "
    "'4892-10-07T21:52:48.000Z', 'https://web.example', NULL");
// The sparse counterpart of Work: its optional columns after `url` are all NULL, and its
// `last_update` has microseconds and a Z. The upgrade must carry that text over character by
// character, not parse and rewrite it.
const QString kHome = QStringLiteral(
    "'h', 0, 'Home', 'https://other.example/s', '2024-04-01T08:00:00.000123Z', NULL, NULL, NULL, "
    "NULL, NULL, NULL, "
    "NULL");
// The two rows as every version from 2 on holds them in columns 1 to 13.
const QList<QStringList> kRows{
    {"h", "remote", "0", "Home", "https://other.example/s", "2024-04-01T08:00:00.000123Z", "NULL",
     "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"},
    {"w", "remote", "1", "Work", "https://sub.example/s?token=t", "2024-05-01T10:00:00.000 +02:00",
     "3600", "10", "20", "300", "4892-10-07T21:52:48.000Z", "https://web.example", "NULL"}};
// The thirteen columns are named one by one because a version 1 file has no `type`, and because
// the columns after `support_url` stand in a different order in a new file and an upgraded one.
const QString kSharedColumns = QStringLiteral(
    "id, type, active, name, url, last_update, update_interval, upload, download, total, expire, "
    "web_page_url, "
    "support_url");

// One earlier file to build. The entries of workExtra and homeExtra must match extraColumns in
// number and order, since the rows are inserted without a column list.
struct OldFile {
    const char* name;
    // Chooses the table shapes and is also written to the file as its user version.
    int version;
    // Extra column of `profile_entries` after `support_url`, and its values
    // for the rows Work and Home.
    QString extraColumns;
    // Ready SQL literals, quotes included: they are pasted into the INSERT as they are, so a text
    // needs its own single quotes and a null is the word NULL.
    QStringList workExtra, homeExtra;
};

// GoogleTest finds this by argument-dependent lookup and shows the name of a failing case instead
// of the raw bytes of the struct.
void PrintTo(const OldFile& f, std::ostream* os) {
    *os << f.name;
}

// Lays down a file of an earlier version with the two rows.
void makeOldFile(const Connection& c, const OldFile& f) {
    // Version 1 is the one shape without a `type` column.
    const bool typed = f.version >= 2;
    // extraColumns brings its own leading comma, so an empty one leaves the statement valid.
    c.execute(QStringLiteral(R"(CREATE TABLE "profile_entries" (%1%2, PRIMARY KEY ("id"));)")
                  .arg(QLatin1String(typed ? kColumnsV2 : kColumnsV1), f.extraColumns));
    if (f.version >= 3) c.execute(kGeoAssets);
    // Work goes in before Home, while the tests read back by id, which puts 'h' before 'w'. Home
    // is therefore row 0 and Work row 1 in the expectations.
    for (const auto& [values, extra] :
         {std::pair(kWork, f.workExtra), std::pair(kHome, f.homeExtra)}) {
        QString row = values;
        // Inserts right behind the first comma: "'w', 1, 'Work'" becomes "'w', 'remote', 1,
        // 'Work'".
        if (typed) row.insert(row.indexOf(',') + 1, QStringLiteral(" 'remote',"));
        for (const auto& e : extra) row += QStringLiteral(", ") + e;
        c.execute(QStringLiteral("INSERT INTO profile_entries VALUES (%1);").arg(row));
    }
    // The upgrade picks its first step by this number, so it has to agree with the shape laid down
    // above.
    c.setUserVersion(f.version);
}

// Two cases hold columns ahead of their version number: version 3 with `test_url`, and version 4
// with `populated_headers`. The upgrade must cope with a column that is already there and keep its
// value. Other tests pick entries 0 and 4 by index, so add new cases at the end.
const OldFile kOldFiles[] = {
    {"version1", 1, {}, {}, {}},
    {"version2", 2, {}, {}, {}},
    {"version3", 3, {}, {}, {}},
    {"version3WithTestUrl", 3, R"(, "test_url" TEXT NULL)", {"'{\"a\":1}'"}, {"NULL"}},
    {"version4", 4, R"(, "test_url" TEXT NULL)", {"'{\"a\":1}'"}, {"NULL"}},
    {"version4WithLaterColumns",
     4,
     R"(, "test_url" TEXT NULL, "populated_headers" TEXT NULL)",
     {"'{\"a\":1}'", "'{\"profile-title\":\"W\"}'"},
     {"NULL", "NULL"}},
};

class Upgrade : public DbFixture, public ::testing::WithParamInterface<OldFile> {};

TEST_P(Upgrade, ReachesTheCurrentVersionWithRowsIntact) {
    const OldFile& f = GetParam();
    // The raw connection is a temporary that ends with this statement, before the app opens the
    // same file.
    makeOldFile(rawFile(), f);

    // The first read is what opens the file through Db and so runs the upgrade. Opening with
    // rawFile() does not upgrade. The literal 5 has to be raised together with the schema version.
    EXPECT_EQ(read<int>([](const Connection& c) { return c.userVersion(); }), 5);
    const auto rows = read<QList<QStringList>>([](const Connection& c) {
        return dump(c,
                    QStringLiteral("SELECT %1, profile_override, user_override, populated_headers "
                                   "FROM profile_entries ORDER BY id;")
                        .arg(kSharedColumns));
    });
    // The number of extra values tells the file's shape: none, `test_url` alone, or `test_url`
    // followed by `populated_headers`.
    const bool hadTestUrl = !f.workExtra.isEmpty();
    const bool hadHeaders = f.workExtra.size() > 1;
    QList<QStringList> expected = kRows;
    // Row 0 is Home, which has NULL in every extra column, so its three later columns are NULL for
    // each case.
    expected[0] << "NULL"
                << "NULL"
                << "NULL";
    // The old `test_url` value must turn up under `profile_override`. For version4 the three
    // values are {"a":1}, NULL, NULL; for version4WithLaterColumns the last one is the stored
    // headers.
    expected[1] << (hadTestUrl ? R"({"a":1})" : "NULL") << "NULL"
                << (hadHeaders ? R"({"profile-title":"W"})" : "NULL");
    EXPECT_EQ(rows, expected);

    const auto tables = read<QList<QStringList>>([](const Connection& c) {
        return dump(c, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;");
    });
    // Besides the dropped `geo_asset_entries`, this would also show a helper table left over from
    // a rebuild.
    EXPECT_EQ(tables, (QList<QStringList>{{"app_proxy_entries"}, {"profile_entries"}}));
    const auto columns =
        read<QStringList>([](const Connection& c) { return c.columnNames("profile_entries"); });
    // The shared columns fill indexes 0 to 12, so index 13 is the first later one.
    EXPECT_EQ(columns.mid(13, 1), QStringList{"profile_override"});  // where test_url was
    // Thirteen shared columns and three later ones. A `test_url` kept beside its successor would
    // make seventeen.
    EXPECT_EQ(columns.size(), 16);

    // The rows read back in their stored forms.
    const auto entries = read<std::vector<ProfileEntry>>([](const Connection& c) {
        // fromRow() reads the row this query yields, so the column list comes from ProfileEntry
        // itself and not from kSharedColumns.
        auto s = c.prepare(QStringLiteral("SELECT %1 FROM profile_entries ORDER BY id;")
                               .arg(ProfileEntry::selectColumns()));
        std::vector<ProfileEntry> out;
        while (s.step()) out.push_back(ProfileEntry::fromRow(s));
        return out;
    });
    // Stops the test here on a wrong count, as entries[1] below would otherwise reach past the
    // end.
    ASSERT_EQ(entries.size(), 2u);
    // Compared in UTC so that the result does not depend on the time zone of the machine.
    EXPECT_EQ(entries[1].expire->toUtc().toIso8601String(), "4892-10-07T21:52:48.000Z");
    // The stored 3600 counts seconds.
    EXPECT_EQ(entries[1].updateInterval, std::chrono::hours(1));
}

// The lambda makes the case name part of the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(OldFiles, Upgrade, ::testing::ValuesIn(kOldFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DbFixture, VersionOneColumnsEndInTheUpgradeOrder) {
    makeOldFile(rawFile(), kOldFiles[0]);
    const auto columns =
        read<QStringList>([](const Connection& c) { return c.columnNames("profile_entries"); });
    // Skips indexes 0 to 11, `id` to `web_page_url`. Here `populated_headers` comes last, whereas
    // a new file has it before `profile_override`, so statements must not rely on column
    // positions.
    EXPECT_EQ(columns.mid(12), (QStringList{"support_url", "profile_override", "user_override",
                                            "populated_headers"}));
}

// A file a newer build wrote is refused, and not a byte of it changes: that
// build still finds its own version and tables when the user goes back.
TEST_F(DbFixture, NewerVersionIsRefusedAndLeftByteForByte) {
    {
        // The inner block closes this connection before the bytes are read and before the app
        // opens the file.
        auto c = rawFile();
        c.execute("CREATE TABLE future (x TEXT);");
        c.execute("INSERT INTO future VALUES ('row');");
        c.setUserVersion(Db::schemaVersion + 1);
    }
    // Gives an empty array when the file cannot be read; the assertion below keeps two failed
    // reads from passing as equal.
    const auto bytes = [&] {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    ASSERT_FALSE(before.isEmpty());
    // The second round shows that the refusal holds for later statements too, and that asking
    // again does not touch the file either.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto result =
            test::await(db().run<int>([](const Connection& c) { return c.userVersion(); }));
        ASSERT_FALSE(result);
        const QString text = result.error().toString();
        // The message must name both versions, here 6 for the file and 5 for this build.
        EXPECT_TRUE(text.contains(QString::number(Db::schemaVersion + 1)) &&
                    text.contains(QString::number(Db::schemaVersion)))
            << text.toStdString();
    }
    EXPECT_EQ(bytes(), before);
}

// Double quotes name columns and tables only: a name that does not resolve
// fails instead of reading as a text.
TEST_F(DbFixture, AMissingColumnFailsInsteadOfReadingItsName) {
    auto c = rawFile();
    c.execute("CREATE TABLE t (present TEXT);");
    c.execute("INSERT INTO t VALUES ('value');");
    // Names are resolved while the statement is compiled, so prepare() already throws and no step
    // is needed. By default SQLite would read the unknown "absent" as a text and return that word
    // for the row.
    EXPECT_THROW(c.prepare(R"(SELECT "absent" FROM t;)"), FailureException);
    EXPECT_THROW(c.execute(R"(CREATE INDEX i ON t ("absent");)"), FailureException);
    EXPECT_EQ(dump(c, R"(SELECT "present" FROM "t";)"), QList<QStringList>{{"value"}});

    // The app's own connection behaves the same.
    auto result = test::await(db().run<QList<QStringList>>(
        [](const Connection& app) { return dump(app, R"(SELECT "absent" FROM "t";)"); }));
    EXPECT_FALSE(result);

    // A quote inside a name is doubled and the whole is wrapped in quotes.
    EXPECT_EQ(Connection::quoted(R"(odd"name)"), R"("odd""name")");
    c.execute(QStringLiteral("CREATE TABLE %1 (%2 TEXT);")
                  .arg(Connection::quoted(R"(odd"table)"), Connection::quoted(R"(a"b)")));
    // columnNames() takes the bare name and does its own quoting; the names it returns are bare as
    // well.
    EXPECT_EQ(c.columnNames(R"(odd"table)"), QStringList{R"(a"b)"});
}

TEST_F(DbFixture, UnknownVersionFailsEveryStatementAndLeavesTheFile) {
    {
        auto c = rawFile();
        c.execute("CREATE TABLE keep (x TEXT);");
        c.setUserVersion(-1);
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto result =
            test::await(db().run<int>([](const Connection& c) { return c.userVersion(); }));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().toString(), "Unknown migration from -1");
    }
    // A fresh raw connection shows what is on disk: the version is still -1 and no table of the
    // app was added beside `keep`.
    auto c = rawFile();
    EXPECT_EQ(c.userVersion(), -1);
    EXPECT_EQ(dump(c, "SELECT name FROM sqlite_master;"), QList<QStringList>{{"keep"}});
}

struct Crash {
    const char* name;
    int version;
    // A piece of the statement's text, found by a plain substring search, so case and spacing must
    // match the SQL that the upgrade runs.
    const char* statement;  // the process dies as this one starts
    int resumesAt;          // the version the file holds afterwards
};

void PrintTo(const Crash& c, std::ostream* os) {
    *os << c.name;
}

class InterruptedUpgrade : public DbFixture, public ::testing::WithParamInterface<Crash> {};

TEST_P(InterruptedUpgrade, ResumesAtTheStepThatDidNotComplete) {
    const Crash& crash = GetParam();
    // Version 1 uses the plain first file; any other value uses the version 4 file with
    // `test_url`. A crash case of another version would need its own choice here.
    const OldFile& f = crash.version == 1 ? kOldFiles[0] : kOldFiles[4];
    makeOldFile(rawFile(), f);

    QProcess probe;
    probe.start(QCoreApplication::applicationDirPath() + "/db_crash_probe",
                {path(), crash.statement});
    ASSERT_TRUE(probe.waitForFinished(30000));
    // Code 3 comes from the trace hook alone. 0 would mean that the text did not occur and 1 that
    // the upgrade threw, and in both cases nothing was interrupted.
    ASSERT_EQ(probe.exitCode(), 3) << probe.readAllStandardError().toStdString();

    // The raw connection rolls back a journal left by the dead process but does not upgrade, so
    // this is the version the next opening starts from. The read below then completes the upgrade.
    EXPECT_EQ(rawFile().userVersion(), crash.resumesAt);
    EXPECT_EQ(read<int>([](const Connection& c) { return c.userVersion(); }), 5);
    const auto rows = read<QList<QStringList>>([](const Connection& c) {
        return dump(
            c, QStringLiteral("SELECT %1 FROM profile_entries ORDER BY id;").arg(kSharedColumns));
    });
    EXPECT_EQ(rows, kRows);
    const auto override = read<QList<QStringList>>([](const Connection& c) {
        return dump(c, "SELECT profile_override FROM profile_entries WHERE id = 'w';");
    });
    // For version 4 this proves that the rename of `test_url` was undone with its step and done
    // again, without losing the value.
    EXPECT_EQ(override, (QList<QStringList>{{crash.version == 4 ? R"({"a":1})" : "NULL"}}));
}

// Each step commits together with its version number. Dying before version 5 is written leaves 4,
// although the columns were already changed. From version 1, dying as 3 is written leaves 2,
// because the first step was complete and only the second is lost.
const Crash kCrashes[] = {
    {"afterTheRename", 4, R"(ADD COLUMN "user_override")", 4},
    {"beforeTheVersionWrite", 4, "PRAGMA user_version = 5", 4},
    {"inTheTableRebuild", 1, R"(RENAME TO "profile_entries")", 1},
    {"inTheSecondStep", 1, "PRAGMA user_version = 3", 2},
};

INSTANTIATE_TEST_SUITE_P(Crashes, InterruptedUpgrade, ::testing::ValuesIn(kCrashes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon
