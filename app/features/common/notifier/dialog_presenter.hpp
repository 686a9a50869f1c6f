#pragma once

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
    // The dialog that asks the user to choose a profile; completes when it
    // is closed.
    virtual QCoro::Task<> showNoActiveProfile() { co_return; }
    // The notice about experimental options: true when the user goes on.
    virtual QCoro::Task<bool> showExperimentalFeatureNotice() { co_return true; }
};

}  // namespace quillon
