#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>

class QWidget;

namespace quillon::platform {

// Lines on stderr at the first painted frame of the window and of the
// library's root view, for the start-up benchmark. Written only when
// QUILLON_FRAME_MARKS is set, so normal runs print nothing.
class FrameMarks {
public:
    static bool enabled() {
        const char* value = std::getenv("QUILLON_FRAME_MARKS");
        return value && *value && *value != '0';
    }

    // "quillon-frame <what> <monotonic clock in ns>": the benchmark compares
    // the time with the one it took before starting the program.
    static void write(const char* what) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "quillon-frame %s %lld\n", what,
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        std::fflush(stderr);
    }

    // Marks "window" at the first paint of `view` and "root" at the first
    // paint of a widget the library put inside it. Does nothing unless enabled.
    static void watch(QWidget* view);
};

}  // namespace quillon::platform
