#pragma once

#include "core/logger/logger.hpp"
#include "core/utils/keyed_turns.hpp"
#include "features/auth/data/service_endpoints.hpp"
#include "features/connection/data/connection_repository.hpp"

namespace quillon {

class ConfigOptionRepository;
class PelmarkCoreService;
class ProfilePathResolver;

// The connection repository over the core service. Sets the engine up once,
// pushes the merged options before each (re)connect, asks for the WARP
// consent when a profile needs it, and lets the account service check the
// device before the managed profile is started.
//
// Connect and reconnect take turns: both write the tunnel configuration, so
// one waits for the other. Disconnect never waits.
class ConnectionRepositoryImpl : public ConnectionRepository, public InfraLogger {
public:
    // Needs the application directories loaded and the settings store open.
    explicit ConnectionRepositoryImpl(Container& c);

    FallibleFlow<void> connect(ProfileEntity profile) override;
    FallibleFlow<void> reconnect(ProfileEntity profile) override;
    FallibleFlow<void> disconnect() override;
    Stream<ConnectionStatus> watchConnectionStatus() override;
    std::optional<SingboxConfigOption> lastAppliedOptions() const override;

    // The profile of the maker's managed configuration: a remote profile
    // whose address has the endpoint's scheme, host and path and a "token"
    // query parameter (any value).
    static bool isManagedQuillonProfile(const ProfileEntity& profile,
                                        const ServiceEndpoints& endpoints);

    QString describeState() const override;

protected:
    // A dependency changed: start over as a new repository would.
    void rebuild() override;

private:
    enum class Launch { start, restart };

    // The one body of `connect` and `reconnect`, which differ only in how
    // the engine is launched; no liveness pair.
    FallibleFlow<void> bringUp(ProfileEntity profile, Launch launch);
    FallibleFlow<void> setup();
    FallibleFlow<void> applyConfigOption(ProfileEntity profile);
    FallibleFlow<void> preflightManagedProfile(ProfileEntity profile);
    // The end of every call into the engine: its failure, or anything thrown
    // on the way but a ConnectionFailure raised on purpose, reaches the
    // caller as an unexpected failure.
    FallibleFlow<void> engineCall(FallibleFlow<void> call);

    // The holders it was built on are older and outlive it.
    PelmarkCoreService& m_core;
    ConfigOptionRepository& m_options;
    ProfilePathResolver& m_paths;
    std::optional<SingboxConfigOption> m_lastAppliedOptions;
    bool m_coreSetupDone = false;
    // Bumped on rebuild, so work begun before it does not touch the new state.
    quint64 m_generation = 0;
    KeyedTurns m_turns;
};

}  // namespace quillon
