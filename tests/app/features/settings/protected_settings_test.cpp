/*
 * Checks how a protected setting moves between the credential store and the plain settings store.
 * Keys are read once at opening, with the plain value as fallback, and a write goes to the
 * credential store and then clears the plain copy. Failing and gated credential stores show what
 * remains when a read or write goes wrong, and the log is searched for values that must not appear
 * in it.
 */
#include "settings_fixture.hpp"
#include "support/freed_memory.hpp"
#include "support/gated_credential_store.hpp"

namespace quillon {
namespace {

class ProtectedSettingsTest : public test::SettingsFixture {
protected:
    // "token" is the one key read at opening; a holder for another key gets its default.
    ProtectedSettingsTest() : SettingsFixture({"token"}) {}

    // Has no default of its own, so with nothing stored it reads as empty text.
    const PreferenceAccessor<QString> token =
        ProtectedPreferencesStore::create<QString>({.key = "token"});
};

TEST_F(ProtectedSettingsTest, ReadsWhatTheCredentialStoreHeldAtOpening) {
    // Put before the stores open, because that is when the key is read.
    putSecret("token", "kept");
    openStores();
    EXPECT_EQ(token.get(container).state(), "kept");
}

TEST_F(ProtectedSettingsTest, WritesGoToTheCredentialStoreAndNeverToLogs) {
    openStores();
    auto& holder = token.get(container);
    EXPECT_EQ(holder.state(), "");
    test::await(holder.update("s3cret"));
    EXPECT_EQ(holder.state(), "s3cret");
    EXPECT_EQ(secret("token"), "s3cret");
    // The secret must not also be left in the plain store.
    EXPECT_FALSE(stored("token"));
    EXPECT_TRUE(holder.carriesSecrets());
    EXPECT_FALSE(holder.describeState().contains("s3cret"));
    EXPECT_FALSE(logs.lines().join('\n').contains("s3cret"))
        << logs.lines().join('\n').toStdString();
}

TEST_F(ProtectedSettingsTest, ReadsALegacyPlainValueAndMovesItOnWrite) {
    put("token", QStringLiteral("old"));
    openStores();
    auto& holder = token.get(container);
    EXPECT_EQ(holder.state(), "old");
    test::await(holder.update("new"));
    EXPECT_EQ(secret("token"), "new");
    // The plain copy is gone once the credential store has the new value.
    EXPECT_FALSE(stored("token"));
}

TEST_F(ProtectedSettingsTest, AFailedProtectedWriteKeepsStateAndThePlainCopy) {
    put("token", QStringLiteral("old"));
    openStores();
    auto& holder = token.get(container);
    // Set after opening, so the read succeeds and only the write fails. The holder then keeps
    // "old" and the plain copy is not removed.
    credentials->setFailing(true);
    test::await(holder.update("new"));
    EXPECT_EQ(holder.state(), "old");
    EXPECT_EQ(stored("token"), platform::StoredValue(QStringLiteral("old")));
}

TEST_F(ProtectedSettingsTest, AnUnreadableCredentialStoreStillOpens) {
    put("token", QStringLiteral("old"));
    // Set before opening, so here it is the read that fails. The store opens all the same, logs
    // one warning and falls back to the plain value.
    credentials->setFailing(true);
    openStores();
    EXPECT_EQ(token.get(container).state(), "old");
    EXPECT_EQ(logs.lines(LoggerLevel::warning).size(), 1);
}

TEST_F(ProtectedSettingsTest, ValuesThatCannotBeReadAreNeverQuoted) {
    // A number where text is expected. The warning may tell of the key but not quote the value.
    put("token", qint64(4242));
    openStores();
    EXPECT_EQ(token.get(container).state(), "");
    // A key that was not read at opening is a mistake of the caller; it reads as the default.
    const auto other =
        ProtectedPreferencesStore::create<QString>({.key = "other", .defaultValue = "none"});
    EXPECT_EQ(other.get(container).state(), "none");
    // One warning for the value of the wrong kind and one for the key that was not read.
    EXPECT_EQ(logs.lines(LoggerLevel::warning).size(), 2);
    EXPECT_FALSE(logs.lines().join('\n').contains("4242"));
}

TEST(ProtectedSettingsWithoutStore, HoldersCannotBeMadeWithoutACredentialStore) {
    test::LogCapture logs;
    Container container(Environment::dev);
    container.overrideWith<PreferencesStore>([](Container& c) {
        return PreferencesStore::opened(c, std::make_shared<platform::MemoryKeyValueStore>());
    });
    const auto token = ProtectedPreferencesStore::create<QString>({.key = "token"});
    // The protected store is not overridden here, so its future ends without a value and making a
    // holder throws instead of giving a default.
    EXPECT_FALSE(test::await(container.get<ProtectedPreferencesStore>().future()));
    EXPECT_THROW(token.get(container), std::logic_error);
}

// The read fails after the container went: the build ends there, without
// logging the failure on the store that is gone.
TEST(ProtectedSettingsGone, AReadThatFailsAfterTheContainerWentEndsTheOpening) {
    const test::FreedMemoryScribbled scribbled;
    test::LogCapture logs;
    // Its reads wait for the gate, then fail.
    auto credentials = std::make_shared<test::GatedCredentialStore>();
    credentials->hold(test::GatedCredentialStore::Call::read);
    credentials->setFailing(true);
    auto container = std::make_unique<Container>(Environment::dev);
    container->overrideWith<PreferencesStore>([](Container& c) {
        return PreferencesStore::opened(c, std::make_shared<platform::MemoryKeyValueStore>());
    });
    container->overrideWith<ProtectedPreferencesStore>([credentials](Container& c) {
        return ProtectedPreferencesStore::opened(c, credentials, {"token"});
    });
    auto opening = container->get<ProtectedPreferencesStore>().future();
    // Waits until the read stands at the gate, so that the container goes in the middle of the
    // opening.
    ASSERT_TRUE(test::spinUntil([&] { return credentials->waiting() == 1; }));
    container.reset();
    credentials->open();
    EXPECT_FALSE(test::await(std::move(opening)));
    // Gives work still queued a chance to run before the log is checked.
    test::spin();
    EXPECT_TRUE(logs.lines(LoggerLevel::warning).isEmpty())
        << logs.lines().join('\n').toStdString();
}

}  // namespace
}  // namespace quillon
