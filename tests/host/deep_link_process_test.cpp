#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace quillon::test {
namespace {

// A copy of the program whose library is the recording stand-in.
struct ProbeBundle {
    TempHome dir;
    ProbeBundle() {
        EXPECT_TRUE(QFile::copy(QUILLON_BIN_DIR "/quillon", dir.file("quillon")));
        EXPECT_TRUE(QFile::copy(QUILLON_BIN_DIR "/quillon-info.json", dir.file("quillon-info.json")));
        EXPECT_TRUE(QFile::copy(QUILLON_BIN_DIR "/libdeep-link-probe.so", dir.file("libquillon-app.so")));
    }
    QString read(const QString& name) const {
        QFile f(dir.file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void start(QProcess& p, const QStringList& arguments, const QString& log) const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLON_HOME", dir.path());
        env.insert("QUILLON_HOST_LOG", dir.file(log));
        env.insert("QUILLON_PROBE_OUT", dir.file("links.txt"));
        p.setProcessEnvironment(env);
        p.start(dir.file("quillon"), arguments);
    }
    // A later start: hands over and ends with 0.
    void handOver(const QString& link, const QString& log) const {
        QProcess later;
        start(later, {link}, log);
        ASSERT_TRUE(later.waitForFinished(30000));
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
        EXPECT_TRUE(read(log).contains("handed over to the running instance")) << read(log).toStdString();
    }
};

TEST(DeepLinkProcess, ALaterStartHandsItsLinkToTheRunningProgram) {
    const QString launch = "quillon://auth?token=launch-token&refresh=launch-refresh&state=s1";
    const QString later = "quillon://auth?token=tok-2%2B&refresh=ref-2&state=s2";
    ProbeBundle bundle;
    QProcess first;
    bundle.start(first, {launch}, "first.log");
    ASSERT_TRUE(spinUntil([&] { return bundle.read("first.log").contains("library started, status=0"); },
                          std::chrono::seconds(30)))
        << bundle.read("first.log").toStdString();
    ASSERT_TRUE(spinUntil([&] { return bundle.read("links.txt") == launch + "\n"; }))
        << bundle.read("links.txt").toStdString();

    bundle.handOver(later, "second.log");
    bundle.handOver(launch, "third.log");  // the launch link again: dropped
    bundle.handOver("not a link %zz", "fourth.log");
    ASSERT_TRUE(spinUntil([&] { return bundle.read("links.txt") == launch + "\n" + later + "\n"; }))
        << bundle.read("links.txt").toStdString();
    spin(std::chrono::milliseconds(200));
    EXPECT_EQ(bundle.read("links.txt"), launch + "\n" + later + "\n");

    // No token reaches a log line of either side.
    const QString logs = bundle.read("first.log") + bundle.read("second.log") +
                         bundle.read("third.log") + bundle.read("fourth.log") +
                         QString::fromUtf8(first.readAllStandardOutput() + first.readAllStandardError());
    EXPECT_TRUE(logs.contains("deep link [quillon://auth]")) << logs.toStdString();
    EXPECT_TRUE(logs.contains("dropped a link that does not parse")) << logs.toStdString();
    for (const char* secret : {"launch-token", "launch-refresh", "tok-2", "ref-2", "%zz"})
        EXPECT_FALSE(logs.contains(secret)) << secret;
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
}

TEST(DeepLinkProcess, TheInstanceFolderIsPrivateToTheUser) {
    ProbeBundle bundle;
    QProcess first;
    bundle.start(first, {}, "first.log");
    ASSERT_TRUE(spinUntil([&] { return bundle.read("first.log").contains("library started"); },
                          std::chrono::seconds(30)));
    EXPECT_EQ(QFile::permissions(bundle.dir.file("run")) & 0x0077, 0);
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(30000));
}

}  // namespace
}  // namespace quillon::test
