#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"
#include "features/auth/model/subscription_state.hpp"

#include <QCoroTask>

namespace quillon {

// Keeps the managed profile of the signed-in account in place: looks the
// subscription up after each change of the sign-in and every 900 s, imports
// its configuration when needed, clears every profile when there is none, and
// falls back to what is on disk when the service cannot be reached.
class SubscriptionNotifier : public Notifier<SubscriptionState>, public UiLogger {
    Q_OBJECT

public:
    explicit SubscriptionNotifier(Container& c);
    ~SubscriptionNotifier() override;

    // Joins a refresh under way (its own `forceImport` is then not applied),
    // else runs one. Completes when that refresh is done; never fails.
    virtual QCoro::Task<> recheck(bool forceImport = false);

    QString describeState() const override { return state().toString(); }

protected:
    void created() override;
    void rebuild() override;
};

SubscriptionNotifier& subscriptionNotifierProvider(Container& c);

}  // namespace quillon
