// Sorting airborne entities into the store's spatial buckets.

#include "sim/world_movers/aircraft_tracker.h"

#include <algorithm>

#include "sim/occupancy/occupancy.h"
#include "util/panic.h"

namespace sim::world::aircraft_tracker {
namespace {

// Serves as the "no tracked cell" value, so an entity without a foot-air part does not gain one
// merely to store it.
constexpr AirCell kNoCell{0, 0};
constexpr std::int32_t kLast = occupancy::kAirBucketsPerSide - 1;

// Records the tracked cell, creating the foot-air part for a cell other
// than (0, 0).
void record_tracker_cell(game_entity::GameEntity& entity, AirCell cell) {
  if (!entity.foot_air && cell != kNoCell) {
    entity.foot_air.emplace(game_entity::foot_air::FootAirState::absent_for(entity.stable_id));
  }
  // An existing part takes any cell, including (0, 0), which resets it.
  if (entity.foot_air) entity.foot_air->air_tracker_cell = cell;
}

}  // namespace

std::uint16_t air_bucket_of(AirCell cell, MapSize map) {
  // Maps under 20 cells wide would give a zero divisor, hence the minimum of 1. On a 100 x 60 map
  // a bucket spans 5 x 3 cells, so cell (37, 20) lands in column 7, row 6, bucket 127.
  const std::int32_t width = std::max(map.width / occupancy::kAirBucketsPerSide, 1);
  const std::int32_t height = std::max(map.height / occupancy::kAirBucketsPerSide, 1);
  // The division above drops the remainder, so cells near the far edge can pass the last column:
  // at width 110, cell 105 gives 21 and is clamped to 19.
  const std::int32_t column = std::clamp(cell.first / width, 0, kLast);
  const std::int32_t row = std::clamp(cell.second / height, 0, kLast);
  return static_cast<std::uint16_t>(row * occupancy::kAirBucketsPerSide + column);
}

void aircraft_tracker_add(ObjectSubstrate& substrate, MapSize map, std::uint64_t id) {
  const game_entity::GameEntity* entity = substrate.store.get(id);
  // An entity already in a bucket keeps its place, and no enter order is used up.
  if (!entity || entity->air_spatial_bucket()) return;
  const AirCell cell{static_cast<std::int16_t>(entity->position.rx), static_cast<std::int16_t>(entity->position.ry)};
  const std::uint64_t order = substrate.take_enter_order();
  game_entity::GameEntity* writable = substrate.store.get_mut(id);
  if (!writable) util::invariant_failed("a tracked aircraft was just read");
  record_tracker_cell(*writable, cell);
  substrate.store.set_air_membership(id, air_bucket_of(cell, map), order);
}

void aircraft_tracker_update_cell(ObjectSubstrate& substrate, MapSize map, std::uint64_t id, AirCell cell) {
  const game_entity::GameEntity* entity = substrate.store.get(id);
  if (!entity) return;
  // The test matches the one in record_tracker_cell, so the entity is fetched for writing only
  // when there is something to record.
  if (entity->foot_air || cell != kNoCell) record_tracker_cell(*substrate.store.get_mut(id), cell);
  const std::uint16_t bucket = air_bucket_of(cell, map);
  // Moving within a bucket keeps the old enter order. A new bucket, or the first one for an entity
  // that had none, takes a fresh order.
  if (entity->air_spatial_bucket() == bucket) return;
  substrate.store.set_air_membership(id, bucket, substrate.take_enter_order());
}

}  // namespace sim::world::aircraft_tracker
