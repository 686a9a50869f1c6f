#pragma once

#include "core/state/container.hpp"
#include "features/auth/notifier/auth_notifier.hpp"

#include "ui_engine/binary_messenger.hpp"

#include <memory>

namespace quillon {

// What the sign-in calls of the connection, the profiles and the
// subscription, each looked up in `c` when called.
AuthNotifierLinks authNotifierLinks(Container& c);

// Puts this machine's backends in a new container: the settings file, the
// secret settings in the desktop keyring, the host's channels over the
// engine's messenger, the engine core loaded by file name, the HTTP client
// with the application's user agent, and the sign-in's links. Tests put
// memory backends in their own containers instead.
void configureContainer(Container& container,
                        std::shared_ptr<platform::BinaryMessenger> hostMessenger);

}  // namespace quillon
