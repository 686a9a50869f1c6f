#pragma once

#include "core/state/container.hpp"

namespace quillon {

// The holder of type H, released once nobody watches it.
template <class H>
H& autoDisposed(Container& c) {
    const bool made = !c.contains<H>();
    H& holder = c.get<H>();
    if (made) c.setAutoDispose(holder);
    return holder;
}

}  // namespace quillon
