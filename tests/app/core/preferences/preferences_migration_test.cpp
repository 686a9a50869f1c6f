/*
 * Runs the preferences migration over a memory store filled with chosen values and compares the
 * whole contents afterwards, so a leftover key fails a test just as a missing one does. The tests
 * cover the table of conversions, the log of a run and of the idle one after it, and a sweep that
 * cuts a run off at each change in turn. InterruptedStore makes the cut by counting writes and
 * removals together and refusing the one at failAt.
 */
#include "core/preferences/preferences_migration.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "log_capture.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace quillon {
namespace {

using platform::StoredValue;
using Values = std::map<QString, StoredValue>;

// A memory store whose n-th change (counting writes and removals) fails.
class InterruptedStore : public platform::MemoryKeyValueStore {
public:
    // Counted from 1. The default 0 refuses nothing, because the counter is raised before it is
    // compared.
    int failAt = 0;
    int changes = 0;
    QCoro::Task<bool> set(QString key, StoredValue value) override {
        // The refused change answers false and leaves the values as they were. Later changes go
        // through again, as the counter has moved past failAt.
        if (++changes == failAt) co_return false;
        co_return co_await MemoryKeyValueStore::set(key, std::move(value));
    }
    QCoro::Task<bool> remove(QString key) override {
        if (++changes == failAt) co_return false;
        co_return co_await MemoryKeyValueStore::remove(key);
    }
};

std::shared_ptr<InterruptedStore> storeWith(const Values& values) {
    auto store = std::make_shared<InterruptedStore>();
    for (const auto& [k, v] : values) test::await(store->set(k, v));
    // Filling the store went through set() and was counted; starting again from 0 makes change 1
    // the first one the migration makes.
    store->changes = 0;
    return store;
}

Values contents(const platform::KeyValueStore& store) {
    Values out;
    // The dereference relies on the key having just come from keys(), with nothing removed in
    // between.
    for (const auto& key : store.keys()) out.emplace(key, *store.get(key));
    return out;
}

// The failure's text when the run fails. (Awaiting a task that throws would
// never return.)
std::optional<QString> migrate(std::shared_ptr<platform::KeyValueStore> store) {
    // The store comes in as a parameter and not as a capture: parameters are moved into the
    // coroutine's own frame, so it does not depend on the temporary lambda object.
    return test::await(
        [](std::shared_ptr<platform::KeyValueStore> s) -> QCoro::Task<std::optional<QString>> {
            try {
                co_await PreferencesMigration(s).migrate();
            } catch (const FailureException& e) {
                co_return e.failure().toString();
            }
            co_return std::nullopt;
        }(std::move(store)));
}

// For runs that are expected to succeed. It awaits the migration directly, while migrate() above
// is the way to see a failure as a value.
Values migrated(const Values& before) {
    auto store = storeWith(before);
    test::await(PreferencesMigration(store).migrate());
    return contents(*store);
}

const StoredValue v1 = qint64(1);

TEST(PreferencesMigration, VersionZeroBecomesVersionOne) {
    struct Case {
        const char* what;
        Values before;
        Values after;
    };
    // Some rows are easy to misread. Under an old dns key "preferIpv6" becomes "prefer_ipv6", but
    // "prefer_ipv6" itself is no old spelling there and ends as an empty text. The port 53 from
    // localDns-port overwrites the 6450 already under direct-port. Values of an unexpected kind
    // stay under their old key, though the version still becomes 1.
    const std::vector<Case> cases = {
        {"nothing to migrate",
         {{"locale", QString("fr")}},
         {{"locale", QString("fr")}, {"preferences_version", v1}}},
        {"old service mode",
         {{"service-mode", QString("tun")}},
         {{"service-mode", QString("vpn")}, {"preferences_version", v1}}},
        {"camel-case service mode",
         {{"service-mode", QString("systemProxy")}},
         {{"service-mode", QString("system-proxy")}, {"preferences_version", v1}}},
        {"current service mode",
         {{"service-mode", QString("proxy")}},
         {{"service-mode", QString("proxy")}, {"preferences_version", v1}}},
        {"renamed dns strategies",
         {{"remote-domain-dns-strategy", QString("auto")},
          {"direct-domain-dns-strategy", QString("preferIpv6")}},
         {{"remote-dns-domain-strategy", QString("")},
          {"direct-dns-domain-strategy", QString("prefer_ipv6")},
          {"preferences_version", v1}}},
        {"current name under the old dns key",
         {{"remote-domain-dns-strategy", QString("prefer_ipv6")}},
         {{"remote-dns-domain-strategy", QString("")}, {"preferences_version", v1}}},
        {"port replaces an earlier one",
         {{"localDns-port", qint64(53)}, {"direct-port", qint64(6450)}},
         {{"direct-port", qint64(53)}, {"preferences_version", v1}}},
        {"unused keys go",
         {{"execute-config-as-is", true},
          {"enable-tun", false},
          {"set-system-proxy", true},
          {"cron_profiles_update", QString("x")}},
         {{"preferences_version", v1}}},
        {"values of another kind stay",
         {{"service-mode", qint64(2)}, {"localDns-port", QString("53")}},
         {{"service-mode", qint64(2)},
          {"localDns-port", QString("53")},
          {"preferences_version", v1}}},
        {"version of another kind starts over",
         {{"preferences_version", QString("1")}, {"service-mode", QString("tun")}},
         {{"preferences_version", v1}, {"service-mode", QString("vpn")}}},
        {"version below zero starts over",
         {{"preferences_version", qint64(-3)}},
         {{"preferences_version", v1}}},
        {"newer version is left alone",
         {{"preferences_version", qint64(2)}, {"service-mode", QString("tun")}},
         {{"preferences_version", qint64(2)}, {"service-mode", QString("tun")}}},
    };
    for (const auto& c : cases) EXPECT_EQ(migrated(c.before), c.after) << c.what;
}

TEST(PreferencesMigration, Ipv6ModeNames) {
    // Current names pass through unchanged and four old ones are translated. Matching respects
    // case, so "Prefer" is an unknown text and ends at ipv4_only, not at prefer_ipv6.
    const std::vector<std::pair<QString, QString>> names = {
        {"ipv4_only", "ipv4_only"}, {"prefer_ipv4", "prefer_ipv4"},
        {"ipv6_only", "ipv6_only"}, {"prefer_ipv6", "prefer_ipv6"},
        {"disable", "ipv4_only"},   {"enable", "prefer_ipv4"},
        {"prefer", "prefer_ipv6"},  {"only", "ipv6_only"},
        {"Prefer", "ipv4_only"},    {"", "ipv4_only"},
    };
    for (const auto& [old, now] : names)
        EXPECT_EQ(migrated({{"ipv6-mode", old}}).at("ipv6-mode"), StoredValue(now))
            << old.toStdString();
}

TEST(PreferencesMigration, LogsTheRunAndLaterStartsDoNothing) {
    test::LogCapture logs;
    auto store = storeWith({{"service-mode", QString("tun")},
                            {"ipv6-mode", QString("prefer")},
                            {"remote-domain-dns-strategy", QString("auto")},
                            {"localDns-port", qint64(53)}});
    test::await(PreferencesMigration(store).migrate());
    auto lines = logs.lines();
    ASSERT_FALSE(lines.isEmpty());
    // takeLast() also removes the timing line, whose number differs between runs, so the remaining
    // lines can be compared exactly.
    EXPECT_TRUE(QRegularExpression("^Debug PreferencesMigration: migration took \\[\\d+\\]ms$")
                    .match(lines.takeLast())
                    .hasMatch());
    EXPECT_EQ(
        lines,
        (QStringList{
            "Debug PreferencesMigration: migrating from v[0] to v[1]",
            "Debug PreferencesMigration: step [0](v1)",
            "Debug PreferencesVersion1Migration: changing service-mode from [tun] to [vpn]",
            "Debug PreferencesVersion1Migration: changing ipv6-mode from [prefer] to [prefer_ipv6]",
            "Debug PreferencesVersion1Migration: changing [remote-domain-dns-strategy] = [auto] to "
            "[remote-dns-domain-strategy] = []",
            "Debug PreferencesVersion1Migration: changing [localDns-port] to [direct-port]",
        }));

    // Clearing here leaves only the second run's lines for the comparison below.
    logs.clear();
    const auto before = contents(*store);
    test::await(PreferencesMigration(store).migrate());
    EXPECT_EQ(logs.lines(),
              QStringList{"Debug PreferencesMigration: already using the latest version (v1)"});
    EXPECT_EQ(contents(*store), before);
}

TEST(PreferencesMigration, NewerVersionStillLogsTheRun) {
    test::LogCapture logs;
    test::await(PreferencesMigration(storeWith({{"preferences_version", qint64(2)}})).migrate());
    const auto lines = logs.lines();
    // Version 2 is above the target 1. The run logs its start and its duration with no step
    // between them, and it does not take the "already using the latest version" way out, which is
    // for an equal version.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Debug PreferencesMigration: migrating from v[2] to v[1]");
    EXPECT_TRUE(lines[1].startsWith("Debug PreferencesMigration: migration took ["));
}

// Wherever a run is cut off, the next run ends where an uninterrupted one
// would have, and nothing is lost in between.
TEST(PreferencesMigration, RunAfterAnInterruptedOneEndsTheSame) {
    const Values before = {
        {"service-mode", QString("systemProxy")},
        {"ipv6-mode", QString("prefer")},
        {"remote-domain-dns-strategy", QString("preferIpv4")},
        {"direct-domain-dns-strategy", QString("ipv6Only")},
        {"localDns-port", qint64(53)},
        {"enable-tun", true},
    };
    const Values expected = migrated(before);
    // The loop has no bound of its own: it ends at the first failAt beyond the last change of a
    // full run, when nothing is refused any more. If a full run makes n changes, there are n cut
    // runs and then one whole run.
    for (int failAt = 1;; ++failAt) {
        auto store = storeWith(before);
        store->failAt = failAt;
        const auto failure = migrate(store);
        if (!failure) {
            EXPECT_EQ(contents(*store), expected);
            break;  // no change left to fail
        }
        EXPECT_TRUE(failure->startsWith("could not ")) << failure->toStdString();
        const auto left = contents(*store);
        // At every cut a moved value must exist under its old or its new key. This holds only if
        // the new key is written before the old one is removed.
        EXPECT_TRUE(left.contains("localDns-port") || left.contains("direct-port")) << failAt;
        EXPECT_TRUE(left.contains("remote-domain-dns-strategy") ||
                    left.contains("remote-dns-domain-strategy"));
        // Lifts the refusal so that a second run can finish on the same half-migrated store. The
        // change counter need not be reset, as it is already past 0.
        store->failAt = 0;
        EXPECT_EQ(migrate(store), std::nullopt);
        EXPECT_EQ(contents(*store), expected) << "cut off at change " << failAt;
    }
}

}  // namespace
}  // namespace quillon
