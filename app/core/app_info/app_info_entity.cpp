/*
 * Renders the application facts as text for logs, display and the user agent.
 */
#include "core/app_info/app_info_entity.hpp"

namespace quillon {

QString AppInfoEntity::toString() const {
    // One `arg` call fills every place at once, so a value that itself contains "%1" is not
    // expanded again. The `quillon::` prefix is needed because the member `toString` hides the
    // free functions.
    return QStringLiteral(
               "AppInfoEntity(name: %1, version: %2, buildNumber: %3, release: %4, operatingSystem: %5, "
               "operatingSystemVersion: %6, environment: %7)")
        .arg(name, version, buildNumber, quillon::toString(release), operatingSystem, operatingSystemVersion,
             quillon::toString(environment));
}

QString AppInfoEntity::userAgent() const {
    return QStringLiteral("PelmarkNext/%1 (%2) like ClashMeta v2ray sing-box").arg(version, operatingSystem);
}

QString AppInfoEntity::presentVersion() const {
    return environment == Environment::prod ? version : version + QLatin1Char(' ') + environmentName(environment);
}

// For example "Quillon v1.2.3 (45) [dev]", then "general release", then "macos [14.5]".
QString AppInfoEntity::format() const {
    return QStringLiteral("%1 v%2 (%3) [%4]\n%5 release\n%6 [%7]")
        .arg(name, version, buildNumber, environmentName(environment), releaseName(release), operatingSystem,
             operatingSystemVersion);
}

}  // namespace quillon
