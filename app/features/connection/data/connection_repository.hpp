#pragma once

#include "core/model/result.hpp"
#include "core/model/stream.hpp"
#include "core/state/holder.hpp"
#include "features/connection/model/connection_status.hpp"
#include "features/profile/model/profile_entity.hpp"
#include "singbox/model/singbox_config_option.hpp"

#include <optional>

namespace quillon {

// The data side of connecting: turns connect, reconnect and disconnect into
// the ordered calls on the core service, and the engine status into the
// connection status. Every operation yields a ConnectionFailure or nothing.
class ConnectionRepository : public Holder {
public:
    using Holder::Holder;

    virtual FallibleFlow<void> connect(ProfileEntity profile) = 0;
    virtual FallibleFlow<void> reconnect(ProfileEntity profile) = 0;
    virtual FallibleFlow<void> disconnect() = 0;
    // The current status first, then each later one.
    virtual Stream<ConnectionStatus> watchConnectionStatus() = 0;
    // The options document last sent to the core, or none.
    virtual std::optional<SingboxConfigOption> lastAppliedOptions() const = 0;
};

// The repository over the engine; tests put another in its place through
// `Container::overrideWith<ConnectionRepository>`.
ConnectionRepository& connectionRepositoryProvider(Container& c);

}  // namespace quillon
