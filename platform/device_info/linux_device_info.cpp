/*
 * Collects the machine's identity and hardware figures, mostly from small text files under a root
 * directory. An unreadable file gives an empty string or leaves a zero, which moves the id and the
 * model on to their second source.
 */
#include "device_info/linux_device_info.hpp"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <stdexcept>

namespace quillon::platform {

LinuxDeviceInfo::LinuxDeviceInfo(QString root) : m_root(std::move(root)) {}

QString LinuxDeviceInfo::firstLine(const QString& path) const {
    // Paths are passed without a leading slash, because QDir returns an absolute path unchanged
    // and the root would be ignored.
    QFile file(QDir(m_root).filePath(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // Device-tree texts end in a NUL byte.
    const QByteArray line = file.readLine(4096).split('\0').front();
    return QString::fromUtf8(line).trimmed();
}

DeviceData LinuxDeviceInfo::read() const {
    DeviceData data;
    data.systemGuid = firstLine(QStringLiteral("etc/machine-id"));
    if (data.systemGuid.isEmpty())
        data.systemGuid = firstLine(QStringLiteral("var/lib/dbus/machine-id"));
    data.model = firstLine(QStringLiteral("sys/class/dmi/id/product_name"));
    if (data.model.isEmpty()) data.model = firstLine(QStringLiteral("proc/device-tree/model"));
    if (data.systemGuid.isEmpty() && data.model.isEmpty())
        throw std::runtime_error("this machine has neither a machine id nor a model name");

    // Comes from Qt, so another root does not change it.
    data.architecture = QSysInfo::currentCpuArchitecture();
    QFile meminfo(QDir(m_root).filePath(QStringLiteral("proc/meminfo")));
    if (meminfo.open(QIODevice::ReadOnly)) {
        static const QRegularExpression total(QStringLiteral("^MemTotal:\\s*(\\d+)\\s*kB"),
                                              QRegularExpression::MultilineOption);
        const auto match = total.match(QString::fromLatin1(meminfo.readAll()));
        // The kernel's kB is 1024 bytes: 2048 kB gives 2097152.
        if (match.hasMatch()) data.memorySize = match.captured(1).toLongLong() * 1024;
    }
    const QString kiloHertz =
        firstLine(QStringLiteral("sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
    // The file holds kilohertz, so 3600000 becomes 3600000000. An empty text converts to 0, which
    // stays 0.
    data.cpuFrequency = kiloHertz.toLongLong() * 1000;
    return data;
}

}  // namespace quillon::platform
