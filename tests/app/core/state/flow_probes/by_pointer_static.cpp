// Refused: a holder's static member that takes the holder by pointer.
#include "probe.hpp"

namespace quillon::probe {

class Static : public Probe {
public:
    using Probe::Probe;
    static QCoro::Task<int> read(Static* self) {
        co_await *later;
        co_return self->value;
    }
};

}  // namespace quillon::probe
