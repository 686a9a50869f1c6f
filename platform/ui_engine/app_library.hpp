#pragma once

#include "ui_engine/engine_view.hpp"

namespace quillon::platform {

// The application library, found by file name and run through its one C
// entry point.
class AppLibrary {
public:
    // libquillon-app.so next to the running program.
    static QString defaultPath();
    // Loads the library when run (it stays loaded) and calls its entry point.
    static AppEntry entry(QString path = defaultPath());
};

}  // namespace quillon::platform
