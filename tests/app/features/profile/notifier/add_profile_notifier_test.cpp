// The managed profile: imported as the one active profile named "Quillon",
// the cached configuration as a fallback, and clearing at sign-out.
#include "features/profile/notifier/add_profile_notifier.hpp"
#include "app/features/profile/engine_profile_fixture.hpp"
#include "features/profile/model/profile_failure.hpp"
#include "support/freed_memory.hpp"

namespace quillon {
namespace {

// Runs the notifier against the engine fixture's container, so what a sync or a clear did is read
// back from the stored profiles, the configuration files and the log, not from the notifier
// itself.
class AddProfileNotifierTest : public test::EngineProfileFixture {
protected:
    AddProfileNotifier& notifier() { return addProfileNotifierProvider(container); }

    void addLocal(const QString& name) {
        const UserOverride named{1, name, false, std::nullopt, std::nullopt, std::nullopt};
        ASSERT_TRUE(test::await(repository().addLocal(QString::fromLatin1(kConfig), named)));
    }
    // The leading space matches the one after the level word, as in "Info AddProfileNotifier:
    // ...", which `lines()` puts in front when no level is asked for. With a level given, the
    // lines start at the name and this filter would find none.
    QStringList ownLines() const {
        return logs.lines().filter(QStringLiteral(" AddProfileNotifier: "));
    }
    int activeCount() {
        int n = 0;
        for (const auto& p : profiles()) n += p.active() ? 1 : 0;
        return n;
    }
};

TEST_F(AddProfileNotifierTest, TheManagedImportLeavesOnlyTheManagedProfile) {
    test::SubscriptionServer sub;
    // Two local profiles and a remote one at another address: both kinds have to go, and the taken
    // name shows that the managed profile is stored while the old ones still exist.
    addLocal(QStringLiteral("Quillon"));
    addLocal(QStringLiteral("Other"));
    ASSERT_TRUE(test::await(repository().upsertRemote(sub.server.url(QStringLiteral("/old")))));
    const auto stale = profiles();
    ASSERT_EQ(stale.size(), 3u);
    // Drops the lines of the setup, so that the first line checked below is the one the sync opens
    // with.
    logs.clear();

    test::await(notifier().syncManagedSubscription(sub.url()));
    const auto list = profiles();
    ASSERT_EQ(list.size(), 1u);
    const auto& managed = *list[0].as<RemoteProfileEntity>();
    EXPECT_TRUE(managed.active);
    EXPECT_TRUE(managed.name.startsWith(QStringLiteral("Quillon")));  // "Quillon" was taken
    EXPECT_EQ(managed.url, sub.url());
    EXPECT_EQ(managed.options, ProfileOptions{std::chrono::hours(1)});
    for (const auto& p : stale) {
        EXPECT_TRUE(logs.lines(LoggerLevel::info)
                        .contains("AddProfileNotifier: deleted stale profile [" + p.id() + "]"));
        EXPECT_EQ(configFiles().filter(p.id()), QStringList());
    }
    // Only the scheme and host of the address reach the log.
    const auto lines = logs.lines();
    EXPECT_EQ(lines.first(),
              "Info AddProfileNotifier: syncing managed subscription [http://127.0.0.1]");
    for (const auto& line : lines) {
        EXPECT_FALSE(line.contains("s3cr3t")) << line.toStdString();
        EXPECT_FALSE(line.contains("/sub")) << line.toStdString();
    }

    // Again: the row is refreshed in place.
    test::await(notifier().syncManagedSubscription(sub.url()));
    const auto again = profiles();
    ASSERT_EQ(again.size(), 1u);
    // The count alone would also fit a new row whose predecessor was deleted as stale; the
    // unchanged id rules that out.
    EXPECT_EQ(again[0].id(), managed.id);
}

TEST_F(AddProfileNotifierTest, AFailedManagedImportTouchesNothing) {
    test::SubscriptionServer sub;
    // The server answers, but with a body the import refuses.
    sub.body = "{}";
    addLocal(QStringLiteral("Kept"));
    const auto before = profiles();
    EXPECT_ANY_THROW(test::await(notifier().syncManagedSubscription(sub.url())));
    // Deleting the other profiles has to wait for a successful import; done earlier, it would lose
    // "Kept" here.
    EXPECT_EQ(profiles(), before);
    EXPECT_TRUE(logs.lines(LoggerLevel::warning)
                    .contains("AddProfileNotifier: failed to sync managed subscription"));
}

TEST_F(AddProfileNotifierTest, TheCachedConfigurationBecomesTheActiveProfile) {
    addLocal(QStringLiteral("Earlier"));
    test::await(notifier().syncManagedLocalConfig(QString::fromLatin1(kConfig)));
    // Unlike the managed import, the fallback leaves "Earlier" in place and takes the active mark
    // from it. The active profile is listed first.
    const auto list = profiles();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name(), QStringLiteral("Quillon"));
    EXPECT_TRUE(list[0].active());
    EXPECT_EQ(activeCount(), 1);
    EXPECT_TRUE(logs.lines(LoggerLevel::info)
                    .contains("AddProfileNotifier: profile [" + list[0].id() + "] marked active"));

    // Text that is not JSON throws and adds no row, so the two profiles from above remain.
    EXPECT_ANY_THROW(test::await(notifier().syncManagedLocalConfig(QStringLiteral("not json"))));
    EXPECT_EQ(profiles().size(), 2u);
}

TEST_F(AddProfileNotifierTest, ClearingRemovesEveryProfileAndTheCachedConfiguration) {
    // Nothing to clear: nothing is logged.
    test::await(notifier().clearAllProfiles());
    EXPECT_TRUE(ownLines().isEmpty()) << ownLines().join('\n').toStdString();

    test::SubscriptionServer sub;
    test::await(notifier().syncManagedSubscription(sub.url()));
    addLocal(QStringLiteral("Local"));
    const QDir working(workingDir());
    for (const char* name : {"app.log", "x.runtime.json", "current-config.json"})
        writeFile(working.filePath(QString::fromLatin1(name)), "{}");
    // Without files at this point, the empty check after the clear would prove nothing.
    ASSERT_FALSE(configFiles().isEmpty());

    test::await(notifier().clearAllProfiles());
    EXPECT_TRUE(profiles().empty());
    // Downloads and their link-line parts hold server credentials: all gone.
    EXPECT_TRUE(configFiles().isEmpty()) << configFiles().join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(working.filePath("app.log")));
    EXPECT_FALSE(QFile::exists(working.filePath("x.runtime.json")));
    EXPECT_FALSE(QFile::exists(working.filePath("current-config.json")));
    // Two lines for the two files removed from the working folder; the log file, which stays, adds
    // none.
    EXPECT_EQ(logs.lines(LoggerLevel::info).filter("while clearing managed state").size(), 2);
}

// At exit the database hands its waiters their results as it goes, after
// the newer holders (this one, those the repository points at) went: the
// clear ends there.
TEST_F(AddProfileNotifierTest, TheContainerGoingWhileAClearWaitsEndsItQuietly) {
    for (int i = 0; i < 5; ++i) addLocal(QStringLiteral("Left %1").arg(i));
    test::FreedMemoryScribbled scribbled;
    // A second container over the same home and stores: it can be destroyed in the middle of the
    // clear while `container` stays up to read what is left in the database.
    auto other = std::make_unique<Container>(Environment::dev);
    prepare(*other);
    useEngineStandIn(*other);
    ASSERT_TRUE(test::await(profileRepositoryProvider(*other).future()));
    logs.clear();

    auto clearing = addProfileNotifierProvider(*other).clearAllProfiles();
    // One profile is gone and the next removal waits on the database.
    ASSERT_TRUE(test::spinUntil([&] { return !ownLines().isEmpty(); }));
    other.reset();
    test::await(std::move(clearing));
    // Had the clear gone on after its container went, all five would be deleted; the profiles left
    // show that it stopped on the way.
    EXPECT_FALSE(profiles().empty());
    EXPECT_TRUE(logs.lines(LoggerLevel::warning).isEmpty()) << logs.lines().join('\n').toStdString();
}

}  // namespace
}  // namespace quillon
