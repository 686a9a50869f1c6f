#pragma once

#include "features/app_update/model/remote_version_entity.hpp"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace quillon {

// The root navigator's dialogs, handed to the dialog service once the root
// view is mounted.
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    // An alert with one close button; completes when it is closed.
    virtual QCoro::Task<> showAlert(std::optional<QString> title, QString body) = 0;
    // The WARP consent dialog: true on agree; false on decline or dismissal.
    virtual QCoro::Task<bool> showWarpLicense() = 0;
    // The new-version notice; completes when it is closed. Opens nothing
    // until a navigator has the dialog.
    virtual QCoro::Task<> showNewVersion(QString currentVersion, RemoteVersionEntity newVersion,
                                         bool canIgnore) {
        (void)currentVersion, (void)newVersion, (void)canIgnore;
        co_return;
    }
};

}  // namespace quillon
