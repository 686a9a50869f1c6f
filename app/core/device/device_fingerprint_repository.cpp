/*
 * Derives a stable device identifier by hashing the machine's identity, with a stored random key
 * to fall back on. getOrCreate first clears the legacy entry, then reads the HMAC key, then reads
 * and hashes the device data on another thread. Only when that reading throws does
 * installIdentifier supply the identity instead. Calls that overlap there meet in m_pendingKey, so
 * one of them makes and writes the key and the others wait for its result.
 */
#include "core/device/device_fingerprint_repository.hpp"

#include "core/preferences/preferences_entry.hpp"
#include "core/preferences/preferences_store.hpp"
#include "core/utils/hmac_sha256.hpp"
#include "core/utils/off_ui_thread.hpp"
#include "core/utils/secure_random.hpp"
#include "device_info/linux_device_info.hpp"

#include <QCoroFuture>
#include <QPromise>

namespace quillon {

namespace {

// The same raw forms on every platform, so one machine keeps one fingerprint.
const QString kMachinePrefix = QStringLiteral("macos:");
const QString kInstallPrefix = QStringLiteral("install:");
const QString kFingerprintPrefix = QStringLiteral("mac_");

// Both texts are hashed as UTF-8. The 32-byte digest becomes 64 hexadecimal digits, so a
// fingerprint with its four-character prefix has 68 characters.
QString hmacSha256Hex(const QString& key, const QString& data) {
    const QByteArray keyBytes = key.toUtf8();
    const QByteArray dataBytes = data.toUtf8();
    const std::string digest = HmacSha256::digest(std::string_view(keyBytes), std::string_view(dataBytes));
    return QString::fromLatin1(QByteArray::fromStdString(digest).toHex());
}

}  // namespace

// One installation key on its way to the store. The flow that made it completes the promise with
// whether the write succeeded; other flows wait on the promise and then use the same key.
struct DeviceFingerprintRepository::PendingKey {
    QString key;
    QPromise<bool> promise;
};

const Preference<QString>& DeviceFingerprintRepository::installKey() {
    static const Preference<QString> preference{
        .key = QStringLiteral("device_fingerprint_install_key_v1"), .defaultValue = QString()};
    return preference;
}

// Changing the default changes the fingerprint of every installation that has no value of its own
// stored. The validator refuses an empty key.
const Preference<QString>& DeviceFingerprintRepository::hmacKey() {
    static const Preference<QString> preference{
        .key = QStringLiteral("device_fingerprint_hmac_key"),
        .defaultValue = QStringLiteral("quillon:device-fingerprint:v1"),
        .validator = [](const QString& value) { return !value.isEmpty(); },
        .sensitive = true};
    return preference;
}

const QString& DeviceFingerprintRepository::legacyFingerprintKey() {
    static const QString key = QStringLiteral("device_fingerprint_v1");
    return key;
}

DeviceFingerprintRepository::DeviceFingerprintRepository(Container& c)
    : DeviceFingerprintRepository(c, c.get<PreferencesStore>().sharedStore(),
                                  std::make_shared<platform::LinuxDeviceInfo>(),
                                  &SecureRandom::uuidV4) {}

DeviceFingerprintRepository::DeviceFingerprintRepository(
    Container& c, std::shared_ptr<platform::KeyValueStore> store,
    std::shared_ptr<const platform::DeviceInfo> deviceInfo, std::function<QString()> newInstallKey)
    : Holder(c),
      m_store(std::move(store)),
      m_deviceInfo(std::move(deviceInfo)),
      m_newInstallKey(std::move(newInstallKey)) {
    setReleased(PlainError{QStringLiteral("the device fingerprint's holder went")});
}

FallibleFlow<QString> DeviceFingerprintRepository::getOrCreate() {
    // This copy keeps the store alive in the coroutine's frame across the waits below.
    const auto store = m_store;
    // Removing an absent key would still cost the store a write.
    if (store->get(legacyFingerprintKey())) {
        co_await store->remove(legacyFingerprintKey());
    }

    // The device's files are read, and the digest of what they give is
    // computed, off the UI thread.
    const QString key = PreferencesEntry<QString>(store, hmacKey()).read();
    struct Reading {
        std::optional<QString> fingerprint;
        QString noData;  // why there is none
    };
    // The lambda holds copies of the device reader's pointer and of the key rather than this
    // object, so the other thread touches neither the repository nor the settings store.
    auto reading = offUiThread([info = m_deviceInfo, key]() -> Reading {
        std::optional<platform::DeviceData> data;
        try {
            // A failed reading becomes a Reading without a fingerprint, so it leads to the
            // installation key and not to a failure of the whole call.
            data = info->read();
        } catch (...) {
            return {std::nullopt, currentFailure().first.toString()};
        }
        return {kFingerprintPrefix + hmacSha256Hex(key, machineIdentifier(*data)), {}};
    });
    const Reading read = co_await std::move(reading);
    if (read.fingerprint) co_return *read.fingerprint;
    logger().debug(QStringLiteral("no device data, using the installation key: ") + read.noData);

    Result<QString> install = co_await installIdentifier();
    if (!install) co_return fail(install.error());
    co_return kFingerprintPrefix + hmacSha256Hex(key, *install);
}

QString DeviceFingerprintRepository::machineIdentifier(const platform::DeviceData& data) {
    if (const QString guid = data.systemGuid.trimmed(); !guid.isEmpty())
        return kMachinePrefix + guid;
    // The separators and the two numbers keep this text from ever being empty: blank names with
    // zero sizes give "||0|0". Field order and separator are part of the hashed text, so changing
    // either changes the fingerprint.
    const QString hardware =
        QStringList{data.model, data.architecture, QString::number(data.memorySize),
                    QString::number(data.cpuFrequency)}
            .join(QLatin1Char('|'))
            .trimmed();
    return kMachinePrefix + hardware;
}

FallibleFlow<QString> DeviceFingerprintRepository::installIdentifier() {
    const PreferencesEntry<QString> entry(m_store, installKey());
    if (const QString stored = entry.read(); !stored.isEmpty()) co_return kInstallPrefix + stored;

    // The local pointer keeps the record alive after the writing flow clears m_pendingKey, as key
    // is still read at the end.
    std::shared_ptr<PendingKey> pending = m_pendingKey;
    bool stored = false;
    if (pending) {
        QFuture<bool> done = pending->promise.future();
        stored = co_await done;
    } else {
        pending = std::make_shared<PendingKey>();
        pending->key = m_newInstallKey();
        pending->promise.start();
        // Published before the first wait, so a call that arrives during the write finds this key
        // and does not make a second one.
        m_pendingKey = pending;
        // Should the holder go meanwhile, the promise goes unfinished with
        // the frame, which ends the flows that share it.
        stored = co_await entry.write(pending->key);
        pending->promise.addResult(stored);
        pending->promise.finish();
        // Cleared after success and failure alike: later calls read the stored key, or try again
        // with a new one.
        if (m_pendingKey == pending) m_pendingKey.reset();
    }
    // Flows that shared the write fail together here, so none hands out a fingerprint from a key
    // that was not kept.
    if (!stored)
        co_return fail(PlainError{QStringLiteral("could not store the device installation key")});
    co_return kInstallPrefix + pending->key;
}

}  // namespace quillon
