// Refused: a flow handed its holder by pointer, which it cannot follow.
#include "probe.hpp"

namespace quillon::probe {

Flow<int> read(Probe* probe) {
    co_await *later;
    co_return probe->value;
}

}  // namespace quillon::probe
