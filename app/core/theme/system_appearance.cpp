/*
 * Follows the desktop's light or dark setting over D-Bus. The constructor first subscribes to
 * changes and then asks for the current value, so a change made between the two is not missed.
 * Both paths unwrap the value with isDark and end in set, which keeps the one flag and signals
 * only real changes.
 */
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
    // Unwraps for as long as a variant is found, so the doubly nested answer to Read and the
    // singly nested value of a signal take the same path.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    // A structured value that is still marshalled is not a scheme number, so it counts as light.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) return false;
    return value.toUInt() == 1;
}

}  // namespace

PortalSystemAppearance::PortalSystemAppearance(QObject* parent)
    : PortalSystemAppearance(QDBusConnection::sessionBus(), parent) {}

PortalSystemAppearance::PortalSystemAppearance(QDBusConnection bus, QObject* parent)
    : SystemAppearance(parent) {
    Logger& log = Logger::named(QStringLiteral("SystemAppearance"));
    // Without a bus the object stays at light and emits neither signal.
    if (!bus.isConnected()) {
        log.debug(QStringLiteral("no session bus: the desktop's colour scheme is not followed"));
        return;
    }
    // A refused subscription is only logged; the current value is still asked for below.
    if (!bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(onSettingChanged(QDBusMessage))))
        log.error(QStringLiteral("cannot follow the desktop's colour scheme: %1")
                      .arg(bus.lastError().isValid() ? bus.lastError().message()
                                                     : QStringLiteral("the subscription was refused")));
    // Asked without blocking: the window draws light until the answer comes.
    auto call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    // Owned by this object, so the watcher goes with it and the handler cannot run on a destroyed
    // one.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // An error leaves the flag as it was and does not emit appearanceKnown.
        if (reply.isError()) {
            Logger::named(QStringLiteral("SystemAppearance"))
                .debug(QStringLiteral("no colour scheme from the desktop: %1").arg(reply.error().message()));
            return;
        }
        set(isDark(reply.value().variant()));
        // Comes after set, so a listener already reads the new value; it fires for a light answer
        // too, where set has nothing to announce.
        Q_EMIT appearanceKnown();
    });
}

void PortalSystemAppearance::onSettingChanged(const QDBusMessage& message) {
    const QList<QVariant> args = message.arguments();
    // The signal covers all of the portal's settings, so those with another group or key are
    // dropped here.
    if (args.size() != 3 || args[0].toString() != kGroup || args[1].toString() != kKey) return;
    set(isDark(args[2]));
}

void PortalSystemAppearance::set(bool dark) {
    if (dark == m_dark) return;
    m_dark = dark;
    Q_EMIT appearanceChanged();
}

}  // namespace quillon
