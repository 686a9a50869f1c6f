// Refused: a coroutine lambda in a holder's member that takes `this` by a
// default capture.
#include "probe.hpp"

namespace quillon::probe {

class Starter : public Probe {
public:
    using Probe::Probe;
    std::function<QCoro::Task<int>()> starter() {
        return [&]() -> QCoro::Task<int> {
            co_await *later;
            co_return value;
        };
    }
};

}  // namespace quillon::probe
