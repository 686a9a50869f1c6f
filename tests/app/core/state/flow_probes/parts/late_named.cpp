// A coroutine that names the holder `Late` while it is still incomplete.
#include "core/state/flow.hpp"

namespace quillon::probe {

class Late;

QCoro::Task<> pass(Late&) {
    co_return;
}

}  // namespace quillon::probe
