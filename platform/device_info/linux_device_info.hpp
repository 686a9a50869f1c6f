#pragma once

#include "device_info/device_info.hpp"

namespace quillon::platform {

// The machine's data on Linux, from files every user may read:
//   system GUID    /etc/machine-id, else /var/lib/dbus/machine-id
//   model          /sys/class/dmi/id/product_name, else /proc/device-tree/model
//   memory size    MemTotal of /proc/meminfo
//   CPU frequency  /sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq
// The DMI product UUID and serial numbers are readable by root only, so a
// fingerprint made from them would change with the user that runs the app.
// A machine with neither a machine id nor a model name (a bare container)
// has nothing that tells it apart: reading fails.
class LinuxDeviceInfo : public DeviceInfo {
public:
    // `root` is the file system root; another one is for tests.
    explicit LinuxDeviceInfo(QString root = QStringLiteral("/"));

    DeviceData read() const override;

private:
    QString firstLine(const QString& path) const;
    QString m_root;
};

}  // namespace quillon::platform
