#pragma once

#include "app/core/preferences/log_capture.hpp"
#include "core/state/container.hpp"
#include "host/host_harness.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include "device_info/device_info.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "ui_engine/binary_messenger.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quillon {
inline void PrintTo(const CoreStatus& status, std::ostream* os) {
    *os << status.toString().toStdString();
}
}  // namespace quillon

namespace quillon::test {

// The library's side of the engine, passing every message on and noting the
// calls the library makes on the host's method channel.
class RecordingMessenger : public platform::BinaryMessenger {
public:
    explicit RecordingMessenger(std::shared_ptr<platform::BinaryMessenger> inner)
        : m_inner(std::move(inner)) {}

    void send(const QString& channel, const QByteArray& message,
              platform::BinaryReply reply = {}) override;
    void setMessageHandler(const QString& channel,
                           platform::BinaryMessageHandler handler) override {
        m_inner->setMessageHandler(channel, std::move(handler));
    }

    const std::vector<platform::MethodCall>& calls() const { return m_calls; }
    QStringList methods() const;

private:
    std::shared_ptr<platform::BinaryMessenger> m_inner;
    std::vector<platform::MethodCall> m_calls;
};

// What the platform tells about the machine, as a test sets it.
class ScriptedDeviceInfo : public platform::DeviceInfo {
public:
    bool broken = false;
    platform::DeviceData read() const override;
};

// The core service over the host program (simulated tunnel and system
// extensions) and the engine core stand-in on a free port, with the settings
// and secrets in memory.
class CoreServiceFixture : public ::testing::Test {
protected:
    explicit CoreServiceFixture(HostHarness::Options options = {});

    PelmarkCoreService& service() { return container.get<PelmarkCoreService>(); }
    Directories directories() const { return *AppDirectories::resolve(); }

    // Gives `c` this fixture's stores, host, fingerprint and engine port, and
    // waits until the stores are open.
    void prepare(Container& c);
    // Runs the start-up step and checks that the engine came up.
    void initEngine();
    // Writes `text` to "configs/<name>" in the working directory; gives the path.
    QString writeConfig(const QString& name, const QByteArray& text) const;
    QByteArray workingFile(const QString& name) const;
    // The device identifier the service sends.
    QString deviceId();
    // Every engine status the service publishes from now on.
    std::shared_ptr<std::vector<CoreStatus>> watchStatuses();
    bool reached(const std::shared_ptr<std::vector<CoreStatus>>& statuses,
                 const CoreStatus& status);
    // The engine's next call of `method` fails with `message`.
    void failNextEngineCall(const char* method, const char* message);

    LogCapture logs;
    HostHarness host;
    std::shared_ptr<RecordingMessenger> messenger;
    std::shared_ptr<platform::MemoryKeyValueStore> store;
    std::shared_ptr<ScriptedDeviceInfo> device;
    int port;
    Container container;
    std::vector<Subscription> subscriptions;
};

}  // namespace quillon::test
