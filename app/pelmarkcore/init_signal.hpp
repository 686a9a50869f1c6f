#pragma once

#include "core/state/holder.hpp"

namespace quillon {

// Rises by one after each successful engine set-up at start-up, so the
// holders built on the engine (the connection state, the active proxy)
// rebuild. Dropped when nothing watches it; the next use starts at 0.
class CoreRestartSignal : public Notifier<int> {
public:
    explicit CoreRestartSignal(Container& c) : Notifier(c, 0) {}

    void restart() { setState(state() + 1); }

    QString describeState() const override { return QString::number(state()); }

protected:
    void created() override;
};

}  // namespace quillon
