// Refused: a flow that takes a second holder it does not follow.
#include "probe.hpp"

namespace quillon::probe {

class Other : public Probe {
public:
    using Probe::Probe;
    Flow<int> sum(Probe& other) {
        co_await *later;
        co_return value + other.value;
    }
};

}  // namespace quillon::probe
