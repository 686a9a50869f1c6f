#pragma once

#include "core/state/holder.hpp"

namespace quillon {

// Whether the tunnel's routes are in place, as the connection last said.
// The HTTP clients listen: a connection kept from before a change may lead
// nowhere now (its packets dropped for good), where a fresh one would answer.
class TunnelRoutes : public Notifier<bool> {
    Q_OBJECT

public:
    explicit TunnelRoutes(Container& c);

    // Publishes only a change.
    void setUp(bool up);

    QString describeState() const override;
};

}  // namespace quillon
