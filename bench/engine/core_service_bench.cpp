// The library's start of the tunnel up to the host's status "Started": the
// configuration prepared (from a complete download, or completed by the
// engine), the host's set-up of the saved entry and the simulated tunnel's
// answer, each through the channels the application uses.
#include "core/directories/app_directories.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "core_harness.hpp"
#include "features/settings/data/config_options.hpp"
#include "host_program.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "pelmarkcore/host_channels.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include "credential_store/memory_credential_store.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "network_extension/simulated_network_extension.hpp"
#include "system_extensions/simulated_system_extensions.hpp"
#include "ui_engine/engine_client.hpp"
#include "user_notifications/simulated_notification_center.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <QCoroTask>

using namespace quillon;

namespace {

// The condition is tested between passes of this thread's event loop, so it may depend on
// something that arrives as an event. There is no time limit: make the call that brings it about
// first.
void spinUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

// Twenty servers in two protocols, as a subscription gives them.
QByteArray outbounds() {
    QByteArray list;
    // Even numbers give hysteria2 and odd ones vless, so the tags run hy-0, vl-1, hy-2 up to
    // vl-19. The list comes without its brackets; callers put it inside an array of their own.
    for (int i = 0; i < 20; ++i) {
        if (i) list += ',';
        list += i % 2 ? QByteArray(R"({"type":"vless","tag":"vl-)") + QByteArray::number(i) +
                            R"(","server":"node.example.net","server_port":443,)"
                            R"("uuid":"0f4c7a2e-5b8d-4e51-9a39-1c2d3e4f5a6b"})"
                      : QByteArray(R"({"type":"hysteria2","tag":"hy-)") + QByteArray::number(i) +
                            R"(","server":"node.example.net","server_port":443,)"
                            R"("password":"2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21"})";
    }
    return list;
}

class Rig {
public:
    Rig() {
        // Set before the host and the services are built, so that the temporary home is already in
        // the environment when they start.
        qputenv("QUILLON_HOME", m_home.path().toUtf8());
        // With both delays at zero the simulated tunnel adds no waiting of its own to the measured
        // start.
        m_network.setConnectDelay(std::chrono::milliseconds(0));
        m_network.setStopDelay(std::chrono::milliseconds(0));
        m_extensions.setInstalled({{"com.pelmark.app.PacketTunnel", "1.0", true}});
        m_host = std::make_unique<HostProgram>(
            HostPlatform{m_network, m_extensions, m_notifications},
            BundleProperties("com.pelmark.app", "com.pelmark.app"),
            HostSettings{
                .bundlePath = QStringLiteral("/Applications/Quillon.app"),
                .directories = {m_home.filePath("data"), m_home.filePath("cache")},
                .appEntry = [this](const QuillonEngineApi* api) -> std::expected<int, QString> {
                    m_library = platform::EngineClient::connect(api);
                    return 0;
                },
                .terminate = {}});
        // The entry need not have run when the host's constructor returns, and the channels built
        // below are given m_library, so the client has to be there first.
        spinUntil([this] { return m_library != nullptr; });

        auto store = std::make_shared<platform::MemoryKeyValueStore>();
        // Overrides are registered before the first get(). Both stores live in memory, which keeps
        // settings and secrets off the disk and out of the system's credential store.
        m_container.overrideWith<PreferencesStore>(
            [store](Container& c) { return PreferencesStore::opened(c, store); });
        m_container.overrideWith<ProtectedPreferencesStore>([](Container& c) {
            return ProtectedPreferencesStore::opened(
                c, std::make_shared<platform::MemoryCredentialStore>(),
                ConfigOptions::secretKeys());
        });
        m_container.overrideWith<HostChannels>(
            [this](Container& c) { return std::make_unique<HostChannels>(c, m_library); });
        m_container.overrideWith<PelmarkCoreService>([](Container& c) {
            return std::make_unique<PelmarkCoreService>(
                c, std::make_unique<CoreInterfaceDesktop>(test::CoreHarness::freePort()));
        });
        QCoro::waitFor(m_container.get<PreferencesStore>().future());
        QCoro::waitFor(m_container.get<ProtectedPreferencesStore>().future());
        QCoro::waitFor(service().init());
        // Each status is copied into m_status, which startOnce() polls. The subscription is a
        // member so that it lasts as long as the rig.
        m_statuses =
            service().watchStatus().listen([this](const CoreStatus& status) { m_status = status; });
    }

    PelmarkCoreService& service() { return m_container.get<PelmarkCoreService>(); }

    QString writeConfig(const QString& name, const QByteArray& text) {
        const QDir configs(QDir(AppDirectories::resolve()->workingDir).filePath("configs"));
        QDir().mkpath(configs.path());
        QFile file(configs.filePath(name));
        // Opening for writing truncates, so a repeated name replaces the old text. The file closes
        // as it leaves scope, before the caller can hand the path on.
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return file.fileName();
    }

    // Starts, waits for "Started", and gives the time it took; stops again.
    std::optional<double> startOnce(const QString& profile) {
        QElapsedTimer clock;
        clock.start();
        // The task can finish before the tunnel is up, so the clock runs on until the status
        // arrives.
        const auto started = QCoro::waitFor(service().start(profile, "Bench", true));
        if (!started) return std::nullopt;
        spinUntil([this] { return m_status == CoreStatus(CoreStarted{}); });
        // Read before stop(), which keeps the shutdown out of the result: 250,000,000 ns gives
        // 0.25 s.
        const double seconds = clock.nsecsElapsed() / 1e9;
        QCoro::waitFor(service().stop());
        // Without this wait the next round could find the old Started still in m_status and end
        // its timing at once.
        spinUntil([this] { return m_status == CoreStatus(CoreStopped{}); });
        return seconds;
    }

private:
    // Members are destroyed in reverse order: the subscription, whose callback writes m_status,
    // goes first, then the container, the library client, the host and the simulations it was
    // given, and the temporary directory last.
    QTemporaryDir m_home;
    platform::SimulatedNetworkExtension m_network;
    platform::SimulatedSystemExtensions m_extensions;
    platform::SimulatedNotificationCenter m_notifications;
    std::unique_ptr<HostProgram> m_host;
    std::shared_ptr<platform::EngineClient> m_library;
    Container m_container{Environment::dev};
    CoreStatus m_status = CoreStopped{};
    Subscription m_statuses;
};

// Made at first use and gone before the application object.
std::unique_ptr<Rig>& rigHolder() {
    static std::unique_ptr<Rig> holder;
    return holder;
}

void dropRig() {
    rigHolder().reset();
}

Rig& rig() {
    if (!rigHolder()) {
        rigHolder() = std::make_unique<Rig>();
        // A post routine runs from the QCoreApplication destructor, whereas the static holder
        // would be destroyed only after main has ended. Registered in this branch, it is added
        // once for each rig built.
        qAddPostRoutine(dropRig);
    }
    return *rigHolder();
}

void run(benchmark::State& state, const QString& profile) {
    for (auto _ : state) {
        const auto seconds = rig().startOnce(profile);
        // SkipWithError does not leave the loop by itself, hence the break, which also passes over
        // the iteration time.
        if (!seconds) {
            state.SkipWithError("the tunnel did not start");
            break;
        }
        state.SetIterationTime(*seconds);
    }
}

void StartFromCompleteDownload(benchmark::State& state) {
    // The full text goes into 1.tmp.json, while the path started is its neighbour 1.json, holding
    // only an empty object. The route's final entry names hy-0, the first tag outbounds() makes.
    rig().writeConfig("1.tmp.json",
                      R"({"dns":{"servers":[{"tag":"remote","address":"tls://1.1.1.1:853"}]},)"
                      R"("inbounds":[{"type":"tun","tag":"tun-in"}],"route":{"final":"hy-0"},)"
                      R"("outbounds":[)" +
                          outbounds() + "]}");
    run(state, rig().writeConfig("1.json", "{}"));
}
BENCHMARK(StartFromCompleteDownload)->UseManualTime()->Unit(benchmark::kMillisecond);

void StartCompletedByTheEngine(benchmark::State& state) {
    // Only outbounds are given here, with no dns, inbounds or route and no 2.tmp.json written
    // beside it.
    run(state, rig().writeConfig("2.json", R"({"outbounds":[)" + outbounds() + "]}"));
}
BENCHMARK(StartCompletedByTheEngine)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
