#pragma once

#include "core/logger/logger.hpp"
#include "core/model/stream.hpp"
#include "core/state/holder.hpp"
#include "core/utils/single_flight.hpp"
#include "features/auth/model/device_usage_state.hpp"

#include <chrono>
#include <functional>

namespace quillon {

class AuthNotifier;

// The time source of the device usage: the current time, and a ticker that
// calls back once per period until its subscription ends.
struct DeviceUsageClock {
    std::function<DateTime()> now;
    std::function<Subscription(std::chrono::milliseconds period, std::function<void()> tick)> every;

    // The wall clock and Qt timers.
    static DeviceUsageClock system();
};

// The device usage of the signed-in account: refreshed at each sign-in and
// on request, emptied at sign-out. A manual refresh cools down for 10 s. A
// 401 that survives the token refresh ends the sign-in.
class DeviceUsageNotifier : public Notifier<DeviceUsageState>, public AppLogger {
    Q_OBJECT

public:
    explicit DeviceUsageNotifier(Container& c, DeviceUsageClock clock = DeviceUsageClock::system());
    ~DeviceUsageNotifier() override;

    // Joins a refresh under way. Otherwise runs one unless it is not forced
    // and the state cannot refresh now.
    Flow<> refresh(bool force = false, bool startCooldown = true);
    // Back to the initial state; a refresh under way is forgotten and its
    // result dropped.
    void clear();

    QString describeState() const override { return state().toString(); }
    bool carriesSecrets() const override {
        return state().stats && state().stats->subscriptionToken;
    }

protected:
    void created() override;

private:
    Flow<> runRefresh(bool withCooldown);
    void onAuthChanged(const AuthNotifier& auth);
    void startCooldown();
    void update(const std::function<void(DeviceUsageState&)>& change);

    DeviceUsageClock m_clock;
    Subscription m_cooldownTimer;
    SingleFlight<void> m_inFlight;
    // Bumped by `clear`: a refresh of an earlier generation writes nothing.
    quint64 m_generation = 0;
    quint64 m_session = 0;
};

}  // namespace quillon
