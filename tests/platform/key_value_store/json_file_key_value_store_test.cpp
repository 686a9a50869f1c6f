/*
 * Exercises JsonFileKeyValueStore through real files in a temporary home. Most tests write through
 * one store, let its scope end, then open a second store on the same path, so that what they read
 * back can only have come from disk. Others put damaged bytes or a folder where the settings file
 * belongs and check what is kept, what is reported through recovery(), and that later writes still
 * work. Writes are asynchronous tasks yielding a bool, which test::await turns into a plain
 * result.
 */
#include "key_value_store/json_file_key_value_store.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace quillon::platform {
namespace {

class JsonFileStoreTest : public ::testing::Test {
protected:
    QString path() const { return m_home.file(QStringLiteral("support/preferences.json")); }
    QString folder() const { return QFileInfo(path()).absolutePath(); }

    // Puts bytes in place before a store opens the file. The folder is made first because QFile
    // does not create parents. A failed ASSERT leaves only this helper, not the calling test.
    void writeRaw(const QByteArray& bytes) {
        QDir().mkpath(folder());
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives an empty array both for an empty file and for one that cannot be opened.
    QByteArray readRaw(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList backups() const {
        return QDir(folder()).entryList({QStringLiteral("preferences.json.corrupt-*")},
                                        QDir::Files);
    }

    test::TempHome m_home;
};

TEST_F(JsonFileStoreTest, EveryKindSurvivesReopening) {
    // Chosen for values that JSON blurs or cannot hold: 5 and 5.0 must stay different kinds, the
    // qint64 limits do not fit a double exactly, 4.9e-324 is the smallest positive double, and
    // infinity has no JSON number.
    const std::vector<std::pair<QString, StoredValue>> values = {
        {"text", QStringLiteral("a;b;;c \u00e9\u4e2d")},
        {"empty text", QString()},
        {"true", true},
        {"false", false},
        {"int", qint64(5)},
        {"big int", std::numeric_limits<qint64>::max()},
        {"small int", std::numeric_limits<qint64>::min()},
        {"whole double", 5.0},
        {"double", 0.1},
        {"tiny double", 4.9e-324},
        {"infinity", -std::numeric_limits<double>::infinity()},
    };
    {
        JsonFileKeyValueStore store(path());
        for (const auto& [key, value] : values)
            EXPECT_TRUE(test::await(store.set(key, value))) << key.toStdString();
        // NaN is kept out of the table because it never equals itself, so the comparison in the
        // loop below would fail.
        EXPECT_TRUE(test::await(store.set("nan", std::numeric_limits<double>::quiet_NaN())));
    }
    JsonFileKeyValueStore reopened(path());
    EXPECT_FALSE(reopened.recovery());
    for (const auto& [key, value] : values) {
        auto read = reopened.get(key);
        ASSERT_TRUE(read) << key.toStdString();
        EXPECT_EQ(read->index(), value.index())
            << key.toStdString();  // the kind, not just the value
        EXPECT_EQ(*read, value) << key.toStdString();
    }
    auto nan = reopened.get("nan");
    ASSERT_TRUE(nan && std::holds_alternative<double>(*nan));
    EXPECT_TRUE(std::isnan(std::get<double>(*nan)));
    // The 11 table values plus "nan" make 12 keys.
    EXPECT_EQ(reopened.keys().size(), qsizetype(values.size() + 1));
}

TEST_F(JsonFileStoreTest, MissingFileIsEmptyAndFirstWriteMakesItOwnerOnly) {
    JsonFileKeyValueStore store(path());
    EXPECT_TRUE(store.keys().isEmpty());
    EXPECT_FALSE(store.get("anything"));
    EXPECT_FALSE(store.recovery());
    // Opening and reading must not create the file; only a write does.
    EXPECT_FALSE(QFileInfo::exists(path()));

    EXPECT_TRUE(test::await(store.set("k", qint64(1))));
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              0);
    // Written through a temporary file that is renamed into place.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{"preferences.json"});
}

// A write killed midway leaves its temporary file beside the settings; the
// store clears its own on opening and nothing else.
TEST_F(JsonFileStoreTest, OpeningRemovesLeftoversOfWritesCutShort) {
    {
        JsonFileKeyValueStore store(path());
        ASSERT_TRUE(test::await(store.set("k", qint64(1))));
    }
    // A leftover is the settings file's own name, ".tmp-" and exactly six letters or digits.
    const QStringList leftovers{"preferences.json.tmp-a1B2c3", "preferences.json.tmp-ZZZZZZ"};
    // Near misses that must survive: suffixes of none, five and seven characters, one with a
    // hyphen among its six, other base names, and endings without ".tmp-".
    const QStringList others{"preferences.json.corrupt-20240101-000000",
                             "other.json.tmp-a1B2c3",
                             "preferences.json.tmp-",
                             "preferences.json.tmp-a1B2c",
                             "preferences.json.tmp-a1B2c3d",
                             "preferences.json.tmp-a1-2c3",
                             "preferences.json.backup",
                             "preferences.json.old123",
                             "preferences.json.Xy7Zq2",
                             "xpreferences.json.tmp-a1B2c3",
                             "notes.txt"};
    for (const QString& name : leftovers + others) {
        QFile f(QDir(folder()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"half\": ");
    }
    JsonFileKeyValueStore reopened(path());
    EXPECT_EQ(reopened.get("k"), StoredValue(qint64(1)));
    // Both lists are in name order, so one comparison shows that the leftovers are gone and that
    // everything else stayed.
    QStringList expected = others;
    expected << "preferences.json";
    expected.sort();
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name), expected);
}

TEST_F(JsonFileStoreTest, DamagedFileIsKeptAsideAndStoreStartsEmpty) {
    // An object cut short, valid JSON that is not an object, an empty file, and bytes that are not
    // UTF-8. An empty file counts as damaged, unlike a missing one.
    const std::vector<QByteArray> damaged = {"{\"k\": {\"type\": \"int\", \"value\": 1", "[1, 2]",
                                             "", "\xff\xfe"};
    for (const auto& bytes : damaged) {
        // Clears the previous round's backup, so that the count of 1 below belongs to this round.
        for (const auto& b : backups()) QFile::remove(QDir(folder()).filePath(b));
        writeRaw(bytes);
        {
            JsonFileKeyValueStore store(path());
            EXPECT_TRUE(store.keys().isEmpty());
            ASSERT_TRUE(store.recovery()) << bytes.toStdString();
            EXPECT_EQ(readRaw(store.recovery()->backupPath), bytes);
            EXPECT_EQ(backups().size(), 1);
            // The damaged file was moved, not copied: its path is free until the next write.
            EXPECT_FALSE(QFileInfo::exists(path()));
            EXPECT_TRUE(test::await(store.set("k", QStringLiteral("fresh"))));
        }
        JsonFileKeyValueStore reopened(path());
        EXPECT_EQ(reopened.get("k"), StoredValue(QStringLiteral("fresh")));
        // Recovery is reported only by the store that met the damage; the fresh file opens
        // normally.
        EXPECT_FALSE(reopened.recovery());
    }
}

TEST_F(JsonFileStoreTest, UnreadableEntriesAreDroppedAndTheFileCopied) {
    // One good entry among four bad ones: a value that does not match its type, a type the store
    // does not know, 18446744073709551615, which is above the qint64 maximum of
    // 9223372036854775807, and a bare number without the type and value wrapper.
    const QByteArray bytes = R"({
        "good": {"type": "bool", "value": true},
        "wrong kind": {"type": "bool", "value": "yes"},
        "unknown kind": {"type": "list", "value": []},
        "too big": {"type": "int", "value": 18446744073709551615},
        "bare": 3
    })";
    writeRaw(bytes);
    JsonFileKeyValueStore store(path());
    EXPECT_EQ(store.keys(), QStringList{"good"});
    ASSERT_TRUE(store.recovery());
    // The backup holds the whole original text, so dropped entries can still be recovered by hand.
    EXPECT_EQ(readRaw(store.recovery()->backupPath), bytes);
    EXPECT_TRUE(store.recovery()->reason.contains("wrong kind"));
}

TEST_F(JsonFileStoreTest, FileThatCannotBeReadIsMovedAside) {
    // A folder in the file's place cannot be read by anyone, root included.
    ASSERT_TRUE(QDir().mkpath(path()));
    JsonFileKeyValueStore store(path());
    EXPECT_TRUE(store.keys().isEmpty());
    ASSERT_TRUE(store.recovery());
    // The backup is a folder here, so only its existence can be checked, not its bytes.
    EXPECT_TRUE(QFileInfo::exists(store.recovery()->backupPath));
}

TEST_F(JsonFileStoreTest, LastWriteWinsOnDiskAndInMemory) {
    {
        JsonFileKeyValueStore store(path());
        // The tasks are collected without awaiting, so later calls are made while earlier writes
        // may still be unfinished. The values run from 0 to 49, so 49 must win, and the removal of
        // "other" must win over the set before it.
        std::vector<QCoro::Task<bool>> writes;
        for (int i = 0; i < 50; ++i) writes.push_back(store.set("k", qint64(i)));
        writes.push_back(store.set("other", true));
        writes.push_back(store.remove("other"));
        for (auto& w : writes) EXPECT_TRUE(test::await(std::move(w)));
        EXPECT_EQ(store.get("k"), StoredValue(qint64(49)));
        EXPECT_FALSE(store.get("other"));
    }
    JsonFileKeyValueStore reopened(path());
    EXPECT_EQ(reopened.get("k"), StoredValue(qint64(49)));
    EXPECT_FALSE(reopened.get("other"));
}

TEST_F(JsonFileStoreTest, ClosingWaitsForWritesInFlight) {
    {
        JsonFileKeyValueStore store(path());
        auto pending = store.set("k", QStringLiteral("v"));
        // Never awaited: the store's destructor alone has to see the write through. The task is
        // declared after the store, so it is destroyed first.
        Q_UNUSED(pending);
    }
    JsonFileKeyValueStore reopened(path());
    EXPECT_EQ(reopened.get("k"), StoredValue(QStringLiteral("v")));
}

TEST_F(JsonFileStoreTest, FailedWriteChangesNothing) {
    JsonFileKeyValueStore store(path());
    ASSERT_TRUE(test::await(store.set("kept", qint64(1))));
    // A folder in the file's place makes the rename into place fail.
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QDir().mkpath(path()));

    EXPECT_FALSE(test::await(store.set("lost", qint64(2))));
    auto queued = store.set("queued", qint64(2));  // shares the next write
    EXPECT_FALSE(test::await(store.remove("kept")));
    EXPECT_FALSE(test::await(std::move(queued)));
    // After a failed write, memory goes back to the last saved state: neither new key is visible,
    // and "kept" is still there although its removal was requested.
    EXPECT_FALSE(store.get("queued"));
    EXPECT_FALSE(store.get("lost"));
    EXPECT_EQ(store.get("kept"), StoredValue(qint64(1)));

    // With the folder gone, writes work again. The test deleted the file that held "kept", so
    // finding it after reopening shows that a write stores the full contents and not just the
    // changed key.
    ASSERT_TRUE(QDir(path()).removeRecursively());
    EXPECT_TRUE(test::await(store.set("later", qint64(3))));
    JsonFileKeyValueStore reopened(path());
    EXPECT_EQ(reopened.keys(), (QStringList{"kept", "later"}));
}

}  // namespace
}  // namespace quillon::platform
