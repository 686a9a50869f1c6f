#pragma once

#include <QString>

namespace quillon::platform {

// What the platform tells about this machine.
struct DeviceData {
    QString systemGuid;  // empty when the platform has none
    QString model;
    QString architecture;
    qint64 memorySize = 0;    // bytes
    qint64 cpuFrequency = 0;  // hertz; 0 when unknown
};

// The platform's device-information service.
class DeviceInfo {
public:
    virtual ~DeviceInfo() = default;
    // Throws when the machine's data cannot be read.
    virtual DeviceData read() const = 0;
};

}  // namespace quillon::platform
