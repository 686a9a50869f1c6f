/*
 * Maps a change of the update state to what the screen should show, without touching any widget or
 * keeping anything between calls.
 */
#include "features/about/model/about_update_reaction.hpp"

#include "core/model/error_presenter.hpp"
#include "gen/translations.hpp"

namespace quillon {

AboutUpdateReaction aboutUpdateReaction(const std::optional<AppUpdateState>& previous,
                                        const AppUpdateState& next, bool shown, const Translations& t) {
    // States are compared by value, so the same result reported twice in a row is answered once.
    if (!previous || *previous == next || !shown) return std::monostate{};
    if (next.is<AppUpdateStateNotAvailable>())
        return UpdateToast{t.pages().about().notAvailableMsg(), AlertType::success};
    if (const auto* error = next.as<AppUpdateStateError>())
        return UpdateToast{ErrorPresenter::presentShortError(t, error->error), AlertType::error};
    if (const auto* available = next.as<AppUpdateStateAvailable>()) return UpdateOffer{available->versionInfo};
    if (const auto* ignored = next.as<AppUpdateStateIgnored>()) return UpdateOffer{ignored->versionInfo};
    // What is left, such as a check that has just started, gets no answer.
    return std::monostate{};
}

}  // namespace quillon
