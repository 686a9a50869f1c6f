#pragma once

#include "host_error.hpp"
#include "host_log.hpp"
#include "observable.hpp"
#include "vpn_manager_alert.hpp"
#include "vpn_manager_traffic_stats.hpp"

#include "network_extension/network_extension.hpp"

#include <QCoroTask>
#include <QTimer>

#include <chrono>

namespace quillon {

class SystemExtensionInstaller;

// The host's only owner of the packet tunnel: keeps this program's saved
// tunnel entry, starts and stops the tunnel through it, follows its status
// and polls its traffic totals while connected. Everything runs on the UI
// thread; the framework's answers are handed over to it.
class VPNManager {
public:
    using Status = platform::VpnStatus;

    VPNManager(platform::NetworkExtension& framework, SystemExtensionInstaller& installer,
               QString baseBundleIdentifier,
               std::chrono::milliseconds pollInterval = std::chrono::seconds(1));
    ~VPNManager();
    VPNManager(const VPNManager&) = delete;
    VPNManager& operator=(const VPNManager&) = delete;

    QCoro::Task<HostResult<>> setup();
    QCoro::Task<HostResult<>> connect(QString configContent, std::optional<QString> deviceId);
    void disconnect();
    QCoro::Task<HostResult<>> reset();

    Observable<Status>& state() { return m_state; }
    Observable<VPNManagerAlert>& alert() { return m_alert; }
    Observable<VPNManagerTrafficStats>& stats() { return m_stats; }

    QString expectedProviderBundleIdentifier() const;
    // The error of a connect that finds no usable entry.
    static HostError unavailable();

private:
    using Entry = std::shared_ptr<platform::TunnelEntry>;
    using Entries = std::vector<Entry>;

    QCoro::Task<std::pair<Entries, std::optional<platform::TunnelError>>> loadAll();
    QCoro::Task<std::optional<platform::TunnelError>> save(Entry entry);
    QCoro::Task<std::optional<platform::TunnelError>> load(Entry entry);
    QCoro::Task<std::optional<platform::TunnelError>> remove(Entry entry);
    bool isRecognised(const platform::TunnelEntry& entry) const;
    void onStatusChange(Status status);
    void pollStats();
    void onStatsReply(qint64 up, qint64 down);
    void zeroStats();

    platform::NetworkExtension& m_framework;
    SystemExtensionInstaller& m_installer;
    QString m_baseBundleIdentifier;
    HostLog m_log{QStringLiteral("VPNManager")};

    Observable<Status> m_state{Status::invalid};
    Observable<VPNManagerAlert> m_alert{{}};
    Observable<VPNManagerTrafficStats> m_stats{{}};
    std::unique_ptr<platform::StatusObservation> m_observer;
    Entry m_manager;
    QTimer m_timer;
    std::optional<std::pair<qint64, qint64>> m_lastTotals;
    // Rises when a reset starts removing entries: an operation that waited
    // across it must not go on with what it held before.
    quint64 m_resets = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
};

}  // namespace quillon
