#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"
#include "core/utils/periodic_task.hpp"

#include <QPointer>

#include <memory>

namespace quillon {

// The outcome of the latest refresh of one profile.
struct ProfileUpdateResult {
    QString name;
    bool success = false;

    bool operator==(const ProfileUpdateResult&) const = default;
    QString toString() const;
};

// Refreshes the remote profiles whose update interval has passed, about
// every 15 minutes once the first-run intro is done. Rebuilt whenever the
// intro flag changes: the worker of the previous build is stopped and a new
// one starts when the intro is done. Its state is the latest single refresh.
class ForegroundProfilesUpdateNotifier : public Notifier<AsyncValue<ProfileUpdateResult>>,
                                         public AppLogger {
public:
    // When the latest cycle ended, as local ISO-8601 text without offset.
    static constexpr const char* lastCheckKey = "profiles_update_check";
    // A cycle that comes sooner than this after the latest one is skipped.
    static constexpr std::chrono::seconds minimumGap{900};
    static const PeriodicTaskSettings& workerSettings();

    explicit ForegroundProfilesUpdateNotifier(Container& container);
    ForegroundProfilesUpdateNotifier(Container& container, std::shared_ptr<TaskClock> clock);
    ~ForegroundProfilesUpdateNotifier() override;

    // One update cycle. Raises the failure of reading the profile list, or
    // any error a refresh raised; the cycle's end is stamped in every case.
    Flow<> updateProfiles();

    // The worker of the current build.
    const PeriodicTask& worker() const { return *m_worker; }

    QString describeState() const override;

protected:
    void created() override;
    void rebuild() override;

private:
    void build();
    static QCoro::Task<> cycle(ReadAtStart<ForegroundProfilesUpdateNotifier> start);
    // False when the database went while it waited: nothing ran.
    Flow<bool> refreshDueProfiles();

    std::shared_ptr<TaskClock> m_clock;
    std::shared_ptr<PeriodicTask> m_worker;
    int m_cycles = 0;
};

ForegroundProfilesUpdateNotifier& foregroundProfilesUpdateNotifierProvider(Container& container);

}  // namespace quillon
