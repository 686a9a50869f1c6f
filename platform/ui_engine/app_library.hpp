#pragma once

#include "ui_engine/engine_view.hpp"

namespace quillon::platform {

// The application library, found by file name and run through its one C
// entry point.
class AppLibrary {
public:
    // libquillon-app.so next to the running program; known before Qt starts.
    static QString defaultPath();
    // Starts loading the library on a worker thread, so that the loader's
    // work (the library and the shared objects it needs) overlaps Qt's own
    // set-up; the entry point waits for it and still runs on the UI thread.
    // Call once, before the application object exists.
    static void preload(QString path = defaultPath());
    // Loads the library when run (it stays loaded) and calls its entry point.
    static AppEntry entry(QString path = defaultPath());
};

}  // namespace quillon::platform
