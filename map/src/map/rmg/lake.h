#pragma once

// Lakes on the land map types: grown cell by cell from a seed with a bounded
// queue keyed by distance, jitter and growth order, either alone (kept two
// cells from other water, then shored, banked and greened) or at a river's
// end.

#include <cstdint>
#include <utility>

namespace map::rmg::water_context {
struct WaterContext;
struct WaterInput;
}  // namespace map::rmg::water_context

namespace map::rmg::lake {

// Shared by the river and lake attempts of one map.
struct WaterBudget {
  std::int32_t used = 0;     // water cells laid so far
  std::int32_t next_id = 1;  // the region the next river or lake writes
};

struct LakeStart {
  bool at_river_end = false;
  std::int32_t x = 0;  // the seed at a river's end
  std::int32_t y = 0;
};

// The cell budget of the map's lakes before what is already used: 0 without
// water, else H W amount 0.008 + 100.
std::int32_t lake_budget(const water_context::WaterInput& input);

// True when a lake was laid (`used` then counts its cells); `next_id` is read,
// never advanced. A failed attempt turns its cells back into clear ground.
bool grow_lake(water_context::WaterContext& ctx, const water_context::WaterInput& input, WaterBudget& budget,
               const LakeStart& start);

// The water of a land map: with an amount above 20 one river (ten tries),
// then one lake (ten tries). Answers the budget's `used` and `next_id`.
std::pair<std::int32_t, std::int32_t> seed_water_carved(water_context::WaterContext& ctx,
                                                        const water_context::WaterInput& input);

// `rings` rings of clear ground around body `id`, anywhere on the map.
bool dilate_region_rings(water_context::WaterContext& ctx, std::int32_t id, std::int32_t rings);

}  // namespace map::rmg::lake
