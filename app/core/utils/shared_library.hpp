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
    // The address of `name` in `handle`; throws FailureException when absent.
    static void* require(void* handle, const char* name);
    // require() for a function, typed as `function` (a function pointer).
    template <class Function>
    static void bind(Function& function, void* handle, const char* name) {
        function = reinterpret_cast<Function>(require(handle, name));
    }

    // Makes what the app library exports visible to libraries opened after
    // this call. The engine opens the app library with local scope, and the
    // engine link it opens calls back into it. Throws FailureException with
    // the loader's message.
    static void shareOwnExports();

    // The loader's last error text.
    static QString lastError();
};

}  // namespace quillon
