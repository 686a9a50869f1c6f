// Refused: a coroutine that takes a holder by a shared pointer, which keeps
// its memory but not its place in the container, and reads it after its
// wait.
#include "probe.hpp"

#include <memory>

namespace quillon::probe {

QCoro::Task<int> read(std::shared_ptr<Probe> probe) {
    co_await *later;
    co_return probe->value;
}

}  // namespace quillon::probe
