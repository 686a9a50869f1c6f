/*
 * Drives the host through its method and event channels against a simulated network extension, and
 * checks the answers, the log and what the simulation has stored. Every test that uses a
 * HostHarness builds a fresh one, so entries, logs and listeners do not carry over. Calls go in
 * through call or send; their effects are read from h.network and from the event lists that listen
 * keeps filling. Events may arrive after the call's result, so the tests wait with spinUntil
 * before they look. The last test checks parsing and subtraction of traffic replies without a
 * harness.
 */
#include "host_harness.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace quillon::test {
namespace {

using namespace std::chrono_literals;
using platform::MethodError;
using platform::ProtocolConfiguration;
using platform::SimulatedNetworkExtension;
using platform::VpnStatus;
using Operation = SimulatedNetworkExtension::Operation;

QVariantMap status(const char* word) {
    return {{"status", word}};
}

// The name key is an extra that does not reach the tunnel's options. The configuration text is 16
// bytes long, which the configBytes=16 log check relies on.
QVariantMap startArgs() {
    return {{"configContent", "{\"outbounds\":[]}"}, {"deviceId", "mac_1f"}, {"name", "Managed"}};
}

// Looks at the newest event alone, so it succeeds at once if that event is already there and can
// miss a state passed through between two looks. Such states are searched for in the whole list
// instead.
bool reached(const std::shared_ptr<QVariantList>& events, const QVariant& event) {
    return spinUntil([&] { return !events->isEmpty() && events->last() == event; });
}

// All but the description, provider and provider configuration is fixed, so those three decide how
// setup treats the entry.
SimulatedNetworkExtension::SavedEntry seeded(QString description, QString provider,
                                             QVariantMap configuration) {
    return {{},
            std::move(description),
            true,
            ProtocolConfiguration{ProtocolConfiguration::Kind::tunnelProvider, std::move(provider),
                                  std::move(configuration), "quillon"}};
}

// Serves both as the provider configuration a new entry must get and as the seed that makes an
// existing entry count as current. If the host's version text changes, this has to change with it.
const QVariantMap currentVersion{{"quillonConfigVersion", "quillon-macos-developer-id-v2"}};

TEST(TunnelTest, StartSetsUpTheEntryAndHandsTheSevenOptionsToTheTunnel) {
    HostHarness h;
    auto statuses = h.listen("/service.status");
    ASSERT_TRUE(reached(statuses, status("Stopped")));

    auto started = h.call("start", startArgs());
    ASSERT_TRUE(started.isSuccess());
    EXPECT_EQ(started.value(), QVariant(true));

    const auto saved = h.network.savedEntries();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].localizedDescription, "Quillon");
    EXPECT_TRUE(saved[0].enabled);
    ASSERT_TRUE(saved[0].protocol);
    EXPECT_EQ(saved[0].protocol->providerBundleIdentifier, "com.pelmark.app.PacketTunnel");
    EXPECT_EQ(saved[0].protocol->serverAddress, "quillon");
    EXPECT_EQ(saved[0].protocol->providerConfiguration, currentVersion);

    const auto starts = h.network.startRequests();
    ASSERT_EQ(starts.size(), 1);
    // The whole map is compared, so an extra or a missing option fails. The five switches get
    // values although the call named none.
    EXPECT_EQ(starts[0].options, (QVariantMap{{"configContent", "{\"outbounds\":[]}"},
                                              {"deviceId", "mac_1f"},
                                              {"systemProxyEnabled", false},
                                              {"excludeDefaultRoute", false},
                                              {"autoRouteUseSubRangesByDefault", true},
                                              {"excludeAPNsRoute", false},
                                              {"includeAllNetworks", false}}));

    ASSERT_TRUE(reached(statuses, status("Started")));
    EXPECT_TRUE(statuses->contains(status("Starting")));
    for (const char* line :
         {"[MethodHandler] method start",
          "[VPNManager] connect: requested, configBytes=16, hasDeviceId=true",
          "[VPNManager] setup: loading tunnel managers",
          "[SystemExtensionInstaller] activate: com.pelmark.app.PacketTunnel",
          "[SystemExtensionInstaller] activate: already enabled, skipping submitRequest",
          "[VPNManager] setup: expected providerBundleIdentifier=com.pelmark.app.PacketTunnel, "
          "managers=0",
          "[VPNManager] setup: created manager, status=1",
          "[VPNManager] connect: manager saved and loaded, status=1",
          "[VPNManager] connect: startVPNTunnel returned without throwing",
          "[VPNManager] NEVPNStatusDidChange: 3"})
        EXPECT_TRUE(h.logged(line)) << line;
    EXPECT_EQ(h.extensions.activationRequests(), 0);

    // A held entry is not set up again.
    h.call("stop");
    ASSERT_TRUE(reached(statuses, status("Stopped")));
    EXPECT_TRUE(statuses->contains(status("Stopping")));
    ASSERT_TRUE(h.call("start", QVariantMap{{"configContent", "{}"}}).isSuccess());
    EXPECT_EQ(h.network.savedEntries().size(), 1);
    EXPECT_EQ(h.log().count("[VPNManager] setup: loading tunnel managers"), 1);
    EXPECT_TRUE(h.logged("[VPNManager] connect: requested, configBytes=2, hasDeviceId=false"));
    EXPECT_EQ(h.network.startRequests().last().options.value("deviceId"), QVariant(QString()));
}

// Arguments are checked before anything else, so a refused call leaves neither an entry nor a
// start request behind.
TEST(TunnelTest, StartWithoutAUsableConfigurationIsRefusedWithoutTouchingTheTunnel) {
    HostHarness h;
    // In order: no arguments, a list, bare text, an empty map, a map without configContent, and a
    // number as configContent.
    const QVariant cases[] = {
        QVariant(),
        QVariantList{"{}"},
        QVariant("{}"),
        QVariantMap{},
        QVariantMap{{"deviceId", "mac_1"}},
        QVariantMap{{"configContent", 42}},
    };
    for (const auto& args : cases) {
        auto r = h.call("start", args);
        ASSERT_TRUE(r.isError());
        EXPECT_EQ(r.error(), (MethodError{"INVALID_ARGS", std::nullopt, QVariant()}));
    }
    EXPECT_EQ(h.log().count("[MethodHandler] method start invalid args"), 6);
    EXPECT_TRUE(h.network.savedEntries().isEmpty());
    EXPECT_TRUE(h.network.startRequests().isEmpty());

    // A device identifier that is not text is no device identifier; extra keys are ignored.
    ASSERT_TRUE(h.call("start", QVariantMap{{"configContent", ""}, {"deviceId", 7}, {"name", "P"}})
                    .isSuccess());
    EXPECT_EQ(h.network.startRequests().last().options.value("deviceId"), QVariant(QString()));
    EXPECT_EQ(h.network.startRequests().last().options.value("configContent"), QVariant(QString()));

    for (const char* method : {"Start", "STOP", "connect"})
        EXPECT_TRUE(h.call(method).isNotImplemented()) << method;
    EXPECT_TRUE(h.call("set_path", {}, "/platform").isNotImplemented());
}

// An armed failure is used up by the next matching operation. The steps build on one another: the
// entry left by the starts is the one that the first reset fails to remove and the second removes.
TEST(TunnelTest, FailuresComeBackAsErrorValuesWithTheirDescription) {
    HostHarness h;
    auto alerts = h.listen("/service.alerts");
    ASSERT_TRUE(reached(alerts, status("Stopped")));

    h.network.refuseNextStart({"NEVPNErrorDomain", 5, "Permission denied"});
    auto refused = h.call("start", startArgs());
    EXPECT_EQ(refused.error(),
              (MethodError{"SETUP_CONNECTION", QStringLiteral("Permission denied"), QVariant()}));
    EXPECT_TRUE(h.logged("[VPNManager] connect: startVPNTunnel failed: Permission denied"));
    EXPECT_TRUE(h.logged("[MethodHandler] method start failed: Permission denied"));
    ASSERT_TRUE(reached(alerts, QVariantMap{{"status", "Stopped"},
                                            {"alert", "StartService"},
                                            {"message", "Permission denied"}}));

    // The refusal was for one start, so the same call now succeeds, and a Stopped event without an
    // alert follows.
    ASSERT_TRUE(h.call("start", startArgs()).isSuccess());
    ASSERT_TRUE(reached(alerts, status("Stopped")));

    // setup reads the preferences although an entry is already held, unlike start; that is why
    // this failure reaches it.
    h.network.failNext(Operation::loadAll, {"NEVPNErrorDomain", 5, "Preferences unreadable"});
    EXPECT_EQ(h.call("setup").error(),
              (MethodError{"SETUP", QStringLiteral("Preferences unreadable"), QVariant()}));
    EXPECT_TRUE(h.logged("[MethodHandler] method setup failed: Preferences unreadable"));

    h.network.failNext(Operation::remove, {"NEVPNErrorDomain", 5, "Preferences locked"});
    EXPECT_EQ(h.call("reset").error(),
              (MethodError{"RESET", QStringLiteral("Preferences locked"), QVariant()}));
    EXPECT_EQ(h.network.savedEntries().size(), 1);

    EXPECT_TRUE(h.call("reset").isSuccess());
    EXPECT_TRUE(h.network.savedEntries().isEmpty());
    EXPECT_TRUE(h.logged("[VPNManager] reset: removing all tunnel managers"));
}

// The first matching entry decides, where a match is our description or our provider. If it is
// current it is reused and nothing is removed. If not, the matching entries go, even a current one
// further down, and a new one is added.
TEST(TunnelTest, SetUpKeepsACurrentEntryAndReplacesStaleOnes) {
    const QString expected = HostHarness::extensionId();
    struct Case {
        const char* name;
        QList<SimulatedNetworkExtension::SavedEntry> seeds;
        QStringList kept;  // descriptions left untouched, in order, besides a new entry
        bool creates;
    };
    const Case cases[] = {
        {"first current, second left alone",
         {seeded("Quillon", expected, currentVersion), seeded("Quillon", expected, {})},
         {"Quillon", "Quillon"},
         false},
        {"first without the version",
         {seeded("Quillon", expected, {}), seeded("Other", "x", {})},
         {"Other"},
         true},
        {"first with another version",
         {seeded("Quillon", expected, {{"quillonConfigVersion", "v1"}}),
          seeded("Quillon", expected, currentVersion)},
         {},
         true},
        {"version that is not text",
         {seeded("Quillon", expected, {{"quillonConfigVersion", 2}})},
         {},
         true},
        {"our description, another provider",
         {seeded("Quillon", "com.other.Tunnel", {})},
         {},
         true},
        {"our provider, another description", {seeded("Old name", expected, {})}, {}, true},
        {"neither", {seeded("Work VPN", "com.work.Tunnel", currentVersion)}, {"Work VPN"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HostHarness h;
        for (const auto& s : c.seeds) h.network.seedEntry(s);
        const auto before = h.network.savedEntries();
        ASSERT_TRUE(h.call("setup").isSuccess());
        const auto after = h.network.savedEntries();
        QStringList descriptions;
        for (const auto& e : after) descriptions << e.localizedDescription;
        EXPECT_EQ(descriptions, c.creates ? c.kept + QStringList{"Quillon"} : c.kept);
        // Seeds not kept must have been removed. For the case with another version that is 2 - 0 =
        // 2 log lines, for the neither case 1 - 1 = 0.
        const int removed = before.size() - c.kept.size();
        EXPECT_EQ(h.log().count("[VPNManager] setup: removing stale manager"),
                  c.creates ? removed : 0);
        EXPECT_EQ(h.logged("[VPNManager] setup: reusing existing manager, status=1"), !c.creates);
        // Equal descriptions could also come from deleting and making anew; equal ids rule that
        // out.
        if (!c.creates) {
            ASSERT_EQ(after.size(), before.size());
            for (int i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].id, before[i].id);
        }
    }
}

// A reset comes in while a start waits for its save. Once the save is let go, the start must
// notice that its entry is gone and end with an error.
TEST(TunnelTest, ResetWhileAConnectWaitsEndsTheConnect) {
    HostHarness h;
    ASSERT_TRUE(h.call("setup").isSuccess());
    // Held after the setup, so that setup's own save goes through and the one caught belongs to
    // the start.
    h.network.holdCompletions(Operation::save);
    // send hands back a slot that is filled later; call would wait for an answer that cannot come
    // while the save is held.
    auto start = h.send("start", startArgs());
    ASSERT_TRUE(spinUntil([&] { return h.network.heldCompletions(Operation::save) == 1; }));

    ASSERT_TRUE(h.call("reset").isSuccess());
    EXPECT_TRUE(h.network.savedEntries().isEmpty());
    h.network.releaseCompletions(Operation::save);
    ASSERT_TRUE(spinUntil([&] { return start->has_value(); }));
    EXPECT_EQ((*start)->error(),
              (MethodError{"SETUP_CONNECTION", QStringLiteral("Tunnel manager unavailable"),
                           QVariant()}));
    EXPECT_TRUE(h.network.startRequests().isEmpty());
    EXPECT_TRUE(h.network.savedEntries().isEmpty());
}

TEST(TunnelTest, StatusEventsFollowEveryAssignmentForTheNewestListener) {
    HostHarness h;
    auto first = h.listen("/service.status");
    ASSERT_TRUE(reached(first, status("Stopped")));
    // The second listener takes the stream over; the first keeps the single event it had, as
    // checked below.
    auto second = h.listen("/service.status");
    ASSERT_TRUE(reached(second, status("Stopped")));

    // Set-up assigns the entry's status; the notification after its save repeats it.
    ASSERT_TRUE(h.call("setup").isSuccess());
    // One event comes from listening, one from setup's assignment and one from the notification.
    // They are equal, so repeats are passed on rather than filtered.
    ASSERT_TRUE(spinUntil([&] { return second->size() >= 3; }));
    EXPECT_EQ(second->mid(0, 3),
              (QVariantList{status("Stopped"), status("Stopped"), status("Stopped")}));
    EXPECT_EQ(first->size(), 1);

    auto stats = h.listen("/stats");
    ASSERT_TRUE(h.call("start", startArgs()).isSuccess());
    ASSERT_TRUE(reached(second, status("Started")));
    const QVariantMap zero{
        {"uplink", 0}, {"downlink", 0}, {"uplink-total", 0}, {"downlink-total", 0}};
    ASSERT_TRUE(spinUntil([&] {
        return !stats->isEmpty() && stats->last().toMap().value("uplink-total").toLongLong() > 0;
    }));

    // Posted first, the foreign notification would show in the count if it had an effect: before +
    // 2 has room for Starting and Started alone.
    const int before = second->size();
    h.network.postForeignNotification();
    h.network.reassert();
    ASSERT_TRUE(reached(second, status("Starting")));
    EXPECT_TRUE(h.logged("[VPNManager] NEVPNStatusDidChange: 4"));
    QVariantMap zeroed;
    for (auto it = zero.begin(); it != zero.end(); ++it)
        zeroed.insert(it.key(), QVariant::fromValue(qint64(0)));
    EXPECT_TRUE(stats->contains(QVariant(zeroed)));
    ASSERT_TRUE(reached(second, status("Started")));
    EXPECT_EQ(second->size(), before + 2);  // the foreign notification changed nothing

    h.cancel("/service.status");
    spin(30ms);
    const int afterCancel = second->size();
    h.call("stop");
    // With no listener attached, the stop has to be read from the simulation itself.
    ASSERT_TRUE(spinUntil([&] {
        return h.network.tunnelStatus(h.network.savedEntries()[0].id) == VpnStatus::disconnected;
    }));
    spin(30ms);
    EXPECT_EQ(second->size(), afterCancel);
    // The status was kept up to date without a listener, so a new one gets Stopped and not the
    // Started that was last sent.
    auto again = h.listen("/service.status");
    ASSERT_TRUE(reached(again, status("Stopped")));
}

// Ten replies are queued and four are usable. A usable one gives an event with its totals and
// their increase over the previous usable one.
TEST(TunnelTest, StatsCarryTheIncreaseBetweenUsableReplies) {
    HostHarness h;
    auto stats = h.listen("/stats");
    auto statuses = h.listen("/service.status");
    ASSERT_TRUE(spinUntil([&] { return !stats->isEmpty(); }));
    EXPECT_EQ(stats->first(), QVariant(QVariantMap{{"uplink", qint64(0)},
                                                   {"downlink", qint64(0)},
                                                   {"uplink-total", qint64(0)},
                                                   {"downlink-total", qint64(0)}}));
    // Queued before the start, so that the first poll takes the first reply. The six to be passed
    // over have a third number, stray text, a space, a line break, nothing in them, or are missing
    // altogether.
    h.network.queueProviderReplies({QByteArray("100,200"), QByteArray("1,2,3"), QByteArray("1x,2"),
                                    QByteArray(" 1,2"), QByteArray("1,2\n"), QByteArray(),
                                    std::nullopt, QByteArray("+150,180"), QByteArray("-5,0"),
                                    QByteArray("9223372036854775807,0")});
    const int before = stats->size();
    ASSERT_TRUE(h.call("start", startArgs()).isSuccess());
    ASSERT_TRUE(reached(statuses, status("Started")));
    auto event = [](qint64 up, qint64 down, qint64 upTotal, qint64 downTotal) {
        return QVariant(QVariantMap{{"uplink", up},
                                    {"downlink", down},
                                    {"uplink-total", upTotal},
                                    {"downlink-total", downTotal}});
    };
    const qint64 max = std::numeric_limits<qint64>::max();
    const QVariant last = event(max, 0, max, 0);
    ASSERT_TRUE(spinUntil([&] { return stats->contains(last); }));
    // Polls go on every 20 ms: once the queue is used up the tunnel answers
    // with its own growing totals, and a loaded machine may hand several of
    // them over before the wait above looks. Only the queued replies count.
    const QVariantList polled = stats->mid(before, stats->indexOf(last) - before + 1);
    const auto text = [](const QVariant& e) {
        const QVariantMap m = e.toMap();
        return QStringLiteral("%1/%2 of %3/%4")
            .arg(m.value("uplink").toLongLong())
            .arg(m.value("downlink").toLongLong())
            .arg(m.value("uplink-total").toLongLong())
            .arg(m.value("downlink-total").toLongLong());
    };
    // The first reply has nothing before it, so its increase is 0. Next, 150 - 100 = 50 up, while
    // 180 - 200 is negative and becomes 0. A total of -5 is below 150 and gives 0 too. From -5 to
    // the maximum would not fit in qint64 and stops at the maximum.
    const QVariantList usable{event(0, 0, 100, 200), event(50, 0, 150, 180), event(0, 0, -5, 0), last};
    QStringList seen, expected, others;
    for (const auto& e : usable) expected << text(e);
    // Everything else assigned must be a zeroing (at connect, and while
    // connecting): an unusable reply changes nothing.
    for (const auto& e : polled) (usable.contains(e) ? seen : others) << text(e);
    // Zeroings are dropped whatever their number; a single other event fails the check.
    others.removeAll(text(event(0, 0, 0, 0)));
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(others, QStringList());
}

TEST(TunnelTest, StatsReplyGrammarAndIncrease) {
    using S = VPNManagerTrafficStats;
    const qint64 max = std::numeric_limits<qint64>::max(), min = std::numeric_limits<qint64>::min();
    EXPECT_EQ(S::parseReply("100,200"), (std::pair<qint64, qint64>{100, 200}));
    EXPECT_EQ(S::parseReply("+5,-0"), (std::pair<qint64, qint64>{5, 0}));
    EXPECT_EQ(S::parseReply("-9223372036854775808,9223372036854775807"),
              (std::pair<qint64, qint64>{min, max}));
    // Refused are missing or extra parts, spaces, doubled or lone signs, hexadecimal, overflow, a
    // non-ASCII digit and another separator.
    for (const char* bad : {"", ",", "1,", ",2", "1,2,3", "1 ,2", "1,2 ", "++1,2", "+-1,2", "-,2",
                            "1,0x2", "1,9223372036854775808", "١,2", "1;2"})
        EXPECT_FALSE(S::parseReply(bad)) << bad;
    EXPECT_EQ(S::increase(150, 100), 50);
    EXPECT_EQ(S::increase(180, 200), 0);
    // The true difference is 5 above the maximum, so the result stops there; min - 5 below would
    // underflow and gives 0.
    EXPECT_EQ(S::increase(max, -5), max);
    EXPECT_EQ(S::increase(min, 5), 0);
    EXPECT_EQ(S::increase(max, min), max);
}

}  // namespace
}  // namespace quillon::test
