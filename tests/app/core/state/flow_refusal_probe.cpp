// Must not build: a holder's coroutine that returns a plain task would run
// on after its holder went. The test that builds it passes on the refusal.
#include "core/state/holder.hpp"

namespace quillon {

class Probe : public Holder {
public:
    explicit Probe(Container& c) : Holder(c) {}
    QCoro::Task<int> plain() { co_return 1; }
};

}  // namespace quillon
