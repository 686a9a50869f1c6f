#pragma once

#include "support/support.hpp"

#include "host_program.hpp"

#include "network_extension/simulated_network_extension.hpp"
#include "system_extensions/simulated_system_extensions.hpp"
#include "ui_engine/engine_client.hpp"
#include "ui_engine/method_channel.hpp"
#include "user_notifications/simulated_notification_center.hpp"

#include <memory>
#include <mutex>

namespace quillon::test {

// The host as the program builds it, on scripted stand-ins, driven from the
// library's side of the engine exactly as the application library does.
class HostHarness {
public:
    struct Options {
        bool extensionEnabled = true;
        QString bundlePath = QStringLiteral("/Applications/Quillon.app");
        std::optional<QString> applicationSupport = QString();
        std::optional<QString> caches = QString();
    };

    HostHarness() : HostHarness(Options{}) {}
    explicit HostHarness(Options options);
    ~HostHarness();

    static QString extensionId() { return QStringLiteral("com.pelmark.app.PacketTunnel"); }

    // A call on com.pelmark.app/<suffix>, awaited.
    platform::MethodResponse call(const QString& method, const QVariant& arguments = {},
                                  const QString& suffix = QStringLiteral("/method"));
    // A call whose answer is stored in the returned slot when it comes.
    std::shared_ptr<std::optional<platform::MethodResponse>> send(const QString& method,
                                                                  const QVariant& arguments = {});
    // Listens on com.pelmark.app/<suffix>; events collect in the returned list.
    std::shared_ptr<QVariantList> listen(const QString& suffix);
    void cancel(const QString& suffix);

    QStringList log() const;
    bool logged(const QString& line) const { return log().contains(line); }
    // Calls the host made on the control channel, as the library received them.
    QStringList hostCalls() const { return *m_hostCalls; }

    TempHome home;
    platform::SimulatedNetworkExtension network;
    platform::SimulatedSystemExtensions extensions;
    platform::SimulatedNotificationCenter notifications;
    std::unique_ptr<HostProgram> host;
    std::shared_ptr<platform::EngineClient> library;
    bool terminated = false;

private:
    struct Log {
        mutable std::mutex mutex;
        QStringList lines;
    };
    std::shared_ptr<Log> m_log = std::make_shared<Log>();
    std::shared_ptr<QStringList> m_hostCalls = std::make_shared<QStringList>();
    std::unique_ptr<platform::MethodChannel> m_libraryMethods;
};

}  // namespace quillon::test
