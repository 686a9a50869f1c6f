// The database file, its worker, and watched queries.
#include "app/core/db/db_fixture.hpp"
#include "core/db/sqlite_failure.hpp"
#include "core/model/stream_ops.hpp"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>

namespace quillon {
namespace {

using test::DbFixture;
using test::dump;

// The order in a newly created file. An upgraded file has the same columns, but with
// `populated_headers` at the end.
const QStringList kProfileColumns{"id",
                                  "type",
                                  "active",
                                  "name",
                                  "url",
                                  "last_update",
                                  "update_interval",
                                  "upload",
                                  "download",
                                  "total",
                                  "expire",
                                  "web_page_url",
                                  "support_url",
                                  "populated_headers",
                                  "profile_override",
                                  "user_override"};

TEST_F(DbFixture, NothingIsOpenedBeforeTheFirstStatement) {
    db();
    // Gives an opening started by the constructor time to show itself before the check.
    test::spin(std::chrono::milliseconds(20));
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(DbFixture, NewFileIsPrivateAndHasTheCurrentSchema) {
    // This read creates the file and its schema; the checks below depend on it having run.
    const auto version = read<int>([](const Connection& c) { return c.userVersion(); });
    EXPECT_EQ(version, 5);

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // SQLite's own temporary files go to the system's temporary folder.
    ASSERT_NE(sqlite3_temp_directory, nullptr);
    // This is a global of the SQLite library, so it holds for every connection in the process.
    EXPECT_EQ(QString::fromUtf8(sqlite3_temp_directory), QDir::tempPath());

    const auto tables = read<QList<QStringList>>([](const Connection& c) {
        // Ordering by rowid gives the order of creation here, not the alphabetical one.
        return dump(c, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid;");
    });
    EXPECT_EQ(tables, (QList<QStringList>{{"profile_entries"}, {"app_proxy_entries"}}));
    EXPECT_EQ(
        read<QStringList>([](const Connection& c) { return c.columnNames("profile_entries"); }),
        kProfileColumns);
    EXPECT_EQ(
        read<QStringList>([](const Connection& c) { return c.columnNames("app_proxy_entries"); }),
        (QStringList{"mode", "pkg_name", "flags"}));
}

TEST_F(DbFixture, AllWorkRunsOnOneThreadOffTheCallersThread) {
    // Written on the worker's thread and read on the test's, hence atomic.
    std::atomic<QThread*> first = nullptr, second = nullptr;
    read<int>([&](const Connection&) {
        first = QThread::currentThread();
        return 0;
    });
    read<int>([&](const Connection&) {
        second = QThread::currentThread();
        return 0;
    });
    EXPECT_EQ(first.load(), second.load());
    // Equal threads alone would also hold if the work ran on the caller's thread, so that is ruled
    // out separately.
    EXPECT_NE(first.load(), QThread::currentThread());
}

TEST_F(DbFixture, FailedTransactionLeavesNothingAndReportsTheError) {
    // The first insert succeeds and the second repeats its key. An empty table afterwards
    // therefore shows that the first was rolled back, not that nothing was written.
    auto result = test::await(db().transaction<void>([](const Connection& c) {
        c.execute(R"(INSERT INTO app_proxy_entries (mode, pkg_name) VALUES ('include', 'a');)");
        c.execute(R"(INSERT INTO app_proxy_entries (mode, pkg_name) VALUES ('include', 'a');)");
    }));
    ASSERT_FALSE(result);
    const auto* sqlite = result.error().as<SqliteFailure>();
    ASSERT_NE(sqlite, nullptr);
    // The extended code tells a primary key conflict from other constraint failures, which the
    // basic code lumps together.
    EXPECT_EQ(sqlite->extendedCode, SQLITE_CONSTRAINT_PRIMARYKEY);
    EXPECT_EQ(read<QList<QStringList>>(
                  [](const Connection& c) { return dump(c, "SELECT * FROM app_proxy_entries;"); }),
              QList<QStringList>{});
}

// A writer killed in the middle of a transaction: every transaction
// committed before it is there when the file is opened again, nothing of the
// one it was in, and the rollback journal it leaves beside the file is as
// private as the file.
TEST_F(DbFixture, WriterKilledMidTransactionLosesNoCommittedOne) {
    QProcess writer;
    // The text "renamed" first occurs in the UPDATE of the last transaction. At that point r1 to
    // r3 are committed and r4 is inserted but not committed.
    writer.start(QCoreApplication::applicationDirPath() + "/db_crash_probe",
                 {QStringLiteral("--writer"), directory(), QStringLiteral("renamed")});
    ASSERT_TRUE(writer.waitForFinished(30000));
    // Code 3 means that the writer died at that statement; with 0 it would have run to its end and
    // left nothing to recover.
    ASSERT_EQ(writer.exitCode(), 3) << writer.readAllStandardError().toStdString();

    struct stat info {};
    // This must come before the first read: opening the database rolls the journal back and
    // removes it.
    ASSERT_EQ(::stat(QFile::encodeName(path() + QStringLiteral("-journal")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto rows = read<QList<QStringList>>([](const Connection& c) {
        return dump(c, "SELECT id, name FROM profile_entries ORDER BY id;");
    });
    // No r4, and r1 still has its first name.
    EXPECT_EQ(rows, (QList<QStringList>{{"r1", "name r1"}, {"r2", "name r2"}, {"r3", "name r3"}}));
    EXPECT_EQ(read<QList<QStringList>>(
                  [](const Connection& c) { return dump(c, "PRAGMA integrity_check;"); }),
              (QList<QStringList>{{"ok"}}));
    // In this mode a commit deletes the journal, so one found beside the file belongs to an
    // unfinished transaction.
    EXPECT_EQ(read<QList<QStringList>>(
                  [](const Connection& c) { return dump(c, "PRAGMA journal_mode;"); }),
              (QList<QStringList>{{"delete"}}));
}

TEST_F(DbFixture, OpeningErrorIsKeptForEveryLaterStatement) {
    // A regular file where the database folder should be.
    QDir().mkpath(QFileInfo(directory()).path());
    QFile blocker(directory());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto first = test::await(db().run<int>([](const Connection& c) { return c.userVersion(); }));
    ASSERT_FALSE(first);
    // With the obstacle gone a new attempt could succeed, so an equal error from the second call
    // shows that the opening is not tried again.
    ASSERT_TRUE(blocker.remove());
    auto second = test::await(db().run<int>([](const Connection& c) { return c.userVersion(); }));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), first.error());
}

// Counts what a watcher of `profile_entries` receives.
struct Watch {
    // One entry for each value event, starting with the count at the time of listening.
    std::vector<qint64> counts;
    int errors = 0;
    Subscription subscription;

    // The callbacks hold `this`, so a Watch must stay where it was made: neither copied nor moved
    // while it listens.
    explicit Watch(Db& db) {
        // The listed tables decide which commits run the query again; the query itself is not
        // examined for them here.
        subscription = db.watch<qint64>({"profile_entries"},
                                        [](const Connection& c) {
                                            auto s =
                                                c.prepare("SELECT count(*) FROM profile_entries;");
                                            // A count without grouping yields exactly one row even
                                            // for an empty table, so the result of step() needs no
                                            // check.
                                            s.step();
                                            return s.int64(0);
                                        })
                           .listen({[this](const qint64& n) { counts.push_back(n); },
                                    [this](const Failure&, const QString&) { ++errors; },
                                    {}});
    }
};

// Fills just the columns without which the row is refused. An id used twice fails on the primary
// key, which the watcher test uses on purpose.
void insertProfile(const Connection& c, const QString& id) {
    c.execute(
        R"(INSERT INTO profile_entries (id, type, active, name, last_update) VALUES (?, 'local', 0, 'n', 'x');)",
        {id});
}

TEST_F(DbFixture, WatcherSeesEachCommittedChangeOnceAndNoRolledBackOne) {
    Watch watch(db());
    // Waits for the starting count of 0. Without this the first insert could come before the first
    // query, and the list would begin with 1.
    ASSERT_TRUE(test::spinUntil([&] { return watch.counts.size() == 1; }));

    // One autocommit statement; one transaction of three rows; a transaction
    // that is rolled back; a statement that fails; a change to another table.
    test::await(db().run<void>([](const Connection& c) { insertProfile(c, "a"); }));
    test::await(db().transaction<void>([](const Connection& c) {
        for (const char* id : {"b", "c", "d"}) insertProfile(c, id);
    }));
    // The exception leaves the work after the insert, so the transaction rolls back and "e" must
    // not cause an event.
    test::await(db().transaction<void>([](const Connection& c) {
        insertProfile(c, "e");
        throw FailureException(PlainError{"changed my mind"});
    }));
    // "a" is already there, so this statement fails. The error goes to the ignored result and not
    // to the watcher.
    test::await(db().run<void>([](const Connection& c) { insertProfile(c, "a"); }));
    test::await(db().run<void>([](const Connection& c) {
        c.execute(R"(INSERT INTO app_proxy_entries (mode, pkg_name) VALUES ('include', 'a');)");
    }));
    // Two commits within one piece of work are seen together.
    test::await(db().run<void>([](const Connection& c) {
        // Two autocommit statements in one run(). An event for each commit would give 5 and then
        // 4; one event after the work gives 4 alone.
        insertProfile(c, "f");
        c.execute("DELETE FROM profile_entries WHERE id = 'f';");
    }));
    // Leaves time for a surplus event to arrive, which the exact comparison below would then
    // catch.
    test::spin(std::chrono::milliseconds(50));

    // 0 at the start, 1 after "a", 4 after the three rows of one transaction, and 4 again after
    // "f" came and went. An event for the rollback, the failure or the other table would add
    // another 4.
    EXPECT_EQ(watch.counts, (std::vector<qint64>{0, 1, 4, 4}));
    EXPECT_EQ(watch.errors, 0);
}

TEST_F(DbFixture, CancelledWatcherHearsNothingMore) {
    Watch watch(db());
    ASSERT_TRUE(test::spinUntil([&] { return watch.counts.size() == 1; }));
    watch.subscription.cancel();
    test::await(db().run<void>([](const Connection& c) { insertProfile(c, "a"); }));
    test::spin(std::chrono::milliseconds(50));
    // The count from before the cancelling is still the only one, although the insert was
    // committed.
    EXPECT_EQ(watch.counts.size(), 1u);
}

TEST_F(DbFixture, WatchedQueryErrorIsAnErrorEvent) {
    int errors = 0;
    auto subscription = db().watch<int>({"profile_entries"},
                                        [](const Connection& c) {
                                            c.execute("SELECT * FROM no_such_table;");
                                            return 0;
                                        })
                            .listen({{}, [&](const Failure&, const QString&) { ++errors; }, {}});
    ASSERT_TRUE(test::spinUntil([&] { return errors == 1; }));
    // A change to the watched table runs the failing query again: an error is an event and does
    // not end the watch.
    test::await(db().run<void>([](const Connection& c) { insertProfile(c, "a"); }));
    EXPECT_TRUE(test::spinUntil([&] { return errors == 2; }));
}

// The call is taken by value and lives in the coroutine's frame while it waits. `answer` is a
// reference, so the caller's variable must outlive the wait.
QCoro::Task<> keepAnswer(Fallible<int> call, std::optional<Result<int>>& answer) {
    answer = co_await std::move(call);
}

// `failed` has three states: empty while the wait is pending, false once a value came, true once
// the wait threw.
QCoro::Task<> keepFirst(Stream<qint64> stream, std::optional<bool>& failed) {
    auto first = firstValue(std::move(stream));
    try {
        co_await std::move(first);
        failed = false;
    } catch (const FailureException&) {
        failed = true;
    }
}

// Whoever waits on the database when it goes is answered before its
// destructor returns, with no turn of the loop: a statement's waiter gets the
// statement's own result, a watch ends, and a wait for a watch's first value
// fails.
TEST_F(DbFixture, GoingEndsEveryWaitOnItBeforeItIsGone) {
    // A Db of its own instead of the fixture's, so that the test can destroy it while calls are
    // pending.
    auto owned = std::make_unique<Db>(container(), directory());
    const auto count = [](const Connection& c) {
        auto s = c.prepare("SELECT count(*) FROM profile_entries;");
        s.step();
        return s.int64(0);
    };
    std::optional<Result<int>> answer;
    // Nothing is awaited between here and the reset, so the test gives the loop no turn in which
    // to deliver answers early.
    keepAnswer(owned->run<int>([](const Connection& c) { return c.userVersion(); }), answer);
    int values = 0;
    int ends = 0;
    auto subscription = owned->watch<qint64>({"profile_entries"}, count)
                            .listen({[&](const qint64&) { ++values; }, {}, [&] { ++ends; }});
    std::optional<bool> firstFailed;
    keepFirst(owned->watch<qint64>({"profile_entries"}, count), firstFailed);

    owned.reset();
    // Checked straight after the destructor. The statement queued before it still ran, created the
    // file and read the current version from it.
    EXPECT_EQ(answer, Result<int>(Db::schemaVersion));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(firstFailed, std::optional<bool>(true));
    // Nothing of the gone database arrives later.
    test::spin(std::chrono::milliseconds(20));
    // The watch ended without delivering a count, neither in the destructor nor in the turns of
    // the loop since.
    EXPECT_EQ(values, 0);
    EXPECT_EQ(ends, 1);
    // Cancelling must also work once the database behind the subscription is gone.
    subscription.cancel();
}

}  // namespace
}  // namespace quillon
