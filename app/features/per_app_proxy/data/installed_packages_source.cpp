/*
 * Completes the request with a failure value, so a caller that awaits it must test the result
 * before using the set.
 */
#include "features/per_app_proxy/data/installed_packages_source.hpp"

namespace quillon {

FallibleFlow<QSet<QString>> InstalledPackagesSource::installedPackages() {
    co_return fail(
        PlainError{QStringLiteral("No implementation found for the installed applications list")});
}

}  // namespace quillon
