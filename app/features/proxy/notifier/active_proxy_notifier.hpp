#pragma once

#include "core/logger/logger.hpp"
#include "core/model/stream.hpp"
#include "core/state/holder.hpp"
#include "core/utils/throttler.hpp"

#include "pelmarkcore/core_interface/outbound_group.hpp"

#include <optional>

namespace quillon {

// The proxy the engine uses now: the first member of its first outbound
// group, with the delay of the last URL test. Loading until the first report
// after the connection came up, error ServiceNotRunning while it is down.
// A default OutboundInfo stands for a proxy not known yet.
class ActiveProxyNotifier : public Notifier<AsyncValue<OutboundInfo>>, public AppLogger {
public:
    static constexpr std::chrono::seconds kTestSpacing{1};

    explicit ActiveProxyNotifier(Container& c, Throttler::Clock clock = {});

    // Starts a URL test in the background unless one started within the last
    // second. The new delays come with the engine's next report.
    void urlTest();

    QString describeState() const override;

protected:
    void created() override { follow(); }
    void rebuild() override { follow(); }

private:
    void follow();
    Flow<> run(quint64 generation);
    void take(const Result<std::vector<OutboundGroup>>& event);
    Flow<> test();

    Throttler m_throttler;
    std::optional<Subscription> m_reports;
    quint64 m_generation = 0;
};

}  // namespace quillon
