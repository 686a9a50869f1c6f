/*
 * Builds the application info from the build's version macros, the release channel, the system's
 * version and the container's environment, and renders the resulting state as text.
 */
#include "core/app_info/app_info.hpp"

#include "core/logger/state_log_observer.hpp"

#include <QSysInfo>

#ifndef QUILLON_VERSION
#error "QUILLON_VERSION comes from app_info.cmake"
#endif

namespace quillon {

PackageInfo PackageInfo::current() {
    return {QStringLiteral("Quillon"), QStringLiteral(QUILLON_VERSION), QStringLiteral(QUILLON_BUILD_NUMBER)};
}

QString AppInfo::describeState() const {
    return describeAsyncValue(state(), [](const AppInfoEntity& e) { return e.toString(); });
}

// The values are positional and must follow the field order of `AppInfoEntity`; several neighbours
// are all QString, so a swap would still compile.
FallibleFlow<AppInfoEntity> AppInfo::build() {
    const auto package = PackageInfo::current();
    // Always "macos": the user agent and the service expect it.
    co_return AppInfoEntity{package.name,           package.version,
                            package.buildNumber,    readRelease(),
                            QStringLiteral("macos"), QSysInfo::productVersion(),
                            container().environment()};
}

}  // namespace quillon
