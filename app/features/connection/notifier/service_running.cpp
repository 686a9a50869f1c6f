#include "features/connection/notifier/service_running.hpp"

#include "features/connection/notifier/connection_notifier.hpp"

namespace quillon {

namespace {

bool connected(const AsyncValue<ConnectionStatus>& state) {
    return state.hasValue() && state.value().is<ConnectionStatus::Connected>();
}

}  // namespace

ServiceRunning& serviceRunningProvider(Container& c) {
    return c.get<ServiceRunning>();
}

FallibleFlow<bool> ServiceRunning::build() {
    auto& connection = connectionNotifierProvider(container());
    if (!m_following) {
        m_following = true;
        // Not a watch: a rebuild would pass through loading and tell the
        // watchers even when the answer stays the same.
        listen(connection, [this](ConnectionNotifier&) { follow(); });
    }
    auto& source = co_await alsoFollow(connection);
    auto first = source.future();
    co_await std::move(first);
    co_return connected(source.state());
}

void ServiceRunning::follow() {
    // The build answers first; a reloading connection state keeps the answer.
    if (!state().hasValue()) return;
    const auto& connection = connectionNotifierProvider(container()).state();
    if (connection.isLoading()) return;
    const bool running = connected(connection);
    if (running != state().value()) setValue(running);
}

}  // namespace quillon
