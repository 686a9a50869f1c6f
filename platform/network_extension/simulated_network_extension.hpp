#pragma once

#include "network_extension/network_extension.hpp"

#include <QList>

#include <chrono>
#include <memory>

class QThread;

namespace quillon::platform {

// The VPN framework of this machine: saved entries persist in a JSON file,
// and a simulated packet tunnel stands behind every saved entry. The tunnel
// refuses a configuration ("configContent") that is not a JSON object by
// going connecting, then disconnected; otherwise it goes connecting, then
// connected after a short delay, and answers "stats" with growing totals.
// Tests script it through the calls below.
class SimulatedNetworkExtension : public NetworkExtension {
public:
    enum class Operation { loadAll, save, load, remove };

    struct SavedEntry {
        QString id;
        QString localizedDescription;
        bool enabled = false;
        std::optional<ProtocolConfiguration> protocol;
    };

    struct StartRequest {
        QString entryId;
        QVariantMap options;
    };

    // `file` keeps the saved entries across runs; empty keeps them in memory.
    explicit SimulatedNetworkExtension(QString file = {});
    ~SimulatedNetworkExtension() override;

    void loadAllFromPreferences(EntriesCompletion done) override;
    std::shared_ptr<TunnelEntry> makeEntry() override;
    std::unique_ptr<StatusObservation> observeStatusChanges(
        std::function<void(const StatusChange&)> onChange) override;

    // Scripting.
    void failNext(Operation operation, TunnelError error);
    // Completions of the operation wait until released (their effect is
    // already applied, as the system applies a change before it reports).
    void holdCompletions(Operation operation);
    void releaseCompletions(Operation operation);
    int heldCompletions(Operation operation) const;
    void refuseNextStart(TunnelError error);
    void setConnectDelay(std::chrono::milliseconds delay);
    void setStopDelay(std::chrono::milliseconds delay);
    // Replies given to the next provider messages, before the growing totals
    // resume; nullopt replies with no data.
    void queueProviderReplies(QList<std::optional<QByteArray>> replies);
    // A running tunnel goes down on its own (disconnecting, then disconnected).
    void dropConnection();
    // A connected tunnel goes reasserting, then connected again.
    void reassert();
    // A status notification whose sender is not a VPN connection.
    void postForeignNotification();
    void seedEntry(SavedEntry entry);

    // Inspection.
    QList<SavedEntry> savedEntries() const;
    QList<StartRequest> startRequests() const;
    int stopRequests() const;
    int providerMessages() const;
    VpnStatus tunnelStatus(const QString& entryId) const;

    static TunnelError configurationInvalid();
    static TunnelError configurationDisabled();

    struct Core;

private:
    std::shared_ptr<Core> m_core;
    QThread* m_thread;
};

}  // namespace quillon::platform
