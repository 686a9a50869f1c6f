#include "features/auth/notifier/subscription_notifier.hpp"

namespace quillon {

// Placeholder until the subscription refresh lands.
SubscriptionNotifier::SubscriptionNotifier(Container& c)
    : Notifier(c, SubscriptionState(SubscriptionMissing{})) {}
SubscriptionNotifier::~SubscriptionNotifier() = default;
QCoro::Task<> SubscriptionNotifier::recheck(bool) { co_return; }
void SubscriptionNotifier::created() {}
void SubscriptionNotifier::rebuild() {}
SubscriptionNotifier& subscriptionNotifierProvider(Container& c) {
    return c.get<SubscriptionNotifier>();
}

}  // namespace quillon

namespace quillon {
QString SubscriptionState::toString() const { return QStringLiteral("SubscriptionState"); }
}  // namespace quillon
