// One press of the connect button on the main road: from
// `toggleConnection` to the host's "start" call, and to the Connected status,
// with the subscription refresh, the managed import, the options push, the
// pre-connect check and the tunnel configuration on the way. The tunnel
// stand-in connects without delay, so the figures are the program's own.
// The anchor, taken after each connect in the same run: one blocking gRPC
// call on loopback to a server that answers at once. Also the CPU the UI
// thread spends from the press to the host's "start" (the host runs on that
// thread too).
#include "hello.grpc.pb.h"
#include "paired_samples.hpp"
#include "signed_in_rig.hpp"

#include "features/connection/notifier/connection_notifier.hpp"

#include <benchmark/benchmark.h>

#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <ctime>
#include <functional>
#include <vector>

using namespace quillon;
using namespace std::chrono_literals;
using test::MainRoadRig;

namespace {

std::chrono::nanoseconds threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Runs the loop until `done`, sleeping between events as the program's loop
// does, so the UI thread's CPU is its own work, not the wait's.
bool settle(const std::function<bool()>& done) {
    QDeadlineTimer deadline(std::chrono::seconds(10));
    QTimer wake;  // the deadline is noticed even when nothing happens
    wake.start(100);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

template <class Member>
bool holds(ConnectionNotifier& connection) {
    const auto& state = connection.state();
    return state.hasValue() && state.value().is<Member>();
}

class AnsweringHello final : public hello::Hello::Service {
    grpc::Status SayHello(grpc::ServerContext*, const hello::HelloRequest* request,
                          hello::HelloResponse* response) override {
        response->set_message(request->name());
        return grpc::Status::OK;
    }
};

// One gRPC call on loopback, as the anchor of the connect.
class LoopbackCall {
public:
    LoopbackCall() {
        int port = 0;
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
        builder.RegisterService(&m_service);
        m_server = builder.BuildAndStart();
        m_stub = hello::Hello::NewStub(grpc::CreateChannel(
            "127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials()));
        call();  // the connection is made once, outside the samples
    }
    ~LoopbackCall() { m_server->Shutdown(); }
    bool call() {
        grpc::ClientContext context;
        hello::HelloRequest request;
        request.set_name("anchor");
        hello::HelloResponse response;
        return m_stub->SayHello(&context, request, &response).ok();
    }

private:
    AnsweringHello m_service;
    std::unique_ptr<grpc::Server> m_server;
    std::unique_ptr<hello::Hello::Stub> m_stub;
};

void ToggleConnection(benchmark::State& state) {
    auto* r = bench::signedInRig();
    if (!r) {
        state.SkipWithError("the rig did not sign in with a managed profile");
        return;
    }
    auto& connection = r->get<ConnectionNotifier>();
    LoopbackCall anchor;
    quillon::bench::PairedSamples toHostStart;
    std::vector<double> uiCpu;
    double toHostStartMs = 0;
    for (auto _ : state) {
        if (!settle([&] { return holds<ConnectionStatus::Disconnected>(connection); })) {
            state.SkipWithError("the connection never came to rest");
            break;
        }
        toHostStart.anchor(quillon::bench::PairedSamples::time(
            [&] {
                if (!anchor.call()) state.SkipWithError("the loopback call failed");
            },
            1e3));
        const std::size_t starts = r->hostStarts().size();
        const auto pressed = MainRoadRig::Clock::now();
        const auto cpuBefore = threadCpu();
        MainRoadRig::wait(connection.toggleConnection());
        if (!settle([&] { return holds<ConnectionStatus::Connected>(connection); })) {
            state.SkipWithError("the connection did not come up");
            break;
        }
        const auto connected = MainRoadRig::Clock::now();
        const auto hostStarts = r->hostStarts();
        if (hostStarts.size() != starts + 1) {
            state.SkipWithError("the host did not get one start");
            break;
        }
        const double ms =
            std::chrono::duration<double, std::milli>(hostStarts.back() - pressed).count();
        uiCpu.push_back(std::chrono::duration<double, std::milli>(
                            r->hostStartThreadCpu().back() - cpuBefore)
                            .count());
        toHostStartMs += ms;
        toHostStart.subject(ms);
        state.SetIterationTime(std::chrono::duration<double>(connected - pressed).count());

        MainRoadRig::wait(connection.toggleConnection());
    }
    toHostStart.report(state, "host_start_ms");
    state.counters["ui_cpu_ms_p50"] = quillon::bench::PairedSamples::percentile(uiCpu, 0.5);
    // Per connect, like the time to Connected.
    state.counters["to_host_start_ms"] =
        benchmark::Counter(toHostStartMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(ToggleConnection)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
