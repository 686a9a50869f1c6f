#pragma once

#include "core/state/container.hpp"

#include "ui_engine/binary_messenger.hpp"

#include <memory>

class QWidget;

namespace quillon {

// Puts the desktop parts over Qt in `container`: the window behaviour over
// `window` (the library's root widget's top-level window), the tray icon
// over QSystemTrayIcon and launch at login over the host's channel.
void installDesktopComponents(Container& container, QWidget* window,
                              std::shared_ptr<platform::BinaryMessenger> hostMessenger);

}  // namespace quillon
