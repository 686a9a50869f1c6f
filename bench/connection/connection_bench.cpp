// One press of the connect button on the main road: from
// `toggleConnection` to the host's "start" call, and to the Connected status,
// with the subscription refresh, the managed import, the options push, the
// pre-connect check and the tunnel configuration on the way. The tunnel
// stand-in connects without delay, so the figures are the program's own.
#include "signed_in_rig.hpp"

#include "features/connection/notifier/connection_notifier.hpp"

#include <benchmark/benchmark.h>

using namespace quillon;
using namespace std::chrono_literals;
using test::MainRoadRig;

namespace {

template <class Member>
bool holds(ConnectionNotifier& connection) {
    const auto& state = connection.state();
    return state.hasValue() && state.value().is<Member>();
}

void ToggleConnection(benchmark::State& state) {
    auto* r = bench::signedInRig();
    if (!r) {
        state.SkipWithError("the rig did not sign in with a managed profile");
        return;
    }
    auto& connection = r->get<ConnectionNotifier>();
    double toHostStartMs = 0;
    for (auto _ : state) {
        if (!MainRoadRig::waitUntil(
                [&] { return holds<ConnectionStatus::Disconnected>(connection); })) {
            state.SkipWithError("the connection never came to rest");
            break;
        }
        const std::size_t starts = r->hostStarts().size();
        const auto pressed = MainRoadRig::Clock::now();
        MainRoadRig::wait(connection.toggleConnection());
        if (!MainRoadRig::waitUntil(
                [&] { return holds<ConnectionStatus::Connected>(connection); })) {
            state.SkipWithError("the connection did not come up");
            break;
        }
        const auto connected = MainRoadRig::Clock::now();
        const auto hostStarts = r->hostStarts();
        if (hostStarts.size() != starts + 1) {
            state.SkipWithError("the host did not get one start");
            break;
        }
        toHostStartMs +=
            std::chrono::duration<double, std::milli>(hostStarts.back() - pressed).count();
        state.SetIterationTime(std::chrono::duration<double>(connected - pressed).count());

        MainRoadRig::wait(connection.toggleConnection());
    }
    // Per connect, like the time to Connected.
    state.counters["to_host_start_ms"] =
        benchmark::Counter(toHostStartMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ToggleConnection)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
