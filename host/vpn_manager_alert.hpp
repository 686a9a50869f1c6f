#pragma once

#include <QString>

#include <optional>

namespace quillon {

enum class VPNManagerAlertType { RequestVPNPermission, StartService, CreateService };

QString alertTypeName(VPNManagerAlertType type);
// Any other text gives no type.
std::optional<VPNManagerAlertType> alertTypeFromName(const QString& name);

// The tunnel manager's last alert.
struct VPNManagerAlert {
    std::optional<VPNManagerAlertType> alert;
    std::optional<QString> message;

    bool operator==(const VPNManagerAlert&) const = default;
};

}  // namespace quillon
