/*
 * Renders the state of the update check as text, which the notifier hands out as its description
 * of itself.
 */
#include "features/app_update/model/app_update_state.hpp"

#include "core/model/overloaded.hpp"

namespace quillon {

QString AppUpdateState::toString() const {
    // The visit needs a handler for each member of the family, so a state added there without a
    // lambda here does not compile. States with a payload nest its own text: an error state reads
    // "AppUpdateState.error(error: AppUpdateFailure.unexpected(...))", while the others are fixed
    // strings.
    return std::visit(
        Overloaded{
            [](const AppUpdateStateInitial&) { return QStringLiteral("AppUpdateState.initial()"); },
            [](const AppUpdateStateDisabled&) {
                return QStringLiteral("AppUpdateState.disabled()");
            },
            [](const AppUpdateStateChecking&) {
                return QStringLiteral("AppUpdateState.checking()");
            },
            [](const AppUpdateStateError& s) {
                return QStringLiteral("AppUpdateState.error(error: %1)").arg(s.error.toString());
            },
            [](const AppUpdateStateAvailable& s) {
                return QStringLiteral("AppUpdateState.available(versionInfo: %1)")
                    .arg(s.versionInfo.toString());
            },
            [](const AppUpdateStateIgnored& s) {
                return QStringLiteral("AppUpdateState.ignored(versionInfo: %1)")
                    .arg(s.versionInfo.toString());
            },
            [](const AppUpdateStateNotAvailable&) {
                return QStringLiteral("AppUpdateState.notAvailable()");
            },
        },
        member());
}

}  // namespace quillon
