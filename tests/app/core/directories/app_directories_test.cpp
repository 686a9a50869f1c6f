#include "core/directories/app_directories.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillon {
namespace {

TEST(AppDirectories, LiveUnderQuillonHomeAndAreCreated) {
    test::TempHome home;
    Container c(Environment::dev);
    auto& holder = c.get<AppDirectories>();
    auto dirs = test::await(holder.future());
    ASSERT_TRUE(dirs) << dirs.error().toString().toStdString();
    EXPECT_EQ(*dirs, (Directories{home.file("support"), home.file("tmp"), home.file("support")}));
    EXPECT_EQ(AppDirectories::resolve(), *dirs);
    EXPECT_TRUE(QFileInfo(dirs->workingDir).isDir());
    EXPECT_TRUE(QFileInfo(dirs->tempDir).isDir());

    auto database = test::await(holder.getDatabaseDirectory());
    ASSERT_TRUE(database);
    EXPECT_EQ(*database, home.file("library"));
    EXPECT_TRUE(QFileInfo(*database).isDir());
}

TEST(AppDirectories, FreshSystemFoldersFollowXdgWithParentsCreated) {
    test::TempHome home;
    qunsetenv("QUILLON_HOME");
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const QString data = home.file("deep/er/share");
    qputenv("XDG_DATA_HOME", data.toUtf8());
    Container c(Environment::dev);
    auto dirs = test::await(c.get<AppDirectories>().future());
    qputenv("XDG_DATA_HOME", previous);
    ASSERT_TRUE(dirs) << dirs.error().toString().toStdString();
    EXPECT_EQ(dirs->baseDir, data + "/Quillon");
    EXPECT_EQ(dirs->workingDir, dirs->baseDir);
    EXPECT_EQ(dirs->tempDir, QDir::tempPath());
    EXPECT_TRUE(QFileInfo(dirs->workingDir).isDir());
}

TEST(AppDirectories, AFolderThatCannotBeMadeFailsTheBuild) {
    test::TempHome home;
    QFile blocker(home.file("support"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Container c(Environment::dev);
    auto dirs = test::await(c.get<AppDirectories>().future());
    ASSERT_FALSE(dirs);
    EXPECT_TRUE(dirs.error().toString().contains(home.file("support")));
}

}  // namespace
}  // namespace quillon
