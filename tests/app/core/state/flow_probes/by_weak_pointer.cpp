// Refused: a coroutine that takes a holder by a weak pointer and locks it
// after its wait, when the container may have let the holder go.
#include "probe.hpp"

#include <memory>

namespace quillon::probe {

QCoro::Task<int> read(std::weak_ptr<Probe> probe) {
    co_await *later;
    const auto held = probe.lock();
    co_return held ? held->value : 0;
}

}  // namespace quillon::probe
