#pragma once

#include "core/model/failure.hpp"
#include "core/state/holder.hpp"
#include "features/app_update/model/remote_version_entity.hpp"
#include "features/common/notifier/dialog_presenter.hpp"

#include <memory>

namespace quillon {

// Opens the application's dialogs on the root navigator. Before the root
// view is mounted there is none: nothing opens and every question is
// answered no.
class DialogNotifier : public Holder {
public:
    explicit DialogNotifier(Container& c) : Holder(c) {}

    // Given by the root view when it is mounted; null again when it goes.
    void setPresenter(std::shared_ptr<DialogPresenter> presenter) {
        m_presenter = std::move(presenter);
    }

    // An alert of a failure: titled with the type when there is a message,
    // whose body is the message, else the type. Completes when it is closed.
    QCoro::Task<> showCustomAlertFromErr(FailurePresentation presentation);
    // The WARP consent question; true only when the user agrees.
    QCoro::Task<bool> showWarpLicense();
    // The new-version notice for a release newer than `currentVersion`;
    // completes when it is closed.
    QCoro::Task<> showNewVersion(QString currentVersion, RemoteVersionEntity newVersion,
                                 bool canIgnore);

private:
    std::shared_ptr<DialogPresenter> m_presenter;
};

}  // namespace quillon
