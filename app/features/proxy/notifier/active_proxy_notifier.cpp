/*
 * Reduces the engine's group reports to the one proxy in use, as long as the service is running.
 * follow starts a numbered run, which waits for the running answer and then subscribes; take turns
 * each report into state. m_generation tells a run that has waited whether it may still write. A
 * URL test takes its own way through the throttler to test and writes no state itself.
 */
#include "features/proxy/notifier/active_proxy_notifier.hpp"

#include "core/haptic/haptic_service.hpp"
#include "features/connection/notifier/service_running.hpp"
#include "features/proxy/data/proxy_repository.hpp"
#include "features/proxy/model/proxy_failure.hpp"
#include "pelmarkcore/init_signal.hpp"

#include <QPointer>

namespace quillon {

ActiveProxyNotifier::ActiveProxyNotifier(Container& c, Throttler::Clock clock)
    : Notifier(c, {}), m_throttler(kTestSpacing, std::move(clock)) {}

QString ActiveProxyNotifier::describeState() const {
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return state().error().toString();
    return QStringLiteral("%1 (%2 ms)").arg(state().value().tag).arg(state().value().urlTestDelay);
}

void ActiveProxyNotifier::follow() {
    // The old subscription goes before the state returns to loading, so the previous run's reports
    // do not feed the new one.
    m_reports.reset();
    if (!state().isLoading()) setState(AsyncValue<OutboundInfo>());
    // If run 1 is still waiting when a rebuild starts run 2, m_generation is 2; run 1 then finds 1
    // != 2 and leaves without touching the state.
    run(++m_generation);
}

Flow<> ActiveProxyNotifier::run(quint64 generation) {
    std::optional<std::pair<Failure, QString>> caught;
    try {
        // Both watches are set before the wait, so a core restart or a change of the service
        // rebuilds even a run that is still waiting.
        watch<CoreRestartSignal>();
        auto& running = watch<ServiceRunning>();
        const auto answer = co_await running.future();
        // A rebuild supersedes this run.
        if (generation != m_generation) co_return;
        // An error in place of an answer is treated like the answer false.
        if (!answer || !*answer) {
            setState(AsyncValue<OutboundInfo>(Failure(ProxyFailure(ServiceNotRunning{}))));
            co_return;
        }
        auto& repository = watch<ProxyRepositoryProvider>().repository();
        m_reports = repository.watchActiveProxies().listen(
            [self = QPointer<ActiveProxyNotifier>(this)](const auto& event) {
                if (self) self->take(event);
            });
        co_return;
    } catch (...) {
        caught = currentFailure();
    }
    // The error of a superseded run is dropped, as it would overwrite the state of the newer one.
    if (generation == m_generation)
        setState(AsyncValue<OutboundInfo>(
            Failure(ProxyFailure::unexpected(caught->first, caught->second))));
}

void ActiveProxyNotifier::take(const Result<std::vector<OutboundGroup>>& event) {
    // A failed report counts as an empty one.
    if (!event || event->empty()) {
        setState(AsyncValue<OutboundInfo>(OutboundInfo()));
        return;
    }
    const auto& group = event->front();
    if (group.items.empty()) {
        setState(AsyncValue<OutboundInfo>(Failure(ProxyFailure::unexpected(
            PlainError{QStringLiteral("outbound group [%1] has no members").arg(group.tag)}))));
        return;
    }
    setState(AsyncValue<OutboundInfo>(group.items.front()));
}

void ActiveProxyNotifier::urlTest() {
    m_throttler.call([this] { test(); });
}

Flow<> ActiveProxyNotifier::test() {
    // While loading or in error there is no proxy to test.
    if (!state().hasValue()) co_return;
    co_await container().get<HapticService>().lightImpact();
    const QString allGroups;
    const auto result =
        co_await container().get<ProxyRepositoryProvider>().repository().urlTest(allGroups);
    if (result) co_return;
    // The logger is found by type and not through this object, so nothing after the last wait
    // depends on the notifier.
    Logger::forType(typeid(ActiveProxyNotifier))
        .warning(QStringLiteral("error testing group"), result.error());
    // Nothing waits for the test: its failure goes to the hook for errors
    // nobody caught.
    Logger::logUncaughtError(result.error(), {});
}

}  // namespace quillon
