#pragma once

// The holder every probe reaches: a flow of its own, and a value a coroutine
// would read after a wait.
#include "core/state/holder.hpp"
#include "core/utils/wakeup.hpp"

namespace quillon::probe {

inline std::shared_ptr<Wakeup> later = Wakeup::make();

class Probe : public Holder {
public:
    explicit Probe(Container& c) : Holder(c) {}

    Flow<int> flow() {
        co_await *later;
        co_return value;
    }

    int value = 1;
};

}  // namespace quillon::probe
