// What `scripts/run` does before the program starts on a tree that is already
// built, with stand-ins for the package database and CMake that note each
// call: one package query, and no configure of a configured build folder.
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace quillon::test {
namespace {

struct ScriptRig {
    TempHome home;

    ScriptRig() {
        // Every package asked for is installed.
        tool("dpkg-query",
             "for p in \"$@\"; do case \"$p\" in -*) ;; *) printf '%s\\tinstall ok installed\\n' "
             "\"$p\" ;; esac; done");
        tool("cmake", "");
        tool("apt-get", "");
        tool("sudo", "");
    }
    // A stand-in on the PATH that notes its arguments, one call a line, then
    // runs `body`.
    void tool(const QString& name, const QByteArray& body) const {
        QDir().mkpath(home.file("bin"));
        QFile script(home.file("bin/" + name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + QFile::encodeName(home.file(name + ".calls")) +
                     "'\n" + body + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList calls(const QString& name) const {
        QFile f(home.file(name + ".calls"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    int run(const QString& script) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", home.file("bin") + ":/usr/bin:/bin");
        env.insert("QUILLON_BUILD_DIR", home.file("build"));
        env.insert("QUILLON_JOBS", "2");
        p.setProcessEnvironment(env);
        p.start(QUILLON_SOURCE_DIR "/scripts/" + script, {});
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    }
};

TEST(ScriptsTest, ThePackagesAreCheckedInOneQuery) {
    ScriptRig rig;
    ASSERT_EQ(rig.run("deps"), 0);
    EXPECT_EQ(rig.calls("dpkg-query").size(), 1) << rig.calls("dpkg-query").join('\n').toStdString();
    EXPECT_EQ(rig.calls("apt-get"), QStringList());
    EXPECT_EQ(rig.calls("sudo"), QStringList());
}

TEST(ScriptsTest, AConfiguredBuildFolderIsLeftToTheBuildTool) {
    ScriptRig rig;
    const QString build = rig.home.file("build");
    ASSERT_EQ(rig.run("build"), 0);
    ASSERT_EQ(rig.calls("cmake").size(), 2);
    EXPECT_TRUE(rig.calls("cmake")[0].startsWith("-S ")) << rig.calls("cmake")[0].toStdString();

    ASSERT_TRUE(QDir().mkpath(build));
    QFile ninja(build + "/build.ninja");
    ASSERT_TRUE(ninja.open(QIODevice::WriteOnly));
    ninja.close();
    ASSERT_EQ(rig.run("build"), 0);
    EXPECT_EQ(rig.calls("cmake").mid(2), QStringList{"--build " + build + " --parallel 2"});
}

}  // namespace
}  // namespace quillon::test
