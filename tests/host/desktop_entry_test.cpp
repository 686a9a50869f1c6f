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
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$QUILLON_RECEIVED\"\n"
                     "printf '%s\\n' \"${QUILLON_API_BASE:-}\" > \"$QUILLON_RECEIVED.api\"\n");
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
    QString receivedApi() const {
        QFile f(home.file("received.api"));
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

// The local account service's address goes with the entry: a browser that
// was started before, with another environment, still reaches it.
TEST(DesktopEntryTest, TheEntryCarriesTheServiceAddressesItWasGiven) {
    LinkRig rig;
    const QString program = rig.handler("bin");
    const QString api = "QUILLON_API_BASE=http://127.0.0.1:17079/api/v1";
    ASSERT_EQ(rig.run(QUILLON_SOURCE_DIR "/scripts/install-desktop-entry", {program, api}), 0);
    EXPECT_TRUE(rig.entry().contains("\nExec=env " + api + " " + program + " %u\n")) << rig.entry().toStdString();
    const QString link = "quillon://auth?token=t2&refresh=r2&state=s2";
    EXPECT_EQ(rig.run("xdg-open", {link}), 0);
    EXPECT_EQ(rig.received(), link + "\n");
    EXPECT_EQ(rig.receivedApi(), "http://127.0.0.1:17079/api/v1\n");
    // Nothing that a blank or a quote could break out of.
    EXPECT_NE(rig.run(QUILLON_SOURCE_DIR "/scripts/install-desktop-entry", {program, "A=b c"}), 0);
}

TEST(DesktopEntryTest, APathWithABlankIsQuotedAsTheRulesAsk) {
    LinkRig rig;
    const QString program = rig.handler("my apps");
    ASSERT_EQ(rig.run(QUILLON_SOURCE_DIR "/scripts/install-desktop-entry", {program}), 0);
    EXPECT_TRUE(rig.entry().contains("\nExec=\"" + program + "\" %u\n")) << rig.entry().toStdString();
}

}  // namespace
}  // namespace quillon::test
