#pragma once

#include "core/directories/app_directories.hpp"
#include "core/logger/logger.hpp"
#include "core/model/result.hpp"
#include "core/model/stream.hpp"
#include "core/state/holder.hpp"
#include "pelmarkcore/core_interface/core_api.hpp"
#include "pelmarkcore/core_text_failure.hpp"
#include "singbox/model/core_status.hpp"
#include "singbox/model/singbox_config_option.hpp"

#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace quillon {

class CoreInterface;

// The library's one service over the engine core and the host program: the
// engine set-up and calls, the tunnel's start and stop through the host, and
// the engine status from the host's status events. One per process, kept
// until it ends.
//
// Fallible operations fail with a CoreTextFailure carrying the engine's or
// the host's text, except `start`, which fails with a ConnectionFailure.
// Where an operation "raises", it throws FailureException to the caller.
class PelmarkCoreService : public Holder, public InfraLogger {
public:
    // The level the engine's log stream is asked for, read at each set-up
    // (the log level setting); without one, warnings.
    using LogLevelSource = std::function<LogLevel()>;

    // The engine link on the engine's fixed port.
    explicit PelmarkCoreService(Container& c, LogLevelSource logLevel = {});
    PelmarkCoreService(Container& c, std::unique_ptr<CoreInterface> core, LogLevelSource logLevel = {});
    ~PelmarkCoreService() override;

    // The start-up step: answers the host's calls, sets the engine up and
    // raises the restart signal. A failed set-up is logged, stopped is
    // published and an error toast asked for; never fails.
    Flow<> init();

    // Sets the engine up (again), renews the core log stream and makes sure
    // the host's status events are followed.
    FallibleFlow<void> setup();

    // Prepares the tunnel configuration and has the host start the tunnel.
    // The status stays starting until the host's events move it on.
    FallibleFlow<void> start(QString profilePath, QString profileName, bool isManaged);
    FallibleFlow<void> stop();
    FallibleFlow<void> restart(QString profilePath, QString profileName, bool isManaged);

    // Sends the engine options to both engine clients. An engine that is not
    // reachable yet is no failure; other call errors are raised.
    FallibleFlow<void> changeOptions(SingboxConfigOption options);
    // Has the engine check the configuration at `tempPath` and write the
    // completed one to `configPath`. Sets the engine up and tries once more
    // when the first call cannot be made.
    FallibleFlow<void> validateConfigByPath(QString configPath, QString tempPath);

    // Raises any error.
    Flow<WarpGenerationResult> generateWarpConfig(QString licenseKey, QString previousAccessToken,
                                                  QString previousAccountId);
    FallibleFlow<void> urlTest(QString groupTag);

    // The latest engine status at once (when one was published), then every
    // later one.
    Stream<CoreStatus> watchStatus();
    // The last known groups, then each list the engine sends; ends at once
    // without a value before any set-up.
    Stream<OutboundGroups> watchActiveGroups();

    // Fires each time the host says the packet-tunnel extension waits for
    // the user's approval; a listener hears only later notices.
    static Stream<std::monostate> systemExtensionNeedsApproval();
    // Whether the host finds the extension enabled; true when it cannot say.
    Flow<bool> isMacOSSystemExtensionEnabled();
    // The host's answer, or none when the call failed or brought no boolean.
    Flow<std::optional<bool>> checkSystemExtensionEnabled();

    // The last status set.
    const CoreStatus& status() const { return m_status; }
    // Why the last set-up failed (the engine could not be reached or did not
    // prove itself ours); none once a set-up succeeded, or before any.
    const std::optional<Failure>& setupFailure() const { return m_setupFailure; }

    // The tunnel configuration for the profile, also written to
    // "current-config.json" in the working directory. Raises when the
    // engine's check fails or a file cannot be read or written.
    Flow<QString> buildMacConfigContent(QString profilePath, bool isManaged, QString deviceId);

    QString describeState() const override { return m_status.toString(); }

private:
    struct StatusListeners;

    void attachHostCallHandler();
    void ensureHostStatusListener();
    void setStatus(CoreStatus status);
    void publishStatus();
    void listenCoreLogs();
    void listenSingle(const QString& key, const std::function<Stream<CoreLogMessage>()>& make);
    void stopListenSingle(const QString& prefix);
    void logCoreMessage(const CoreLogMessage& message);
    Flow<QString> deviceId();
    Flow<Directories> workingDirectories();
    QVariantMap startArguments(const QString& config, const QString& deviceId,
                               const QString& name) const;

    // Shared with the flows that wait on it: its calls may outlive the service.
    std::shared_ptr<CoreInterface> m_core;
    CoreStatus m_status = CoreStopped{};
    std::optional<Failure> m_setupFailure;
    std::shared_ptr<StatusListeners> m_listeners;
    LogLevelSource m_logLevel;
    std::map<QString, std::optional<Subscription>> m_subscriptions;
    OutboundGroups m_lastGroups;
    bool m_hostCallsAnswered = false;
    // Whether the leftovers of an earlier run's cut-short tunnel
    // configuration writes are gone.
    bool m_tunnelLeftoversRemoved = false;
};

}  // namespace quillon
