/*
 * Passes dialog requests to the current presenter and waits for them to finish. Each coroutine
 * copies the presenter's pointer into its frame first, so the presenter outlives an open dialog
 * even if setPresenter() replaces it meanwhile.
 */
#include "features/common/notifier/dialog_notifier.hpp"

namespace quillon {

QCoro::Task<> DialogNotifier::showCustomAlertFromErr(FailurePresentation presentation) {
    auto presenter = m_presenter;
    if (!presenter) co_return;
    std::optional<QString> title;
    // Type "Timeout" with message "no reply" gives that title and body; without a message the body
    // is "Timeout" and there is no title.
    QString body = presentation.type;
    if (presentation.message) {
        title = presentation.type;
        body = *presentation.message;
    }
    co_await presenter->showAlert(std::move(title), std::move(body));
}

QCoro::Task<bool> DialogNotifier::showWarpLicense() {
    auto presenter = m_presenter;
    if (!presenter) co_return false;
    const bool agreed = co_await presenter->showWarpLicense();
    co_return agreed;
}

QCoro::Task<> DialogNotifier::showNewVersion(QString currentVersion, RemoteVersionEntity newVersion,
                                             bool canIgnore) {
    auto presenter = m_presenter;
    if (!presenter) co_return;
    co_await presenter->showNewVersion(std::move(currentVersion), std::move(newVersion), canIgnore);
}

}  // namespace quillon
