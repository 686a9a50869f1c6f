#include "host_log.hpp"
#include "links_notice.hpp"
#include "single_instance.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QWidget>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <future>
#include <string>
#include <vector>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;
using Claim = SingleInstance::Claim;

// The running instance on this thread's loop, and later starts on threads
// of their own, as they block the way a later program does.
class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() {
        HostLog::setCapture([this](const QString& line) { lines << line; });
        QObject::connect(&running, &SingleInstance::linkReceived,
                         [this](const QString& link) { received << link; });
    }
    ~SingleInstanceTest() override { HostLog::setCapture({}); }

    Claim laterStart(const QString& link) {
        auto claim = std::async(std::launch::async, [this, link] {
            SingleInstance later(home.path());
            return later.claim(link, 10s);
        });
        EXPECT_TRUE(spinUntil([&] { return claim.wait_for(0s) == std::future_status::ready; }));
        return claim.get();
    }

    // A client of its own, as socat and nc -N are: it sends, ends its input
    // and reads the answer until the instance closes.
    QByteArray halfClosedExchange(const QByteArray& message) {
        auto exchange = std::async(std::launch::async, [path = running.socketPath(), message] {
            QByteArray answer;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.toUtf8().constData(), sizeof(address.sun_path) - 1);
            const timeval limit{10, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                ::write(fd, message.constData(), size_t(message.size())) == message.size() &&
                ::shutdown(fd, SHUT_WR) == 0) {
                char buffer[64];
                for (ssize_t n; (n = ::read(fd, buffer, sizeof(buffer))) > 0;) answer.append(buffer, n);
            }
            ::close(fd);
            return answer;
        });
        EXPECT_TRUE(spinUntil([&] { return exchange.wait_for(0s) == std::future_status::ready; }));
        return exchange.get();
    }

    TempHome home;
    SingleInstance running{home.path()};
    QStringList received, lines;
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsLinkToTheOneHoldingTheLock) {
    ASSERT_EQ(running.claim(QString()), Claim::Instance);
    EXPECT_TRUE(running.listening());
    EXPECT_EQ(laterStart("quillon://auth?token=t1&state=s1"), Claim::HandedOver);
    EXPECT_EQ(laterStart(QString()), Claim::HandedOver);
    spin(20ms);
    EXPECT_EQ(received, QStringList{"quillon://auth?token=t1&state=s1"});
    EXPECT_TRUE(lines.contains("[SingleInstance] started again without a link"));
}

TEST_F(SingleInstanceTest, AMessageOverTheLimitIsDroppedWholeAndTheSenderTold) {
    ASSERT_EQ(running.claim(QString()), Claim::Instance);
    const QString prefix = "quillon://auth?state=s&token=";
    const auto link = [&](qsizetype bytes) { return prefix + QString(bytes - prefix.size(), 'a'); };
    const struct {
        qsizetype bytes;
        Claim claim;
    } cases[] = {
        {SingleInstance::kMaxMessage, Claim::HandedOver},
        {SingleInstance::kMaxMessage + 1, Claim::TooLong},
        {100 * 1024, Claim::TooLong},
    };
    for (const auto& c : cases) {
        received.clear();
        lines.clear();
        EXPECT_EQ(laterStart(link(c.bytes)), c.claim) << c.bytes;
        spin(20ms);
        if (c.claim == Claim::HandedOver) {
            EXPECT_EQ(received, QStringList{link(c.bytes)}) << c.bytes;
            continue;
        }
        EXPECT_TRUE(received.isEmpty()) << c.bytes;
        EXPECT_TRUE(lines.contains(
            "[SingleInstance] warning: dropped a message of a later start longer than 16384 bytes"))
            << lines.join('\n').toStdString();
        EXPECT_FALSE(lines.join('\n').contains("aaaa")) << c.bytes;
    }
}

TEST_F(SingleInstanceTest, ALaterStartThatGetsNoAnswerGivesUpAndLeavesTheSocket) {
    ASSERT_EQ(running.claim(QString()), Claim::Instance);
    // This thread's loop does not run while the later start waits: the
    // instance cannot answer, like one that is stopped.
    SingleInstance later(home.path());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(later.claim("quillon://auth?token=t2&state=s2", 300ms), Claim::NoAnswer);
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_TRUE(QFile::exists(running.socketPath()));

    // Back to work, it drops the link its sender gave up on, and still takes
    // the next one.
    spin(50ms);
    EXPECT_TRUE(received.isEmpty());
    EXPECT_TRUE(
        lines.contains("[SingleInstance] dropped the message of a later start that stopped waiting"));
    EXPECT_EQ(laterStart("quillon://auth?token=t3&state=s3"), Claim::HandedOver);
    spin(20ms);
    EXPECT_EQ(received, QStringList{"quillon://auth?token=t3&state=s3"});
}

TEST_F(SingleInstanceTest, OnlyALinkTakenIsAcknowledgedAlsoToASenderThatEndedItsInput) {
    ASSERT_EQ(running.claim(QString()), Claim::Instance);
    const struct {
        QByteArray message;
        QByteArray answer;
        QStringList received;
    } cases[] = {
        {"quillon://auth?token=t6&state=s6\n", "ok\n", {"quillon://auth?token=t6&state=s6"}},
        {"not a link %zz\n", "", {}},
    };
    for (const auto& c : cases) {
        received.clear();
        EXPECT_EQ(halfClosedExchange(c.message), c.answer) << c.message.constData();
        spin(20ms);
        EXPECT_EQ(received, c.received) << c.message.constData();
    }
}

// The lock goes with the data set itself: its folder run/, or a lock file an
// earlier version left there, can go while the program runs.
TEST_F(SingleInstanceTest, NothingRemovedInsideTheDataSetFreesItsLock) {
    ASSERT_TRUE(QDir().mkdir(home.file("run")));
    QFile::setPermissions(home.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile left(home.file("run/instance.lock"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write(QByteArray::number(QCoreApplication::applicationPid()) + "\nquillon\n\n");
    left.close();
    ASSERT_EQ(running.claim(QString(), 300ms), Claim::Instance);
    for (const char* removed : {"run/instance.lock", "run"}) {
        SCOPED_TRACE(removed);
        QFile::remove(home.file(removed));
        QDir(home.file(removed)).removeRecursively();
        SingleInstance later(home.path());
        EXPECT_NE(later.claim("quillon://auth?token=t5&state=s5", 300ms), Claim::Instance);
    }
}

TEST_F(SingleInstanceTest, ASocketLeftByAnEndedProgramIsTakenOver) {
    {
        SingleInstance ended(home.path());
        ASSERT_EQ(ended.claim(QString()), Claim::Instance);
    }
    // A socket file nobody listens on, as a crash leaves it.
    QFile leftOver(running.socketPath());
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    ASSERT_EQ(running.claim(QString()), Claim::Instance);
    EXPECT_EQ(laterStart("quillon://auth?token=t4&state=s4"), Claim::HandedOver);
    spin(20ms);
    EXPECT_EQ(received, QStringList{"quillon://auth?token=t4&state=s4"});
}

// Whoever can open the data folder can hold its lock: nobody but this user may.
TEST_F(SingleInstanceTest, TheDataFolderIsMadePrivateAndOneOfAnotherUserIsRefused) {
    ASSERT_EQ(::chmod(QFile::encodeName(home.path()).constData(), 0755), 0);
    ASSERT_EQ(running.claim(QString()), Claim::Instance);
    EXPECT_EQ(modeOf(home.path()), 0700);

    const QString foreign = home.file("foreign");
    ASSERT_TRUE(QDir().mkdir(foreign));
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    SingleInstance other(foreign);
    EXPECT_EQ(other.claim(QString(), 300ms), Claim::NoFolder);
    EXPECT_EQ(other.unfitFolder(), foreign);
    EXPECT_FALSE(QFile::exists(foreign + "/run"));
}

// Links cannot reach an instance that cannot listen: it runs all the same,
// and tells its user over its window rather than only in its log.
TEST_F(SingleInstanceTest, AnInstanceThatCannotListenRunsAndSaysSoOverItsWindow) {
    // A folder where the socket belongs, which no start may remove.
    ASSERT_TRUE(QDir().mkpath(home.file("run/instance.sock/kept")));
    QFile::setPermissions(home.file("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(running.claim(QString()), Claim::Instance);
    EXPECT_FALSE(running.listening());
    EXPECT_EQ(lines.filter("[SingleInstance] cannot listen for later starts on " + running.socketPath())
                  .size(),
              1)
        << lines.join('\n').toStdString();

    QWidget window;
    window.resize(440, 720);
    window.show();
    QMessageBox* box = showLinksCannotArrive(&window, running.socketPath());
    spin(20ms);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->text(), "Sign-in links can't reach Quillon");
    EXPECT_TRUE(box->informativeText().contains(running.socketPath()));
    QDir().mkpath(QUILLON_SCREENSHOT_DIR);
    EXPECT_TRUE(box->grab().save(QUILLON_SCREENSHOT_DIR "/links_cannot_arrive.png"));
    box->close();
}

// Read before the toolkit takes its options out: their values are not links.
TEST(SingleInstanceArguments, TheLinkIsTheFirstArgumentThatIsNoOptionNorAnOptionsValue) {
    const struct {
        std::vector<std::string> arguments;
        std::optional<QString> link;
        std::vector<std::string> left;  // the arguments after reading
    } cases[] = {
        {{"quillon", "-platform", "offscreen", "quillon://auth?token=t1"},
         QString("quillon://auth?token=t1"),
         {"quillon", "-platform", "offscreen", ""}},
        {{"quillon", "--style", "fusion", "--quit-after-start", "quillon://x"},
         QString("quillon://x"),
         {"quillon", "--style", "fusion", "--quit-after-start", ""}},
        {{"quillon", "quillon://x/\xff\xfe"}, std::nullopt, {"quillon", ""}},
        {{"quillon", "-reverse"}, std::nullopt, {"quillon", "-reverse"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> storage = c.arguments;
        std::vector<char*> argv;
        for (auto& argument : storage) argv.push_back(argument.data());
        EXPECT_EQ(SingleInstance::takeLinkArgument(int(argv.size()), argv.data()), c.link);
        std::vector<std::string> left;
        for (char* argument : argv) left.emplace_back(argument);
        EXPECT_EQ(left, c.left);
    }
}

}  // namespace
}  // namespace quillon::test
