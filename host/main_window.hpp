#pragma once

#include "bundle_properties.hpp"
#include "user_directories.hpp"

#include "deep_links/deep_links_plugin.hpp"
#include "ui_engine/engine_view.hpp"

#include <QMainWindow>

namespace quillon {

class SystemExtensionInstaller;
class VPNManager;

// What the main window registers its channels with.
struct HostServices {
    const BundleProperties& bundle;
    VPNManager& vpn;
    SystemExtensionInstaller& installer;
    UserDirectories directories;
    platform::AppEntry appEntry;
    // Carries the launch link and later links to the library; none: the
    // plugin only records itself.
    std::shared_ptr<platform::DeepLinksPlugin> deepLinks = nullptr;
};

// Holds the engine view in which the library runs. Building it puts the view
// in place and registers, in this order, the launch-at-login channel, the
// plugins and the host's channel handlers; the library's entry point runs
// in the next turn of the event loop.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(const HostServices& services, QWidget* parent = nullptr);

    platform::EngineView& engineView() const;
    void setVisible(bool visible) override;
    // Shows the window, hidden or minimised, in front and active: what the
    // desktop does when the running program is started or opened again.
    void comeForward();

    static QColor backgroundColor() { return QColor(14, 17, 22); }

Q_SIGNALS:
    void firstFrameShown();
    // The library's entry point ran (true) or could not be reached or failed.
    void appStarted(bool started);
};

}  // namespace quillon
