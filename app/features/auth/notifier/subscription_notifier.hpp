#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"
#include "core/utils/keyed_turns.hpp"
#include "core/utils/single_flight.hpp"
#include "core/utils/task_clock.hpp"
#include "features/auth/model/subscription_state.hpp"
#include "features/profile/model/profile_entity.hpp"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillon {

// Keeps the managed profile of the signed-in account in place: looks the
// subscription up after each change of the sign-in and every 900 s, imports
// its configuration when needed, clears every profile when there is none, and
// falls back to what is on disk when the service cannot be reached. What a
// refresh finds after its sign-in ended is dropped.
class SubscriptionNotifier : public Notifier<SubscriptionState>, public UiLogger {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds refreshPeriod{900};

    // `clock` times the periodic refresh.
    explicit SubscriptionNotifier(Container& c,
                                  std::shared_ptr<TaskClock> clock = TaskClock::system());
    ~SubscriptionNotifier() override;

    // Joins a refresh of the same sign-in under way (its own `forceImport` is
    // then not applied), else runs one. Completes when that refresh is done;
    // never fails. Does nothing while signed out.
    virtual Flow<> recheck(bool forceImport = false);
    // The account's e-mail first, then a recheck: the no-subscription
    // screen's refresh. Never fails.
    Flow<> recheckWithProfile();

    QString describeState() const override { return state().toString(); }

protected:
    void created() override;
    void rebuild() override;

private:
    Flow<> refreshOnce(bool forceImport);
    Flow<> refresh(quint64 session, bool forceImport);
    // From the statistics on: import, keep or clear. Throws what failed.
    Flow<> keepManagedProfile(quint64 session, bool forceImport,
                              std::optional<SubscriptionSummary> summary, VpnStatsResponse stats);
    Flow<bool> restoreCached(quint64 session);
    // Runs an import for `session`; when the sign-in ended meanwhile, what it
    // brought in is removed again and its failure dropped.
    Flow<> importFor(quint64 session, std::function<QCoro::Task<>()> import);
    Flow<std::optional<ProfileEntity>> activeProfile();

    void startTimer();
    void tick();
    // Whether the sign-in a refresh was started for is still the current one.
    bool current(quint64 session) const { return m_session != 0 && m_session == session; }

    std::shared_ptr<TaskClock> m_clock;
    std::shared_ptr<void> m_timer;
    quint64 m_build = 0;
    // The sign-in of the current state; 0 while signed out.
    quint64 m_session = 0;
    SingleFlight<void> m_inFlight;
    quint64 m_flightSession = 0;
    std::optional<QString> m_lastImportedToken;
    // Profile work of one refresh at a time, so that of an ended sign-in is
    // done, or undone, before the next one's begins.
    KeyedTurns m_profileTurns;
};

SubscriptionNotifier& subscriptionNotifierProvider(Container& c);

}  // namespace quillon
