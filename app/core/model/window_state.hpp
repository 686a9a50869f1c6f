#pragma once

#include <QString>

namespace quillon {

// The weather the home screen's window picture shows for the connection.
enum class WindowState { disconnected, connecting, connected, error };

// "WindowState." followed by the value's name.
QString toString(WindowState state);

}  // namespace quillon
