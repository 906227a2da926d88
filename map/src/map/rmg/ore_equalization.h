#pragma once

// With fair starts, evens out the ore of two rings around every start (the
// own field and the second field): too much ore is removed farthest first,
// too little is grown next to existing ore, seeded near a preferred radius
// or thickened. Draws only from its own generator.

#include <cstdint>
#include <span>

#include "map/rmg/fairness.h"
#include "map/rmg/forward.h"

namespace map::rmg::ore_equalization {

struct OreRing {
  std::int32_t inner = 0;
  std::int32_t outer = 0;
  std::int32_t preferred = 0;  // where new ore is seeded first
};

inline constexpr OreRing kOwnField{7, 24, 7};
inline constexpr OreRing kSecondField{25, 44, 34};

void equalize_ore(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts, std::uint16_t seed);
// Brings every start's ring ore to the median (at least `floor`); the target.
std::int64_t equalize_ring(const fairness::FairCtx& ctx, std::span<const fairness::Start> starts, OreRing ring,
                           std::int64_t floor, std::int64_t max_amount, rng::RmgRng& rng);

}  // namespace map::rmg::ore_equalization
