// The local account service behaves like a service: sessions outlive its
// restart and each other, each keeps the e-mail it signed in with, the site's
// pages that the app opens answer with a page, and each data folder's
// service, started by whoever needs it first, is its user's alone.
#include "account_service.hpp"
#include "local_service.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <future>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillon::service {
namespace {

using test::spinUntil;

struct SiteVisitor {
    explicit SiteVisitor(int port) : client("127.0.0.1", port) {}
    // The sign-in form sent: the token pair of the link on the answer.
    AccountService::Tokens signIn(const std::string& state, const std::string& email = "u%40example.com") {
        const auto answer = client.Post(
            "/login", "cb=quillon%3A%2F%2Fauth&state=" + state + "&email=" + email + "&code=1",
            "application/x-www-form-urlencoded");
        EXPECT_TRUE(answer && answer->status == 200);
        if (!answer) return {};
        const std::string link = AccountService::linkOnPage(answer->body);
        httplib::Params query;
        httplib::detail::parse_query_text(link.substr(link.find('?') + 1), query);
        return {query.find("token")->second, query.find("refresh")->second};
    }
    int me(const std::string& access) {
        const auto answer = client.Get("/api/v1/auth/me/", {{"Authorization", "Bearer " + access}});
        return answer ? answer->status : 0;
    }
    // The e-mail the service answers a session's /auth/me/ with.
    std::string email(const std::string& access) {
        const auto answer = client.Get("/api/v1/auth/me/", {{"Authorization", "Bearer " + access}});
        if (!answer || answer->status != 200) return "(" + std::to_string(answer ? answer->status : 0) + ")";
        return nlohmann::json::parse(answer->body).value("email", "");
    }
    std::optional<AccountService::Tokens> refresh(const std::string& refresh,
                                                  std::string* email = nullptr) {
        const auto answer = client.Post("/api/v1/auth/refresh/",
                                        nlohmann::json{{"refresh", refresh}}.dump(), "application/json");
        if (!answer || answer->status != 200) return std::nullopt;
        const auto body = nlohmann::json::parse(answer->body);
        if (email) *email = body["user"].value("email", "");
        return AccountService::Tokens{body["access"].get<std::string>(), body["refresh"].get<std::string>()};
    }
    void logout(const std::string& refresh) {
        client.Post("/api/v1/auth/logout/", nlohmann::json{{"refresh", refresh}}.dump(), "application/json");
    }
    httplib::Client client;
};

TEST(LocalAccountService, SessionsOutliveARestartAndEachOther) {
    QTemporaryDir dir;
    const std::string state = dir.filePath("account-service.json").toStdString();
    int port = 0;
    AccountService::Tokens app, second;
    std::string subscription;
    {
        AccountService service(0, state);
        port = service.port();
        SiteVisitor browser(port);
        app = browser.signIn("s1");
        // The browser's back and the form sent again, or a second sign-in.
        second = browser.signIn("s1");
        EXPECT_NE(app.access, second.access);
        EXPECT_EQ(browser.me(app.access), 200);
        EXPECT_EQ(browser.me(second.access), 200);
        subscription = service.account().subscriptionToken;
    }
    // Tokens are in it: the user's alone.
    EXPECT_EQ(QFile::permissions(dir.filePath("account-service.json")) & 0x0077, 0);

    AccountService restarted(port, state);
    EXPECT_EQ(restarted.account().subscriptionToken, subscription);
    SiteVisitor browser(port);
    EXPECT_EQ(browser.me(app.access), 200);
    const auto renewed = browser.refresh(app.refresh);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(browser.me(renewed->access), 200);
    EXPECT_EQ(browser.me(app.access), 401);
    EXPECT_FALSE(browser.refresh(app.refresh));
    EXPECT_EQ(browser.me(second.access), 200);
    browser.logout(second.refresh);
    EXPECT_EQ(browser.me(second.access), 401);
    EXPECT_EQ(browser.me(renewed->access), 200);

    AccountService again(0, state);
    SiteVisitor later(again.port());
    EXPECT_EQ(later.me(renewed->access), 200);
    EXPECT_EQ(later.me(second.access), 401);
}

TEST(LocalAccountService, TheSitesPagesAnswerWithAPage) {
    AccountService service;
    httplib::Client browser("127.0.0.1", service.port());
    for (const char* path : {"/", "/billing", "/legal/terms", "/legal/privacy", "/legal/data-collection",
                             "/legal/license"}) {
        const auto answer = browser.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 200) << path;
        EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8") << path;
        EXPECT_NE(answer->body.find("<h1>"), std::string::npos) << path;
    }
    const auto missing = browser.Get("/nothing-here");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

// The e-mail belongs to the session that signed in with it, in every answer
// that names it and across a restart.
TEST(LocalAccountService, EachSessionKeepsTheEmailItSignedInWith) {
    QTemporaryDir dir;
    const std::string state = dir.filePath("account-service.json").toStdString();
    AccountService::Tokens first, second;
    {
        AccountService service(0, state);
        SiteVisitor browser(service.port());
        first = browser.signIn("s1", "first%40example.com");
        second = browser.signIn("s2", "second%40example.com");
        EXPECT_EQ(browser.email(first.access), "first@example.com");
        EXPECT_EQ(browser.email(second.access), "second@example.com");
    }
    AccountService restarted(0, state);
    SiteVisitor browser(restarted.port());
    EXPECT_EQ(browser.email(first.access), "first@example.com");
    std::string renewedFor;
    const auto renewed = browser.refresh(second.refresh, &renewedFor);
    ASSERT_TRUE(renewed);
    EXPECT_EQ(renewedFor, "second@example.com");
    EXPECT_EQ(browser.email(renewed->access), "second@example.com");
}

// Each data folder stands for a desktop user: its service is started by the
// first who needs it, keeps that folder's sessions, and comes back on the
// same port after a stop, so nobody is signed out.
class LocalServiceProcess : public ::testing::Test {
protected:
    static std::string program() { return QUILLON_BIN_DIR "/quillon-account-service"; }
    static void stop(const LocalService& local) {
        const auto record = local.record();
        ASSERT_TRUE(record);
        ::kill(record->pid, SIGTERM);
        // Its socket goes with it, whoever reaps it.
        EXPECT_TRUE(spinUntil([&] { return !listeningSocket(record->port); }));
    }
    void TearDown() override {
        for (const auto* local : {&first, &second})
            if (const auto record = local->record(); record && local->answeringPort())
                ::kill(record->pid, SIGTERM);
    }

    QTemporaryDir homes;
    LocalService first{homes.filePath("first/support").toStdString()};
    LocalService second{homes.filePath("second/support").toStdString()};
};

TEST_F(LocalServiceProcess, TwoDataFoldersAreTwoUsersAndARestartSignsNeitherOut) {
    const auto firstPort = first.ensure(program());
    const auto secondPort = second.ensure(program());
    ASSERT_TRUE(firstPort && secondPort);
    EXPECT_NE(*firstPort, *secondPort);
    // Asked again, each answers where it is, and a second service for a
    // folder leaves at once.
    EXPECT_EQ(first.ensure(program()), firstPort);
    EXPECT_EQ(std::system(("'" + program() + "' --data '" + first.folder() + "'").c_str()), 0);
    EXPECT_EQ(first.answeringPort(), firstPort);

    SiteVisitor atFirst(*firstPort), atSecond(*secondPort);
    const auto firstUser = atFirst.signIn("s1", "first%40example.com");
    const auto secondUser = atSecond.signIn("s2", "second%40example.com");
    EXPECT_EQ(atFirst.email(firstUser.access), "first@example.com");
    EXPECT_EQ(atSecond.email(secondUser.access), "second@example.com");
    EXPECT_EQ(atFirst.me(secondUser.access), 401);
    EXPECT_EQ(atSecond.me(firstUser.access), 401);
    // Owner only: the folder and the files that hold tokens.
    EXPECT_EQ(test::modeOf(QString::fromStdString(first.folder())), 0700);
    EXPECT_EQ(test::modeOf(QString::fromStdString(first.path(LocalService::kStateFile))), 0600);

    stop(first);
    stop(second);
    EXPECT_EQ(second.ensure(program()), secondPort);
    EXPECT_EQ(first.ensure(program()), firstPort);
    EXPECT_EQ(atFirst.email(firstUser.access), "first@example.com");
    EXPECT_EQ(atSecond.email(secondUser.access), "second@example.com");
    EXPECT_EQ(atFirst.me(secondUser.access), 401);
}

// The process that waits for the lock on `file`, as the kernel lists it:
// "N: -> FLOCK ADVISORY WRITE pid major:minor:inode start end".
std::optional<pid_t> lockWaiter(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) return std::nullopt;
    const QString where = QString::asprintf("%02x:%02x:%lu", major(st.st_dev), minor(st.st_dev),
                                            static_cast<unsigned long>(st.st_ino));
    for (const auto& line : QString::fromLatin1(locks.readAll()).split('\n')) {
        const auto words = line.simplified().split(' ');
        if (words.size() > 6 && words[1] == "->" && words[6] == where) return words[5].toInt();
    }
    return std::nullopt;
}

// A holder of the folder that does not answer is coming up or on its way out
// (its port closed, the lock not yet): the service started then waits for
// it, and serves once it has gone, rather than leave as if one served. A
// stop ends the wait at once.
TEST_F(LocalServiceProcess, AHolderOnItsWayOutIsWaitedForNotTakenForTheService) {
    QDir().mkpath(QString::fromStdString(first.folder()));
    const int held = ::open(first.path(LocalService::kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const auto patience = std::chrono::minutes(2);
    const auto waiter = [&] {
        std::optional<pid_t> pid;
        EXPECT_TRUE(spinUntil([&] { return (pid = lockWaiter(first.path(LocalService::kLockFile))).has_value(); }));
        return pid.value_or(0);
    };

    auto stopped = std::async(std::launch::async, [&] { return first.ensure(program(), patience); });
    const auto from = std::chrono::steady_clock::now();
    const pid_t waiting = waiter();
    ASSERT_GT(waiting, 0);
    ::kill(waiting, SIGTERM);
    EXPECT_FALSE(stopped.get());
    // Long before the service's own limit on the wait, 30 s.
    EXPECT_LT(std::chrono::steady_clock::now() - from, std::chrono::seconds(15));

    auto port = std::async(std::launch::async, [&] { return first.ensure(program(), patience); });
    ASSERT_GT(waiter(), 0);
    ::close(held);
    EXPECT_TRUE(port.get());
    EXPECT_TRUE(first.answeringPort());
}

// A program that cannot run, or leaves at once, is not waited for: the
// caller (a program's start) goes on long before its patience runs out.
TEST_F(LocalServiceProcess, AServiceThatCannotComeUpIsNotWaitedFor) {
    const auto patience = std::chrono::minutes(2);
    for (const std::string program : {"/nonexistent/quillon-account-service", "/bin/false"}) {
        const auto from = std::chrono::steady_clock::now();
        EXPECT_FALSE(first.ensure(program, patience)) << program;
        EXPECT_LT(std::chrono::steady_clock::now() - from, patience / 2) << program;
    }
}

// A folder that others could write in (and so write the record) is made
// the user's own before the service keeps anything there.
TEST_F(LocalServiceProcess, AFolderOpenToOthersIsMadePrivateFirst) {
    QDir().mkpath(QString::fromStdString(first.folder()));
    ASSERT_EQ(::chmod(first.folder().c_str(), 0777), 0);
    ASSERT_TRUE(first.ensure(program()));
    EXPECT_EQ(test::modeOf(QString::fromStdString(first.folder())), 0700);
}

// The record reads back as written, whatever the system's largest process
// id.
TEST_F(LocalServiceProcess, TheRecordReadsBackAsWritten) {
    QDir().mkpath(QString::fromStdString(first.folder()));
    ASSERT_TRUE(first.write({20001, 4194303, {20002, 20003}}));
    const auto record = first.record();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->port, 20001);
    EXPECT_EQ(record->pid, 4194303);
    EXPECT_EQ(record->earlier, (std::vector<int>{20002, 20003}));
    EXPECT_EQ(test::modeOf(QString::fromStdString(first.path(LocalService::kRecordFile))), 0600);
    EXPECT_FALSE(second.record());
}

// Another program holding the recorded port is not taken for the service:
// the service moves and the record keeps the old port as its own.
TEST_F(LocalServiceProcess, AnotherProgramOnTheRecordedPortIsPassedBy) {
    const auto before = first.ensure(program());
    ASSERT_TRUE(before);
    stop(first);
    // Another program listening there.
    const int squatter = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(squatter, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(*before));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(squatter, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ASSERT_EQ(::listen(squatter, 1), 0);
    EXPECT_FALSE(first.answeringPort());
    const auto after = first.ensure(program());
    ASSERT_TRUE(after);
    EXPECT_NE(*after, *before);
    EXPECT_TRUE(first.isOwnPort(*before));
    EXPECT_TRUE(first.isOwnPort(*after));
    EXPECT_FALSE(second.isOwnPort(*after));
    ::close(squatter);
}

// The kernel tells who is on the other end: a connection of another user
// is refused, this user's is served.
TEST(LocalAccountService, AUsersServiceRefusesAnotherUsersConnections) {
    if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    AccountService service(0, {}, AccountService::Callers::thisUser);
    SiteVisitor own(service.port());
    EXPECT_EQ(own.me(service.tokens().access), 200);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        httplib::Client other("127.0.0.1", service.port());
        const auto answer = other.Get("/");
        ::_exit(answer && answer->status == 403 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace quillon::service
