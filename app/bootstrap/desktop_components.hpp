#pragma once

#include "core/state/container.hpp"

#include "ui_engine/binary_messenger.hpp"

#include <memory>

class QWidget;

namespace quillon {

class SystemAppearance;
class TrayComponent;

// What the desktop parts run over.
struct DesktopServices {
    // The library's root widget's top-level window.
    QWidget* window = nullptr;
    std::shared_ptr<platform::BinaryMessenger> hostMessenger;
    // The desktop's own appearance, which the tray icon follows, not the
    // application's theme.
    std::shared_ptr<SystemAppearance> appearance;
    std::shared_ptr<TrayComponent> tray;
};

// Puts the desktop parts in `container`: the window behaviour over the
// window, the tray icon and launch at login over the host's channel.
void installDesktopComponents(Container& container, DesktopServices services);

}  // namespace quillon
