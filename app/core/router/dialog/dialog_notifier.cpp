/*
 * Turns the application's questions into presenter calls and maps a missing presenter or a
 * dismissed dialog to a plain result. Each call locks the weak presenter first and keeps that
 * strong reference in its coroutine until the dialog is answered, so the presenter object outlasts
 * the wait even if its layer lets go of it.
 */
#include "core/router/dialog/dialog_notifier.hpp"

#include "core/preferences/experimental_features_notifier.hpp"
#include "core/router/auto_disposed.hpp"

namespace quillon {

const PreferenceAccessor<bool>& DialogNotifier::disableExperimentalFeatureNotice() {
    // Built on the first call and shared by all later ones, so readers and writers of the setting
    // use the same accessor.
    static const auto accessor = PreferencesNotifier<bool>::createAutoDispose(
        {.key = QStringLiteral("disable_experimental_feature_notice"), .defaultValue = false});
    return accessor;
}

Flow<> DialogNotifier::showCustomAlertFromErr(FailurePresentation presentation) {
    auto presenter = m_presenter.lock();
    if (!presenter) co_return;
    // Without a message the title stays empty and the type alone is the body.
    std::optional<QString> title;
    QString body = presentation.type;
    if (presentation.message) {
        title = presentation.type;
        body = *presentation.message;
    }
    co_await presenter->showAlert(std::move(title), std::move(body));
}

Flow<bool> DialogNotifier::showWarpLicense() {
    auto presenter = m_presenter.lock();
    // Without a presenter nobody could be asked, so consent counts as not given.
    if (!presenter) co_return false;
    const bool agreed = co_await presenter->showWarpLicense();
    co_return agreed;
}

Flow<> DialogNotifier::showWindowClosing() {
    auto presenter = m_presenter.lock();
    if (!presenter) co_return;
    co_await presenter->showWindowClosing();
}

Flow<> DialogNotifier::showNewVersion(bool canIgnore, QString currentVersion,
                                      RemoteVersionEntity release) {
    auto presenter = m_presenter.lock();
    if (!presenter) co_return;
    NewVersionRequest request{canIgnore, std::move(currentVersion), std::move(release)};
    co_await presenter->showNewVersion(std::move(request));
}

Flow<bool> DialogNotifier::showExperimentalFeatureNotice() {
    // Read, not watched: both are asked once per connect.
    const bool experimental = autoDisposed<ExperimentalFeaturesNotifier>(container()).state();
    const bool noticeOff = disableExperimentalFeatureNotice().get(container()).state();
    // Decided before the presenter is looked up: when no notice is due, the caller may connect
    // even with no root view. When one is due and cannot be shown, the answer is false.
    if (!experimental || noticeOff) co_return true;
    auto presenter = m_presenter.lock();
    if (!presenter) co_return false;
    const auto answer = co_await presenter->showExperimentalFeatureNotice();
    // A dismissed notice counts as a refusal.
    co_return answer.value_or(false);
}

Flow<> DialogNotifier::showNoActiveProfile() {
    auto presenter = m_presenter.lock();
    if (!presenter) co_return;
    co_await presenter->showNoActiveProfile();
}

Flow<bool> DialogNotifier::showConfirmation() {
    auto presenter = m_presenter.lock();
    if (!presenter) co_return false;
    const auto answer = co_await presenter->showConfirmation();
    co_return answer.value_or(false);
}

Flow<std::optional<ActionsAtClosing>> DialogNotifier::showActionAtClosing(
    ActionsAtClosing current) {
    auto presenter = m_presenter.lock();
    if (!presenter) co_return std::nullopt;
    // None is passed through, so the caller can tell a dismissal from a choice.
    co_return co_await presenter->showActionAtClosing(current);
}

}  // namespace quillon
