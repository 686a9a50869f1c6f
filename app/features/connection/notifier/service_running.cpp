#include "features/connection/notifier/service_running.hpp"

#include "features/connection/notifier/connection_notifier.hpp"

#include <QPointer>

namespace quillon {

namespace {

bool connected(const AsyncValue<ConnectionStatus>& state) {
    return state.hasValue() && state.value().is<ConnectionStatus::Connected>();
}

}  // namespace

ServiceRunning& serviceRunningProvider(Container& c) {
    return c.get<ServiceRunning>();
}

Fallible<bool> ServiceRunning::build() {
    auto& connection = connectionNotifierProvider(container());
    if (!m_following) {
        m_following = true;
        // Not a watch: a rebuild would pass through loading and tell the
        // watchers even when the answer stays the same.
        listen(connection, [this](ConnectionNotifier&) { follow(); });
    }
    QPointer<ConnectionNotifier> source(&connection);
    auto first = connection.future();
    co_await std::move(first);
    const bool running = source && connected(source->state());
    co_return running;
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
