// The desktop entry that makes the program the handler of quillon:// links,
// opened as a browser hands a link over: through xdg-open's generic mode
// (no desktop environment), with a stand-in for the program.
#include "launch_at_login_entry.hpp"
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
    // What the desktop does at login, by openbox's autostart runner: starts
    // the entries in the user's autostart folder.
    int startAtLogin() const {
        QString runner;
        for (const QString& arch : QDir("/usr/lib").entryList({"*-linux-gnu"}, QDir::Dirs))
            if (QFile::exists("/usr/lib/" + arch + "/openbox-xdg-autostart"))
                runner = "/usr/lib/" + arch + "/openbox-xdg-autostart";
        EXPECT_FALSE(runner.isEmpty()) << "openbox's autostart runner is not installed";
        // The runner leaves the program running; the pipe ends only when the
        // program has closed its end too.
        QProcessEnvironment env = environment();
        env.insert("XDG_CONFIG_DIRS", home.file("no-system-entries"));
        QProcess login;
        login.setProcessEnvironment(env);
        login.start("/bin/sh", {"-c", "\"$0\" OPENBOX | cat >/dev/null", runner});
        EXPECT_TRUE(login.waitForFinished(30000));
        EXPECT_EQ(login.exitCode(), 0) << login.readAllStandardError().toStdString();
        return login.exitCode();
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

    // A folder whose name env would take for one more address.
    const QString inFolderWithEquals = rig.handler("build=1");
    ASSERT_EQ(rig.run(QUILLON_SOURCE_DIR "/scripts/install-desktop-entry", {inFolderWithEquals, api}), 0);
    QFile::remove(rig.home.file("received"));
    QFile::remove(rig.home.file("received.api"));
    EXPECT_EQ(rig.run("xdg-open", {link}), 0);
    EXPECT_EQ(rig.received(), link + "\n");
    EXPECT_EQ(rig.receivedApi(), "http://127.0.0.1:17079/api/v1\n");
}

TEST(DesktopEntryTest, APathWithABlankIsQuotedAsTheRulesAsk) {
    LinkRig rig;
    const QString program = rig.handler("my apps");
    ASSERT_EQ(rig.run(QUILLON_SOURCE_DIR "/scripts/install-desktop-entry", {program}), 0);
    EXPECT_TRUE(rig.entry().contains("\nExec=\"" + program + "\" %u\n")) << rig.entry().toStdString();
}

// The program's own launch-at-login entry carries the service addresses it
// was started with, like the link's entry: started at login by the window
// manager's autostart runner, outside any script's environment, the program
// reaches the same account service.
TEST(DesktopEntryTest, AStartAtLoginReachesTheServiceTheProgramWasStartedWith) {
    LinkRig rig;
    const QString program = rig.handler("bin");
    const std::pair<const char*, QByteArray> started[] = {
        {"QUILLON_API_BASE", "http://127.0.0.1:17079/api/v1"},
        {"QUILLON_WEB_BASE", "http://127.0.0.1:17079"},
        // Nothing that a blank or a quote could break out of.
        {"QUILLON_CONFIG_BASE", "http://127.0.0.1:17079/a b"},
    };
    std::vector<QByteArray> before;
    for (const auto& [name, value] : started) {
        before.push_back(qgetenv(name));
        qputenv(name, value);
    }
    const QStringList addresses = LaunchAtLoginEntry::serviceAddresses();
    for (size_t i = 0; i < before.size(); ++i)
        before[i].isEmpty() ? qunsetenv(started[i].first) : qputenv(started[i].first, before[i]);
    EXPECT_EQ(addresses, (QStringList{"QUILLON_API_BASE=http://127.0.0.1:17079/api/v1",
                                      "QUILLON_WEB_BASE=http://127.0.0.1:17079"}));
    EXPECT_FALSE(LaunchAtLoginEntry::contents(program, {"A=b c"}));

    ASSERT_TRUE(LaunchAtLoginEntry(rig.home.file("config/autostart"), program, addresses)
                    .setRegistered(true));
    EXPECT_EQ(rig.startAtLogin(), 0);
    EXPECT_EQ(rig.receivedApi(), "http://127.0.0.1:17079/api/v1\n");
}

// A folder with "=" in the program's path is no assignment for env(1): the
// program starts, with the addresses.
TEST(DesktopEntryTest, AProgramUnderAFolderWithAnEqualsSignStartsAtLogin) {
    LinkRig rig;
    const QString program = rig.handler("a=b");
    const QStringList addresses{"QUILLON_API_BASE=http://127.0.0.1:17079/api/v1"};
    ASSERT_TRUE(LaunchAtLoginEntry(rig.home.file("config/autostart"), program, addresses)
                    .setRegistered(true));
    EXPECT_EQ(rig.startAtLogin(), 0);
    EXPECT_TRUE(spinUntil([&] { return !rig.received().isEmpty(); })) << "the program never ran";
    EXPECT_EQ(rig.receivedApi(), "http://127.0.0.1:17079/api/v1\n");
}

}  // namespace
}  // namespace quillon::test
