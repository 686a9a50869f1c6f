#pragma once

#include "core/state/container.hpp"

#include "ui_engine/binary_messenger.hpp"

#include <memory>

namespace quillon {

// Puts this machine's backends in a new container: the settings file, the
// secret settings in the desktop keyring, the host's channels over the
// engine's messenger, and the engine core loaded by file name. Tests put
// memory backends in their own containers instead.
void configureContainer(Container& container,
                        std::shared_ptr<platform::BinaryMessenger> hostMessenger);

}  // namespace quillon
