#pragma once

#include "host_log.hpp"

#include "user_notifications/notification_center.hpp"

#include <functional>

namespace quillon {

// The program's launch policy: it keeps running without windows, refuses to
// run from a mounted disk image, and otherwise asks for permission to notify.
class AppDelegate {
public:
    AppDelegate(QString bundlePath, platform::NotificationCenter& notifications,
                std::function<void()> terminate)
        : m_bundlePath(std::move(bundlePath)),
          m_notifications(notifications),
          m_terminate(std::move(terminate)) {}

    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    bool applicationSupportsSecureRestorableState() const { return true; }
    void applicationDidFinishLaunching();

    // Whether the bundle path, once standardised, lies on a mounted disk image.
    static bool isOnDiskImage(const QString& bundlePath);
    static QString standardisedPath(const QString& path);

private:
    QString m_bundlePath;
    platform::NotificationCenter& m_notifications;
    std::function<void()> m_terminate;
    HostLog m_log{QStringLiteral("AppDelegate")};
};

}  // namespace quillon
