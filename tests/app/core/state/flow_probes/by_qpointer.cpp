// Refused: a coroutine that takes a holder by QPointer and reads it after
// its wait.
#include "probe.hpp"

namespace quillon::probe {

QCoro::Task<int> read(QPointer<Probe> probe) {
    co_await *later;
    co_return probe ? probe->value : 0;
}

}  // namespace quillon::probe
