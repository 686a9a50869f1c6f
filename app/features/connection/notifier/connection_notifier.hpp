#pragma once

#include "core/logger/logger.hpp"
#include "core/state/stream_notifier.hpp"
#include "core/utils/lifeline.hpp"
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
    QCoro::Task<> toggleConnection();
    // While connected: reconnects with `profile`, or disconnects without one.
    QCoro::Task<> reconnect(std::optional<ProfileEntity> profile);
    // Disconnects when connected or connecting.
    QCoro::Task<> abortConnection();

    QString describeState() const override;

protected:
    void created() override;
    Stream<Result<ConnectionStatus>> source() override;

private:
    ConnectionRepository& repository() const;
    void stateChanged();
    void activeProfileChanged(std::optional<ProfileEntity> next);
    QCoro::Task<> toggling();
    QCoro::Task<> reconnecting(std::optional<ProfileEntity> profile);
    void startConnect();
    QCoro::Task<> connectAttempt();
    QCoro::Task<> connectFailed(ConnectionFailure failure);
    QCoro::Task<> disconnect();
    void disconnectFailed(const ConnectionFailure& failure);
    // The failure as an alert; completes when it is closed.
    QCoro::Task<> showFailure(const ConnectionFailure& failure);
    QCoro::Task<> setStartedByUser(bool value);
    void setFailure(const ConnectionFailure& failure);

    const Lifeline m_life;
    // Shared with a running attempt, which may outlive the holder.
    std::shared_ptr<SingleCall> m_connectCall = std::make_shared<SingleCall>();
    AsyncValue<ConnectionStatus> m_shownState;
    std::optional<ProfileEntity> m_shownProfile;
};

ConnectionNotifier& connectionNotifierProvider(Container& c);

}  // namespace quillon
