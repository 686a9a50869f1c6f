// The holder `Late`, with nothing of its own that the flow rule refuses.
#include "../probe.hpp"

namespace quillon::probe {

class Late : public Probe {
public:
    using Probe::Probe;
};

}  // namespace quillon::probe
