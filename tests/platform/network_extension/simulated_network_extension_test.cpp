/*
 * Drives SimulatedNetworkExtension the way an app would: make an entry, save it, start its tunnel,
 * exchange messages and watch the status. Completions and status notices arrive on other threads,
 * so Waiter and Statuses store them under a mutex while the test thread spins until they show up.
 * An entry has to be saved and enabled before its tunnel can start, which savedEntry() arranges
 * for the tests.
 */
#include "support/support.hpp"

#include "network_extension/simulated_network_extension.hpp"

#include <gtest/gtest.h>

#include <QThread>

#include <mutex>

namespace quillon::platform {
namespace {

using namespace std::chrono_literals;

// Waits on the UI thread for a framework completion that arrives elsewhere.
template <class T>
struct Waiter {
    // Guards value and thread, which the completion sets together.
    std::mutex mutex;
    std::optional<T> value;
    QThread* thread = nullptr;
    void set(T v) {
        std::lock_guard lock(mutex);
        value = std::move(v);
        thread = QThread::currentThread();
    }
    // Takes the lock only for each check, never while spinning, so that set() can get in from its
    // own thread.
    T get() {
        EXPECT_TRUE(test::spinUntil([&] {
            std::lock_guard lock(mutex);
            return value.has_value();
        }));
        std::lock_guard lock(mutex);
        return *value;
    }
};

// Empty on success, so callers check a good save with EXPECT_FALSE. The completion writes to w by
// reference and therefore has to arrive before get() returns.
std::optional<TunnelError> save(TunnelEntry& entry) {
    Waiter<std::optional<TunnelError>> w;
    entry.saveToPreferences([&](auto e) { w.set(e); });
    return w.get();
}

std::vector<std::shared_ptr<TunnelEntry>> loadAll(NetworkExtension& ne) {
    Waiter<std::vector<std::shared_ptr<TunnelEntry>>> w;
    ne.loadAllFromPreferences([&](auto entries, auto) { w.set(entries); });
    return w.get();
}

std::shared_ptr<TunnelEntry> savedEntry(NetworkExtension& ne) {
    auto entry = ne.makeEntry();
    entry->setLocalizedDescription("Quillon");
    entry->setEnabled(true);
    // The configuration mixes a string and a number, so the reload test covers both.
    entry->setProtocolConfiguration(
        ProtocolConfiguration{ProtocolConfiguration::Kind::tunnelProvider, "x.PacketTunnel",
                              QVariantMap{{"quillonConfigVersion", "v2"}, {"n", 2}}, "quillon"});
    EXPECT_FALSE(save(*entry));
    return entry;
}

// Statuses as notified, with the thread they came on.
struct Statuses {
    std::mutex mutex;
    QList<VpnStatus> seen;
    bool offUiThread = true;
    // Declared last and so destroyed first: the observation ends before the mutex and list that
    // its callback uses.
    std::unique_ptr<StatusObservation> observation;

    explicit Statuses(NetworkExtension& ne) {
        observation = ne.observeStatusChanges([this](const StatusChange& c) {
            std::lock_guard lock(mutex);
            seen << c.status;
            // Starts true and can only turn false, so a single notice on the UI thread is
            // remembered.
            offUiThread = offUiThread && QThread::currentThread() != qApp->thread();
        });
    }
    // Compares the whole history, so an extra, repeated or misordered status fails as surely as a
    // missing one.
    bool reached(const QList<VpnStatus>& expected) {
        return test::spinUntil([&] {
            std::lock_guard lock(mutex);
            return seen == expected;
        });
    }
};

TEST(SimulatedNetworkExtensionTest, SavedEntriesOutliveTheProcess) {
    test::TempHome home;
    const QString file = home.file("config/vpn-preferences.json");
    {
        SimulatedNetworkExtension ne(file);
        savedEntry(ne);
    }
    // A second instance on the same file shares no memory with the first, so the entry has to come
    // from disk.
    SimulatedNetworkExtension again(file);
    auto entries = loadAll(again);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]->localizedDescription(), "Quillon");
    EXPECT_TRUE(entries[0]->isEnabled());
    const auto protocol = entries[0]->protocolConfiguration();
    ASSERT_TRUE(protocol);
    EXPECT_EQ(protocol->providerBundleIdentifier, "x.PacketTunnel");
    EXPECT_EQ(protocol->serverAddress, "quillon");
    EXPECT_EQ(protocol->providerConfiguration.value("quillonConfigVersion"), QVariant("v2"));
    EXPECT_EQ(protocol->providerConfiguration.value("n").toInt(), 2);
    EXPECT_EQ(entries[0]->connection()->status(), VpnStatus::disconnected);
}

TEST(SimulatedNetworkExtensionTest, TheTunnelComesUpOnlyWithAJsonObjectAndCountsTraffic) {
    SimulatedNetworkExtension ne;
    ne.setConnectDelay(10ms);
    Statuses statuses(ne);
    auto entry = savedEntry(ne);
    ASSERT_TRUE(statuses.reached({VpnStatus::disconnected}));  // the save made its connection valid

    // The start call itself reports no error for a JSON array; the failure shows only afterwards,
    // as connecting falling back to disconnected.
    EXPECT_FALSE(entry->connection()->startTunnel({{"configContent", "[1, 2]"}}));
    ASSERT_TRUE(statuses.reached(
        {VpnStatus::disconnected, VpnStatus::connecting, VpnStatus::disconnected}));

    // The same call with a JSON object reaches connected. The list keeps growing, so the three
    // earlier statuses are expected again in front.
    EXPECT_FALSE(entry->connection()->startTunnel({{"configContent", "{\"outbounds\": []}"}}));
    ASSERT_TRUE(
        statuses.reached({VpnStatus::disconnected, VpnStatus::connecting, VpnStatus::disconnected,
                          VpnStatus::connecting, VpnStatus::connected}));
    EXPECT_TRUE(statuses.offUiThread);

    QList<QByteArray> replies;
    for (int i = 0; i < 2; ++i) {
        Waiter<std::optional<QByteArray>> w;
        EXPECT_FALSE(entry->connection()->sendProviderMessage("stats", [&](auto r) { w.set(r); }));
        // A missing reply becomes "none", which splits into one part and fails the size checks
        // below.
        replies << w.get().value_or("none");
        EXPECT_NE(w.thread, qApp->thread());
    }
    // A reply is two numbers joined by a comma, and both must have grown by the second request.
    const auto first = replies[0].split(','), second = replies[1].split(',');
    ASSERT_EQ(first.size(), 2);
    ASSERT_EQ(second.size(), 2);
    EXPECT_GT(second[0].toLongLong(), first[0].toLongLong());
    EXPECT_GT(second[1].toLongLong(), first[1].toLongLong());

    ne.dropConnection();
    ASSERT_TRUE(
        test::spinUntil([&] { return entry->connection()->status() == VpnStatus::disconnected; }));
    // Once the tunnel is down, the message is refused through the return value, so no reply
    // handler is needed.
    EXPECT_TRUE(entry->connection()->sendProviderMessage("stats", {}));
}

TEST(SimulatedNetworkExtensionTest, ScriptedRefusalsAndFailures) {
    SimulatedNetworkExtension ne;
    auto entry = savedEntry(ne);
    ne.refuseNextStart({"NEVPNErrorDomain", 5, "no permission"});
    const auto refused = entry->connection()->startTunnel({{"configContent", "{}"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->localizedDescription, "no permission");
    // A refused start is not recorded as a request.
    EXPECT_TRUE(ne.startRequests().isEmpty());

    entry->setEnabled(false);
    // The disabled flag is saved first, and the start that follows is then refused.
    EXPECT_FALSE(save(*entry));
    EXPECT_EQ(entry->connection()->startTunnel({})->code,
              SimulatedNetworkExtension::configurationDisabled().code);

    ne.failNext(SimulatedNetworkExtension::Operation::save, {"NEVPNErrorDomain", 5, "disk full"});
    auto unsaved = ne.makeEntry();
    EXPECT_EQ(save(*unsaved)->localizedDescription, "disk full");
    // Only the entry from savedEntry() counts; the failed save added nothing, so starting the
    // unsaved entry reports an invalid configuration.
    EXPECT_EQ(ne.savedEntries().size(), 1);
    EXPECT_EQ(unsaved->connection()->startTunnel({})->code,
              SimulatedNetworkExtension::configurationInvalid().code);
}

}  // namespace
}  // namespace quillon::platform
