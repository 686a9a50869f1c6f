#include "support/freed_memory.hpp"

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace quillon::test {

namespace {
constexpr char kUncached[] = "glibc.malloc.tcache_count=0";
}

bool freedBlocksUncached() {
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, kUncached);
}

void runWithFreedBlocksUncached(char** argv) {
    if (freedBlocksUncached()) return;
    // glibc reads its tunables only when a program starts.
    const char* earlier = std::getenv("GLIBC_TUNABLES");
    const std::string tunables =
        earlier && *earlier ? std::string(earlier) + ':' + kUncached : std::string(kUncached);
    setenv("GLIBC_TUNABLES", tunables.c_str(), 1);
    execv("/proc/self/exe", argv);
    // Not run again: the tests go on, and FreedMemoryScribbled says why
    // it cannot be trusted.
}

}  // namespace quillon::test
