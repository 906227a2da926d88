/*
 * Scales a map's health number to strength × health / 256, lifts nearly full results to full
 * strength, then applies a floor that depends on the category. apply takes the category from the
 * stored object and writes back what scaled computes. For infantry of strength 125, health 128
 * gives 62.5, which is chopped to 62.
 */
#include "sim/world/world_spawn/authored_health.h"

#include <algorithm>
#include <bit>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "util/native_x87.h"

namespace sim::world::world_spawn::authored_health {

namespace {

using map::entities::EntityCategory;
using util::native_x87::X87Chop53;

// Exactly 1/256.
constexpr double kPerHealthUnit = 0.00390625;

}  // namespace

std::int32_t scaled(EntityCategory category, std::int32_t map_health, std::int32_t strength) {
  const std::int32_t h = category == EntityCategory::Structure ? std::min(map_health, 256) : map_health;
  const auto factor = *X87Chop53::load_f64(std::bit_cast<std::uint64_t>(kPerHealthUnit));
  const auto hv = X87Chop53::load_i32(h);
  const auto sv = X87Chop53::load_i32(strength);
  // The two orders are the retail engine's: they round differently only
  // where the product needs more than 53 bits.
  const bool infantry_or_structure = category == EntityCategory::Infantry || category == EntityCategory::Structure;
  const auto r = infantry_or_structure ? X87Chop53::mul(X87Chop53::mul(hv, factor), sv)
                                       : X87Chop53::mul(X87Chop53::mul(hv, sv), factor);
  std::int32_t value = X87Chop53::ftol_i32_low_masked(r);
  // Wrapping, as the retail comparison with strength − 3 does.
  const auto near_full =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(strength) - static_cast<std::uint32_t>(3));
  // With strength 125 the limit is 122: health 250 gives 122 and stays, while 252 gives 123 and
  // becomes 125. For a positive strength this also brings the uncapped values above 256 back to
  // full.
  if (value > near_full) value = strength;
  switch (category) {
    case EntityCategory::Infantry:
      // Catches negative results too, while units and aircraft are raised only from exactly 0.
      if (value < 2) value = 1;
      break;
    case EntityCategory::Unit:
    case EntityCategory::Aircraft:
      if (value == 0) value = 1;
      break;
    case EntityCategory::Structure:
      break;
  }
  return value;
}

bool apply(entity_store::EntityStore& store, std::uint64_t id, std::int32_t map_health, std::int32_t strength) {
  const auto* object = store.get(id);
  if (object == nullptr) return false;
  const std::int32_t value = scaled(object->category, map_health, strength);
  store.get_mut(id)->health.current = value;
  return true;
}

}  // namespace sim::world::world_spawn::authored_health
