// Builds, and is wrong: an object that is no holder keeps a raw holder
// pointer and reads it after a wait. No argument names the holder, so the
// compiler cannot see it; the rule that forbids it is written with the flow
// rule.
#include "probe.hpp"

namespace quillon::probe {

class Keeper {
public:
    explicit Keeper(Probe* probe) : m_probe(probe) {}
    QCoro::Task<int> read() {
        co_await *later;
        co_return m_probe->value;
    }

private:
    Probe* m_probe;
};

}  // namespace quillon::probe
