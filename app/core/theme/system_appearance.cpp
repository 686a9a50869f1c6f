#include "core/theme/system_appearance.hpp"

#include "core/logger/logger.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace quillon {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal's answer nests the value in one or two variants; 1 means dark,
// 0 (no preference) and 2 light.
bool isDark(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (value.userType() == qMetaTypeId<QDBusArgument>()) return false;
    return value.toUInt() == 1;
}

}  // namespace

PortalSystemAppearance::PortalSystemAppearance(QObject* parent) : SystemAppearance(parent) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // Asked without blocking: the window draws light until the answer comes.
    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            Logger::named(QStringLiteral("SystemAppearance"))
                .debug(QStringLiteral("no colour scheme from the desktop: %1").arg(reply.error().message()));
            return;
        }
        set(isDark(reply.value().variant()));
    });
}

void PortalSystemAppearance::onSettingChanged(const QString& group, const QString& key,
                                              const QDBusVariant& value) {
    if (group == kGroup && key == kKey) set(isDark(value.variant()));
}

void PortalSystemAppearance::set(bool dark) {
    if (dark == m_dark) return;
    m_dark = dark;
    Q_EMIT appearanceChanged();
}

}  // namespace quillon
