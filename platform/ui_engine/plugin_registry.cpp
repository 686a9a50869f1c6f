/*
 * Connects plugins to their channels and keeps one registrar per key, created on first request.
 */
#include "ui_engine/plugin_registry.hpp"

namespace quillon::platform {

void PluginRegistrar::addMethodCallDelegate(std::shared_ptr<MethodCallDelegate> delegate,
                                            MethodChannel& channel) {
    // The handler holds the delegate weakly while keep() owns it. Once the registrar and other
    // owners are gone, late calls are answered "not implemented" instead of reaching a dead
    // object.
    std::weak_ptr<MethodCallDelegate> weak = delegate;
    channel.setMethodCallHandler([weak](const MethodCall& call, MethodResult result) {
        if (auto d = weak.lock())
            d->handleMethodCall(call, std::move(result));
        else
            result.notImplemented();
    });
    keep(std::move(delegate));
}

PluginRegistrar& PluginRegistry::registrarForPlugin(const QString& key) {
    auto& slot = m_registrars[key];
    if (!slot) {
        slot = std::make_unique<PluginRegistrar>(key, m_messenger);
        // Appended only on creation, so repeated requests leave no duplicate key.
        m_order.append(key);
    }
    return *slot;
}

bool PluginRegistry::hasPlugin(const QString& key) const {
    auto it = m_registrars.find(key);
    return it != m_registrars.end() && it->second->hasRegistrations();
}

}  // namespace quillon::platform
