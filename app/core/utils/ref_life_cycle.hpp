#pragma once

#include <chrono>

namespace quillon {

class Holder;

class RefLifeCycle {
public:
    static constexpr std::chrono::milliseconds defaultDelay{std::chrono::seconds(60)};

    // Makes `holder` auto-dispose, but released only `delay` after its last
    // watcher left (or after its creation, if nobody watches it); a watcher
    // coming back in time keeps its state. Call from the holder's `created()`.
    static void disposeDelay(Holder& holder, std::chrono::milliseconds delay = defaultDelay);
};

}  // namespace quillon
