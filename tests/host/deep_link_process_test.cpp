#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRandomGenerator>

#include <QDir>
#include <QSysInfo>
#include <QUuid>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

namespace quillon::test {
namespace {

// A copy of the program whose library is the recording stand-in.
struct ProbeBundle {
    TempHome dir;
    // What every start of the program gets; a test may change it first.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ProbeBundle() {
        // A start by a link leaves its instance behind and ends: the
        // instance becomes this test's child, to be stopped and waited for.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        EXPECT_TRUE(QFile::copy(QUILLON_BIN_DIR "/quillon", dir.file("quillon")));
        EXPECT_TRUE(QFile::copy(QUILLON_BIN_DIR "/quillon-info.json", dir.file("quillon-info.json")));
        EXPECT_TRUE(QFile::copy(QUILLON_BIN_DIR "/libdeep-link-probe.so", dir.file("libquillon-app.so")));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLON_HOME", dir.path());
        env.insert("QUILLON_PROBE_OUT", dir.file("links.txt"));
        env.insert("QUILLON_PROBE_LOG", dir.file("app.log"));
    }
    QString read(const QString& name) const {
        QFile f(dir.file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void start(QProcess& p, const QStringList& arguments, const QString& log) const {
        auto started = env;
        started.insert("QUILLON_HOST_LOG", dir.file(log));
        p.setProcessEnvironment(started);
        p.start(dir.file("quillon"), arguments);
    }
    // The first start, running once its library has started.
    void run(QProcess& p, const QString& log, const QStringList& arguments = {}) const {
        start(p, arguments, log);
        ASSERT_TRUE(spinUntil([&] { return read(log).contains("library started"); },
                              std::chrono::seconds(30)))
            << read(log).toStdString();
    }
    // A later start: hands over and ends with 0.
    void handOver(const QString& link, const QString& log) const {
        QProcess later;
        start(later, {link}, log);
        expectHandedOver(later, log);
    }
    void expectHandedOver(QProcess& later, const QString& log) const {
        ASSERT_TRUE(later.waitForFinished(30000));
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
        EXPECT_TRUE(read(log).contains("handed over to the running instance")) << read(log).toStdString();
        EXPECT_FALSE(read(log).contains("library started"));
    }
    // A start by a link: it ends with 0 as soon as the instance it left
    // behind runs; gives that instance's process id.
    pid_t detached(QProcess& started, const QString& log) const {
        const qint64 pid = started.processId();
        EXPECT_TRUE(started.state() == QProcess::NotRunning || started.waitForFinished(30000));
        EXPECT_EQ(started.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(started.exitCode(), 0) << started.readAllStandardError().toStdString();
        EXPECT_TRUE(spinUntil([&] { return read(log).contains("library started"); },
                              std::chrono::seconds(30)))
            << read(log).toStdString();
        const pid_t instance = read("app.log").section(' ', 1).trimmed().toInt();
        EXPECT_GT(instance, 0);
        EXPECT_NE(instance, pid);
        return instance;
    }
    // Ends the instance a start by a link left behind; it quits cleanly.
    static void stop(pid_t instance) {
        ASSERT_EQ(::kill(instance, SIGTERM), 0);
        int status = -1;
        ASSERT_TRUE(spinUntil([&] { return ::waitpid(instance, &status, WNOHANG) == instance; },
                              std::chrono::seconds(30)));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Ends a running program as the system does; it quits cleanly.
    static void stop(QProcess& p) {
        p.terminate();
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 0);
    }
    // The links published, one a line: exactly these, also a while later.
    void expectLinks(const QString& links) const {
        ASSERT_TRUE(spinUntil([&] { return read("links.txt") == links; }))
            << read("links.txt").toStdString();
        spin(std::chrono::milliseconds(200));
        EXPECT_EQ(read("links.txt"), links);
    }
};

TEST(DeepLinkProcess, ALaterStartHandsItsLinkToTheRunningProgram) {
    const QString launch = "quillon://auth?token=launch-token&refresh=launch-refresh&state=s1";
    const QString later = "quillon://auth?token=tok-2%2B&refresh=ref-2&state=s2";
    ProbeBundle bundle;
    QProcess first;
    bundle.start(first, {launch}, "first.log");
    const pid_t instance = bundle.detached(first, "first.log");
    ASSERT_TRUE(spinUntil([&] { return bundle.read("first.log").contains("library started, status=0"); },
                          std::chrono::seconds(30)))
        << bundle.read("first.log").toStdString();
    ASSERT_TRUE(spinUntil([&] { return bundle.read("links.txt") == launch + "\n"; }))
        << bundle.read("links.txt").toStdString();

    bundle.handOver(later, "second.log");
    bundle.handOver(launch, "third.log");  // the launch link again: dropped
    bundle.handOver("not a link %zz", "fourth.log");
    bundle.expectLinks(launch + "\n" + later + "\n");

    // No token reaches a log line of either side.
    const QString logs = bundle.read("first.log") + bundle.read("second.log") +
                         bundle.read("third.log") + bundle.read("fourth.log") +
                         QString::fromUtf8(first.readAllStandardOutput() + first.readAllStandardError());
    EXPECT_TRUE(logs.contains("deep link [quillon://auth]")) << logs.toStdString();
    EXPECT_TRUE(logs.contains("dropped a link that does not parse")) << logs.toStdString();
    for (const char* secret : {"launch-token", "launch-refresh", "tok-2", "ref-2", "%zz"})
        EXPECT_FALSE(logs.contains(secret)) << secret;
    ProbeBundle::stop(instance);
}

// A running program that is slow to answer (here stopped) keeps its place: a
// later start waits for it instead of becoming a second program on the same
// data, and the link is taken exactly once when it resumes.
TEST(DeepLinkProcess, AStoppedProgramKeepsItsPlaceAndTakesTheLinkWhenItResumes) {
    const QString link = "quillon://auth?token=tok-3&refresh=ref-3&state=s3";
    ProbeBundle bundle;
    QProcess first;
    bundle.run(first, "first.log");
    const QString appLog = bundle.read("app.log");
    ASSERT_TRUE(appLog.startsWith("started ")) << appLog.toStdString();

    ::kill(pid_t(first.processId()), SIGSTOP);
    QProcess later;
    bundle.start(later, {link}, "second.log");
    // Far longer than the three seconds after which it used to take over.
    EXPECT_FALSE(later.waitForFinished(5000));
    EXPECT_EQ(later.state(), QProcess::Running);
    ::kill(pid_t(first.processId()), SIGCONT);

    bundle.expectHandedOver(later, "second.log");
    bundle.expectLinks(link + "\n");
    EXPECT_EQ(bundle.read("app.log"), appLog);

    // Once seen on a loaded machine: the first program was gone after it
    // resumed. What it said tells why.
    if (HasFailure())
        ADD_FAILURE() << "first program: " << (first.state() == QProcess::Running ? "running" : "ended")
                      << ", exit code " << first.exitCode() << ", status " << first.exitStatus() << "\n"
                      << bundle.read("first.log").toStdString()
                      << first.readAllStandardError().toStdString();
    ProbeBundle::stop(first);
}

TEST(DeepLinkProcess, AProgramThatDiedIsReplacedAtOnce) {
    const QString link = "quillon://auth?token=tok-4&refresh=ref-4&state=s4";
    ProbeBundle bundle;
    QProcess first;
    bundle.run(first, "first.log");
    first.kill();
    ASSERT_TRUE(first.waitForFinished(30000));

    QProcess next;
    bundle.start(next, {link}, "next.log");
    // At once: well before a later start would give up waiting for an answer.
    ASSERT_TRUE(spinUntil([&] { return bundle.read("links.txt") == link + "\n"; },
                          std::chrono::seconds(8)))
        << bundle.read("next.log").toStdString();
    const pid_t instance = bundle.detached(next, "next.log");

    bundle.handOver("quillon://auth?token=tok-5&refresh=ref-5&state=s5", "third.log");
    ASSERT_TRUE(spinUntil([&] { return bundle.read("links.txt").count('\n') == 2; }));
    ProbeBundle::stop(instance);
}

TEST(DeepLinkProcess, ALinkTooLongToHandOverIsRefusedWholeAndTheStartSaysSo) {
    ProbeBundle bundle;
    QProcess first;
    bundle.run(first, "first.log");
    const QString link = "quillon://auth?state=s6&token=" + QString(100 * 1024, 'x');
    QProcess later;
    bundle.start(later, {link}, "second.log");
    ASSERT_TRUE(later.waitForFinished(30000));
    EXPECT_NE(later.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(later.readAllStandardError()).contains("refused the link"));
    bundle.expectLinks(QString());
    EXPECT_TRUE(bundle.read("first.log").contains("dropped a message of a later start"));
    EXPECT_FALSE(bundle.read("first.log").contains("xxxx"));
    ProbeBundle::stop(first);
}

TEST(DeepLinkProcess, TheInstanceFolderIsPrivateToTheUser) {
    ProbeBundle bundle;
    QProcess first;
    bundle.run(first, "first.log");
    EXPECT_EQ(QFile::permissions(bundle.dir.file("run")) & 0x0077, 0);
    ProbeBundle::stop(first);
}

// The link may carry tokens, and every local user can read every process's
// command line. An opener that waits for the program it started (xdg-open
// in its generic mode, here a shell like it) keeps the link on its own
// command line while it waits: a start by a link ends once the link is
// handed over, and no process shows the link after that.
TEST(DeepLinkProcess, NoProcessShowsTheLinkOnceAColdStartHasHandedItOver) {
    const QByteArray token = "tok-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const QString link = "quillon://auth?token=" + QString::fromLatin1(token) + "&refresh=ref-7&state=s7";
    ProbeBundle bundle;
    QProcess opener;
    auto env = bundle.env;
    env.insert("QUILLON_HOST_LOG", bundle.dir.file("first.log"));
    opener.setProcessEnvironment(env);
    opener.start("sh", {"-c", "\"$0\" \"$1\"; echo opened", bundle.dir.file("quillon"), link});
    ASSERT_TRUE(opener.waitForFinished(30000)) << "the opener still waits";
    EXPECT_EQ(opener.readAllStandardOutput(), "opened\n");
    bundle.expectLinks(link + "\n");

    QStringList showing;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(token)) showing << pid;
    }
    EXPECT_EQ(showing, QStringList());
    ProbeBundle::stop(bundle.read("app.log").section(' ', 1).trimmed().toInt());
}

// A killed program leaves its lock file naming a process id that a live
// program of the same name may get next: only a lock a live process holds
// counts.
TEST(DeepLinkProcess, ALockFileNamingALiveProgramOfTheSameNameIsTakenOver) {
    const QString link = "quillon://auth?token=tok-8&refresh=ref-8&state=s8";
    ProbeBundle bundle;
    ASSERT_TRUE(QDir().mkpath(bundle.dir.file("other")));
    ASSERT_TRUE(QFile::copy("/bin/sleep", bundle.dir.file("other/quillon")));
    QProcess other;
    other.start(bundle.dir.file("other/quillon"), {"600"});
    ASSERT_TRUE(other.waitForStarted());
    ASSERT_EQ(::mkdir(QFile::encodeName(bundle.dir.file("run")).constData(), 0700), 0);
    QFile left(bundle.dir.file("run/instance.lock"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(other.processId()) + "\nquillon\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    left.close();

    QProcess next;
    bundle.start(next, {link}, "next.log");
    // At once: well before a later start would give up waiting for an answer.
    ASSERT_TRUE(spinUntil([&] { return bundle.read("links.txt") == link + "\n"; },
                          std::chrono::seconds(8)))
        << bundle.read("next.log").toStdString();
    const pid_t instance = bundle.detached(next, "next.log");
    bundle.handOver("quillon://auth?token=tok-9&refresh=ref-9&state=s9", "later.log");
    ProbeBundle::stop(instance);
    other.kill();
    other.waitForFinished();
}

// A start as from a desktop or a shell without QUILLON_HOME: the data set is
// the one in the user's data folder under `home`.
void onTheUsersDataFolder(ProbeBundle& bundle) {
    for (const char* name : {"QUILLON_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        bundle.env.remove(name);
    bundle.env.insert("HOME", bundle.dir.file("home"));
    ASSERT_TRUE(QDir().mkpath(bundle.dir.file("home")));
}

// A runtime folder as a login session makes it.
QProcessEnvironment withRuntimeFolder(const ProbeBundle& bundle) {
    QDir().mkpath(bundle.dir.file("runtime"));
    ::chmod(QFile::encodeName(bundle.dir.file("runtime")).constData(), 0700);
    auto env = bundle.env;
    env.insert("XDG_RUNTIME_DIR", bundle.dir.file("runtime"));
    return env;
}

// One data set, one running program, whether or not a start has a runtime
// folder: a start from a shell without a login session and the browser's
// link from the desktop, in either order.
TEST(DeepLinkProcess, StartsWithAndWithoutARuntimeFolderShareOneProgram) {
    for (const bool runtimeFirst : {true, false}) {
        SCOPED_TRACE(runtimeFirst ? "the first start has a runtime folder" : "the later start has one");
        ProbeBundle bundle;
        onTheUsersDataFolder(bundle);
        const auto plain = bundle.env;
        const auto withRuntime = withRuntimeFolder(bundle);
        QProcess first;
        bundle.env = runtimeFirst ? withRuntime : plain;
        bundle.run(first, "first.log");
        const QString link = "quillon://auth?token=tok-11&refresh=ref-11&state=s11";
        bundle.env = runtimeFirst ? plain : withRuntime;
        bundle.handOver(link, "second.log");
        bundle.expectLinks(link + "\n");
        EXPECT_TRUE(QFile::exists(bundle.dir.file("home/.local/share/Quillon/run/instance.sock")));
        ProbeBundle::stop(first);
    }
}

// The session manager removes the runtime folder at the last logout while
// the program goes on; the next login's start still finds it.
TEST(DeepLinkProcess, ARuntimeFolderRemovedWhileTheProgramRunsLetsNoSecondOneStart) {
    ProbeBundle bundle;
    onTheUsersDataFolder(bundle);
    bundle.env = withRuntimeFolder(bundle);
    QProcess first;
    bundle.run(first, "first.log");
    ASSERT_TRUE(QDir(bundle.dir.file("runtime")).removeRecursively());
    bundle.env = withRuntimeFolder(bundle);
    const QString link = "quillon://auth?token=tok-12&refresh=ref-12&state=s12";
    bundle.handOver(link, "second.log");
    bundle.expectLinks(link + "\n");
    ProbeBundle::stop(first);
}

// The one folder that decides which start runs is one only this user can
// enter; where it is not, no start runs, and none runs beside one that did.
TEST(DeepLinkProcess, AFolderThatIsNotPrivateIsNeverUsedAndNoStartRunsUnlocked) {
    const auto foreign = [](const QString& path) {
        return QDir().mkpath(path) && ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
    };
    const auto refused = [](ProbeBundle& bundle, const QString& log) {
        QProcess start;
        bundle.start(start, {}, log);
        ASSERT_TRUE(start.waitForFinished(30000));
        EXPECT_EQ(start.exitCode(), 73);
        const QString err = QString::fromUtf8(start.readAllStandardError());
        EXPECT_TRUE(err.contains("quillon cannot start")) << err.toStdString();
        EXPECT_FALSE(bundle.read(log).contains("library started"));
    };
    const struct {
        const char* name;
        std::function<bool(const ProbeBundle&)> prepare;
    } cases[] = {
        {"made 0755",
         [](const ProbeBundle& b) {
             return QDir().mkpath(b.dir.file("run")) &&
                    ::chmod(QFile::encodeName(b.dir.file("run")).constData(), 0755) == 0;
         }},
        {"a symlink",
         [](const ProbeBundle& b) {
             return QDir().mkpath(b.dir.file("elsewhere")) &&
                    ::chmod(QFile::encodeName(b.dir.file("elsewhere")).constData(), 0700) == 0 &&
                    QFile::link(b.dir.file("elsewhere"), b.dir.file("run"));
         }},
        {"made by another user", [&](const ProbeBundle& b) { return foreign(b.dir.file("run")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeBundle bundle;
        ASSERT_TRUE(c.prepare(bundle));
        refused(bundle, "first.log");
    }

    // 0755 at the first start, 0700 at the next: only the next one runs, and
    // a later start hands over to it.
    ProbeBundle bundle;
    ASSERT_TRUE(cases[0].prepare(bundle));
    refused(bundle, "first.log");
    ASSERT_EQ(::chmod(QFile::encodeName(bundle.dir.file("run")).constData(), 0700), 0);
    QProcess next;
    bundle.run(next, "next.log");
    const QString link = "quillon://auth?token=tok-10&refresh=ref-10&state=s10";
    bundle.handOver(link, "later.log");
    bundle.expectLinks(link + "\n");
    ProbeBundle::stop(next);
}

// Bytes that are not UTF-8 would be read with replacement characters: another
// link than the one sent. Refused both as the link a start is given and as
// the one handed over.
TEST(DeepLinkProcess, ALinkThatIsNotUtf8IsRefusedLikeAnyThatDoesNotParse) {
    ProbeBundle bundle;
    QProcess first;
    bundle.run(first, "first.log");

    // Straight to the running program, as any local client can send it.
    QLocalSocket sender;
    sender.connectToServer(bundle.dir.file("run/instance.sock"));
    ASSERT_TRUE(sender.waitForConnected(10000));
    sender.write("quillon://x/\xff\xfe?token=tok-13\n");
    QByteArray answer;
    ASSERT_TRUE(spinUntil([&] {
        answer += sender.readAll();
        return sender.state() == QLocalSocket::UnconnectedState;
    }));
    EXPECT_EQ(answer, QByteArray());

    // Given to a later start: it hands over nothing.
    QProcess later;
    auto env = bundle.env;
    env.insert("QUILLON_HOST_LOG", bundle.dir.file("second.log"));
    later.setProcessEnvironment(env);
    later.start("/bin/sh", {"-c", "exec \"$0\" \"$(printf 'quillon://x/\\377\\376')\"", bundle.dir.file("quillon")});
    bundle.expectHandedOver(later, "second.log");
    EXPECT_TRUE(bundle.read("second.log").contains("dropped a link that does not parse"));

    bundle.expectLinks(QString());
    EXPECT_TRUE(bundle.read("first.log").contains("dropped a link that does not parse"));
    EXPECT_TRUE(bundle.read("first.log").contains("started again without a link"));
    EXPECT_FALSE(bundle.read("first.log").contains("tok-13"));
    ProbeBundle::stop(first);
}

// The child that a start by a link made, once there is one: it goes on as the
// program while the started process waits for it to claim.
pid_t childOf(qint64 parent) {
    pid_t child = 0;
    spinUntil(
        [&] {
            for (const QString& pid : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile stat("/proc/" + pid + "/stat");
                if (!stat.open(QIODevice::ReadOnly)) continue;
                // "pid (name) state ppid ...": the name may hold anything.
                const QByteArray line = stat.readAll();
                const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
                if (after.size() > 1 && after[1].toLongLong() == parent) child = pid.toInt();
            }
            return child > 0;
        },
        std::chrono::seconds(30));
    return child;
}

QByteArray commandLine(qint64 pid) {
    QFile cmdline(QString("/proc/%1/cmdline").arg(pid));
    return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
}

// The running program is stopped: a start by a link waits, with its child, for
// as long as the test likes.
struct HeldBack {
    ProbeBundle bundle;
    QProcess first;
    HeldBack() {
        bundle.run(first, "first.log");
        ::kill(pid_t(first.processId()), SIGSTOP);
    }
    ~HeldBack() {
        if (first.state() == QProcess::NotRunning) return;
        ::kill(pid_t(first.processId()), SIGCONT);
        ProbeBundle::stop(first);
    }
};

// A broken pipe to a caller that went means only that nobody waits: the child
// that claims after it runs and takes the link.
TEST(DeepLinkProcess, ACallerThatEndsBeforeItsChildClaimsLosesNoLink) {
    for (const int signal : {SIGKILL, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        const QString link = "quillon://auth?token=tok-15&refresh=ref-15&state=s15";
        HeldBack held;
        QProcess caller;
        held.bundle.start(caller, {link}, "second.log");
        ASSERT_TRUE(caller.waitForStarted());
        const pid_t child = childOf(caller.processId());
        ASSERT_GT(child, 0);
        ::kill(pid_t(caller.processId()), signal);
        ASSERT_TRUE(caller.waitForFinished(30000));
        EXPECT_EQ(caller.exitStatus(), QProcess::CrashExit);
        // Gone, the running program leaves its place to the waiting child.
        held.first.kill();
        ASSERT_TRUE(held.first.waitForFinished(30000));
        ASSERT_TRUE(spinUntil([&] { return held.bundle.read("second.log").contains("library started"); },
                              std::chrono::seconds(30)))
            << held.bundle.read("second.log").toStdString();
        held.bundle.expectLinks(link + "\n");
        EXPECT_EQ(held.bundle.read("app.log"), QString("started %1\n").arg(child));
        ProbeBundle::stop(child);
    }
}

// The toolkit takes "Fusion" as the style, so the link is the argument after
// it: that one is blanked while the started process waits.
TEST(DeepLinkProcess, AToolkitOptionBeforeTheLinkLeavesNoTokenOnTheCommandLine) {
    const QByteArray token = "tok-" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const QString link = "quillon://auth?token=" + QString::fromLatin1(token) + "&state=s16";
    HeldBack held;
    QProcess caller;
    held.bundle.start(caller, {"-style", "Fusion", link}, "second.log");
    ASSERT_TRUE(caller.waitForStarted());
    ASSERT_GT(childOf(caller.processId()), 0);
    QByteArray seen;
    EXPECT_TRUE(spinUntil(
        [&] {
            seen = commandLine(caller.processId());
            return !seen.contains(token);
        },
        std::chrono::seconds(10)))
        << seen.replace('\0', ' ').constData();
    EXPECT_TRUE(seen.contains("\0-style\0Fusion\0")) << seen.replace('\0', ' ').constData();
    ::kill(pid_t(held.first.processId()), SIGCONT);
    held.bundle.expectHandedOver(caller, "second.log");
    held.bundle.expectLinks(link + "\n");
}

// A local socket's address holds 107 bytes; the data folder's path may be far
// longer.
TEST(DeepLinkProcess, ADataFolderWithALongPathTakesLaterStartsAllTheSame) {
    ProbeBundle bundle;
    const QString home = bundle.dir.path() + "/" + QString(169 - bundle.dir.path().size(), 'd');
    ASSERT_EQ(home.size(), 170);
    bundle.env.insert("QUILLON_HOME", home);
    QProcess first;
    bundle.run(first, "first.log");
    EXPECT_TRUE(QFile::exists(home + "/run/instance.sock"));
    const QString link = "quillon://auth?token=tok-17&refresh=ref-17&state=s17";
    bundle.handOver(link, "second.log");
    bundle.expectLinks(link + "\n");
    EXPECT_FALSE(bundle.read("first.log").contains("cannot listen")) << bundle.read("first.log").toStdString();
    ProbeBundle::stop(first);
}

// What decides is the data set's own folder: a later start after run/ or the
// lock file an earlier version kept there went is no second program, and the
// running one still takes its link.
TEST(DeepLinkProcess, RemovingTheRunFolderOrALockFileLetsNoSecondProgramRun) {
    for (const char* removed : {"run/instance.lock", "run"}) {
        SCOPED_TRACE(removed);
        ProbeBundle bundle;
        // As an earlier version left it.
        ASSERT_TRUE(QDir().mkpath(bundle.dir.file("run")));
        ASSERT_TRUE(QFile::setPermissions(bundle.dir.file("run"),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile leftover(bundle.dir.file("run/instance.lock"));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.close();
        QProcess first;
        bundle.run(first, "first.log");
        const QString appLog = bundle.read("app.log");
        QFile::remove(bundle.dir.file(removed));
        QDir(bundle.dir.file(removed)).removeRecursively();

        const QString link = "quillon://auth?token=tok-18&refresh=ref-18&state=s18";
        bundle.handOver(link, "second.log");
        bundle.expectLinks(link + "\n");
        EXPECT_EQ(bundle.read("app.log"), appLog);
        ProbeBundle::stop(first);
    }
}

// An X server that takes connections and never answers: the toolkit waits in
// its set-up for as long as the test likes. In the abstract namespace, where
// the X library looks first, so no file is left in the shared folder.
class SilentDisplay {
public:
    SilentDisplay() {
        for (int attempt = 0; attempt < 50 && m_fd < 0; ++attempt) {
            const int number = 20000 + int(QRandomGenerator::global()->bounded(40000));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(number);
            std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
            const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd, 4) == 0) {
                m_fd = fd;
                m_display = ":" + QString::number(number);
            } else {
                ::close(fd);
            }
        }
    }
    ~SilentDisplay() {
        for (int fd : m_clients) ::close(fd);
        if (m_fd >= 0) ::close(m_fd);
    }
    const QString& display() const { return m_display; }
    bool connected() {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) m_clients.push_back(fd);
        return !m_clients.empty();
    }

private:
    int m_fd = -1;
    QString m_display;
    std::vector<int> m_clients;
};

// The link leaves the command line before the toolkit is set up, which can
// take long (here: forever, on a display that never answers).
TEST(DeepLinkProcess, TheLinkIsGoneFromTheCommandLineBeforeTheToolkitIsUp) {
    SilentDisplay display;
    ASSERT_FALSE(display.display().isEmpty());
    ProbeBundle bundle;
    bundle.env.insert("QT_QPA_PLATFORM", "xcb");
    bundle.env.insert("DISPLAY", display.display());
    bundle.env.insert("XAUTHORITY", bundle.dir.file("no-xauthority"));
    QProcess first;
    bundle.start(first, {"quillon://auth?token=tok-14&refresh=ref-14&state=s14"}, "first.log");
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(spinUntil([&] { return display.connected(); }, std::chrono::seconds(30)));
    QFile cmdline(QString("/proc/%1/cmdline").arg(first.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray seen = cmdline.readAll();
    EXPECT_TRUE(seen.startsWith(QFile::encodeName(bundle.dir.file("quillon")))) << seen.constData();
    for (const char* secret : {"tok-14", "ref-14", "quillon://"}) EXPECT_FALSE(seen.contains(secret));
    first.kill();
    first.waitForFinished();
}

}  // namespace
}  // namespace quillon::test
