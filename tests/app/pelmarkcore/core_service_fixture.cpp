/*
 * Wires the core service to test doubles and gives tests the means to drive and watch it. prepare
 * replaces the container's providers and opens the stores, initEngine then starts the engine over
 * that wiring, and the other helpers handle its files, statuses and forced failures. Containers
 * prepared by one fixture share settings, messenger, device and port, but each gets its own
 * secrets.
 */
#include "core_service_fixture.hpp"

#include "core/device/device_fingerprint_repository.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "core_harness.hpp"
#include "features/settings/data/config_options.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "pelmarkcore/host_channels.hpp"

#include "credential_store/memory_credential_store.hpp"
#include "ui_engine/standard_method_codec.hpp"

#include <QDir>
#include <QFile>

#include <dlfcn.h>

namespace quillon::test {

void RecordingMessenger::send(const QString& channel, const QByteArray& message,
                              platform::BinaryReply reply) {
    // Only this channel is decoded; messages on others pass unrecorded. The call is noted before
    // it is forwarded, so it is listed even if no reply comes.
    if (channel == QLatin1String(HostChannels::kMethodChannel))
        m_calls.push_back(platform::StandardMethodCodec::instance().decodeMethodCall(message));
    m_inner->send(channel, message, std::move(reply));
}

QStringList RecordingMessenger::methods() const {
    QStringList out;
    for (const auto& call : m_calls) out << call.method;
    return out;
}

platform::DeviceData ScriptedDeviceInfo::read() const {
    // Checked on each read, so a test can set `broken` after the container is built.
    if (broken) throw std::runtime_error("no device information");
    return {QStringLiteral("5e1f0c2d9a8b7c6d5e4f3a2b1c0d9e8f"), QStringLiteral("Model X"),
            QStringLiteral("x86_64"), 17179869184, 2400000000};
}

// Members are built in the order the class declares them: the messenger needs `host`, and prepare
// needs all the others. `subscriptions` is declared last, so it is destroyed before the container.
CoreServiceFixture::CoreServiceFixture(HostHarness::Options options)
    : host(options),
      messenger(std::make_shared<RecordingMessenger>(host.library)),
      store(std::make_shared<platform::MemoryKeyValueStore>()),
      device(std::make_shared<ScriptedDeviceInfo>()),
      port(CoreHarness::freePort()),
      container(Environment::dev) {
    prepare(container);
}

void CoreServiceFixture::prepare(Container& c) {
    c.overrideWith<PreferencesStore>(
        [s = store](Container& cc) { return PreferencesStore::opened(cc, s); });
    // The credential store is created inside the factory, so secrets do not carry over to another
    // container as `store` does.
    c.overrideWith<ProtectedPreferencesStore>([](Container& cc) {
        return ProtectedPreferencesStore::opened(
            cc, std::make_shared<platform::MemoryCredentialStore>(), ConfigOptions::secretKeys());
    });
    c.overrideWith<HostChannels>(
        [m = messenger](Container& cc) { return std::make_unique<HostChannels>(cc, m); });
    // Captures `this`, so the fixture must outlive a container that may still build the
    // repository. The generator gives the same identifier each time, which keeps results
    // repeatable.
    c.overrideWith<DeviceFingerprintRepository>([this](Container& cc) {
        return std::make_unique<DeviceFingerprintRepository>(cc, store, device, [] {
            return QStringLiteral("2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21");
        });
    });
    c.overrideWith<PelmarkCoreService>([p = port](Container& cc) {
        return std::make_unique<PelmarkCoreService>(cc, std::make_unique<CoreInterfaceDesktop>(p));
    });
    EXPECT_TRUE(await(c.get<PreferencesStore>().future()));
    EXPECT_TRUE(await(c.get<ProtectedPreferencesStore>().future()));
}

void CoreServiceFixture::initEngine() {
    await(service().init());
    // Success is read from the log, so this wording must match the service's line exactly. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(logs.lines().contains("Info PelmarkCoreService: Pelmark-core setup done"))
        << logs.lines().join('\n').toStdString();
}

// An existing file of that name is overwritten. The file is closed on return, so the text is on
// disk before the caller uses the path.
QString CoreServiceFixture::writeConfig(const QString& name, const QByteArray& text) const {
    const QDir configs(QDir(directories().workingDir).filePath(QStringLiteral("configs")));
    QDir().mkpath(configs.path());
    QFile file(configs.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return file.fileName();
}

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray CoreServiceFixture::workingFile(const QString& name) const {
    QFile file(QDir(directories().workingDir).filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QString CoreServiceFixture::deviceId() {
    const auto id = await(container.get<DeviceFingerprintRepository>().getOrCreate());
    EXPECT_TRUE(id);
    return id.value_or(QString());
}

// The listener and the caller share the list, so neither depends on the other's lifetime.
std::shared_ptr<std::vector<CoreStatus>> CoreServiceFixture::watchStatuses() {
    auto statuses = std::make_shared<std::vector<CoreStatus>>();
    subscriptions.push_back(service().watchStatus().listen(
        [statuses](const CoreStatus& s) { statuses->push_back(s); }));
    return statuses;
}

// Looks only at the latest status: if A is followed by B before a check, waiting for A fails. The
// empty test comes first because back() needs an element.
bool CoreServiceFixture::reached(const std::shared_ptr<std::vector<CoreStatus>>& statuses,
                                 const CoreStatus& status) {
    return spinUntil([&] { return !statuses->empty() && statuses->back() == status; });
}

// The hook is found by name at run time, and the null check must precede the call. Zero means the
// hook accepted the request.
void CoreServiceFixture::failNextEngineCall(const char* method, const char* message) {
    using FailNext = int (*)(const char*, const char*);
    const auto failNext =
        reinterpret_cast<FailNext>(dlsym(openCoreLibrary(), "pelmark_stub_fail_next"));
    ASSERT_NE(failNext, nullptr);
    ASSERT_EQ(failNext(method, message), 0);
}

}  // namespace quillon::test
