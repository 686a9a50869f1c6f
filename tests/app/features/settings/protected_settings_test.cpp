#include "settings_fixture.hpp"

namespace quillon {
namespace {

class ProtectedSettingsTest : public test::SettingsFixture {
protected:
    const PreferenceAccessor<QString> token = ProtectedPreferencesStore::create<QString>({.key = "token"});
};

TEST_F(ProtectedSettingsTest, WritesGoToTheProtectedStoreAndNeverToLogs) {
    auto& holder = token.get(container);
    EXPECT_EQ(holder.state(), "");
    test::await(holder.update("s3cret"));
    EXPECT_EQ(holder.state(), "s3cret");
    EXPECT_EQ(secrets->get("token"), "s3cret");
    EXPECT_FALSE(stored("token"));
    EXPECT_TRUE(holder.carriesSecrets());
    EXPECT_FALSE(holder.describeState().contains("s3cret"));
    EXPECT_FALSE(logs.lines().join('\n').contains("s3cret")) << logs.lines().join('\n').toStdString();
}

TEST_F(ProtectedSettingsTest, ReadsALegacyPlainValueAndMovesItOnWrite) {
    put("token", QStringLiteral("old"));
    auto& holder = token.get(container);
    EXPECT_EQ(holder.state(), "old");
    test::await(holder.update("new"));
    EXPECT_EQ(secrets->get("token"), "new");
    EXPECT_FALSE(stored("token"));
}

TEST_F(ProtectedSettingsTest, AFailedProtectedWriteKeepsStateAndThePlainCopy) {
    put("token", QStringLiteral("old"));
    auto& holder = token.get(container);
    secrets->setFailWrites(true);
    test::await(holder.update("new"));
    EXPECT_EQ(holder.state(), "old");
    EXPECT_EQ(stored("token"), platform::StoredValue(QStringLiteral("old")));
}

TEST_F(ProtectedSettingsTest, ALegacyValueOfAnotherKindReadsAsDefaultWithoutQuotingIt) {
    put("token", qint64(4242));
    EXPECT_EQ(token.get(container).state(), "");
    EXPECT_FALSE(logs.lines().join('\n').contains("4242"));
}

TEST(ProtectedSettingsWithoutStore, HoldersCannotBeMadeBeforeTheStoreIsOpen) {
    test::LogCapture logs;
    Container container(Environment::dev);
    container.overrideWith<PreferencesStore>([](Container& c) {
        return PreferencesStore::opened(c, std::make_shared<platform::MemoryKeyValueStore>());
    });
    ASSERT_TRUE(test::await(container.get<PreferencesStore>().future()));
    const auto token = ProtectedPreferencesStore::create<QString>({.key = "token"});
    // No platform store was given: the protected store never opens.
    EXPECT_FALSE(test::await(container.get<ProtectedPreferencesStore>().future()));
    EXPECT_THROW(token.get(container), std::logic_error);
}

}  // namespace
}  // namespace quillon
