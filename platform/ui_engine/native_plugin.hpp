#pragma once

#include "ui_engine/plugin_registry.hpp"

class QWidget;

namespace quillon::platform {

// A plugin whose service the library reaches on this machine through Qt
// itself (tray icon, URL opening, directories, settings store…): registering
// it records it in the engine and opens no channel.
class NativePlugin {
public:
    explicit NativePlugin(QString key) : m_key(std::move(key)) {}
    const QString& key() const { return m_key; }

    static void registerWith(PluginRegistrar& registrar) {
        registrar.keep(std::make_shared<NativePlugin>(registrar.key()));
    }

    // The window-control plugin's hook, called whenever the main window is
    // ordered on screen. On this machine the library's window controller
    // shows and hides the window itself, so the hook leaves it as ordered.
    static void hiddenWindowAtLaunch(QWidget* window) { (void)window; }

private:
    QString m_key;
};

}  // namespace quillon::platform
