// The real program and library against the local account service, in a
// private keyring: a later start hands the sign-in's callback link to the
// running program, which takes the tokens only when the state matches.
#include "account_service_process.hpp"
#include "credential_store/secret_service_credential_store.hpp"
#include "features/auth/data/auth_storage.hpp"
#include "key_value_store/json_file_key_value_store.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <QUrlQuery>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;

struct Program {
    TempHome home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

    explicit Program(const QProcessEnvironment& addresses) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLON_HOME", home.path());
        for (const auto& key : addresses.keys()) env.insert(key, addresses.value(key));
    }
    void start(QProcess& p, const QStringList& arguments, const QString& log) {
        auto e = env;
        e.insert("QUILLON_HOST_LOG", home.file(log));
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(QUILLON_BIN_DIR "/quillon"), arguments);
    }
    QString read(const QString& name) const {
        QFile f(home.file(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString appLog() const {
        QDirIterator it(home.path(), {"app.log"}, QDir::Files, QDirIterator::Subdirectories);
        if (!it.hasNext()) return {};
        QFile f(it.next());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void handOver(const QString& link, const QString& log) {
        QProcess later;
        start(later, {link}, log);
        ASSERT_TRUE(later.waitForFinished(30000));
        EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
        EXPECT_TRUE(read(log).contains("handed over to the running instance")) << read(log).toStdString();
    }
};

std::optional<QString> stored(platform::CredentialStore& keyring, const QString& key) {
    const auto value = await(keyring.read(key));
    return value ? *value : std::nullopt;
}

TEST(SignInProcess, TheRunningProgramSignsInWithTheLinkALaterStartHandsOver) {
    AccountServiceProcess service;
    platform::SecretServiceCredentialStore keyring;
    // The sign-in the running program began: its state waits in the keyring.
    ASSERT_TRUE(await(keyring.write(AuthStorage::pendingStateKey, "state-1")));
    Program program(service.addresses);
    {
        // Past the intro: the link waits for the sign-in screen, not for it.
        QDir().mkpath(program.home.file("support"));
        platform::JsonFileKeyValueStore settings(program.home.file("support/preferences.json"));
        ASSERT_TRUE(await(settings.set("intro_completed", true)));
    }
    QProcess first;
    program.start(first, {}, "first.log");
    ASSERT_TRUE(spinUntil([&] { return program.read("first.log").contains("library started, status=0"); }, 30s))
        << program.read("first.log").toStdString();

    // A link of another sign-in is refused and leaves the pending one.
    program.handOver(service.callbackFor("state-2"), "second.log");
    ASSERT_TRUE(spinUntil([&] { return program.appLog().contains("auth callback state mismatch"); }, 30s))
        << program.appLog().toStdString() << (first.readAllStandardOutput() + first.readAllStandardError()).toStdString();
    EXPECT_EQ(stored(keyring, AuthStorage::accessKey), std::nullopt);

    const QString link = service.callbackFor("state-1");
    const QUrlQuery query(QUrl(link).query());
    ASSERT_FALSE(query.queryItemValue("token").isEmpty()) << link.toStdString();
    program.handOver(link, "third.log");
    // The program stores the tokens and forgets the pending state one write
    // after the other: wait for the last.
    EXPECT_TRUE(spinUntil(
        [&] {
            return stored(keyring, AuthStorage::accessKey).has_value() &&
                   stored(keyring, AuthStorage::refreshKey).has_value() &&
                   !stored(keyring, AuthStorage::pendingStateKey).has_value();
        },
        30s))
        << program.appLog().toStdString();
    EXPECT_EQ(stored(keyring, AuthStorage::accessKey), query.queryItemValue("token", QUrl::FullyDecoded));
    EXPECT_EQ(stored(keyring, AuthStorage::refreshKey), query.queryItemValue("refresh", QUrl::FullyDecoded));
    EXPECT_EQ(stored(keyring, AuthStorage::pendingStateKey), std::nullopt);

    // The sign-in goes on to the account's subscription; the program ends
    // only once that import is done, so no step of it is cut off mid-wait.
    EXPECT_TRUE(spinUntil([&] { return program.appLog().contains("marked active"); }, 30s))
        << program.appLog().toStdString();

    const QString logs = program.read("first.log") + program.read("second.log") + program.read("third.log") +
                         program.appLog();
    EXPECT_FALSE(logs.contains(query.queryItemValue("token"))) << "a token reached a log";
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0) << (first.readAllStandardOutput() + first.readAllStandardError())
                                          .right(4000)
                                          .toStdString();
}

}  // namespace
}  // namespace quillon::test
