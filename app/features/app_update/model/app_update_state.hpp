/*
 * Defines the closed set of states an update check can be in, as plain values compared by content.
 * The notifier moves from initial to checking and then to one of the outcomes. A new state has to
 * join the family's list and get a handler in toString.
 */
#pragma once

#include "core/model/closed_family.hpp"
#include "features/app_update/model/app_update_failure.hpp"
#include "core/app_info/remote_version_entity.hpp"

namespace quillon {

struct AppUpdateStateInitial {
    bool operator==(const AppUpdateStateInitial&) const = default;
};
// Reached before the release feed is asked, when the running build is not a general release.
struct AppUpdateStateDisabled {
    bool operator==(const AppUpdateStateDisabled&) const = default;
};
struct AppUpdateStateChecking {
    bool operator==(const AppUpdateStateChecking&) const = default;
};
struct AppUpdateStateError {
    AppUpdateFailure error;
    bool operator==(const AppUpdateStateError&) const = default;
};
struct AppUpdateStateAvailable {
    RemoteVersionEntity versionInfo;
    bool operator==(const AppUpdateStateAvailable&) const = default;
};
// Carries the same data as the available state; the type alone tells that the user declined it.
struct AppUpdateStateIgnored {
    RemoteVersionEntity versionInfo;
    bool operator==(const AppUpdateStateIgnored&) const = default;
};
struct AppUpdateStateNotAvailable {
    bool operator==(const AppUpdateStateNotAvailable&) const = default;
};

// Where the update check stands.
class AppUpdateState
    : public ClosedFamily<AppUpdateStateInitial, AppUpdateStateDisabled, AppUpdateStateChecking,
                          AppUpdateStateError, AppUpdateStateAvailable, AppUpdateStateIgnored,
                          AppUpdateStateNotAvailable> {
public:
    using ClosedFamily::ClosedFamily;
    QString toString() const;
    bool operator==(const AppUpdateState&) const = default;
};

}  // namespace quillon
