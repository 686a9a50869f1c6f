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

    // The window-control plugin's hook, called whenever the main window is
    // ordered on screen or off it. The first time the window comes on screen
    // it is hidden again at once: the library's window controller alone
    // shows it (and keeps it hidden for a silent start).
    static void hiddenWindowAtLaunch(QWidget* window) {
        static const char* const launched = "quillonLaunched";
        if (!window->isVisible() || window->property(launched).toBool()) return;
        window->setProperty(launched, true);
        window->hide();
    }

private:
    QString m_key;
};

}  // namespace quillon::platform
