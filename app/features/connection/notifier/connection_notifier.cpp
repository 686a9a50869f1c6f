#include "features/connection/notifier/connection_notifier.hpp"

namespace quillon {

// Placeholder until the connection state machine lands.
ConnectionNotifier::ConnectionNotifier(Container& c) : AsyncNotifier(c) {}
ConnectionNotifier::~ConnectionNotifier() = default;
QCoro::Task<> ConnectionNotifier::toggleConnection() { co_return; }
QCoro::Task<> ConnectionNotifier::reconnect(std::optional<ProfileEntity>) { co_return; }
QCoro::Task<> ConnectionNotifier::abortConnection() { co_return; }
QString ConnectionNotifier::describeState() const { return QStringLiteral("loading"); }
Fallible<ConnectionStatus> ConnectionNotifier::build() {
    co_return ConnectionStatus(ConnectionStatus::Disconnected{});
}
ConnectionNotifier& connectionNotifierProvider(Container& c) {
    return c.get<ConnectionNotifier>();
}

}  // namespace quillon
