#pragma once

#include <QString>

#include <expected>
#include <optional>

namespace quillon {

// The program's own properties, read from the property file installed next
// to it. SERVICE_IDENTIFIER prefixes every channel name; BASE_BUNDLE_IDENTIFIER
// is the base of the packet-tunnel extension's identifier. Both are required.
class BundleProperties {
public:
    BundleProperties(QString serviceIdentifier, QString baseBundleIdentifier,
                     std::optional<QString> bundleIdentifier = std::nullopt)
        : m_serviceIdentifier(std::move(serviceIdentifier)),
          m_baseBundleIdentifier(std::move(baseBundleIdentifier)),
          m_bundleIdentifier(std::move(bundleIdentifier)) {}

    // The properties, or a message naming the packaging fault.
    static std::expected<BundleProperties, QString> load(const QString& file);
    // quillon-info.json next to the running program.
    static QString defaultFile();

    const QString& serviceIdentifier() const { return m_serviceIdentifier; }
    const QString& baseBundleIdentifier() const { return m_baseBundleIdentifier; }
    // The program's own bundle identifier, when its property file names one.
    const std::optional<QString>& bundleIdentifier() const { return m_bundleIdentifier; }
    QString packetTunnelIdentifier() const {
        return m_baseBundleIdentifier + QStringLiteral(".PacketTunnel");
    }

private:
    QString m_serviceIdentifier;
    QString m_baseBundleIdentifier;
    std::optional<QString> m_bundleIdentifier;
};

}  // namespace quillon
