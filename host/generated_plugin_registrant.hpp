#pragma once

#include "ui_engine/plugin_registry.hpp"

#include <memory>

namespace quillon::platform {
class DeepLinksPlugin;
}

namespace quillon {

// The plugin keys, in registration order.
QStringList generatedPluginKeys();
// Requests a registrar for every plugin in order and registers each, except
// the SQLite libraries plugin, for which only the registrar is requested.
// The deep-link plugin, when given, opens its channels.
void registerGeneratedPlugins(platform::PluginRegistry& registry,
                              std::shared_ptr<platform::DeepLinksPlugin> deepLinks = nullptr);

}  // namespace quillon
