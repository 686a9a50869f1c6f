#pragma once

#include <array>
#include <cstdint>

namespace quillon {

// A deterministic generator of uniform reals in [0, 1) (SplitMix64): the
// same seed gives the same sequence on every machine and compiler, which
// std::uniform_real_distribution does not promise.
class SceneRandom {
public:
    explicit SceneRandom(std::uint64_t seed) : m_state(seed) {}
    double nextDouble();

private:
    std::uint64_t m_state;
};

// One rain drop of the window picture, fixed when the scene is made.
struct Drop {
    double x = 0;       // fraction of the glass width, [0, 1)
    double phase = 0;   // vertical starting offset, fraction of the glass height, [0, 1)
    double speed = 0;   // glass heights fallen per cycle, [0.6, 1.4)
    double length = 0;  // streak length in logical pixels, [6, 14)

    static Drop random(SceneRandom& rng);
    bool operator==(const Drop&) const = default;
};

inline constexpr std::size_t kDropCount = 14;
using Drops = std::array<Drop, kDropCount>;

// The drops every scene shows: drawn one after the other from a generator
// seeded with 7.
Drops makeDrops();

}  // namespace quillon
