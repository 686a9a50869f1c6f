#include "credential_store/memory_credential_store.hpp"
#include "credential_store/secret_service_credential_store.hpp"

#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

namespace quillon::test {
namespace {

using platform::CredentialResult;
using platform::CredentialStore;

template <class Store>
class CredentialStoreContract : public ::testing::Test {
protected:
    // Keys unique to the test, so runs never see each other's items.
    QString key(const QString& name) const { return m_prefix + name; }

    std::optional<QString> read(const QString& name) {
        const auto result = await(m_store.read(key(name)));
        EXPECT_TRUE(result.has_value()) << result.error().toStdString();
        return result.value_or(std::nullopt);
    }
    void write(const QString& name, const QString& value) {
        const auto result = await(m_store.write(key(name), value));
        EXPECT_TRUE(result.has_value()) << result.error().toStdString();
    }
    void remove(const QString& name) {
        const auto result = await(m_store.remove(key(name)));
        EXPECT_TRUE(result.has_value()) << result.error().toStdString();
    }

    Store m_store;
    QString m_prefix =
        QStringLiteral("quillon.test.%1.").arg(QUuid::createUuid().toString(QUuid::Id128));
};

using Stores =
    ::testing::Types<platform::MemoryCredentialStore, platform::SecretServiceCredentialStore>;
TYPED_TEST_SUITE(CredentialStoreContract, Stores);

TYPED_TEST(CredentialStoreContract, KeepsEachValueUnderItsOwnKey) {
    EXPECT_EQ(this->read("auth.access"), std::nullopt);
    this->remove("auth.access");  // nothing there: still fine

    const QString unicode =
        QStringLiteral("jeton-\u00e9\u4e2d\U0001F511-") + QString(2000, QChar('x'));
    this->write("auth.access", unicode);
    this->write("auth.access.old", QStringLiteral("other"));
    this->write("Auth.Access", QStringLiteral("case"));
    this->write("warp-access-token", QString());  // empty is a value, not nothing

    EXPECT_EQ(this->read("auth.access"), unicode);
    EXPECT_EQ(this->read("auth.access.old"), QStringLiteral("other"));
    EXPECT_EQ(this->read("Auth.Access"), QStringLiteral("case"));
    EXPECT_EQ(this->read("warp-access-token"), QString());

    this->write("auth.access", QStringLiteral("replaced"));
    EXPECT_EQ(this->read("auth.access"), QStringLiteral("replaced"));

    this->remove("auth.access");
    EXPECT_EQ(this->read("auth.access"), std::nullopt);
    EXPECT_EQ(this->read("auth.access.old"), QStringLiteral("other"));
    for (const char* name : {"auth.access.old", "Auth.Access", "warp-access-token"})
        this->remove(name);
}

TYPED_TEST(CredentialStoreContract, CallsTakeEffectInTheOrderTheyWereMade) {
    const auto key = this->key("order");
    auto first = this->m_store.write(key, QStringLiteral("1"));
    auto second = this->m_store.write(key, QStringLiteral("2"));
    auto removed = this->m_store.remove(key);
    auto third = this->m_store.write(key, QStringLiteral("3"));
    auto read = this->m_store.read(key);
    const auto value = await(std::move(read));
    for (auto* task : {&first, &second, &removed, &third})
        EXPECT_TRUE(await(std::move(*task)).has_value());
    ASSERT_TRUE(value.has_value()) << value.error().toStdString();
    EXPECT_EQ(*value, QStringLiteral("3"));
    this->remove("order");
}

TEST(SecretServiceCredentialStore, KeepsValuesForTheNextInstance) {
    const auto key =
        QStringLiteral("quillon.test.%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    {
        platform::SecretServiceCredentialStore store;
        ASSERT_TRUE(await(store.write(key, QStringLiteral("kept"))).has_value());
    }
    platform::SecretServiceCredentialStore store;
    EXPECT_EQ(await(store.read(key)).value_or(std::nullopt), QStringLiteral("kept"));
    EXPECT_TRUE(await(store.remove(key)).has_value());
}

// Another program's item under the same key is neither read nor removed,
// and keeps no removal of this store's from being done.
TEST(SecretServiceCredentialStore, AnotherProgramsItemUnderTheSameKeyIsLeftAlone) {
    const auto key = QStringLiteral("quillon.test.%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    const auto tool = [&](const QStringList& arguments, const QByteArray& input = {}) {
        QProcess p;
        p.start(QStringLiteral("secret-tool"), arguments);
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(10000) && p.exitCode() == 0) << p.readAllStandardError().toStdString();
        return p.readAllStandardOutput();
    };
    tool({"store", "--label=another program", "key", key}, "theirs");
    platform::SecretServiceCredentialStore store;
    const auto read = await(store.read(key));
    ASSERT_TRUE(read.has_value()) << read.error().toStdString();
    EXPECT_EQ(*read, std::nullopt);
    const auto removed = await(store.remove(key));
    EXPECT_TRUE(removed.has_value()) << removed.error().toStdString();
    EXPECT_EQ(tool({"lookup", "key", key}), "theirs");
}

TEST(SecretServiceCredentialStore, WithoutLibsecretEveryCallFailsWithTheLoadersReason) {
    platform::SecretServiceCredentialStore store(QStringLiteral("/nonexistent/libsecret-1.so.0"));
    const auto read = await(store.read(QStringLiteral("k")));
    ASSERT_FALSE(read.has_value());
    EXPECT_TRUE(read.error().startsWith("cannot read from the keyring: "))
        << read.error().toStdString();
    EXPECT_TRUE(read.error().contains("/nonexistent/libsecret-1.so.0"))
        << read.error().toStdString();
    const auto write = await(store.write(QStringLiteral("k"), QStringLiteral("v")));
    ASSERT_FALSE(write.has_value());
    EXPECT_TRUE(write.error().startsWith("cannot write to the keyring: "));
    const auto remove = await(store.remove(QStringLiteral("k")));
    ASSERT_FALSE(remove.has_value());
    EXPECT_TRUE(remove.error().startsWith("cannot remove from the keyring: "));
}

TEST(MemoryCredentialStore, FailsEveryCallWhileFailing) {
    platform::MemoryCredentialStore store;
    ASSERT_TRUE(await(store.write(QStringLiteral("k"), QStringLiteral("v"))).has_value());
    store.setFailing(true);
    EXPECT_FALSE(await(store.read(QStringLiteral("k"))).has_value());
    EXPECT_FALSE(await(store.write(QStringLiteral("k"), QStringLiteral("w"))).has_value());
    EXPECT_FALSE(await(store.remove(QStringLiteral("k"))).has_value());
    store.setFailing(false);
    EXPECT_EQ(await(store.read(QStringLiteral("k"))).value_or(std::nullopt), QStringLiteral("v"));
}

// A gnome-keyring daemon on the session bus, unlocked with the password
// given (empty by default).
class KeyringDaemon {
public:
    ~KeyringDaemon() { stop(); }

    bool start(const QByteArray& password = {}) {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("gnome-keyring-daemon"),
                        {"--foreground", "--unlock", "--components=secrets"});
        if (!m_process.waitForStarted()) return false;
        // The password, on its input.
        m_process.write(password + "\n");
        m_process.closeWriteChannel();
        return spinUntil([] { return serving(); });
    }
    bool stop() {
        if (m_process.state() == QProcess::NotRunning) return true;
        m_process.terminate();
        return m_process.waitForFinished(10000) && spinUntil([] { return !serving(); });
    }

private:
    static bool serving() {
        QProcess ask;
        ask.start(QStringLiteral("dbus-send"),
                  {"--session", "--print-reply", "--dest=org.freedesktop.DBus",
                   "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                   "string:org.freedesktop.secrets"});
        return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("true");
    }

    QProcess m_process;
};

// Run in a session bus without a keyring (scripts/with-keyring --no-daemon).
TEST(KeyringRestart, TheStoreOpensTheServiceAnewAfterTheDaemonRestarts) {
    KeyringDaemon daemon;
    ASSERT_TRUE(daemon.start());
    const auto key =
        QStringLiteral("quillon.test.%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    platform::SecretServiceCredentialStore store;
    const auto written = await(store.write(key, QStringLiteral("before")));
    ASSERT_TRUE(written.has_value()) << written.error().toStdString();

    ASSERT_TRUE(daemon.stop());
    ASSERT_TRUE(daemon.start());
    const auto read = await(store.read(key));
    ASSERT_TRUE(read.has_value()) << read.error().toStdString();
    EXPECT_EQ(*read, QStringLiteral("before"));

    ASSERT_TRUE(daemon.stop());
    ASSERT_TRUE(daemon.start());
    const auto rewritten = await(store.write(key, QStringLiteral("after")));
    ASSERT_TRUE(rewritten.has_value()) << rewritten.error().toStdString();
    EXPECT_EQ(await(store.read(key)).value_or(std::nullopt), QStringLiteral("after"));

    ASSERT_TRUE(daemon.stop());
    ASSERT_TRUE(daemon.start());
    const auto removed = await(store.remove(key));
    ASSERT_TRUE(removed.has_value()) << removed.error().toStdString();
    EXPECT_EQ(await(store.read(key)).value_or(QStringLiteral("left")), std::nullopt);
}

// The requests to unlock the keyring, as the session bus carries them.
class UnlockRequests {
public:
    UnlockRequests() {
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {"--session", "type=method_call,interface=org.freedesktop.Secret.Service,member=Unlock",
                         "type=method_call,member=Ping"});
        // It listens once the bus has made it a monitor.
        m_ready = spinUntil([this] { return seen().contains("member=NameLost"); });
    }
    ~UnlockRequests() {
        m_monitor.kill();
        m_monitor.waitForFinished();
    }
    bool ready() const { return m_ready; }
    // The requests made since the last count (-1 when the monitor is
    // silent): counted up to a mark sent now, which the bus hands on after
    // every request sent before it.
    int sinceLastCount() {
        QProcess::execute(QStringLiteral("dbus-send"),
                          {"--session", "--type=method_call", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus.Peer.Ping"});
        ++m_marks;
        if (!spinUntil([this] { return seen().count("member=Ping") >= m_marks; })) return -1;
        const auto total = static_cast<int>(m_seen.left(m_seen.lastIndexOf("member=Ping")).count("member=Unlock"));
        const int since = total - m_counted;
        m_counted = total;
        return since;
    }

private:
    const QByteArray& seen() {
        m_seen += m_monitor.readAllStandardOutput();
        return m_seen;
    }

    QProcess m_monitor;
    QByteArray m_seen;
    bool m_ready = false;
    qsizetype m_marks = 0;
    int m_counted = 0;
};

// A keyring that holds `key` locked asks the desktop to unlock it, once,
// for a read or a removal; with nothing that can unlock it, it says so: neither "nothing
// stored" nor "removed". A key that holds nothing still reads as nothing,
// and removing it is done.
void expectHeldLocked(platform::SecretServiceCredentialStore& store, const QString& key) {
    UnlockRequests unlocking;
    ASSERT_TRUE(unlocking.ready());
    const auto read = await(store.read(key));
    ASSERT_FALSE(read.has_value()) << read.value().value_or("(nothing)").toStdString();
    EXPECT_TRUE(read.error().contains("the keyring is locked")) << read.error().toStdString();
    EXPECT_EQ(unlocking.sinceLastCount(), 1) << "read";
    const auto removed = await(store.remove(key));
    ASSERT_FALSE(removed.has_value());
    EXPECT_TRUE(removed.error().contains("the keyring is locked")) << removed.error().toStdString();
    EXPECT_EQ(unlocking.sinceLastCount(), 1) << "removal";

    const auto missing = await(store.read(key + QStringLiteral(".missing")));
    ASSERT_TRUE(missing.has_value()) << missing.error().toStdString();
    EXPECT_EQ(*missing, std::nullopt);
    EXPECT_TRUE(await(store.remove(key + QStringLiteral(".missing"))).has_value());
    EXPECT_EQ(unlocking.sinceLastCount(), 0) << "nothing held";
}

// The daemon restarted after a crash comes up with the collection locked
// from its file, as after a login that does not unlock the keyring; the bus
// starts it again at the store's next call. Run in a session bus without a
// keyring, where no prompt to unlock can open.
TEST(KeyringStartedLocked, ItsItemsAreNeitherNothingStoredNorRemovedInSilence) {
    KeyringDaemon daemon;
    ASSERT_TRUE(daemon.start("a password"));
    const auto key =
        QStringLiteral("quillon.test.%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    platform::SecretServiceCredentialStore store;
    const auto written = await(store.write(key, QStringLiteral("kept")));
    ASSERT_TRUE(written.has_value()) << written.error().toStdString();
    ASSERT_TRUE(daemon.stop());

    expectHeldLocked(store, key);
}

// Locks the default collection as a screen lock does; nothing can unlock it
// again here, as no prompt can be shown.
bool lockTheKeyring() {
    const auto call = [](const QStringList& method) {
        QProcess gdbus;
        gdbus.start(QStringLiteral("gdbus"),
                    QStringList{"call", "--session", "--dest", "org.freedesktop.secrets",
                                "--object-path", "/org/freedesktop/secrets", "--method"} +
                        method);
        return gdbus.waitForFinished(10000) && gdbus.exitCode() == 0
                   ? QString::fromUtf8(gdbus.readAllStandardOutput())
                   : QString();
    };
    const QString alias = call({"org.freedesktop.Secret.Service.ReadAlias", "default"});
    const auto quoted = alias.section(u'\'', 1, 1);
    return !quoted.isEmpty() &&
           call({"org.freedesktop.Secret.Service.Lock", QStringLiteral("['%1']").arg(quoted)})
               .contains(quoted);
}

// Run alone in a session of its own: it leaves the keyring locked.
TEST(KeyringLocked, ALockedItemIsNeitherNothingStoredNorRemovedInSilence) {
    const auto key =
        QStringLiteral("quillon.test.%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    platform::SecretServiceCredentialStore store;
    const auto written = await(store.write(key, QStringLiteral("kept")));
    ASSERT_TRUE(written.has_value()) << written.error().toStdString();
    ASSERT_TRUE(lockTheKeyring());

    expectHeldLocked(store, key);
}

// Run without a reachable session bus: every call fails with a reason.
TEST(NoSessionBus, CallsFailWithAReasonInsteadOfHanging) {
    platform::SecretServiceCredentialStore store;
    const auto read = await(store.read(QStringLiteral("quillon.test.nobus")));
    ASSERT_FALSE(read.has_value());
    EXPECT_FALSE(read.error().isEmpty());
    EXPECT_FALSE(
        await(store.write(QStringLiteral("quillon.test.nobus"), QStringLiteral("v"))).has_value());
    EXPECT_FALSE(await(store.remove(QStringLiteral("quillon.test.nobus"))).has_value());
}

}  // namespace
}  // namespace quillon::test
