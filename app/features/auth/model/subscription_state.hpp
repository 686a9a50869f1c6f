#pragma once

#include "core/model/closed_family.hpp"
#include "features/auth/model/auth_api_models.hpp"

#include <memory>
#include <optional>

namespace quillon {

// A refresh runs after a change of the sign-in state.
struct SubscriptionLoading {
    std::optional<SubscriptionSummary> summary;
};
// A managed profile is in place: imported, kept or restored.
struct SubscriptionReady {
    std::optional<SubscriptionSummary> summary;
};
// Signed out, or no active subscription (every profile was cleared).
struct SubscriptionMissing {
    std::optional<SubscriptionSummary> summary;
};
// Nothing to fall back on, or active without a token and no remote profile.
struct SubscriptionError {
    std::optional<SubscriptionSummary> summary;
};

// The account's subscription as the router and the screens see it:
// immutable records compared by identity only. The text form carries no
// token.
class SubscriptionState : public ClosedFamily<SubscriptionLoading, SubscriptionReady,
                                              SubscriptionMissing, SubscriptionError> {
public:
    using ClosedFamily::ClosedFamily;
    using Ref = std::shared_ptr<const SubscriptionState>;

    // The one shared loading value.
    static const Ref& loading();
    // The one shared missing value without summary.
    static const Ref& missing();

    const std::optional<SubscriptionSummary>& summary() const;
    QString toString() const;
};

}  // namespace quillon
