// Sets up the engine core in a process of its own, says "ready", and returns
// from main when a line arrives on its input: the exit must not wait for the
// streams that clients keep open.
// Arguments: port, working directory, temporary directory, secret.
#include "pelmark_core.h"

#include <dlfcn.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 5) return 64;
    void* library = dlopen("libpelmark-core.so", RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 65;
    }
    const auto start = reinterpret_cast<decltype(&setup)>(dlsym(library, "setup"));
    const std::string listen = std::string("127.0.0.1:") + argv[1];
    const char* error = start(argv[2], argv[2], argv[3], 3, listen.c_str(), argv[4], 0, 0);
    if (*error) {
        std::fprintf(stderr, "%s\n", error);
        return 66;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    return 0;
}
