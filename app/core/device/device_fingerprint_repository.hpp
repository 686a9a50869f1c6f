#pragma once

#include "core/logger/logger.hpp"
#include "core/preferences/preference.hpp"
#include "core/state/holder.hpp"

#include "device_info/device_info.hpp"
#include "key_value_store/key_value_store.hpp"

#include <functional>
#include <memory>

namespace quillon {

// The device fingerprint the account service counts devices by: "mac_" and
// the lower-case hexadecimal HMAC-SHA-256 of the machine's identity, so the
// raw values never leave the machine. The identity is the first of: the
// system GUID, the hardware description (model, architecture, memory size,
// CPU frequency), a random installation key kept in the settings. Nothing is
// cached; every call reads afresh.
class DeviceFingerprintRepository : public Holder, public InfraLogger {
public:
    // Reads this machine through the platform and keeps the installation key
    // in the open settings store.
    explicit DeviceFingerprintRepository(Container& c);
    DeviceFingerprintRepository(Container& c, std::shared_ptr<platform::KeyValueStore> store,
                                std::shared_ptr<const platform::DeviceInfo> deviceInfo,
                                std::function<QString()> newInstallKey);

    // The fingerprint. Fails only when the settings store cannot keep a new
    // installation key.
    FallibleFlow<QString> getOrCreate();

    // A UUID version 4, made when the machine's identity cannot be read.
    static const Preference<QString>& installKey();
    // The HMAC key, the same on every installation.
    static const Preference<QString>& hmacKey();
    // An older stored fingerprint, removed at every call.
    static const QString& legacyFingerprintKey();

private:
    struct PendingKey;

    static QString machineIdentifier(const platform::DeviceData& data);
    FallibleFlow<QString> installIdentifier();

    std::shared_ptr<platform::KeyValueStore> m_store;
    std::shared_ptr<const platform::DeviceInfo> m_deviceInfo;
    std::function<QString()> m_newInstallKey;
    // The installation key being stored, so overlapping first calls share it.
    std::shared_ptr<PendingKey> m_pendingKey;
};

}  // namespace quillon
