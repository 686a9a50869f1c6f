/*
 * Provides the two shared states without a summary and reads the summary and the name of whichever
 * case is held.
 */
#include "features/auth/model/subscription_state.hpp"

#include "core/model/field_text.hpp"

namespace quillon {

const SubscriptionState::Ref& SubscriptionState::loading() {
    static const Ref shared = std::make_shared<const SubscriptionState>(SubscriptionLoading{});
    return shared;
}

const SubscriptionState::Ref& SubscriptionState::missing() {
    static const Ref shared = std::make_shared<const SubscriptionState>(SubscriptionMissing{});
    return shared;
}

const std::optional<SubscriptionSummary>& SubscriptionState::summary() const {
    // Works because each case has a summary field of the same type. The spelled-out return type
    // keeps it a reference instead of a copy, valid as long as this state lives.
    return std::visit(
        [](const auto& m) -> const std::optional<SubscriptionSummary>& { return m.summary; },
        member());
}

QString SubscriptionState::toString() const {
    // The error case has no test of its own: its name stands unless one of the other three
    // matches.
    const char* name = "SubscriptionState.error";
    if (is<SubscriptionLoading>())
        name = "SubscriptionState.loading";
    else if (is<SubscriptionReady>())
        name = "SubscriptionState.ready";
    else if (is<SubscriptionMissing>())
        name = "SubscriptionState.missing";
    // The summary's own text form holds no token.
    return recordText(name, {{"summary", fieldText(summary())}});
}

}  // namespace quillon
