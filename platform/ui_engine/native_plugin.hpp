#pragma once

#include "ui_engine/plugin_registry.hpp"

#include <QVariant>
#include <QWidget>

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

    // The window-control plugin's hook, asked whenever the main window is
    // ordered on screen: true when it must stay off it. The first time it
    // does, as the library's window controller alone shows it (and keeps it
    // hidden for a silent start). Showing and hiding it at once instead
    // races the window manager, which may frame it after the hide and then
    // drop it, leaving a window that thinks it is shown but never is.
    static bool hiddenWindowAtLaunch(QWidget* window) {
        static const char* const launched = "quillonLaunched";
        if (window->property(launched).toBool()) return false;
        window->setProperty(launched, true);
        return true;
    }

private:
    QString m_key;
};

}  // namespace quillon::platform
