#include "core/device/device_fingerprint_repository.hpp"
#include "app/core/preferences/preferences_fixture.hpp"

#include <QCoroTimer>
#include <QRegularExpression>

namespace quillon::test {
namespace {

const QString kGuid = QStringLiteral("0123456789abcdef0123456789abcdef");
// HMAC-SHA-256 under the default key of "macos:<kGuid>", of the hardware
// description below, and of "install:<kInstallKey>".
const QString kGuidFingerprint =
    QStringLiteral("mac_b797823557c313843a1631beba280e9a8da210e7a5febb0f8d67ae8b289d1c2c");
const QString kHardwareFingerprint =
    QStringLiteral("mac_9370cde9fb4bf3202fc0a8fb61770faaf3522102599d816efcdd9b06f0dcfdb0");
const QString kInstallKey = QStringLiteral("2f1c8ba4-3a39-4b1e-9d36-67a4f1d07b21");
const QString kInstallFingerprint =
    QStringLiteral("mac_a6d2ab956407cc679dd64adb0b3d38b972f7c1136feff7c4c1f8e4ab1010b274");

// Device data as the test sets it; nothing means the service fails.
class FakeDeviceInfo : public platform::DeviceInfo {
public:
    std::optional<platform::DeviceData> data;
    mutable int reads = 0;
    platform::DeviceData read() const override {
        ++reads;
        if (!data) throw std::runtime_error("no device information");
        return *data;
    }
};

platform::DeviceData device(QString guid) {
    return {std::move(guid), QStringLiteral(" Model X"), QStringLiteral("x86_64"), 16777216000,
            3200000000};
}

class DeviceFingerprintTest : public PreferencesFixture {
protected:
    DeviceFingerprintTest() {
        info = std::make_shared<FakeDeviceInfo>();
        container.overrideWith<DeviceFingerprintRepository>([this](Container& c) {
            return std::make_unique<DeviceFingerprintRepository>(c, store, info, [this] {
                ++keysMade;
                return keysMade == 1 ? kInstallKey : QStringLiteral("second-key");
            });
        });
    }

    QString fingerprint() {
        auto result = await(container.get<DeviceFingerprintRepository>().getOrCreate());
        EXPECT_TRUE(result) << result.error().toString().toStdString();
        return result.value_or(QString());
    }

    std::shared_ptr<FakeDeviceInfo> info;
    int keysMade = 0;
};

TEST_F(DeviceFingerprintTest, TakesTheFirstIdentityThatExists) {
    struct Case {
        const char* name;
        std::optional<platform::DeviceData> data;
        QString expected;
    };
    const Case cases[] = {
        {"system GUID, trimmed", device(QStringLiteral("  ") + kGuid + QStringLiteral("\n")),
         kGuidFingerprint},
        {"blank GUID: hardware description", device(QStringLiteral(" \t ")), kHardwareFingerprint},
        {"no device data: installation key", std::nullopt, kInstallFingerprint},
    };
    for (const auto& [name, data, expected] : cases) {
        info->data = data;
        EXPECT_EQ(fingerprint(), expected) << name;
    }
    EXPECT_EQ(keysMade, 1);
}

TEST_F(DeviceFingerprintTest, IsStableAcrossCallsAndSettingsLossWhileTheMachineIsKnown) {
    info->data = device(kGuid);
    put(QStringLiteral("device_fingerprint_v1"), QStringLiteral("mac_old"));
    const QString first = fingerprint();
    EXPECT_FALSE(stored(QStringLiteral("device_fingerprint_v1")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^mac_[0-9a-f]{64}$")).match(first).hasMatch());
    EXPECT_EQ(fingerprint(), first);
    EXPECT_EQ(info->reads, 2);  // nothing cached
    EXPECT_FALSE(stored(DeviceFingerprintRepository::installKey().key));

    for (const auto& key : store->keys()) await(store->remove(key));
    EXPECT_EQ(fingerprint(), first);
}

// A store whose writes take a while, like the file store's.
class SlowStore : public platform::MemoryKeyValueStore {
public:
    QCoro::Task<bool> set(QString key, platform::StoredValue value) override {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        const bool stored = co_await MemoryKeyValueStore::set(key, std::move(value));
        co_return stored;
    }
};

TEST_F(DeviceFingerprintTest, KeepsOneInstallationKeyEvenForOverlappingFirstCalls) {
    auto slow = std::make_shared<SlowStore>();
    auto repository = std::make_unique<DeviceFingerprintRepository>(container, slow, info, [this] {
        ++keysMade;
        return keysMade == 1 ? kInstallKey : QStringLiteral("second-key");
    });
    auto first = repository->getOrCreate();
    auto second = repository->getOrCreate();
    const QString a = await(std::move(first)).value_or(QString());
    const QString b = await(std::move(second)).value_or(QString());
    EXPECT_EQ(a, kInstallFingerprint);
    EXPECT_EQ(b, kInstallFingerprint);
    EXPECT_EQ(keysMade, 1);
    EXPECT_EQ(slow->get(DeviceFingerprintRepository::installKey().key),
              platform::StoredValue(kInstallKey));
}

TEST_F(DeviceFingerprintTest, FailsWhenTheInstallationKeyCannotBeKept) {
    store->setFailWrites(true);
    const auto result = await(container.get<DeviceFingerprintRepository>().getOrCreate());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().toString().contains(QStringLiteral("installation key")));

    EXPECT_FALSE(stored(DeviceFingerprintRepository::installKey().key));

    // The next call makes a key of its own and keeps it.
    store->setFailWrites(false);
    const QString fingerprintNow = fingerprint();
    EXPECT_NE(fingerprintNow, kInstallFingerprint);
    EXPECT_EQ(fingerprint(), fingerprintNow);
    EXPECT_EQ(keysMade, 2);
}

TEST_F(DeviceFingerprintTest, HmacKeyIsASecretSettingWithTheSharedDefault) {
    const auto& key = DeviceFingerprintRepository::hmacKey();
    EXPECT_TRUE(key.sensitive);
    EXPECT_EQ(key.defaultValue.size(), 29);

    info->data = device(kGuid);
    put(key.key, QStringLiteral("another-key"));
    EXPECT_EQ(
        fingerprint(),
        QStringLiteral("mac_743806b27912b9846f0ff1de6f8787e8693613e607cf70bcaa8fb4f2d39cdfc6"));
    for (const auto& line : logs.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("another-key")));
}

}  // namespace
}  // namespace quillon::test
