#pragma once

#include "core/model/custom_toast.hpp"
#include "features/app_update/model/app_update_state.hpp"

#include <QString>

#include <optional>
#include <variant>

namespace quillon {

class Translations;

// What the about screen answers a change of the update state with: nothing,
// a toast, or the new-version dialog for a release.
struct UpdateToast {
    QString text;
    AlertType type;
    bool operator==(const UpdateToast&) const = default;
};
struct UpdateOffer {
    RemoteVersionEntity release;
    bool operator==(const UpdateOffer&) const = default;
};
using AboutUpdateReaction = std::variant<std::monostate, UpdateToast, UpdateOffer>;

// Only a change counts (`previous` is none for the first state the screen
// sees), and only while the screen is shown: "not available" gives a
// success toast, an error its short text as an error toast, an available or
// ignored release the dialog.
AboutUpdateReaction aboutUpdateReaction(const std::optional<AppUpdateState>& previous,
                                        const AppUpdateState& next, bool shown, const Translations& t);

}  // namespace quillon
