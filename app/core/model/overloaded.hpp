#pragma once

namespace quillon {

// One visitor of a variant made of several lambdas, one per alternative.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

}  // namespace quillon
