// The entry point the app library looks up when it first sets the engine up.
#include "pelmarkcore/core_interface/lazy_core_interface.hpp"
#include "pelmarkcore/core_link/core_interface_desktop.hpp"

#include <new>
#include <string_view>

extern "C" __attribute__((visibility("default"))) quillon::CoreInterface* quillon_core_link_create(
    int port) {
    // Nothing may leave through the C boundary; null tells the caller.
    try {
        return new quillon::CoreInterfaceDesktop(port);
    } catch (...) {
        return nullptr;
    }
}

// The app library looks the entry point up by this name.
static_assert(std::string_view(quillon::LazyCoreInterface::kFactory) == "quillon_core_link_create");
