/*
 * Runs LinuxDeviceInfo against a temporary directory that stands in for the file system root. Each
 * test fills a FakeRoot with relative paths such as etc/machine-id, hands its path to
 * LinuxDeviceInfo and checks what read() returns or throws. The FakeRoot must outlive the read,
 * since its directory goes away with it.
 */
#include "device_info/linux_device_info.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

namespace quillon::platform {
namespace {

// A file system root holding the given files.
class FakeRoot {
public:
    explicit FakeRoot(const std::map<QString, QByteArray>& files) {
        for (const auto& [path, content] : files) {
            const QString full = m_dir.filePath(path);
            QDir().mkpath(QFileInfo(full).path());
            QFile file(full);
            // EXPECT, because ASSERT returns from the function and cannot be used in a
            // constructor.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

const QByteArray kMeminfo = "MemTotal:       16384000 kB\nMemFree:         1000 kB\n";

TEST(LinuxDeviceInfo, ReadsEachValueFromItsFirstSourceThatHasOne) {
    struct Case {
        const char* name;
        std::map<QString, QByteArray> files;
        QString guid;
        QString model;
    };
    // In the first case both ids and both models exist, so order alone decides. In the second, "
    // \n" counts as no id, and the 15 bytes are 14 characters plus the closing NUL, which must not
    // reach the model. The third has no id at all and still succeeds.
    const Case cases[] = {
        {"machine id and DMI",
         {{"etc/machine-id", "aaaa\n"},
          {"var/lib/dbus/machine-id", "bbbb\n"},
          {"sys/class/dmi/id/product_name", "ThinkPad X1\n"},
          {"proc/device-tree/model", "Pi"}},
         "aaaa",
         "ThinkPad X1"},
        {"blank machine id, D-Bus id, device tree",
         {{"etc/machine-id", " \n"},
          {"var/lib/dbus/machine-id", "bbbb\n"},
          {"proc/device-tree/model", QByteArray("Raspberry Pi 4\0", 15)}},
         "bbbb",
         "Raspberry Pi 4"},
        {"model only", {{"sys/class/dmi/id/product_name", "Box"}}, "", "Box"},
    };
    for (const auto& [name, files, guid, model] : cases) {
        const FakeRoot root(files);
        const DeviceData data = LinuxDeviceInfo(root.path()).read();
        EXPECT_EQ(data.systemGuid.toStdString(), guid.toStdString()) << name;
        EXPECT_EQ(data.model.toStdString(), model.toStdString()) << name;
        // No fake file supplies the architecture, so only its presence is checked.
        EXPECT_FALSE(data.architecture.isEmpty()) << name;
    }
}

TEST(LinuxDeviceInfo, ReadsMemoryAndCpuFrequencyInBytesAndHertz) {
    const FakeRoot root({{"etc/machine-id", "aaaa\n"},
                         {"proc/meminfo", kMeminfo},
                         {"sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq", "3200000\n"}});
    const DeviceData data = LinuxDeviceInfo(root.path()).read();
    // 16384000 kB * 1024 is 16777216000 bytes, and 3200000 kHz * 1000 is 3200000000 Hz; both
    // exceed a 32-bit int.
    EXPECT_EQ(data.memorySize, 16384000LL * 1024);
    EXPECT_EQ(data.cpuFrequency, 3200000000LL);

    // A missing frequency file yields 0 and no exception.
    const FakeRoot bare(std::map<QString, QByteArray>{{"etc/machine-id", "aaaa\n"}});
    EXPECT_EQ(LinuxDeviceInfo(bare.path()).read().cpuFrequency, 0);
}

TEST(LinuxDeviceInfo, FailsWithoutMachineIdOrModel) {
    // Memory alone does not identify a device: the id is blank and no model file exists.
    const FakeRoot root({{"proc/meminfo", kMeminfo}, {"etc/machine-id", "\n"}});
    EXPECT_THROW(LinuxDeviceInfo(root.path()).read(), std::runtime_error);
}

}  // namespace
}  // namespace quillon::platform
