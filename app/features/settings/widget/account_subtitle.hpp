#pragma once

#include "core/model/date_time.hpp"
#include "features/auth/model/auth_state.hpp"
#include "features/auth/model/subscription_state.hpp"

#include <optional>

namespace quillon {

// The account tile's subtitle: the signed-in e-mail and under it the
// subscription's end date in local time ("Подписка до 05.03.2026", or
// "Подписка истекла …" once it is not active); whichever exists, or none.
std::optional<QString> accountSubtitle(const AuthState& auth, const SubscriptionState& subscription,
                                       const DateTime& now = DateTime::now());

}  // namespace quillon
