/*
 * Maps a connection status, the VPN flag and a measured delay to a picture state, two texts and
 * the action a tap triggers. The picture comes from stateFor(), but the action is chosen from the
 * status itself, so the two can differ. No state is kept between calls: equal inputs give equal
 * views.
 */
#include "features/home/model/connection_window_view.hpp"

#include "features/home/widget/home_texts.hpp"

namespace quillon {

WindowState ConnectionWindowView::stateFor(const AsyncValue<ConnectionStatus>& status, bool tun,
                                           int delay) {
    using S = ConnectionStatus;
    // Comes first, so an error wins over any value the status also holds.
    if (status.hasError()) return WindowState::error;
    if (status.hasValue() && status.value().is<S::Connected>()) {
        // With `tun` false, delays of 0 and 65000 still show connecting, while 1 and 64999 show
        // connected.
        if (!tun && !(delay > 0 && delay < kDelayLimit)) return WindowState::connecting;
        return WindowState::connected;
    }
    // Must precede the value() calls below, which need a value; a reload that still holds
    // Connected has already been answered above.
    if (status.isLoading()) return WindowState::connecting;
    if (status.value().is<S::Disconnected>()) return WindowState::disconnected;
    return WindowState::connecting;
}

bool ConnectionWindowView::settled(const AsyncValue<ConnectionStatus>& status) {
    using S = ConnectionStatus;
    return !status.hasValue() ||
           !(status.value().is<S::Connecting>() || status.value().is<S::Disconnecting>());
}

ConnectionWindowView ConnectionWindowView::of(const AsyncValue<ConnectionStatus>& status, bool tun,
                                              int delay) {
    using S = ConnectionStatus;
    ConnectionWindowView view{stateFor(status, tun, delay), {}, {}, Action::none};
    switch (view.state) {
        case WindowState::disconnected:
            view.title = home_texts::disconnectedTitle;
            view.subtitle = home_texts::disconnectedSubtitle;
            break;
        case WindowState::connecting:
            view.title = home_texts::connectingTitle;
            view.subtitle = home_texts::connectingSubtitle;
            break;
        case WindowState::connected:
            view.title = home_texts::connectedTitle;
            view.subtitle = home_texts::connectedSubtitle;
            break;
        case WindowState::error:
            view.title = home_texts::errorTitle;
            view.subtitle = home_texts::errorSubtitle;
            break;
    }
    // Connected with delay 0 outside VPN mode looks like connecting, yet keeps the toggle action,
    // so it can still be disconnected.
    if (status.hasError() || (status.hasValue() && status.value().is<S::Disconnected>()))
        view.action = Action::connectOrPrompt;
    else if (status.hasValue() && status.value().is<S::Connected>())
        view.action = Action::toggle;
    return view;
}

}  // namespace quillon
