#pragma once

#include "bundle_properties.hpp"
#include "user_directories.hpp"

#include "ui_engine/plugin_registry.hpp"

namespace quillon {

// The platform channel: "get_path" answers the host's working folders.
class PlatformMethodHandler : public platform::MethodCallDelegate {
public:
    PlatformMethodHandler(QString bundleIdentifier, UserDirectories directories)
        : m_bundleIdentifier(std::move(bundleIdentifier)), m_directories(std::move(directories)) {}

    // Stands in when the program's properties name no bundle identifier.
    static QString fallbackBundleIdentifier() { return QStringLiteral("com.pelmark.app"); }

    static QString name(const BundleProperties& bundle) {
        return bundle.serviceIdentifier() + QStringLiteral("/platform");
    }
    static void registerWith(platform::PluginRegistrar& registrar, const BundleProperties& bundle,
                             UserDirectories directories);

    void handleMethodCall(const platform::MethodCall& call, platform::MethodResult result) override;

private:
    QString m_bundleIdentifier;
    UserDirectories m_directories;
};

}  // namespace quillon
