#pragma once

#include "core/logger/logger.hpp"
#include "core/preferences/preferences_notifier.hpp"
#include "core/state/holder.hpp"
#include "features/app_update/model/app_update_state.hpp"

namespace quillon {

// Whether a newer release than the running one is published, unless the
// user chose to ignore it.
class AppUpdateNotifier : public Notifier<AppUpdateState>, public AppLogger {
    Q_OBJECT

public:
    explicit AppUpdateNotifier(Container& c);

    // The version of the release the user chose to ignore.
    static const PreferenceAccessor<std::optional<QString>, QString>& ignoredReleaseVersion();

    QCoro::Task<AppUpdateState> check();
    Flow<> ignoreRelease(RemoteVersionEntity versionInfo);

    QString describeState() const override { return state().toString(); }

private:
    // Nothing once the holder went.
    Flow<std::optional<AppUpdateState>> checking();
};

}  // namespace quillon
