#pragma once

#include <QString>

namespace quillon {

// Opens the libraries that ship beside the app library. Nothing opened here
// is ever closed: objects made by a library outlive any one caller.
class SharedLibrary {
public:
    // Opens `fileName` by name through the loader's search rules, else from
    // the folder of the app library itself. Throws FailureException with the
    // loader's message.
    static void* open(const QString& fileName);

    // The address of `name` in `handle`, or null.
    static void* find(void* handle, const char* name);

    // The loader's last error text.
    static QString lastError();
};

}  // namespace quillon
