/*
 * Gives each profile test its own home folder and container, with in-memory stores, a fixed
 * machine and a plain HTTP client put in place of the real ones. The constructor makes the stores
 * and then calls `prepare`, which first registers the overrides and then opens the stores and
 * folders, so a test body starts with them open. The stores belong to the fixture, not to the
 * container: a second container passed to `prepare` works on the same settings and credentials.
 */
#pragma once

#include "app/core/http_client/http_test_server.hpp"
#include "app/core/preferences/log_capture.hpp"
#include "core/db/db.hpp"
#include "core/device/device_fingerprint_repository.hpp"
#include "core/directories/app_directories.hpp"
#include "core/http_client/http_client_provider.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/preferences/protected_preferences_store.hpp"
#include "credential_store/memory_credential_store.hpp"
#include "device_info/device_info.hpp"
#include "features/profile/data/profile_path_resolver.hpp"
#include "features/settings/data/config_options.hpp"
#include "key_value_store/memory_key_value_store.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillon::test {

// A machine with a fixed identity, so the fingerprint is known.
class FixedDeviceInfo : public platform::DeviceInfo {
public:
    platform::DeviceData read() const override {
        return {QStringLiteral("00112233445566778899aabbccddeeff"), QStringLiteral("Test"),
                QStringLiteral("x86_64"), 1 << 30, 0};
    }
};

// A throw-away home with open settings stores (in memory), the database in
// its library folder, a fingerprint of a fixed machine and an HTTP client
// that does not retry.
class ProfileFixture : public ::testing::Test {
protected:
    static constexpr const char* kAgent = "PelmarkNext/2.5.7 (linux) like ClashMeta v2ray sing-box";

    ProfileFixture()
        : store(std::make_shared<platform::MemoryKeyValueStore>()),
          credentials(std::make_shared<platform::MemoryCredentialStore>()) {
        prepare(container);
    }

    // Gives `c` this fixture's stores, fingerprint and HTTP client, and waits
    // until the stores and folders are open.
    void prepare(Container& c) {
        // Registered before the first `get`, so that the holders are built by these factories.
        // Each factory copies the shared pointers it needs and does not reach back into the
        // fixture.
        c.overrideWith<PreferencesStore>(
            [s = store](Container& cc) { return PreferencesStore::opened(cc, s); });
        c.overrideWith<ProtectedPreferencesStore>([cr = credentials](Container& cc) {
            return ProtectedPreferencesStore::opened(cc, cr, ConfigOptions::secretKeys());
        });
        c.overrideWith<DeviceFingerprintRepository>([s = store](Container& cc) {
            return std::make_unique<DeviceFingerprintRepository>(
                cc, s, std::make_shared<FixedDeviceInfo>(), [] { return QStringLiteral("key"); });
        });
        c.overrideWith<HttpClientProvider>([](Container& cc) {
            HttpClientOptions options;
            // With no delays there are no further attempts, so a failing request is reported after
            // the first.
            options.retryDelays = {};
            options.connectTimeout = std::chrono::seconds(5);
            options.receiveTimeout = std::chrono::seconds(5);
            return std::make_unique<HttpClientProvider>(cc, QString::fromLatin1(kAgent), options);
        });
        // Waited for here so that `state().value()`, as in `workingDir`, can be read at once
        // later.
        EXPECT_TRUE(await(c.get<PreferencesStore>().future()));
        EXPECT_TRUE(await(c.get<ProtectedPreferencesStore>().future()));
        EXPECT_TRUE(await(c.get<AppDirectories>().future()));
    }

    QString fingerprint() {
        return await(container.get<DeviceFingerprintRepository>().getOrCreate()).value();
    }
    ProfilePathResolver& paths() { return container.get<ProfilePathResolver>(); }
    QString workingDir() { return container.get<AppDirectories>().state().value().workingDir; }

    // A file that cannot be opened gives a marker, which keeps it apart from an empty one.
    static QByteArray contentOf(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Makes missing parent folders and replaces earlier content. The file is flushed and closed as
    // `file` goes out of scope.
    static void writeFile(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // One group or other bit is enough to fail: 0600 passes, 0640 does not. The owner's read bit
    // is required as well, so a missing file, with no bits at all, does not pass.
    static bool ownerOnly(const QString& path) {
        const auto p = QFile::permissions(path);
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther | QFileDevice::ExeOther;
        return (p & others) == 0 && (p & QFileDevice::ReadOwner);
    }

    // Declared first and so destroyed last: the container closes its database before the folder
    // holding it goes.
    TempHome home;
    LogCapture logs;
    std::shared_ptr<platform::MemoryKeyValueStore> store;
    std::shared_ptr<platform::MemoryCredentialStore> credentials;
    // A test whose container goes mid-test resets it and no longer reaches
    // `container`.
    std::unique_ptr<Container> ownedContainer = std::make_unique<Container>(Environment::dev);
    Container& container = *ownedContainer;
};

}  // namespace quillon::test
