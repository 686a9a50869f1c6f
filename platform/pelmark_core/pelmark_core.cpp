// The exported C entry points of the engine core library.
#include "pelmark_core.h"

#include "core_runtime.hpp"

#include <deque>
#include <mutex>
#include <string>

namespace {

using quillon::platform::pelmark::CoreRuntime;
using quillon::platform::pelmark::SetupArguments;

// Destroyed when the library is unloaded or the process exits, which stops
// the server and ends open streams instead of leaving the exit waiting.
CoreRuntime& runtime() {
    static CoreRuntime instance;
    return instance;
}

// Error texts handed out by setup; they must outlive the call.
char* keep(std::string text) {
    static std::mutex mutex;
    static std::deque<std::string> texts;
    std::lock_guard lock(mutex);
    texts.push_back(std::move(text));
    return texts.back().data();
}

std::string text(const char* value) { return value ? value : ""; }

}  // namespace

extern "C" __attribute__((visibility("default"))) char* setup(
    const char* baseDir, const char* workingDir, const char* tempDir, int mode, const char* listen,
    const char* secret, long long /*reserved*/, unsigned char debug) {
    static char empty[] = "";
    try {
        const auto error = runtime().start(SetupArguments{text(baseDir), text(workingDir), text(tempDir),
                                                          mode, text(listen), text(secret), debug != 0});
        return error.empty() ? empty : keep(error);
    } catch (const std::exception& error) {
        return keep(std::string("the engine could not start: ") + error.what());
    } catch (...) {
        return keep("the engine could not start");
    }
}

extern "C" __attribute__((visibility("default"))) int pelmark_stub_fail_next(const char* method,
                                                                            const char* message) {
    try {
        return runtime().failNext(text(method), text(message));
    } catch (...) {
        return -1;
    }
}
