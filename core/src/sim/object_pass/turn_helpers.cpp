/*
 * Plays an object's edge and looping sounds, finds the ground-layer building under an object, and
 * decides whether idle infantry must leave the building it stands on. Positions are turned into
 * lepton coordinates, then into a cell, and the cell's occupancy list is read through the host.
 * The scatter check stops at the first condition that lets the infantry stay, and only queues the
 * scatter, leaving the world itself const.
 */
#include "sim/object_pass/turn_helpers.h"

#include "sim/world/simulation.h"

namespace sim::world::turn_helpers {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using movement::ground_pose::position_world_xy;
using movement::ground_pose::WorldXy;

std::optional<std::uint64_t> first_ground_building(const TurnHelpersHost& host, std::int32_t x, std::int32_t y) {
  for (const Occupant& o : host.occupants(x, y)) {
    if (o.layer == kGroundLayer && o.building) return o.id;
  }
  return std::nullopt;
}

// Without Onyx either type flag keeps the infantry. With it, first_flag decides alone unless
// onyx_second is set; then the flags no longer count and only an active firestorm of the owner
// ends the keep.
bool keeps_infantry(const BuildingKeep& k, bool onyx) {
  if (k.invisible_in_game) return true;
  if (k.gate && k.open_gate) return true;
  if (!onyx) return k.first_flag || k.second_flag;
  if (!k.onyx_second) return k.first_flag;
  return !k.owner_firestorm_active;
}

}  // namespace

// Division, unlike a shift, rounds toward zero: 511 gives 1, but -255 gives 0, so cell 0 also
// takes in coordinates just below zero.
std::int32_t cell_of(std::int32_t leptons) { return leptons / 256; }

void foot_edge_sounds(Simulation& world, std::uint64_t id, bool row_flag, TurnHelpersHost& host) {
  // With the row flag set, was_falling is left as it is, so the edge stays pending for a later
  // call without the flag.
  if (GameEntity* object = world.substrate.store.get_mut(id);
      object && !row_flag && object->fall.is_present() && object->fall->falling != object->fall->was_falling) {
    object_fall::ObjectFallState& fall = object->fall.write();
    // Recorded for both directions, so one change is handled once; landing updates the state
    // without a drop sound.
    fall.was_falling = fall.falling;
    if (fall.falling && fall.dropped_as_bomb) {
      if (auto sound = host.drop_sound(*object)) {
        world.sound_events.emit({std::move(*sound), std::nullopt, static_cast<std::int16_t>(object->position.rx),
                                 static_cast<std::int16_t>(object->position.ry), object->position.sub_x.whole(),
                                 object->position.sub_y.whole(), host.object_world_z(world, id)});
      }
    }
  }
  host.sinking_edge_sounds(world, id);
  host.crash_edge_sounds(world, id);
  // Looked up again because the host calls above receive the mutable world, so the earlier pointer
  // must not be relied on.
  if (const GameEntity* object = world.substrate.store.get(id)) {
    const WorldXy place = position_world_xy(object->position);
    host.update_looping_sound(id, place.x, place.y, host.object_world_z(world, id));
  }
}

std::optional<std::uint64_t> ground_building_in_cell(const GameEntity& object, const TurnHelpersHost& host) {
  if (!host.has_terrain_grid()) return std::nullopt;
  const WorldXy place = position_world_xy(object.position);
  const std::int32_t x = cell_of(place.x);
  const std::int32_t y = cell_of(place.y);
  if (host.out_of_map(x, y)) return std::nullopt;
  return first_ground_building(host, x, y);
}

std::expected<void, util::Error> scatter_idle_infantry_from_building(const Simulation& world, std::uint64_t id,
                                                                     TurnHelpersHost& host) {
  const GameEntity* infantry = world.substrate.store.get(id);
  if (!infantry || infantry->category != EntityCategory::Infantry || !infantry->lifecycle.object_alive ||
      infantry->lifecycle.in_limbo) {
    return {};
  }
  const std::optional<std::uint32_t> mission = host.effective_mission(id);
  if (!mission || (*mission != kMissionGuard && *mission != kMissionAreaGuard)) return {};
  if (!host.has_terrain_grid()) return {};
  const WorldXy place = position_world_xy(infantry->position);
  const std::int32_t x = cell_of(place.x);
  const std::int32_t y = cell_of(place.y);
  if (host.out_of_map(x, y)) return {};
  const std::optional<std::uint64_t> building = first_ground_building(host, x, y);
  if (!building) return {};
  const BuildingLookup found = host.building(*building);
  // The occupancy list named an id the lookup does not know; this is reported as an error, unlike
  // an empty cell, which is a normal result.
  if (!found.exists) return std::unexpected(util::Error("InfantryAI ground Building has a retired identity"));
  if (!found.typed) return std::unexpected(util::Error("InfantryAI ground Building has no type"));
  const bool onyx = host.onyx_plays();
  if (onyx && found.keep.onyx_first) return {};
  if (keeps_infantry(found.keep, onyx)) return {};
  // The building is known to be present here, so an infantry without a master compares unequal and
  // goes on to scatter.
  if (host.slave_master(id) == building && host.deposit_admits(*building, id)) return {};
  host.queue_scatter(id);
  return {};
}

}  // namespace sim::world::turn_helpers
