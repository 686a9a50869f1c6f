// Refused: a free coroutine that takes a holder by pointer.
#include "probe.hpp"

namespace quillon::probe {

QCoro::Task<int> read(const Probe* probe) {
    co_await *later;
    co_return probe->value;
}

}  // namespace quillon::probe
