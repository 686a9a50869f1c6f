// Builds: the holder's own flows, a member and a function handed the holder
// first, and plain tasks that take no holder.
#include "probe.hpp"

namespace quillon::probe {

class Member : public Probe {
public:
    using Probe::Probe;
    Flow<int> twice() {
        const int once = co_await flow();
        co_return once + value;
    }
};

Flow<int> handed(Probe& probe, int more) {
    co_await *later;
    co_return probe.value + more;
}

QCoro::Task<int> plain(int value, std::shared_ptr<Wakeup> wake) {
    co_await *wake;
    co_return value;
}

// A coroutine lambda that captures no holder.
inline auto lambda = [wake = later](int value) -> QCoro::Task<int> {
    co_await *wake;
    co_return value;
};

}  // namespace quillon::probe
