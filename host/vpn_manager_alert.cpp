/*
 * Maps alert types to names and back; the reverse lookup compares with the forward one, so both
 * share one spelling.
 */
#include "vpn_manager_alert.hpp"

namespace quillon {

QString alertTypeName(VPNManagerAlertType type) {
    switch (type) {
        case VPNManagerAlertType::RequestVPNPermission:
            return QStringLiteral("RequestVPNPermission");
        case VPNManagerAlertType::StartService:
            return QStringLiteral("StartService");
        case VPNManagerAlertType::CreateService:
            return QStringLiteral("CreateService");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<VPNManagerAlertType> alertTypeFromName(const QString& name) {
    // A new enumerator must join this list, or its name finds no type.
    for (auto type : {VPNManagerAlertType::RequestVPNPermission, VPNManagerAlertType::StartService,
                      VPNManagerAlertType::CreateService})
        if (alertTypeName(type) == name) return type;
    return std::nullopt;
}

}  // namespace quillon
