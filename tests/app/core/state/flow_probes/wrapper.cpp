// Refused: a wrapper that returns a plain task from a holder's flow and goes
// on with the holder after it.
#include "probe.hpp"

namespace quillon::probe {

QCoro::Task<int> thenRead(Flow<int> flow, Probe& probe) {
    const int first = co_await std::move(flow);
    co_return first + probe.value;
}

class Wrapping : public Probe {
public:
    using Probe::Probe;
    QCoro::Task<int> wrapped() { return thenRead(flow(), *this); }
};

}  // namespace quillon::probe
