/*
 * Finds or creates one tunnel entry in the system's preferences and drives the tunnel through it.
 * connect() runs setup() when no entry is held, then saves, reloads and starts; status changes and
 * stats replies are posted to the UI thread and end in the observables. Other calls can run during
 * a co_await, so setup() and connect() note m_resets at the start and give up when a reset() has
 * meanwhile begun removing entries.
 */
#include "vpn_manager.hpp"

#include "completion.hpp"
#include "system_extension_installer.hpp"

namespace quillon {
namespace {

using platform::TunnelError;
using platform::VpnStatus;

const QString entryDescription = QStringLiteral("Quillon");
const QString versionKey = QStringLiteral("quillonConfigVersion");
// Stored in the entry that setup() creates. With a changed value here, an entry saved earlier no
// longer counts as current, and setup() replaces it.
const QString versionValue = QStringLiteral("quillon-macos-developer-id-v2");

QString number(VpnStatus status) {
    return QString::number(static_cast<int>(status));
}

HostError fromTunnel(const TunnelError& e) {
    return {e.domain, e.code, e.localizedDescription, {}};
}

bool isCurrent(const platform::TunnelEntry& entry) {
    const auto protocol = entry.protocolConfiguration();
    if (!protocol || protocol->kind != platform::ProtocolConfiguration::Kind::tunnelProvider)
        return false;
    // The type check keeps out a value of another type that merely converts to the same text. A
    // missing key gives an invalid QVariant and fails here too.
    const QVariant version = protocol->providerConfiguration.value(versionKey);
    return version.typeId() == QMetaType::QString && version.toString() == versionValue;
}

}  // namespace

VPNManager::VPNManager(platform::NetworkExtension& framework, SystemExtensionInstaller& installer,
                       QString baseBundleIdentifier, std::chrono::milliseconds pollInterval)
    : m_framework(framework),
      m_installer(installer),
      m_baseBundleIdentifier(std::move(baseBundleIdentifier)) {
    std::weak_ptr<int> alive = m_alive;
    m_observer =
        m_framework.observeStatusChanges([this, alive](const platform::StatusChange& change) {
            if (!change.connection) return;
            const VpnStatus status = change.status;
            // The status is copied out before the hop, so the posted call needs nothing from the
            // notification. It may run after the manager is gone, hence the check of alive before
            // any member is touched.
            platform::postToUiThread([this, alive, status] {
                if (alive.expired()) return;
                onStatusChange(status);
            });
        });
    m_timer.setInterval(pollInterval);
    // VPNManager is not a QObject, so the timer is its own context object and the connection ends
    // with it.
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { pollStats(); });
    m_timer.start();
}

VPNManager::~VPNManager() {
    // Dropping the observer first ends the subscription; a status call already posted finds
    // m_alive expired once the members are destroyed.
    m_observer.reset();
    m_timer.stop();
}

HostError VPNManager::unavailable() {
    return {QStringLiteral("VPNManager"), -1, QStringLiteral("Tunnel manager unavailable"), {}};
}

QString VPNManager::expectedProviderBundleIdentifier() const {
    return m_baseBundleIdentifier + QStringLiteral(".PacketTunnel");
}

// Turns the framework's callback into something to await: the callback resolves the completion on
// which the coroutine waits. save(), load() and remove() work the same way, and take the entry by
// value so that it stays alive while they wait.
QCoro::Task<std::pair<VPNManager::Entries, std::optional<TunnelError>>> VPNManager::loadAll() {
    auto done = Completion<std::pair<Entries, std::optional<TunnelError>>>::make(m_alive);
    m_framework.loadAllFromPreferences([done](Entries entries, std::optional<TunnelError> error) {
        done->resolve({std::move(entries), std::move(error)});
    });
    co_return co_await done->wait();
}

QCoro::Task<std::optional<TunnelError>> VPNManager::save(Entry entry) {
    auto done = Completion<std::optional<TunnelError>>::make(m_alive);
    entry->saveToPreferences([done](std::optional<TunnelError> e) { done->resolve(std::move(e)); });
    co_return co_await done->wait();
}

QCoro::Task<std::optional<TunnelError>> VPNManager::load(Entry entry) {
    auto done = Completion<std::optional<TunnelError>>::make(m_alive);
    entry->loadFromPreferences(
        [done](std::optional<TunnelError> e) { done->resolve(std::move(e)); });
    co_return co_await done->wait();
}

QCoro::Task<std::optional<TunnelError>> VPNManager::remove(Entry entry) {
    auto done = Completion<std::optional<TunnelError>>::make(m_alive);
    entry->removeFromPreferences(
        [done](std::optional<TunnelError> e) { done->resolve(std::move(e)); });
    co_return co_await done->wait();
}

// Either mark is enough: an entry with our description is recognised whatever its protocol, and
// one with another description when its provider is ours. For the base "a.b" that provider is
// "a.b.PacketTunnel".
bool VPNManager::isRecognised(const platform::TunnelEntry& entry) const {
    if (entry.localizedDescription() == entryDescription) return true;
    const auto protocol = entry.protocolConfiguration();
    return protocol && protocol->kind == platform::ProtocolConfiguration::Kind::tunnelProvider &&
           protocol->providerBundleIdentifier == expectedProviderBundleIdentifier();
}

QCoro::Task<HostResult<>> VPNManager::setup() {
    const quint64 resets = m_resets;
    m_log.line(QStringLiteral("setup: loading tunnel managers"));
    auto [entries, loadError] = co_await loadAll();
    if (loadError) co_return std::unexpected(fromTunnel(*loadError));

    const QString expected = expectedProviderBundleIdentifier();
    // Activation comes before any entry is changed, so a failure here leaves the saved entries as
    // they were.
    auto activated = co_await m_installer.activate(expected);
    if (!activated) co_return std::unexpected(activated.error());
    m_log.line(QStringLiteral("setup: expected providerBundleIdentifier=%1, managers=%2")
                   .arg(expected)
                   .arg(entries.size()));
    // The entries were loaded before the wait for activation, which may last as long as the user's
    // approval; a reset in that time makes the list outdated.
    if (m_resets != resets) co_return std::unexpected(unavailable());

    Entries recognised;
    for (const auto& e : entries)
        if (isRecognised(*e)) recognised.push_back(e);

    // Only the first recognised entry can be reused. If it is stale, all recognised ones are
    // removed, even when a current one follows it.
    if (!recognised.empty() && isCurrent(*recognised.front())) {
        m_manager = recognised.front();
        const VpnStatus status = m_manager->connection()->status();
        m_state.set(status);
        m_log.line(QStringLiteral("setup: reusing existing manager, status=") + number(status));
        co_return HostResult<>{};
    }

    for (const auto& stale : recognised) {
        m_log.line(QStringLiteral("setup: removing stale manager"));
        stale->connection()->stopTunnel();
        // A failed removal ends setup() before a new entry is made, so a recognised leftover does
        // not end up beside a fresh one.
        if (auto error = co_await remove(stale)) co_return std::unexpected(fromTunnel(*error));
        if (m_resets != resets) co_return std::unexpected(unavailable());
    }

    Entry created = m_framework.makeEntry();
    created->setProtocolConfiguration(platform::ProtocolConfiguration{
        platform::ProtocolConfiguration::Kind::tunnelProvider, expected,
        QVariantMap{{versionKey, versionValue}}, QStringLiteral("quillon")});
    created->setLocalizedDescription(entryDescription);
    created->setEnabled(true);
    if (auto error = co_await save(created)) co_return std::unexpected(fromTunnel(*error));
    if (m_resets != resets) co_return std::unexpected(unavailable());
    if (auto error = co_await load(created)) co_return std::unexpected(fromTunnel(*error));
    if (m_resets != resets) co_return std::unexpected(unavailable());

    // The new entry is taken over only after save and load have both succeeded; until then
    // m_manager keeps its former value.
    m_manager = created;
    const VpnStatus status = created->connection()->status();
    m_state.set(status);
    m_log.line(QStringLiteral("setup: created manager, status=") + number(status));
    co_return HostResult<>{};
}

QCoro::Task<HostResult<>> VPNManager::connect(QString configContent,
                                              std::optional<QString> deviceId) {
    // A missing and an empty device id are treated alike.
    const bool hasDeviceId = deviceId && !deviceId->isEmpty();
    m_log.line(QStringLiteral("connect: requested, configBytes=%1, hasDeviceId=%2")
                   .arg(configContent.toUtf8().size())
                   .arg(hasDeviceId ? QStringLiteral("true") : QStringLiteral("false")));
    const quint64 resets = m_resets;
    if (!m_manager) {
        auto set = co_await setup();
        if (!set) co_return set;
    }
    // The count was noted before setup(), so a reset during setup() ends this connect as well.
    if (!m_manager || m_resets != resets) co_return std::unexpected(unavailable());

    // The entry this connect works on; a reset while it waits ends the connect.
    Entry entry = m_manager;
    entry->setEnabled(true);
    if (auto error = co_await save(entry)) co_return std::unexpected(fromTunnel(*error));
    if (m_resets != resets) co_return std::unexpected(unavailable());
    if (auto error = co_await load(entry)) co_return std::unexpected(fromTunnel(*error));
    if (m_resets != resets) co_return std::unexpected(unavailable());

    m_log.line(QStringLiteral("connect: manager saved and loaded, status=") +
               number(entry->connection()->status()));
    // The totals of an earlier session are dropped before the start, so the first reply of the new
    // one is not compared with them.
    zeroStats();

    const QVariantMap options{
        {QStringLiteral("configContent"), configContent},
        {QStringLiteral("deviceId"), hasDeviceId ? *deviceId : QString()},
        {QStringLiteral("systemProxyEnabled"), false},
        {QStringLiteral("excludeDefaultRoute"), false},
        {QStringLiteral("autoRouteUseSubRangesByDefault"), true},
        {QStringLiteral("excludeAPNsRoute"), false},
        {QStringLiteral("includeAllNetworks"), false},
    };
    // A returned error means the start was refused: it goes to the alert as well as to the caller,
    // and m_state stays as it was.
    if (auto refused = entry->connection()->startTunnel(options)) {
        m_log.line(QStringLiteral("connect: startVPNTunnel failed: ") +
                   refused->localizedDescription);
        m_alert.set({VPNManagerAlertType::StartService, refused->localizedDescription});
        co_return std::unexpected(fromTunnel(*refused));
    }
    // No error means only that the start was accepted. The state is set here at once, and later
    // changes arrive through onStatusChange().
    m_state.set(VpnStatus::connecting);
    m_alert.set({});
    m_log.line(QStringLiteral("connect: startVPNTunnel returned without throwing"));
    co_return HostResult<>{};
}

void VPNManager::disconnect() {
    m_log.line(QStringLiteral("disconnect: requested"));
    // m_state is not set here; it follows when the system reports the status change.
    if (m_manager) m_manager->connection()->stopTunnel();
    zeroStats();
}

QCoro::Task<HostResult<>> VPNManager::reset() {
    m_log.line(QStringLiteral("reset: removing all tunnel managers"));
    auto [entries, loadError] = co_await loadAll();
    if (loadError) co_return std::unexpected(fromTunnel(*loadError));
    // Counted after the load, so a failed load disturbs no waiting operation, and before the first
    // removal, so none continues with an entry about to go.
    ++m_resets;
    for (const auto& entry : entries) {
        entry->connection()->stopTunnel();
        if (auto error = co_await remove(entry)) co_return std::unexpected(fromTunnel(*error));
    }
    m_manager.reset();
    m_state.set(VpnStatus::invalid);
    zeroStats();
    co_return HostResult<>{};
}

void VPNManager::zeroStats() {
    m_stats.set({});
    // With no previous totals, the next reply only sets the baseline.
    m_lastTotals.reset();
}

void VPNManager::onStatusChange(VpnStatus status) {
    m_log.line(QStringLiteral("NEVPNStatusDidChange: ") + number(status));
    m_state.set(status);
    if (status != VpnStatus::connected) zeroStats();
}

void VPNManager::pollStats() {
    // The timer runs all the time; a tick without a connected tunnel and a held entry costs
    // nothing more than this check.
    if (m_state.value() != VpnStatus::connected || !m_manager) return;
    auto connection = m_manager->connection();
    if (!connection->isTunnelProviderSession()) return;
    std::weak_ptr<int> alive = m_alive;
    // A failure to send is ignored: the next tick tries again.
    (void)connection->sendProviderMessage("stats", [this, alive](std::optional<QByteArray> reply) {
        if (!reply) return;
        // Parsing touches no member, so it can be done wherever the reply arrives; only the posted
        // call uses the manager.
        const auto totals = VPNManagerTrafficStats::parseReply(*reply);
        if (!totals) return;
        platform::postToUiThread([this, alive, totals = *totals] {
            if (!alive.expired()) onStatsReply(totals.first, totals.second);
        });
    });
}

// The first totals, say 1000 and 5000, give increases of 0; a following 1500 and 5200 give 500 and
// 200. An increase covers the time between two replies, not a fixed second.
void VPNManager::onStatsReply(qint64 up, qint64 down) {
    VPNManagerTrafficStats stats{0, 0, up, down};
    if (m_lastTotals) {
        stats.uplink = VPNManagerTrafficStats::increase(up, m_lastTotals->first);
        stats.downlink = VPNManagerTrafficStats::increase(down, m_lastTotals->second);
    }
    m_lastTotals = std::pair{up, down};
    m_stats.set(stats);
}

}  // namespace quillon
