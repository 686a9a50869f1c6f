// Builds: the one opt-out, a start that reads its holder once before its
// first wait and touches nothing of it after.
#include "probe.hpp"

namespace quillon::probe {

QCoro::Task<int> start(ReadAtStart<Probe> start) {
    Probe* probe = std::move(start).take();
    if (!probe) co_return 0;
    co_return co_await probe->flow();
}

}  // namespace quillon::probe
