#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"
#include "core/utils/single_call.hpp"
#include "features/connection/model/connection_status.hpp"
#include "features/profile/model/profile_entity.hpp"

#include <QCoroTask>

#include <optional>

namespace quillon {

// The connection as the user sees it: follows the engine status through the
// connection repository and runs the connect, disconnect and reconnect
// attempts. Loading until the first status; a failed attempt ends in an
// error state carrying its ConnectionFailure. Lives for the process and is
// rebuilt on each engine set-up.
class ConnectionNotifier : public AsyncNotifier<ConnectionStatus>, public AppLogger {
    Q_OBJECT

public:
    explicit ConnectionNotifier(Container& c);
    ~ConnectionNotifier() override;

    // Connects or disconnects by the current state; presses while switching
    // are ignored and one connect attempt runs at a time.
    QCoro::Task<> toggleConnection();
    // While connected: reconnects with `profile`, or disconnects without one.
    QCoro::Task<> reconnect(std::optional<ProfileEntity> profile);
    // Disconnects when connected or connecting.
    QCoro::Task<> abortConnection();

    QString describeState() const override;

protected:
    Fallible<ConnectionStatus> build() override;

private:
    SingleCall m_connectCall;
};

ConnectionNotifier& connectionNotifierProvider(Container& c);

}  // namespace quillon
