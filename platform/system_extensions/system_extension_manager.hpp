#pragma once

#include "system_extensions/system_extension_request.hpp"

#include <QUrl>

namespace quillon::platform {

// The system's extension manager. Every callback of a submitted request's
// delegate arrives later on the UI thread.
class SystemExtensionManager {
public:
    virtual ~SystemExtensionManager() = default;

    virtual void submitRequest(std::shared_ptr<SystemExtensionRequest> request) = 0;
    // False on system versions that do not answer properties requests.
    virtual bool supportsPropertiesRequests() const = 0;

    // The system settings page that lists network extensions for approval.
    static QUrl networkExtensionsSettingsUrl() {
        return QUrl(QStringLiteral(
            "x-apple.systempreferences:com.apple.LoginItems-Settings.extension"
            "?extensionPointIdentifier=com.apple.system_extension.network_extension"));
    }
};

}  // namespace quillon::platform
