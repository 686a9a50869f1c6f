#pragma once

#include "core/state/holder.hpp"
#include "features/system_tray/model/tray_presentation.hpp"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace quillon {

class TrayComponent;
class WindowControl;

struct SystemTrayLinks {
    std::shared_ptr<TrayComponent> tray;
    // Where the badge goes.
    std::shared_ptr<WindowControl> window;
    // Whether the desktop is in dark appearance now.
    std::function<bool()> systemDark;
    // What the tray's events call.
    std::function<QCoro::Task<>()> showOrHide;
    std::function<QCoro::Task<>()> exit;
    std::function<QCoro::Task<>()> toggleConnection;
};

// Owns the tray icon: sets its icon, tooltip and menu from the connection
// status (with the proxy's delay outside VPN mode) in the current language
// at every change, and turns its clicks into show-or-hide, connect or
// disconnect, and quit. Without a tray host a refresh fails quietly and the
// next change tries again; the window stays reachable.
class SystemTrayNotifier : public AsyncNotifier<bool> {
public:
    SystemTrayNotifier(Container& c, SystemTrayLinks links);

    // What the tray shows now, once a refresh succeeded.
    const std::optional<TrayPresentation>& shown() const { return m_shown; }

    QString describeState() const override;

protected:
    void created() override;
    void rebuild() override;
    FallibleFlow<bool> build() override;

    // The watched inputs and the catalogue; tests feed their own.
    virtual void watchInputs();
    virtual TrayPresentation::Inputs readInputs();
    virtual Flow<std::shared_ptr<const Translations>> translations();

private:
    void listen();
    void menuItemClicked(const QString& key);

    SystemTrayLinks m_links;
    bool m_listening = false;
    std::optional<TrayPresentation> m_shown;
};

}  // namespace quillon
