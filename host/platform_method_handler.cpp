/*
 * Answers one call, get_path, with three folder paths built from the user directories given at
 * registration. The handler checks that both directories are known, has the base and working
 * folders made, then replies; each way through it gives the result exactly one answer.
 */
#include "platform_method_handler.hpp"

#include "key_value_store/owner_only_files.hpp"

#include <QDir>

namespace quillon {

void PlatformMethodHandler::registerWith(platform::PluginRegistrar& registrar,
                                         const BundleProperties& bundle,
                                         UserDirectories directories) {
    platform::MethodChannel channel(registrar.messenger(), name(bundle));
    // The identifier is settled once, here, so the base folder stays the same for the handler's
    // whole life.
    registrar.addMethodCallDelegate(
        std::make_shared<PlatformMethodHandler>(
            bundle.bundleIdentifier().value_or(fallbackBundleIdentifier()), std::move(directories)),
        channel);
}

void PlatformMethodHandler::handleMethodCall(const platform::MethodCall& call,
                                             platform::MethodResult result) {
    if (call.method != QLatin1String("get_path")) {
        result.notImplemented();
        return;
    }
    // Both are dereferenced below, so one missing fails the whole call before any folder is made.
    if (!m_directories.applicationSupport || !m_directories.caches) {
        result.error(QStringLiteral("NO_APP_CONTAINER"),
                     QStringLiteral("App container unavailable"));
        return;
    }
    const QString caches = QDir::cleanPath(*m_directories.caches);
    // With application support at /home/u/.local/share and the identifier org.example, base
    // becomes /home/u/.local/share/org.example.
    const QString base =
        QDir::cleanPath(*m_directories.applicationSupport + QLatin1Char('/') + m_bundleIdentifier);
    const QString working = QDir::cleanPath(caches + QStringLiteral("/Working"));
    // A folder that cannot be made is still named; its user finds out. They
    // hold configurations and logs: owner only.
    platform::OwnerOnlyFiles::makeDirectory(base);
    platform::OwnerOnlyFiles::makeDirectory(working);
    result.success(QVariantMap{{QStringLiteral("base"), base},
                               {QStringLiteral("working"), working},
                               {QStringLiteral("temp"), caches}});
}

}  // namespace quillon
