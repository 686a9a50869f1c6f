// The desktop entry that makes the program the handler of quillon:// links,
// opened as a browser hands a link over: through xdg-open's generic mode
// (no desktop environment), with a stand-in for the program.
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace quillon::test {
namespace {

struct LinkRig {
    TempHome home;

    // A stand-in program in `folder` that writes the arguments it gets.
    QString handler(const QString& folder) const {
        QDir().mkpath(home.file(folder));
        const QString path = home.file(folder + "/quillon");
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$QUILLON_RECEIVED\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env;
        env.insert("PATH", "/usr/bin:/bin");
        env.insert("HOME", home.path());
        env.insert("XDG_DATA_HOME", home.file("data"));
        env.insert("XDG_CONFIG_HOME", home.file("config"));
        // A display, or xdg-open never asks for a scheme handler; no desktop
        // environment, so it takes its generic road.
        env.insert("DISPLAY", ":99");
        env.insert("BROWSER", home.file("browser"));
        env.insert("QUILLON_RECEIVED", home.file("received"));
        return env;
    }
    int run(const QString& program, const QStringList& arguments) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, arguments);
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.exitCode();
    }
    QString received() const {
        QFile f(home.file("received"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString entry() const {
        QFile f(home.file("data/applications/quillon.desktop"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST(DesktopEntryTest, XdgOpenHandsAQuillonLinkToTheProgram) {
    LinkRig rig;
    const QString program = rig.handler("bin");
    ASSERT_EQ(rig.run(QUILLON_SOURCE_DIR "/scripts/install-desktop-entry", {program}), 0);
    EXPECT_TRUE(rig.entry().contains("\nExec=" + program + " %u\n")) << rig.entry().toStdString();

    const QString link = "quillon://auth?token=t1&refresh=r1&state=s1";
    EXPECT_EQ(rig.run("xdg-open", {link}), 0);
    EXPECT_EQ(rig.received(), link + "\n");
}

TEST(DesktopEntryTest, APathWithABlankIsQuotedAsTheRulesAsk) {
    LinkRig rig;
    const QString program = rig.handler("my apps");
    ASSERT_EQ(rig.run(QUILLON_SOURCE_DIR "/scripts/install-desktop-entry", {program}), 0);
    EXPECT_TRUE(rig.entry().contains("\nExec=\"" + program + "\" %u\n")) << rig.entry().toStdString();
}

}  // namespace
}  // namespace quillon::test
