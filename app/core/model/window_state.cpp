/*
 * Gives each state its qualified name as text; a value outside the four enumerators falls past the
 * switch and gives a null QString.
 */
#include "core/model/window_state.hpp"

namespace quillon {

QString toString(WindowState state) {
    switch (state) {
        case WindowState::disconnected: return QStringLiteral("WindowState.disconnected");
        case WindowState::connecting: return QStringLiteral("WindowState.connecting");
        case WindowState::connected: return QStringLiteral("WindowState.connected");
        case WindowState::error: return QStringLiteral("WindowState.error");
    }
    return {};
}

}  // namespace quillon
