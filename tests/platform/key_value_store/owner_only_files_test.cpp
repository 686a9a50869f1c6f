// Files and folders for their owner alone, from the moment they exist.
#include "key_value_store/owner_only_files.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <utility>

namespace quillon::platform {
namespace {

// The marker tells a missing file from an empty one, which a plain empty result would not.
QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Under an empty umask, a mode not given at creation would show as 0666 or
// 0777 on whatever is made.
class OwnerOnlyFilesTest : public ::testing::Test {
protected:
    // The umask belongs to the whole process, so the destructor has to restore it for other tests.
    // The home is declared first and is therefore made before the umask is cleared.
    OwnerOnlyFilesTest() : m_umask(::umask(0)) {}
    ~OwnerOnlyFilesTest() override { ::umask(m_umask); }

    test::TempHome home;
    const mode_t m_umask;
};

TEST_F(OwnerOnlyFilesTest, FoldersAreMadeAndKeptForTheOwner) {
    const QString nested = home.file("a/b/c");
    // An empty string means success; otherwise the result is the error text.
    EXPECT_EQ(OwnerOnlyFiles::makeDirectory(nested), QString());
    // The parents made on the way must be private too, not just the last folder.
    for (const char* folder : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(test::modeOf(home.file(folder)), 0700) << folder;

    const QString open = home.file("open");
    // An existing folder open to others at 0755 is accepted but tightened to 0700.
    ASSERT_TRUE(QDir().mkdir(open));
    ::chmod(QFile::encodeName(open).constData(), 0755);
    EXPECT_EQ(OwnerOnlyFiles::makeDirectory(open), QString());
    EXPECT_EQ(test::modeOf(open), 0700);

    QFile plain(home.file("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // A regular file in the folder's place is an error.
    EXPECT_NE(OwnerOnlyFiles::makeDirectory(home.file("plain")), QString());
}

TEST_F(OwnerOnlyFilesTest, CreatedFilesAreTheOwnersAndKeepOrLoseTheirContent) {
    const QString log = home.file("app.log");
    EXPECT_EQ(OwnerOnlyFiles::createFile(log), QString());
    EXPECT_EQ(test::modeOf(log), 0600);

    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("lines\n");
    }
    ::chmod(QFile::encodeName(log).constData(), 0644);
    // Calling it on an existing file narrows 0644 to 0600 and leaves the content alone; passing
    // true as the second argument empties the file.
    EXPECT_EQ(OwnerOnlyFiles::createFile(log), QString());
    EXPECT_EQ(test::modeOf(log), 0600);
    EXPECT_EQ(contentOf(log), "lines\n");
    EXPECT_EQ(OwnerOnlyFiles::createFile(log, true), QString());
    EXPECT_EQ(contentOf(log), "");

    // The parent folder is not created on the way.
    EXPECT_NE(OwnerOnlyFiles::createFile(home.file("missing/app.log")), QString());
}

// A cache is not waited for on disk, and is otherwise the same.
TEST_F(OwnerOnlyFilesTest, ASaveFileIsPrivateBeforeItsFirstByteAndReplacesOnlyOnCommit) {
    using Durability = OwnerOnlySaveFile::Durability;
    for (const auto& [durability, folderName] :
         {std::pair{Durability::synced, "synced"}, std::pair{Durability::cache, "cache"}}) {
        SCOPED_TRACE(folderName);
        const QString folder = home.file(folderName);
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString path = QDir(folder).filePath("current-config.json");
        {
            // With the umask cleared, QFile creates this at 0666, so the 0600 seen after the
            // commit must come from the replacement.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        {
            OwnerOnlySaveFile file(path, durability);
            ASSERT_TRUE(file.open());
            // Looks between open() and the first write: the temporary file is already there, in
            // the same folder, and already 0600.
            const QStringList beside =
                QDir(folder).entryList({"current-config.json.tmp-*"}, QDir::Files);
            ASSERT_EQ(beside.size(), 1);
            EXPECT_EQ(test::modeOf(QDir(folder).filePath(beside[0])), 0600);
            file.device().write("half");
            // Dropped without a commit.
        }
        // Leaving the scope removed the temporary file and left the old content untouched.
        EXPECT_EQ(contentOf(path), "old");
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"current-config.json"});

        OwnerOnlySaveFile file(path, durability);
        ASSERT_TRUE(file.open());
        file.device().write("new");
        ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
        EXPECT_EQ(contentOf(path), "new");
        EXPECT_EQ(test::modeOf(path), 0600);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"current-config.json"});

        OwnerOnlySaveFile nowhere(QDir(folder).filePath("missing/x.json"), durability);
        // A missing folder shows up at open(), before anything is written, and leaves a message in
        // errorString().
        EXPECT_FALSE(nowhere.open());
        EXPECT_FALSE(nowhere.errorString().isEmpty());
    }
}

}  // namespace
}  // namespace quillon::platform
