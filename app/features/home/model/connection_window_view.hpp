#pragma once

#include "core/model/window_state.hpp"
#include "core/state/holder.hpp"
#include "features/connection/model/connection_status.hpp"

namespace quillon {

// What the connection control shows and does for one connection status.
struct ConnectionWindowView {
    enum class Action { none, connectOrPrompt, toggle };
    // Outside VPN mode a connection counts as up only while the last URL test
    // measured a delay strictly between 0 and this.
    static constexpr int kDelayLimit = 65000;

    WindowState state;
    QString title;
    QString subtitle;
    Action action;

    // `delay` is read only outside VPN mode (`tun` false).
    static ConnectionWindowView of(const AsyncValue<ConnectionStatus>& status, bool tun,
                                   int delay);
    static WindowState stateFor(const AsyncValue<ConnectionStatus>& status, bool tun, int delay);
    // True unless the status holds Connecting or Disconnecting: the moment
    // the tap lock may open.
    static bool settled(const AsyncValue<ConnectionStatus>& status);

    bool enabled(bool tapLocked) const { return action != Action::none && !tapLocked; }
    bool operator==(const ConnectionWindowView&) const = default;
};

}  // namespace quillon
