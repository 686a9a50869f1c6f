#pragma once

#include "core/model/failure.hpp"
#include "core/preferences/actions_at_closing.hpp"
#include "core/preferences/preferences_notifier.hpp"
#include "core/state/holder.hpp"
#include "core/app_info/remote_version_entity.hpp"
#include "core/router/dialog/dialog_presenter.hpp"

#include <functional>
#include <memory>
#include <vector>

namespace quillon {

// Opens the application's dialogs on the root navigator and hands back what
// each was closed with. Before the root view is mounted there is none:
// nothing opens, every call completes at once with an empty answer, and every
// question is answered no.
class DialogNotifier : public Holder {
public:
    explicit DialogNotifier(Container& c) : Holder(c) {}

    // Given by the dialog layer when it is made; held weakly, so it is gone
    // with the layer that owns it.
    void setPresenter(const std::shared_ptr<DialogPresenter>& presenter) { m_presenter = presenter; }

    // "disable_experimental_feature_notice"; released when nothing uses it.
    static const PreferenceAccessor<bool>& disableExperimentalFeatureNotice();

    // An alert of a failure: titled with the type when there is a message,
    // whose body is the message, else the type. Completes when it is closed.
    Flow<> showCustomAlertFromErr(FailurePresentation presentation);
    // The WARP consent question; true only when the user agrees.
    Flow<bool> showWarpLicense();
    // Hide or exit, asked when the window's close button is pressed.
    Flow<> showWindowClosing();
    // The offer of a newer release; `canIgnore` adds the Ignore button.
    Flow<> showNewVersion(bool canIgnore, QString currentVersion, RemoteVersionEntity release);
    // True lets the caller connect: at once unless experimental options are
    // on and the notice is not turned off; else the notice's answer.
    Flow<bool> showExperimentalFeatureNotice();
    Flow<> showNoActiveProfile();
    // The sign-out question; true only on OK.
    Flow<bool> showConfirmation();
    // One value out of `options`, or none when the picker was cancelled,
    // reset or dismissed.
    template <class T>
    Flow<std::optional<T>> showSettingPicker(QString title, T selected, std::vector<T> options,
                                             std::function<QString(const T&)> label,
                                             std::function<QCoro::Task<>()> reset);
    Flow<std::optional<ActionsAtClosing>> showActionAtClosing(ActionsAtClosing current);

private:
    std::weak_ptr<DialogPresenter> m_presenter;
};

template <class T>
Flow<std::optional<T>> DialogNotifier::showSettingPicker(QString title, T selected,
                                                         std::vector<T> options,
                                                         std::function<QString(const T&)> label,
                                                         std::function<QCoro::Task<>()> reset) {
    auto presenter = m_presenter.lock();
    if (!presenter) co_return std::nullopt;
    SettingPickerRequest request{std::move(title), {}, std::nullopt, std::move(reset)};
    for (std::size_t i = 0; i < options.size(); ++i) {
        request.labels << label(options[i]);
        if (!request.selected && options[i] == selected) request.selected = static_cast<int>(i);
    }
    const auto row = co_await presenter->showSettingPicker(std::move(request));
    if (!row || *row < 0 || static_cast<std::size_t>(*row) >= options.size()) co_return std::nullopt;
    co_return options[static_cast<std::size_t>(*row)];
}

}  // namespace quillon
