// The holder `Late`, with a member that returns a plain task.
#include "../probe.hpp"

namespace quillon::probe {

class Late : public Probe {
public:
    using Probe::Probe;
    QCoro::Task<int> plain() {
        co_await *later;
        co_return value;
    }
};

}  // namespace quillon::probe
