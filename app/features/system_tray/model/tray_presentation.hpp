#pragma once

#include "features/connection/model/connection_status.hpp"
#include "features/system_tray/data/tray_component.hpp"
#include "singbox/model/singbox_config_enum.hpp"

#include <optional>
#include <vector>

namespace quillon {

class Translations;

// What the tray shows for one state of the application.
struct TrayPresentation {
    enum class Shown { disconnected, connecting, connected, disconnecting };

    Shown shown = Shown::disconnected;
    QString iconPath;  // the asset under "assets/images/"
    QString toolTip;
    // The application icon's badge: "<delay>ms", or "-ms" when not connected.
    QString badge;
    std::vector<TrayMenuItem> menu;
    bool operator==(const TrayPresentation&) const = default;

    struct Inputs {
        // None while the connection status is still loading.
        std::optional<ConnectionStatus> status;
        ServiceMode serviceMode = ServiceMode::tun;
        // The active proxy's last URL-test delay in ms; 0 when unknown.
        int delay = 0;
        bool systemDark = false;
    };

    // Outside VPN mode a connection shows as up only once its proxy answered
    // a URL test in time (1 to 64999 ms); before that it shows as connecting.
    static TrayPresentation of(const Inputs& inputs, const Translations& t);
};

}  // namespace quillon
