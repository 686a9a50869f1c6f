#pragma once

#include "core/model/closed_family.hpp"
#include "singbox/model/connection_failure.hpp"

#include <QVariant>

#include <optional>

namespace quillon {

// Why the engine stopped, as a status event may name it. The order is the
// order in which an event's alert text is matched.
enum class CoreAlert {
    requestVPNPermission,
    requestNotificationPermission,
    emptyConfiguration,
    startCommandServer,
    createService,
    startService,
    alreadyStarted,
    startFailed,
    unknown,
};

// "CoreAlert.<name>".
QString toString(CoreAlert alert);
// The member name alone, e.g. "startService".
QString coreAlertName(CoreAlert alert);

struct CoreStatusMembers {
    struct Stopped {
        std::optional<CoreAlert> alert;
        std::optional<QString> message;
        bool operator==(const Stopped&) const = default;
    };
    struct Starting {
        bool operator==(const Starting&) const = default;
    };
    struct Started {
        bool operator==(const Started&) const = default;
    };
    struct Stopping {
        bool operator==(const Stopping&) const = default;
    };
};

using CoreStopped = CoreStatusMembers::Stopped;
using CoreStarting = CoreStatusMembers::Starting;
using CoreStarted = CoreStatusMembers::Started;
using CoreStopping = CoreStatusMembers::Stopping;

// The engine status as the host's status events tell it.
class CoreStatus : public CoreStatusMembers,
                   public ClosedFamily<CoreStopped, CoreStarting, CoreStarted, CoreStopping> {
public:
    using ClosedFamily::ClosedFamily;

    // Decodes one event of the host's status channel: a map with "status"
    // ("Stopped", "Starting", "Started" or "Stopping", exact) and, for a
    // stop, optional text members "alert" and "message". Anything else
    // throws FailureException.
    static CoreStatus fromEvent(const QVariant& event);

    // The connection failure a stop with an alert stands for; none for any
    // other status.
    std::optional<ConnectionFailure> getCoreAlert() const;

    QString toString() const;

    bool operator==(const CoreStatus& o) const { return member() == o.member(); }
};

}  // namespace quillon
