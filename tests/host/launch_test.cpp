/*
 * Runs the host inside the test process through a HostHarness and checks what a launch leaves
 * behind: logs, the alert, registered plugins, the autostart entry and the working folders.
 * Channel tests build a MethodChannel on the harness's library, wait for each answer with await
 * and then look at the disk, so reply and effect are both checked. What arrives through the event
 * loop needs spin or spinUntil first. Environment variables belong to the whole process, so a test
 * that changes one puts it back for the tests after it.
 */
#include "host_harness.hpp"

#include "generated_plugin_registrant.hpp"
#include "host_log.hpp"
#include "launch_at_login_channel.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;
using platform::MethodError;

// Like the app's logs, the host's copy is for the owner only, also when the
// file was there before.
TEST(HostLogTest, TheCopyToAFileIsTheOwnersOnly) {
    TempHome home;
    const QString fresh = home.file(QStringLiteral("host.log"));
    const QString earlier = home.file(QStringLiteral("earlier.log"));
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("before\n");
    }
    // The earlier file starts as 0644, so finding 0600 below proves that the mode of an existing
    // file is tightened, not just that new files are created privately.
    ASSERT_TRUE(QFile::setPermissions(earlier, QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::ReadOther));
    for (const QString& path : {fresh, earlier}) {
        HostLog::copyToFile(path);
        HostLog::write(QStringLiteral("[Test] a line"));
        HostLog::copyToFile({});
        EXPECT_EQ(modeOf(path), 0600) << path.toStdString();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Only the end is compared: the earlier file may keep its old content, and the log may put
        // something in front of the line.
        EXPECT_TRUE(f.readAll().endsWith("[Test] a line\n"));
    }
}

TEST(LaunchTest, OnlyAStandardisedPathUnderVolumesCountsAsADiskImage) {
    // The path is cleaned before it is compared: "/Applications/../Volumes/X/X.app" becomes
    // "/Volumes/X/X.app" and is refused. The match needs a whole folder name and something below
    // it, so "/VolumesBackup/X.app" and "/Volumes" itself both pass.
    const std::pair<const char*, bool> cases[] = {
        {"/Volumes/Installer/X.app", true},       {"/Applications/../Volumes/X/X.app", true},
        {"/Volumes/./Quillon/Quillon.app", true}, {"/Applications/Quillon.app", false},
        {"/VolumesBackup/X.app", false},          {"/Volumes", false},
        {"/home/user/Volumes/X.app", false},
    };
    for (const auto& [path, refused] : cases)
        EXPECT_EQ(AppDelegate::isOnDiskImage(path), refused) << path;
}

TEST(LaunchTest, RunningFromADiskImageShowsTheAlertAndQuits) {
    HostHarness h({.bundlePath = "/Applications/../Volumes/Installer/Quillon.app"});
    QString text, informative;
    QStringList buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The alert blocks applicationDidFinishLaunching in a loop of its own, so this timer has to be
    // queued before the call; it fires inside that loop. The texts are copied out here because the
    // click ends the alert before the checks run.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        text = box->text();
        informative = box->informativeText();
        icon = box->icon();
        for (auto* b : box->buttons()) buttons << b->text();
        box->buttons().first()->click();
    });
    h.host->delegate().applicationDidFinishLaunching();
    EXPECT_EQ(text, "Quillon запущено неправильно");
    EXPECT_EQ(
        informative,
        "Для работы VPN и системного расширения macOS распакуйте приложение в папку Applications "
        "и запускайте Quillon только оттуда.");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QStringList{"OK"});
    EXPECT_TRUE(h.terminated);
    EXPECT_TRUE(
        h.logged("[AppDelegate] refusing to run from disk image: /Volumes/Installer/Quillon.app"));
    // A request for notifications could still be waiting in the event loop, so the loop gets a
    // moment before their absence is checked.
    spin(20ms);
    EXPECT_TRUE(h.notifications.requests().isEmpty());
}

TEST(LaunchTest, ANormalLaunchAsksToNotifyAndKeepsRunningWithoutWindows) {
    HostHarness h;
    const auto& d = h.host->delegate();
    EXPECT_FALSE(d.applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_TRUE(d.applicationSupportsSecureRestorableState());
    // The refusal is set before the launch so that the request meets it; a denied request must not
    // end the program, as the check of terminated shows.
    h.notifications.setAnswer(false, QStringLiteral("denied"));
    h.host->launch();
    ASSERT_TRUE(spinUntil([&] { return !h.notifications.requests().isEmpty(); }));
    const auto asked = h.notifications.requests().first();
    EXPECT_TRUE(asked.badge);
    EXPECT_TRUE(asked.alert);
    EXPECT_FALSE(asked.sound);
    EXPECT_FALSE(h.terminated);
    // Kept off the screen: only the library's window step shows it.
    EXPECT_FALSE(h.host->window().isVisible());
    h.host->window().show();
    EXPECT_TRUE(h.host->window().isVisible());
}

TEST(LaunchTest, TheWindowRegistersThePluginsAndHandlersInOrder) {
    HostHarness h;
    auto& registry = h.host->window().engineView().registry();
    QStringList expected = generatedPluginKeys();
    expected << "com.pelmark.app/method"
             << "com.pelmark.app/platform"
             << "com.pelmark.app/service.status"
             << "com.pelmark.app/service.alerts"
             << "com.pelmark.app/stats";
    // Comparing the lists also compares their order: the generated plugins come first, then the
    // app's own channels.
    EXPECT_EQ(registry.requestedKeys(), expected);
    // Five names were added above, so 22 means 17 generated keys. The fixed number catches a
    // plugin gained or lost even when the registry and generatedPluginKeys change together.
    EXPECT_EQ(expected.size(), 22);
    // SqliteLibrariesPlugin is asked for in its turn, yet nothing is registered under its key. It
    // therefore stays in the expected order while hasPlugin is false for it.
    for (const auto& key : expected)
        EXPECT_EQ(registry.hasPlugin(key), key != "SqliteLibrariesPlugin") << key.toStdString();
    EXPECT_FALSE(h.library->hasPlugin("SqliteLibrariesPlugin"));
    EXPECT_TRUE(h.library->hasPlugin("TrayIconPlugin"));
    EXPECT_EQ(h.host->window().engineView().backgroundColor(), QColor(0x0E, 0x11, 0x16));
    EXPECT_EQ(h.library->view(), &h.host->window().engineView());
}

TEST(LaunchTest, LaunchAtLoginWritesAndRemovesThisUsersAutostartEntry) {
    HostHarness h;
    // Calls go in from the library under the handler's own channel name, so the argument checks
    // and error codes are tested along with the file.
    platform::MethodChannel channel(h.library, LaunchAtLoginChannel::name());
    const QString entry = h.home.file("config/autostart/quillon.desktop");
    EXPECT_EQ(await(channel.call("isEnabled")).value(), QVariant(false));

    const auto on = await(channel.call("setEnabled", true));
    ASSERT_TRUE(on.isSuccess());
    // Success carries no value; a caller that wants the new state has to ask isEnabled.
    EXPECT_FALSE(on.value().isValid());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\n")) << text.toStdString();
    // The newlines on both sides pin the whole line: the bare program path, with no quotes or
    // arguments. This holds only while the test binary's path has no character that needs quoting
    // or a percent sign.
    EXPECT_TRUE(text.contains("\nExec=" + QCoreApplication::applicationFilePath() + "\n")) << text.toStdString();
    EXPECT_EQ(await(channel.call("isEnabled")).value(), QVariant(true));

    ASSERT_TRUE(await(channel.call("setEnabled", false)).isSuccess());
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(await(channel.call("isEnabled")).value(), QVariant(false));
    // Switching off what is off is no error.
    EXPECT_TRUE(await(channel.call("setEnabled", false)).isSuccess());

    // A string is not converted to a bool. Wrong arguments to a known method and an unknown method
    // are answered differently.
    EXPECT_EQ(await(channel.call("setEnabled", "yes")).error().code, "INVALID_ARGS");
    EXPECT_TRUE(await(channel.call("toggle")).isNotImplemented());
}

// Started with the local account service's addresses (as by scripts/run), the
// program's entry starts it with them again at login.
TEST(LaunchTest, TheAutostartEntryKeepsTheServiceAddressesTheProgramWasStartedWith) {
    const QByteArray before = qgetenv("QUILLON_API_BASE");
    qputenv("QUILLON_API_BASE", "http://127.0.0.1:17079/api/v1");
    // The variable is set only while the harness is built and is put back before setEnabled is
    // called. The address in the entry must therefore be the one read at start, not one looked up
    // when the entry is written.
    HostHarness h;
    before.isEmpty() ? qunsetenv("QUILLON_API_BASE") : qputenv("QUILLON_API_BASE", before);
    platform::MethodChannel channel(h.library, LaunchAtLoginChannel::name());
    ASSERT_TRUE(await(channel.call("setEnabled", true)).isSuccess());
    QFile file(h.home.file("config/autostart/quillon.desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("\nExec=env QUILLON_API_BASE=http://127.0.0.1:17079/api/v1 " +
                              QCoreApplication::applicationFilePath() + "\n"))
        << text.toStdString();
}

TEST(LaunchTest, AnEntryThatCannotBeWrittenIsAnsweredAsAnError) {
    HostHarness h;
    // A plain file where the autostart folder should be.
    QDir().mkpath(h.home.file("config"));
    QFile blocker(h.home.file("config/autostart"));
    // Opening for writing creates the empty file. A file in the folder's place makes the write
    // fail even for root, which missing permissions would not.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::MethodChannel channel(h.library, LaunchAtLoginChannel::name());
    const auto on = await(channel.call("setEnabled", true));
    ASSERT_TRUE(on.isError());
    EXPECT_EQ(on.error().code, "LAUNCH_AT_LOGIN_FAILED");
    EXPECT_TRUE(on.error().message->contains("autostart"));
    EXPECT_EQ(await(channel.call("isEnabled")).value(), QVariant(false));
}

TEST(LaunchTest, TheAutostartEntryQuotesTheProgramOnlyWhereNeededAndHonoursHiddenEntries) {
    // Quotes appear only for characters outside the plain set, while a percent sign is doubled
    // with or without them. Inside quotes, escaping happens twice, once for the quoting and once
    // for the file's string format: a double quote ends up behind two backslashes, and a single
    // backslash becomes four.
    const std::pair<QString, QString> cases[] = {
        {"/usr/bin/quillon", "Exec=/usr/bin/quillon"},
        {"/opt/quillon-1.2_b+c=d,e@f/quillon", "Exec=/opt/quillon-1.2_b+c=d,e@f/quillon"},
        {"/opt/My Apps/quillon", "Exec=\"/opt/My Apps/quillon\""},
        {"/opt/100%/quillon", "Exec=/opt/100%%/quillon"},
        {"/opt/50% (x)/quillon", "Exec=\"/opt/50%% (x)/quillon\""},
        {"/opt/it's/quillon", "Exec=\"/opt/it's/quillon\""},
        {"/opt/a\"b$c`d/quillon", "Exec=\"/opt/a\\\\\"b\\\\$c\\\\`d/quillon\""},
        {"/opt/back\\slash/quillon", "Exec=\"/opt/back\\\\\\\\slash/quillon\""},
    };
    for (const auto& [program, line] : cases) {
        const auto text = LaunchAtLoginEntry::contents(program);
        ASSERT_TRUE(text) << program.toStdString();
        EXPECT_TRUE(QString::fromUtf8(*text).split('\n').contains(line)) << text->toStdString();
    }
    // A line break would split the entry's line and an empty path names no program, so both give
    // no contents instead of a broken entry.
    EXPECT_FALSE(LaunchAtLoginEntry::contents("/opt/two\nlines"));
    EXPECT_FALSE(LaunchAtLoginEntry::contents(""));

    TempHome home;
    LaunchAtLoginEntry entry(home.file("autostart"), "/usr/bin/quillon");
    ASSERT_TRUE(entry.setRegistered(true));
    EXPECT_TRUE(entry.isRegistered());
    QFile file(*entry.path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The file still exists but is marked hidden, which the desktop entry format treats as
    // deleted. isRegistered must therefore read the content, not just look for the file.
    file.write("Hidden=true\n");
    file.close();
    EXPECT_FALSE(entry.isRegistered());
}

TEST(LaunchTest, TheAutostartFolderFollowsXdgConfigHome) {
    TempHome home;
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.file("xdg").toUtf8());
    EXPECT_EQ(LaunchAtLoginEntry::standardFolder(), home.file("xdg/autostart"));
    // The folder is worked out in two places, which must agree, or the entry would be written in
    // one folder and expected in another.
    EXPECT_EQ(UserDirectories::standard().autostart, home.file("xdg/autostart"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(LaunchAtLoginEntry::standardFolder(), QDir::homePath() + "/.config/autostart");
    // An unset variable reads as null and is already unset here; one that was set, even to
    // nothing, is put back.
    if (!previous.isNull()) qputenv("XDG_CONFIG_HOME", previous);
}

TEST(LaunchTest, GetPathNamesAndMakesTheWorkingFolders) {
    HostHarness h;
    const QVariantMap expected{{"base", h.home.file("data/com.pelmark.app")},
                               {"working", h.home.file("cache/Working")},
                               {"temp", h.home.file("cache")}};
    // The second round meets folders that already exist and must give the same answer, not an
    // error.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(h.call("get_path", {}, "/platform").value(), QVariant(expected));
    EXPECT_TRUE(QDir(h.home.file("data/com.pelmark.app")).exists());
    EXPECT_TRUE(QDir(h.home.file("cache/Working")).exists());

    // The working and temp folders both lie in the caches folder, so without one the whole call
    // fails; no partial map is returned.
    HostHarness missing({.caches = std::nullopt});
    EXPECT_EQ(
        missing.call("get_path", {}, "/platform").error(),
        (MethodError{"NO_APP_CONTAINER", QStringLiteral("App container unavailable"), QVariant()}));
}

}  // namespace
}  // namespace quillon::test
