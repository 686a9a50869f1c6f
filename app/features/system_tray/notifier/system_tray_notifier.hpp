#pragma once

#include "core/logger/logger.hpp"
#include "core/state/holder.hpp"

#include <QSystemTrayIcon>

#include <functional>
#include <memory>

namespace quillon {

// The application's icon in the desktop's tray, with its tooltip. Fails when
// the desktop has no tray host (start-up then goes on without it).
class SystemTrayNotifier : public AsyncNotifier<bool>, public AppLogger {
public:
    using TrayAvailable = std::function<bool()>;

    explicit SystemTrayNotifier(Container& c,
                                TrayAvailable available = &QSystemTrayIcon::isSystemTrayAvailable);
    ~SystemTrayNotifier() override;

    // The icon, once a build made it.
    const QSystemTrayIcon* icon() const { return m_icon.get(); }

    QString describeState() const override;

protected:
    Fallible<bool> build() override;

private:
    TrayAvailable m_available;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

}  // namespace quillon
