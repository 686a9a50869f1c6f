// Refused: a holder's member that returns a plain task, alone in its unit.
#include "probe.hpp"

namespace quillon::probe {

class Plain : public Probe {
public:
    using Probe::Probe;
    QCoro::Task<int> plain() {
        co_await *later;
        co_return value;
    }
};

}  // namespace quillon::probe
