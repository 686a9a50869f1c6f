/*
 * Checks the layer above single entries: the holders a container makes for each key, the debug
 * flag, and the accessor that opens the settings store. The fixture's tests run on memory; others
 * build their own container over a memory store, a JSON file or the default file in a temporary
 * home. A holder takes the stored value when it is made and later follows its own updates, so the
 * order of store writes and get() calls decides what a test sees.
 */
#include "core/preferences/debug_mode_notifier.hpp"
#include "core/preferences/general_preferences.hpp"
#include "key_value_store/json_file_key_value_store.hpp"
#include "preferences_fixture.hpp"

#include <QDir>
#include <QFile>

namespace quillon {
namespace {

using platform::StoredValue;

class PreferencesNotifierTest : public test::PreferencesFixture {};

TEST_F(PreferencesNotifierTest, OneHolderPerKeyReadOnlyWhenMade) {
    put("silent_start", true);
    auto& holder = Preferences::silentStart().get(container);
    EXPECT_TRUE(holder.state());
    // A second accessor, made separately with the same key, leads to the same object: a holder is
    // identified by its key and not by the accessor.
    const auto again = PreferencesNotifier<bool>::create({.key = "silent_start"});
    EXPECT_EQ(&again.get(container), &holder);

    put("silent_start", false);  // another path: the holder does not see it
    EXPECT_TRUE(holder.state());
    EXPECT_EQ(holder.describeState(), "true");
}

TEST_F(PreferencesNotifierTest, DefaultFunctionSeesTheContainer) {
    const auto answer = PreferencesNotifier<int>::create(
        {.key = "answer",
         .defaultValue = 1,
         .defaultValueFunction = [](Container& c) -> std::optional<int> {
             // The fixture's container is a dev one, so the function answers 42, and that goes
             // before the plain default 1.
             return c.environment() == Environment::dev ? std::optional(42) : std::nullopt;
         }});
    EXPECT_EQ(answer.get(container).state(), 42);
}

TEST_F(PreferencesNotifierTest, FailedWriteKeepsStateAndRaisesNothing) {
    auto& holder = Preferences::windowMaximized().get(container);
    store->setFailWrites(true);
    // The refused write still lets the update finish without throwing. The state follows only a
    // write that succeeded, as the second update shows.
    test::await(holder.update(true));
    EXPECT_FALSE(holder.state());
    store->setFailWrites(false);
    test::await(holder.update(true));
    EXPECT_TRUE(holder.state());
}

TEST_F(PreferencesNotifierTest, AutoDisposeHolderIsReadAgainAfterRelease) {
    const auto notice = PreferencesNotifier<bool>::createAutoDispose(
        {.key = "disable_experimental_feature_notice"});
    {
        // The ref keeps the holder in use; leaving this block lets it go.
        auto [holder, ref] = notice.watch(container);
        EXPECT_FALSE(holder->state());
        // Written past the holder, which must not pick it up while it is still watched. Only the
        // holder made after the release reads it.
        put("disable_experimental_feature_notice", true);
        test::spin();
        EXPECT_FALSE(holder->state());
    }
    // Lets the event loop carry out the disposal before the container is asked about the holder.
    test::spin();
    EXPECT_FALSE(
        container.contains<PreferencesNotifier<bool>>("disable_experimental_feature_notice"));
    auto [holder, ref] = notice.watch(container);
    EXPECT_TRUE(holder->state());
}

TEST_F(PreferencesNotifierTest, LaterOfTwoUpdatesInFlightDecides) {
    test::TempHome home;
    auto json = std::make_shared<platform::JsonFileKeyValueStore>(home.file("preferences.json"));
    const auto entry = PreferencesEntry<QString>(json, {.key = "k"});
    Container c(Environment::dev);
    c.overrideWith<PreferencesStore>(
        [json](Container& cc) { return PreferencesStore::opened(cc, json); });
    const auto accessor = PreferencesNotifier<QString>::create({.key = "k"});
    auto& holder = accessor.get(c);
    QStringList published;
    QObject::connect(&holder, &Holder::changed, [&] { published << holder.state(); });
    // Both updates are started before either is awaited, so they are in flight together. The
    // published states and the final stored value must both follow the order of the calls.
    auto first = holder.update("first");
    auto second = holder.update("second");
    test::await(std::move(first));
    test::await(std::move(second));
    EXPECT_EQ(published, (QStringList{"first", "second"}));
    EXPECT_EQ(entry.read(), "second");
}

TEST(DebugModeNotifier, FollowsTheEnvironmentUntilStored) {
    for (auto [environment, expected] :
         {std::pair{Environment::dev, true}, std::pair{Environment::prod, false}}) {
        auto store = std::make_shared<platform::MemoryKeyValueStore>();
        Container c(environment);
        c.overrideWith<PreferencesStore>(
            [store](Container& cc) { return PreferencesStore::opened(cc, store); });
        // Nothing is stored yet, so the flag is true in dev and false in prod. Storing the
        // opposite next makes sure that the second check cannot be met by the environment's
        // default.
        EXPECT_EQ(c.get<DebugModeNotifier>().state(), expected);
        test::await(store->set("debug_mode", !expected));
        c.get<PreferencesStore>().refresh();  // a changed accessor rebuilds the flag
        EXPECT_EQ(c.get<DebugModeNotifier>().state(), !expected);
    }
}

TEST(PreferencesStore, OpensTheFileInTheSupportFolder) {
    test::TempHome home;
    test::LogCapture logs;
    {
        Container c(Environment::dev);
        auto& accessor = c.get<PreferencesStore>();
        auto store = test::await(accessor.future());
        ASSERT_TRUE(store.has_value());
        EXPECT_TRUE(test::await(accessor.store().set("k", qint64(3))));
        // The accessor is a temporary, but the reference stays valid because the container owns
        // the holder.
        auto& holder = PreferencesNotifier<int>::create({.key = "k"}).get(c);
        EXPECT_EQ(holder.state(), 3);
    }
    EXPECT_EQ(logs.lines(), QStringList{"Debug preferences: initializing preferences"});
    // The container has gone with the block above, so a second store opened on the same path has
    // to find the value in the file.
    platform::JsonFileKeyValueStore reopened(home.file("support/preferences.json"));
    EXPECT_EQ(reopened.get("k"), StoredValue(qint64(3)));
}

TEST(PreferencesStore, DamagedFileIsReportedAndSetAside) {
    test::TempHome home;
    test::LogCapture logs;
    QDir().mkpath(home.file("support"));
    QFile file(home.file("support/preferences.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{oops");
    file.close();

    Container c(Environment::dev);
    ASSERT_TRUE(test::await(c.get<PreferencesStore>().future()).has_value());
    // Opening succeeds in spite of the damage and starts with no keys.
    EXPECT_TRUE(c.get<PreferencesStore>().store().keys().isEmpty());
    const auto warnings = logs.lines(LoggerLevel::warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("preferences: preferences file was damaged"))
        << warnings[0].toStdString();
    EXPECT_EQ(QDir(home.file("support")).entryList({"preferences.json.corrupt-*"}).size(), 1);
}

TEST(PreferencesStore, FailingToOpenFailsTheAccessorAndHolders) {
    test::TempHome home;
    test::LogCapture logs;
    QFile blocker(home.file("support"));  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    Container c(Environment::dev);
    auto& accessor = c.get<PreferencesStore>();
    // The future ends without a value and does not throw. The exceptions come afterwards, from
    // store() and from making a holder, both of which need an open store at once.
    EXPECT_FALSE(test::await(accessor.future()).has_value());
    EXPECT_THROW(accessor.store(), std::logic_error);
    EXPECT_THROW(Preferences::introCompleted().get(c), std::logic_error);
    EXPECT_EQ(logs.lines(), (QStringList{"Debug preferences: initializing preferences",
                                         "Error preferences: error initializing preferences"}));
    ASSERT_TRUE(logs.records().back().error);
}

}  // namespace
}  // namespace quillon
