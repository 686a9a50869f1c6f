// Host start-up to the first shown frame, and one start/stop cycle of the
// tunnel driven through the channels as the library drives it.
#include "host_program.hpp"

#include "network_extension/simulated_network_extension.hpp"
#include "system_extensions/simulated_system_extensions.hpp"
#include "ui_engine/app_library.hpp"
#include "ui_engine/engine_client.hpp"
#include "ui_engine/event_channel.hpp"
#include "ui_engine/method_channel.hpp"
#include "user_notifications/simulated_notification_center.hpp"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

using namespace quillon;

namespace {

// Runs this thread's events until done() is true, testing it before each batch. There is no time
// limit, so wait only for something that events handled on this thread will bring about.
void spinUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

const QString extension = QStringLiteral("com.pelmark.app.PacketTunnel");

void StartUpToFirstFrame(benchmark::State& state) {
    // Shared by the iterations: the first starts on empty directories, later ones on what the
    // earlier ones left there.
    QTemporaryDir home;
    for (auto _ : state) {
        platform::SimulatedNetworkExtension network;
        platform::SimulatedSystemExtensions extensions;
        platform::SimulatedNotificationCenter notifications;
        QElapsedTimer clock;
        // The simulated platform is already built, so the time covers the host's construction, its
        // launch and the wait for both signals.
        clock.start();
        bool shown = false, started = false;
        {
            HostProgram host({network, extensions, notifications},
                             BundleProperties("com.pelmark.app", "com.pelmark.app"),
                             {.bundlePath = QStringLiteral("/Applications/Quillon.app"),
                              .directories = {home.filePath("data"), home.filePath("cache")},
                              .appEntry = platform::AppLibrary::entry(),
                              .terminate = {}});
            // Connected before launch() so that a signal sent during the launch is not missed.
            QObject::connect(&host.window(), &MainWindow::firstFrameShown, [&] { shown = true; });
            QObject::connect(&host.window(), &MainWindow::appStarted,
                             [&](bool) { started = true; });
            host.launch();
            spinUntil([&] { return shown && started; });
            // Taken inside the block, so the host's teardown is not counted. The unit is seconds:
            // 250,000,000 ns become 0.25, printed as 250 ms.
            state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        }
    }
}
BENCHMARK(StartUpToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole program: process start, Qt, the property file, the library's
// entry point and the first frame, then an orderly exit.
void ProgramStartToFirstFrame(benchmark::State& state) {
    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QUILLON_HOME", home.path());
    for (auto _ : state) {
        QProcess quillon;
        quillon.setProcessEnvironment(env);
        quillon.start(QCoreApplication::applicationDirPath() + "/quillon", {"--quit-after-start"});
        // waitForFinished() is also false when the process could not start or still runs after 30
        // s.
        if (!quillon.waitForFinished(30000) || quillon.exitCode() != 0)
            state.SkipWithError("quillon did not start");
    }
}
// The work happens in a child process, which the bench's own CPU time would leave out, so wall
// time is used.
BENCHMARK(ProgramStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void StartStopCycle(benchmark::State& state) {
    QTemporaryDir home;
    platform::SimulatedNetworkExtension network;
    // With both delays at zero, no simulated waiting pads a cycle.
    network.setConnectDelay(std::chrono::milliseconds(0));
    network.setStopDelay(std::chrono::milliseconds(0));
    platform::SimulatedSystemExtensions extensions;
    extensions.setInstalled({{extension, "1.0", true}});
    platform::SimulatedNotificationCenter notifications;
    // Set by the appEntry lambda through a reference, so it is declared before the host and
    // outlives it.
    std::shared_ptr<platform::EngineClient> library;
    HostProgram host({network, extensions, notifications},
                     BundleProperties("com.pelmark.app", "com.pelmark.app"),
                     {.bundlePath = QStringLiteral("/Applications/Quillon.app"),
                      .directories = {home.filePath("data"), home.filePath("cache")},
                      .appEntry = [&](const QuillonEngineApi* api) -> std::expected<int, QString> {
                          // No app code runs here: the entry only connects a client, through which
                          // the bench makes the calls itself.
                          library = platform::EngineClient::connect(api);
                          return 0;
                      },
                      .terminate = {}});
    spinUntil([&] { return library != nullptr; });

    QString status;
    platform::EventChannel(library, "com.pelmark.app/service.status")
        .listen({}, [&](const QVariant& e) { status = e.toMap().value("status").toString(); });
    platform::MethodChannel methods(library, "com.pelmark.app/method");
    const QVariantMap args{
        {"configContent", "{\"outbounds\":[]}"}, {"deviceId", "mac_1"}, {"name", "Managed"}};
    bool answered = false;
    methods.invokeMethod("setup", {}, [&](const platform::MethodResponse&) { answered = true; });
    // Setup must be answered and a first Stopped received, so that the first cycle starts from a
    // known state.
    spinUntil([&] { return answered && status == "Stopped"; });

    for (auto _ : state) {
        // No reply handler is passed: the status event marks the end of each step. Status is
        // Stopped on entry, so the wait for Started cannot pass on an old value, and waiting for
        // Stopped again restores this for the next cycle.
        methods.invokeMethod("start", args);
        spinUntil([&] { return status == "Started"; });
        methods.invokeMethod("stop");
        spinUntil([&] { return status == "Stopped"; });
    }
}
BENCHMARK(StartStopCycle)->Unit(benchmark::kMicrosecond);

}  // namespace
