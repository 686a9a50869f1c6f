// After a reboot: the user's local account service is not running, and the
// program starts at login with its addresses, outside any script. It brings
// the service up itself, where the user's data folder records it, and a
// signed-in Connect's preflight is answered.
#include "app_account_service.hpp"
#include "local_service.hpp"
#include "program_on_display.hpp"

#include "credential_store/secret_service_credential_store.hpp"
#include "features/auth/data/auth_storage.hpp"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <csignal>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

class AccountServiceStartProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display.ready()) << display.error().toStdString();
        ASSERT_TRUE(display.ownTray());
    }
    void TearDown() override {
        if (const auto record = local.record(); record && local.answeringPort())
            ::kill(record->pid, SIGTERM);
    }

    VirtualDisplay display;
    Program program{display};
    service::LocalService local{program.home.file("support").toStdString()};
};

TEST_F(AccountServiceStartProcess, TheProgramStartsItsUsersServiceAndConnectsThroughIt) {
    // As scripts/run left it: the service started once for this data folder,
    // its addresses given to the program...
    QProcess ask;
    ask.setProcessEnvironment(program.env);
    ask.start(QStringLiteral(QUILLON_BIN_DIR "/quillon"), {"--account-service"});
    ASSERT_TRUE(ask.waitForFinished(30000));
    ASSERT_EQ(ask.exitCode(), 0) << ask.readAllStandardError().toStdString();
    const QStringList addresses =
        QString::fromUtf8(ask.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(addresses.size(), 3) << addresses.join('\n').toStdString();
    for (const QString& assignment : addresses)
        program.env.insert(assignment.section('=', 0, 0), assignment.section('=', 1));
    const auto record = local.record();
    ASSERT_TRUE(record);
    EXPECT_EQ(addresses[0], QStringLiteral("QUILLON_API_BASE=http://127.0.0.1:%1/api/v1").arg(record->port));
    // ...and gone with the reboot.
    ::kill(record->pid, SIGTERM);
    ASSERT_TRUE(spinUntil([&] { return !service::listeningSocket(record->port); }));

    platform::SecretServiceCredentialStore keyring;
    // The sign-in the program began: its state waits in the keyring.
    ASSERT_TRUE(await(keyring.write(AuthStorage::pendingStateKey, "state-1")));
    ASSERT_TRUE(program.preset("intro_completed", true));
    const auto window = startShown(display, program);
    ASSERT_NE(window, 0u);
    ASSERT_EQ(local.answeringPort(), record->port) << program.hostLog().toStdString();

    // The browser's sign-in on the service the program brought up.
    httplib::Client browser("127.0.0.1", record->port);
    const auto page = browser.Post("/login", "cb=quillon%3A%2F%2Fauth&state=state-1&email=a%40b.c&code=1",
                                   "application/x-www-form-urlencoded");
    ASSERT_TRUE(page && page->status == 200);
    ASSERT_TRUE(program.handOver(QString::fromStdString(AccountService::linkOnPage(page->body))));
    ASSERT_TRUE(spinUntil([&] { return program.appLog().contains("Pelmark-core setup done"); }, 30s))
        << program.appLog().toStdString();

    // Connect through the tray menu; connected, the window's badge shows
    // the delay: the preflight was answered.
    ASSERT_TRUE(display.openTrayMenu(program.process.processId())) << display.describe().toStdString();
    ASSERT_TRUE(display.input({"key", "Down", "Return"}));
    const QRegularExpression connectedBadge(QStringLiteral(" \\d+ms$"));
    EXPECT_TRUE(spinUntil([&] { return connectedBadge.match(display.title(window)).hasMatch(); }, 30s))
        << display.title(window).toStdString() << program.appLog().toStdString();
    EXPECT_FALSE(program.appLog().contains("vpn_preflight_failed")) << program.appLog().toStdString();
    EXPECT_TRUE(program.terminate()) << program.output().toStdString();
}

}  // namespace
}  // namespace quillon::test
