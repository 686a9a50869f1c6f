#pragma once

#include "core/logger/logger.hpp"
#include "core/state/stream_notifier.hpp"
#include "core/utils/single_call.hpp"
#include "features/connection/model/connection_status.hpp"
#include "features/profile/model/profile_entity.hpp"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace quillon {

class ConnectionRepository;

// The connection as the user sees it: follows the engine status through the
// connection repository and runs the connect, disconnect and reconnect
// attempts. Loading until the first status; a failed attempt ends in an
// error state carrying its ConnectionFailure. Lives for the process and is
// rebuilt on each engine set-up.
class ConnectionNotifier : public StreamNotifier<ConnectionStatus>, public AppLogger {
    Q_OBJECT

public:
    explicit ConnectionNotifier(Container& c);
    ~ConnectionNotifier() override;

    // Connects or disconnects by the current state; presses while switching
    // are ignored and one connect attempt runs at a time.
    Flow<> toggleConnection();
    // While connected: reconnects with `profile`, or disconnects without one.
    Flow<> reconnect(std::optional<ProfileEntity> profile);
    // Disconnects when connected or connecting.
    Flow<> abortConnection();

    QString describeState() const override;

protected:
    void created() override;
    Stream<Result<ConnectionStatus>> source() override;

private:
    ConnectionRepository& repository() const;
    void stateChanged();
    void activeProfileChanged(std::optional<ProfileEntity> next);
    void startConnect();
    Flow<> connectAttempt();
    Flow<> connectFailed(ConnectionFailure failure);
    Flow<> disconnect();
    void disconnectFailed(const ConnectionFailure& failure);
    // The failure as an alert; completes when it is closed.
    QCoro::Task<> showFailure(const ConnectionFailure& failure);
    Flow<> setStartedByUser(bool value);
    void setFailure(const ConnectionFailure& failure);

    // Shared with a running attempt, which may outlive the holder.
    std::shared_ptr<SingleCall> m_connectCall = std::make_shared<SingleCall>();
    AsyncValue<ConnectionStatus> m_shownState;
    std::optional<ProfileEntity> m_shownProfile;
};

ConnectionNotifier& connectionNotifierProvider(Container& c);

}  // namespace quillon
