/*
 * Holds the ordered list of plugin keys and walks it once to register them, choosing for each key
 * between the supplied deep-link object, the generic NativePlugin registration and no registration
 * at all.
 */
#include "generated_plugin_registrant.hpp"

#include "deep_links/deep_links_plugin.hpp"
#include "ui_engine/native_plugin.hpp"

namespace quillon {
namespace {
// Shared by the list and the test in the loop, so the key that is skipped cannot come to differ
// from the key that is listed.
const QString sqliteLibraries = QStringLiteral("SqliteLibrariesPlugin");
}

QStringList generatedPluginKeys() {
    return {QStringLiteral("DeepLinksPlugin"),        QStringLiteral("DeviceInfoPlugin"),
            QStringLiteral("DynamicColorPlugin"),     QStringLiteral("FilePickerPlugin"),
            QStringLiteral("InAppReviewPlugin"),      QStringLiteral("CodeScannerPlugin"),
            QStringLiteral("NetworkInfoPlugin"),      QStringLiteral("PackageInfoPlugin"),
            QStringLiteral("DirectoriesPlugin"),      QStringLiteral("DisplayGeometryPlugin"),
            QStringLiteral("CrashReporterPlugin"),    QStringLiteral("SharePlugin"),
            QStringLiteral("KeyValueSettingsPlugin"), sqliteLibraries,
            QStringLiteral("TrayIconPlugin"),         QStringLiteral("UrlOpenerPlugin"),
            QStringLiteral("WindowControlPlugin")};
}

void registerGeneratedPlugins(platform::PluginRegistry& registry,
                              std::shared_ptr<platform::DeepLinksPlugin> deepLinks) {
    for (const QString& key : generatedPluginKeys()) {
        auto& registrar = registry.registrarForPlugin(key);
        // Without a deepLinks object this test fails for its key too, which then falls through to
        // the generic registration like the other plugins.
        if (key == platform::DeepLinksPlugin::key() && deepLinks)
            deepLinks->registerWith(registrar);
        else if (key != sqliteLibraries)
            platform::NativePlugin::registerWith(registrar);
    }
}

}  // namespace quillon
