#pragma once

#include "ui_engine/plugin_registry.hpp"

namespace quillon {

// The plugin keys, in registration order.
QStringList generatedPluginKeys();
// Requests a registrar for every plugin in order and registers each, except
// the SQLite libraries plugin, for which only the registrar is requested.
void registerGeneratedPlugins(platform::PluginRegistry& registry);

}  // namespace quillon
