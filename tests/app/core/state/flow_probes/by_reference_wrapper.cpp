// Refused: a coroutine handed a holder by std::ref, which reads it after its
// wait.
#include "probe.hpp"

#include <functional>

namespace quillon::probe {

QCoro::Task<int> read(std::reference_wrapper<Probe> probe) {
    co_await *later;
    co_return probe.get().value;
}

}  // namespace quillon::probe
