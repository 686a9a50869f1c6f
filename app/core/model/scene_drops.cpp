/*
 * Builds the same set of drops on each call by running one seeded generator through the array in
 * order, four draws to a drop.
 */
#include "core/model/scene_drops.hpp"

namespace quillon {

double SceneRandom::nextDouble() {
    m_state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits fill a double's mantissa exactly.
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

Drop Drop::random(SceneRandom& rng) {
    // Drawn in separate statements because the order of the draws decides which field gets which
    // number; an r3 of 0.5 gives a speed of 1.0.
    const double r1 = rng.nextDouble();
    const double r2 = rng.nextDouble();
    const double r3 = rng.nextDouble();
    const double r4 = rng.nextDouble();
    return Drop{r1, r2, 0.6 + 0.8 * r3, 6 + 8 * r4};
}

Drops makeDrops() {
    SceneRandom rng(7);
    Drops drops;
    for (auto& drop : drops) drop = Drop::random(rng);
    return drops;
}

}  // namespace quillon
