#pragma once

#include "ui_engine/binary_messenger.hpp"
#include "ui_engine/engine_api.h"
#include "ui_engine/plugin_registry.hpp"

#include <memory>

class QWidget;

namespace quillon::platform {

// The embedded engine: one messenger with a host end and a library end, the
// plugin registry, and the C table through which the library reaches them.
// Lives on the UI thread; messages in flight when it goes away are dropped.
class Engine {
public:
    explicit Engine(QWidget* view);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The host's end: its handlers answer the library's messages.
    std::shared_ptr<BinaryMessenger> messenger() const { return m_messenger; }
    PluginRegistry& registry() { return *m_registry; }
    // The table handed to the library's entry point; valid while the engine lives.
    const QuillonEngineApi* api() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<BinaryMessenger> m_messenger;
    std::unique_ptr<PluginRegistry> m_registry;
};

}  // namespace quillon::platform
