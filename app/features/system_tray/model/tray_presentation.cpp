/*
 * Derives all that the tray shows from one set of inputs, without touching the tray itself. The
 * inputs are first reduced to one shown state; icon, texts, badge and menu follow from it, with
 * the delay added when connected and a dark icon variant when disconnected. The result is a plain
 * value, so a caller can compare two of them to see whether anything changed.
 */
#include "features/system_tray/model/tray_presentation.hpp"

#include "gen/translations.hpp"

namespace quillon {
namespace {

using Shown = TrayPresentation::Shown;

Shown shownStatus(const TrayPresentation::Inputs& in) {
    if (!in.status) return Shown::disconnected;
    const ConnectionStatus& s = *in.status;
    if (s.is<ConnectionStatus::Connecting>()) return Shown::connecting;
    if (s.is<ConnectionStatus::Disconnecting>()) return Shown::disconnecting;
    if (s.is<ConnectionStatus::Connected>()) {
        // Outside tun, a connected status with delay 0 or 65000 is turned into connecting, while
        // 120 passes on to connected. In tun the delay is not looked at.
        if (in.serviceMode != ServiceMode::tun && (in.delay <= 0 || in.delay >= 65000))
            return Shown::connecting;
        return Shown::connected;
    }
    return Shown::disconnected;
}

// Leads back from the shown state to a status, so that the tooltip's wording agrees with the icon
// even where the raw status differs.
ConnectionStatus asStatus(Shown shown) {
    switch (shown) {
        case Shown::connecting: return ConnectionStatus::Connecting{};
        case Shown::connected: return ConnectionStatus::Connected{};
        case Shown::disconnecting: return ConnectionStatus::Disconnecting{};
        case Shown::disconnected: break;
    }
    return ConnectionStatus::Disconnected{};
}

}  // namespace

TrayPresentation TrayPresentation::of(const Inputs& in, const Translations& t) {
    TrayPresentation p;
    p.shown = shownStatus(in);
    // The menu follows what is shown, not the raw status.
    const int delay = in.serviceMode == ServiceMode::tun ? 0 : in.delay;
    const QString statusText = asStatus(p.shown).present(t);
    const QString title = QStringLiteral("Quillon");
    const auto& connection = t.connection();
    QString connectionLabel;
    switch (p.shown) {
        case Shown::disconnected:
            p.iconPath = in.systemDark ? QStringLiteral("assets/images/tray_icon_dark.png")
                                       : QStringLiteral("assets/images/tray_icon.png");
            connectionLabel = connection.connect();
            break;
        case Shown::connecting:
            p.iconPath = QStringLiteral("assets/images/tray_icon_disconnected.png");
            connectionLabel = connection.connecting();
            break;
        case Shown::disconnecting:
            p.iconPath = QStringLiteral("assets/images/tray_icon_disconnected.png");
            connectionLabel = connection.disconnecting();
            break;
        case Shown::connected:
            p.iconPath = QStringLiteral("assets/images/tray_icon_connected.png");
            connectionLabel = connection.disconnect();
            break;
    }
    if (p.shown == Shown::connected) {
        // A delay of 120 ends the tooltip in " : 120ms" and makes the badge "120ms"; in tun both
        // read "0ms", since the delay was set to 0 above.
        p.toolTip = title + QStringLiteral(" - ") + statusText + QStringLiteral(" : ") +
                    QString::number(delay) + QStringLiteral("ms");
        p.badge = QString::number(delay) + QStringLiteral("ms");
    } else {
        p.toolTip = title + QStringLiteral(" - ") + statusText;
        p.badge = QStringLiteral("-ms");
    }
    const bool switching = p.shown == Shown::connecting || p.shown == Shown::disconnecting;
    // The keys must match those that SystemTrayNotifier::menuItemClicked() compares with.
    // QtSystemTray makes three entries, so a fourth item here would be cut.
    p.menu = {
        {.key = QStringLiteral("connection"), .label = connectionLabel, .enabled = !switching, .separator = false},
        {.key = {}, .label = {}, .enabled = false, .separator = true},
        {.key = QStringLiteral("quit"), .label = t.common().quit(), .enabled = true, .separator = false},
    };
    return p;
}

}  // namespace quillon
