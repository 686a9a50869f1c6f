#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QString>

#include <mutex>
#include <utility>
#include <vector>

namespace quillon::test {

// A session bus of the test's own (dbus-daemon), so nothing of the user's
// desktop is asked or changed.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--print-address")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(10000)) return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(30000)) {
        }
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus() {
        for (const QString& name : m_names) QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool ready() const { return !m_address.isEmpty(); }
    // A new connection to the bus, under a name of its own.
    QDBusConnection connect() {
        const QString name = QStringLiteral("private-session-%1").arg(m_names.size());
        m_names.push_back(name);
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    std::vector<QString> m_names;
};

// The desktop's settings portal as far as the colour scheme goes: answers
// Read of "org.freedesktop.appearance" "color-scheme" (at once, or when the
// test says), and announces a new scheme with SettingChanged.
class PortalStandIn : public QDBusVirtualObject {
public:
    static constexpr auto kService = "org.freedesktop.portal.Desktop";
    static constexpr auto kPath = "/org/freedesktop/portal/desktop";
    static constexpr auto kInterface = "org.freedesktop.portal.Settings";
    static constexpr unsigned kDark = 1, kLight = 2;

    // On its own connection, as another program on the bus, with the
    // desktop in `scheme`.
    explicit PortalStandIn(QDBusConnection bus, unsigned scheme = kLight) : m_bus(bus), m_scheme(scheme) {
        m_registered = m_bus.registerVirtualObject(QString::fromLatin1(kPath), this) &&
                       m_bus.registerService(QString::fromLatin1(kService));
    }
    ~PortalStandIn() override {
        m_bus.unregisterService(QString::fromLatin1(kService));
        m_bus.unregisterObject(QString::fromLatin1(kPath));
    }
    PortalStandIn(const PortalStandIn&) = delete;
    PortalStandIn& operator=(const PortalStandIn&) = delete;

    bool registered() const { return m_registered; }

    // Reads wait for `answer` from now on.
    void holdReads() {
        std::lock_guard lock(m_mutex);
        m_holding = true;
    }
    // Answers the reads that wait, and later ones at once.
    void answer() {
        std::lock_guard lock(m_mutex);
        m_holding = false;
        for (const auto& read : std::exchange(m_waiting, {})) reply(read);
    }
    int reads() const {
        std::lock_guard lock(m_mutex);
        return m_reads;
    }

    // The scheme that reads give from now on, announced to the bus.
    void setScheme(unsigned scheme) {
        {
            std::lock_guard lock(m_mutex);
            m_scheme = scheme;
        }
        auto signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                                 QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        m_bus.send(signal);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.interface() != QLatin1String(kInterface) || message.member() != QLatin1String("Read"))
            return false;
        // QtDBus may call this on its own thread.
        std::lock_guard lock(m_mutex);
        ++m_reads;
        message.setDelayedReply(true);
        if (m_holding)
            m_waiting.push_back(message);
        else
            reply(message);
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    void reply(const QDBusMessage& read) {
        const QList<QVariant> args = read.arguments();
        if (args.value(0).toString() != QLatin1String("org.freedesktop.appearance") ||
            args.value(1).toString() != QLatin1String("color-scheme")) {
            m_bus.send(read.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                             QStringLiteral("Requested setting not found")));
            return;
        }
        // The portal's Read nests the value in a second variant.
        m_bus.send(read.createReply(QVariant::fromValue(
            QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant::fromValue(m_scheme)))))));
    }

    QDBusConnection m_bus;
    mutable std::mutex m_mutex;
    bool m_registered = false;
    bool m_holding = false;
    unsigned m_scheme;
    int m_reads = 0;
    std::vector<QDBusMessage> m_waiting;
};

}  // namespace quillon::test
