/*
 * Runs a real HostProgram on simulated network, extension and notification parts, while the test
 * plays the library at the other end of the engine. The constructor obtains the engine client
 * through the host's own entry callback, and call, send, listen and cancel then build short-lived
 * channels on that client. Log lines, host calls, answers and events collect in shared objects
 * that the callbacks co-own.
 */
#include "host_harness.hpp"

#include "ui_engine/event_channel.hpp"

#include <gtest/gtest.h>

namespace quillon::test {

using namespace std::chrono_literals;

HostHarness::HostHarness(Options options) {
    // The lambda holds the log itself rather than this harness, and the mutex covers lines written
    // while another thread reads log().
    HostLog::setCapture([log = m_log](const QString& line) {
        std::lock_guard lock(log->mutex);
        log->lines << line;
    });
    network.setConnectDelay(20ms);
    extensions.installAsSettingsHandler();
    if (options.extensionEnabled) extensions.setInstalled({{extensionId(), "1.0", true}});

    UserDirectories directories{options.applicationSupport, options.caches,
                                home.file("config/autostart")};
    // An empty string, the default, becomes a folder under the temporary home; nullopt passes
    // through unchanged, so a test can give the host no directory at all.
    if (directories.applicationSupport && directories.applicationSupport->isEmpty())
        directories.applicationSupport = home.file("data");
    if (directories.caches && directories.caches->isEmpty())
        directories.caches = home.file("cache");

    HostSettings settings{
        .bundlePath = options.bundlePath,
        .directories = directories,
        .appEntry = [this](const QuillonEngineApi* api) -> std::expected<int, QString> {
            // Sets the client that the wait after the host's construction looks for.
            library = platform::EngineClient::connect(api);
            return 0;
        },
        .statsInterval = 20ms,
        .terminate = [this] { terminated = true; },
    };
    host = std::make_unique<HostProgram>(HostPlatform{network, extensions, notifications},
                                         BundleProperties("com.pelmark.app", "com.pelmark.app"),
                                         std::move(settings));
    EXPECT_TRUE(spinUntil([this] { return library != nullptr; }));
    // The library answers the host's notices as its core service does.
    m_libraryMethods = std::make_unique<platform::MethodChannel>(library, "com.pelmark.app/method");
    m_libraryMethods->setMethodCallHandler(
        [calls = m_hostCalls](const platform::MethodCall& call, platform::MethodResult result) {
            *calls << call.method;
            // Every method gets success, whatever its name, once it is recorded.
            result.success();
        });
}

HostHarness::~HostHarness() {
    // The host goes first, so lines it logs while shutting down are still captured.
    host.reset();
    HostLog::setCapture({});
}

platform::MethodResponse HostHarness::call(const QString& method, const QVariant& arguments,
                                           const QString& suffix) {
    return await(
        platform::MethodChannel(library, "com.pelmark.app" + suffix).call(method, arguments));
}

std::shared_ptr<std::optional<platform::MethodResponse>> HostHarness::send(
    const QString& method, const QVariant& arguments) {
    // Stays nullopt until the answer comes, which tells "no answer yet" from any response.
    auto slot = std::make_shared<std::optional<platform::MethodResponse>>();
    platform::MethodChannel(library, "com.pelmark.app/method")
        .invokeMethod(method, arguments, [slot](const platform::MethodResponse& r) { *slot = r; });
    return slot;
}

std::shared_ptr<QVariantList> HostHarness::listen(const QString& suffix) {
    auto events = std::make_shared<QVariantList>();
    platform::EventChannel(library, "com.pelmark.app" + suffix)
        .listen({}, [events](const QVariant& e) { *events << e; });
    return events;
}

void HostHarness::cancel(const QString& suffix) {
    platform::EventChannel(library, "com.pelmark.app" + suffix).cancel();
}

QStringList HostHarness::log() const {
    std::lock_guard lock(m_log->mutex);
    return m_log->lines;
}

}  // namespace quillon::test
