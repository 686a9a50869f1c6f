// Refused: a coroutine whose holder is not its first argument.
#include "probe.hpp"

namespace quillon::probe {

QCoro::Task<int> read(int more, Probe& probe) {
    co_await *later;
    co_return probe.value + more;
}

}  // namespace quillon::probe
