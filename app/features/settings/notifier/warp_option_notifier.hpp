#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"

#include <QCoroTask>

#include <optional>

namespace quillon {

template <class T, class S>
class PreferenceAccessor;

// Generates the two WARP accounts through the engine and keeps their
// credentials in the option settings. The state is the first account's
// generation log, or MissingWarpConfigFailure while no account exists or a
// generation failed. Released when nothing uses it.
class WarpOptionNotifier : public AsyncNotifier<QString>, public AppLogger {
public:
    explicit WarpOptionNotifier(Container& c) : AsyncNotifier(c) {}

    // Generates both accounts one after the other; does nothing while a run
    // is going on. Its outcome is only in the state, the settings and a toast.
    Flow<> genWarps();

    QString describeState() const override;

protected:
    void created() override;
    // An empty text when both credentials of the first account are stored.
    FallibleFlow<QString> build() override;

private:
    struct Account {
        const PreferenceAccessor<QString, QString>& accountId;
        const PreferenceAccessor<QString, QString>& accessToken;
        const PreferenceAccessor<QString, QString>& wireguardConfig;
    };
    // The generation's log, or none when it failed.
    FinishingFlow<std::optional<QString>> generate(Account account);
    void missingConfig();
};

}  // namespace quillon
