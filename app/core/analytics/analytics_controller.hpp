#pragma once

#include "core/analytics/crash_reporter.hpp"
#include "core/state/holder.hpp"

#include "key_value_store/key_value_store.hpp"

namespace quillon {

// Whether crash and error reports are made. The user's choice lives in the
// setting "enable_analytics" (on unless it holds false); switching it starts
// or closes the reporter and adds or removes its log printer.
class AnalyticsController : public AsyncNotifier<bool>, public AppLogger {
public:
    static const QString kSettingKey;

    // Uses this build's reporter, which sends nothing.
    explicit AnalyticsController(Container& container);
    AnalyticsController(Container& container, std::shared_ptr<CrashReporter> reporter);

    // The stored choice: true unless the setting holds false.
    static bool storedValue(const platform::KeyValueStore& store);

    // Both do nothing while the state is loading. A failure restores the
    // previous state and stored value and reaches the caller.
    Fallible<void> enableAnalytics();
    Fallible<void> disableAnalytics();
    // Where the last failed switch failed, for the caller's log.
    const QString& lastFailureTrace() const { return m_lastFailureTrace; }

    // Hands an error to the reporter as a captured exception; dropped while
    // reporting is off or when the reporter's filters refuse it.
    void captureException(const Failure& error, const QString& stackTrace = {});

    QString describeState() const override;

protected:
    FallibleFlow<bool> build() override;

private:
    std::shared_ptr<platform::KeyValueStore> openStore() const;
    FallibleFlow<void> switchTo(bool on);

    std::shared_ptr<CrashReporter> m_reporter;
    QString m_lastFailureTrace;
};

}  // namespace quillon
