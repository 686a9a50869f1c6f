#pragma once

#include "core/preferences/actions_at_closing.hpp"
#include "core/app_info/remote_version_entity.hpp"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace quillon {

// What the new-version dialog shows.
struct NewVersionRequest {
    bool canIgnore = false;
    QString currentVersion;
    RemoteVersionEntity release;
};

// A picker of one row out of a list, by row index.
struct SettingPickerRequest {
    QString title;
    QStringList labels;
    // The row of the current value; none when it is not among the rows.
    std::optional<int> selected;
    std::function<QCoro::Task<>()> reset;
};

// The root navigator's dialogs, handed to the dialog service once the root
// view is mounted. Each operation completes when its own dialog is closed,
// with what it was closed with (none when dismissed). A presenter that
// lacks a dialog answers at once as if it had been dismissed.
class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    // An alert with one close button; completes when it is closed.
    virtual QCoro::Task<> showAlert(std::optional<QString> title, QString body) = 0;
    // The WARP consent dialog: true on agree; false on decline or dismissal.
    virtual QCoro::Task<bool> showWarpLicense() = 0;

    virtual QCoro::Task<> showWindowClosing() { co_return; }
    virtual QCoro::Task<> showNewVersion(NewVersionRequest) { co_return; }
    virtual QCoro::Task<std::optional<bool>> showExperimentalFeatureNotice() { co_return std::nullopt; }
    virtual QCoro::Task<> showNoActiveProfile() { co_return; }
    virtual QCoro::Task<std::optional<bool>> showConfirmation() { co_return std::nullopt; }
    virtual QCoro::Task<std::optional<int>> showSettingPicker(SettingPickerRequest) {
        co_return std::nullopt;
    }
    virtual QCoro::Task<std::optional<ActionsAtClosing>> showActionAtClosing(ActionsAtClosing) {
        co_return std::nullopt;
    }
};

}  // namespace quillon
