/*
 * Brings a real profile repository up inside one process and makes up the subscription it is fed.
 * The constructor points the home at a temporary folder, replaces the providers that would need a
 * desktop host, a keyring or a fixed port, then waits for each service in turn, so a finished rig
 * is ready to use. A refresh then runs to its end before returning to the caller. The waits run on
 * Qt's event loop, so the application object must exist before the rig.
 */
#include "refresh_rig.hpp"

#include "core/device/device_fingerprint_repository.hpp"
#include "core/directories/app_directories.hpp"
#include "core/http_client/http_client_provider.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "core_harness.hpp"
#include "device_info/device_info.hpp"
#include "features/profile/data/profile_repository.hpp"
#include "features/settings/data/config_options.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"
#include "pelmarkcore/host_channels.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"
#include "ui_engine/binary_messenger.hpp"

#include <QCoroTask>

#include <cstdio>

namespace quillon::bench {

namespace {

// Returns the same values on each run, so what is built from them does not depend on the machine.
class FixedDeviceInfo : public platform::DeviceInfo {
public:
    platform::DeviceData read() const override {
        return {QStringLiteral("00112233445566778899aabbccddeeff"), QStringLiteral("Bench"),
                QStringLiteral("x86_64"), 1 << 30, 0};
    }
};

// The repository needs only the engine; the host never answers.
class SilentMessenger : public platform::BinaryMessenger {
public:
    // Replies before returning, with no value, so a caller waiting for the host goes on instead of
    // hanging.
    void send(const QString&, const QByteArray&, platform::BinaryReply reply) override {
        if (reply) reply(std::nullopt);
    }
    void setMessageHandler(const QString&, platform::BinaryMessageHandler) override {}
};

// Turns a failed result into the end of the process through qFatal, with `what` naming the step;
// the value of a good result is dropped.
template <class T>
void require(const char* what, const Result<T>& result) {
    if (!result) qFatal("%s: %s", what, qPrintable(result.error().toString()));
}

}  // namespace

RefreshRig::RefreshRig()
    : m_store(std::make_shared<platform::MemoryKeyValueStore>()),
      m_credentials(std::make_shared<platform::MemoryCredentialStore>()) {
    // Set before the container exists, so whatever it builds can find the temporary home. The
    // variable belongs to the whole process, so two rigs at once would overwrite each other's.
    qputenv("QUILLON_HOME", m_home.path().toUtf8());
    m_container = std::make_unique<Container>(Environment::dev);
    Container& c = *m_container;
    // The overrides come before the first get() below, so that the services are built from these
    // factories. The lambdas hold their own shared pointers, and the preferences and the device
    // fingerprint share one store.
    c.overrideWith<PreferencesStore>(
        [s = m_store](Container& cc) { return PreferencesStore::opened(cc, s); });
    c.overrideWith<ProtectedPreferencesStore>([s = m_credentials](Container& cc) {
        return ProtectedPreferencesStore::opened(cc, s, ConfigOptions::secretKeys());
    });
    c.overrideWith<DeviceFingerprintRepository>([s = m_store](Container& cc) {
        return std::make_unique<DeviceFingerprintRepository>(
            cc, s, std::make_shared<FixedDeviceInfo>(), [] { return QStringLiteral("key"); });
    });
    c.overrideWith<HttpClientProvider>([](Container& cc) {
        return std::make_unique<HttpClientProvider>(
            cc, QStringLiteral("PelmarkNext/2.5.7 (linux) like ClashMeta v2ray sing-box"));
    });
    c.overrideWith<HostChannels>([](Container& cc) {
        return std::make_unique<HostChannels>(cc, std::make_shared<SilentMessenger>());
    });
    // The port is picked once, when the lambda is made, not when the factory runs.
    c.overrideWith<PelmarkCoreService>([port = test::CoreHarness::freePort()](Container& cc) {
        return std::make_unique<PelmarkCoreService>(cc,
                                                    std::make_unique<CoreInterfaceDesktop>(port));
    });
    require("settings", QCoro::waitFor(c.get<PreferencesStore>().future()));
    require("protected settings", QCoro::waitFor(c.get<ProtectedPreferencesStore>().future()));
    require("directories", QCoro::waitFor(c.get<AppDirectories>().future()));
    require("engine", QCoro::waitFor(c.get<PelmarkCoreService>().setup()));
    require("profile repository", QCoro::waitFor(profileRepositoryProvider(c).future()));
}

RefreshRig::~RefreshRig() {
    // The services go first, while the variable is still set and the folder still there: m_home is
    // declared before the container and so is removed after this body.
    m_container.reset();
    qunsetenv("QUILLON_HOME");
}

ProfileRepository& RefreshRig::repository() {
    return profileRepositoryProvider(*m_container).repository();
}

AppHttpClient& RefreshRig::client() {
    return m_container->get<HttpClientProvider>().client();
}

// Blocks until the import is over. The error goes to stderr, as the memory probe's stdout is read
// for its figures.
bool RefreshRig::refresh(const QString& url) {
    const auto done = QCoro::waitFor(repository().upsertRemote(url, std::nullopt));
    if (!done) std::fprintf(stderr, "refresh failed: %s\n", qPrintable(done.error().toString()));
    return bool(done);
}

std::string subscriptionBody(int entries) {
    std::string body = "{\"outbounds\": [\n";
    // Widened before multiplying, so a large count can't overflow int. 100 entries reserve 15,032
    // bytes, which spares regrowing the string.
    body.reserve(std::size_t(entries) * 150 + 32);
    for (int i = 0; i < entries; ++i) {
        const std::string n = std::to_string(i);
        const std::string host = "node" + n + ".example.net";
        // The index picks the kind and ends the tag, so tags stay unique: five entries give
        // vless-0, trojan-1, ss-2, vless-3 and trojan-4.
        switch (i % 3) {
            case 0:
                body += R"({"type":"vless","tag":"vless-)" + n + R"(","server":")" + host +
                        R"(","server_port":443,"uuid":"2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21"})";
                break;
            case 1:
                body += R"({"type":"trojan","tag":"trojan-)" + n + R"(","server":")" + host +
                        R"(","server_port":443,"password":"p4ssw0rd-)" + n +
                        R"(","tls":{"enabled":true}})";
                break;
            default:
                body += R"({"type":"shadowsocks","tag":"ss-)" + n + R"(","server":")" + host +
                        R"(","server_port":8388,"method":"aes-128-gcm","password":"c2VjcmV0"})";
        }
        // JSON allows no comma after the last element, so with three entries only 0 and 1 get one.
        body += i + 1 < entries ? ",\n" : "\n";
    }
    body += "]}\n";
    return body;
}

std::string subscriptionHeaders() {
    return "profile-title: base64:" + QByteArray("Benchmark").toBase64().toStdString() +
           "\r\n"
           "subscription-userinfo: upload=1; download=2; total=30000000000; expire=0\r\n"
           "profile-update-interval: 12\r\n";
}

}  // namespace quillon::bench
