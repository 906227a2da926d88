/*
 * Answers the path searches' and speed functions' questions by reading the world and the rules
 * afresh on each call, keeping no state beyond the two references. Questions about a mover start
 * with a store lookup by id, and a missing entity yields nullopt or, for the navigation
 * coordinate, an error. Coordinates come from one helper that flattens a position to world x and
 * y, and cell verdicts from one passability test, which the header's entry codes turn into 0 or 7.
 * For speeds, the class passes itself, wrapped as a host, to the shared foot speed calculation.
 */
#include "sim/match/path_answers.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "util/direction_tables/quantize.h"

namespace sim::match::path_answers {

namespace {

// Height is dropped: z is 0 for each mover, which agrees with the flat ground the speed answers
// report.
DriveCoord at(const game_entity::GameEntity& e) {
  const auto xy = movement::ground_pose::position_world_xy(e.position);
  return DriveCoord{xy.x, xy.y, 0};
}

}  // namespace

// The range test must come before the narrowing casts: -1 would otherwise wrap to 65535 and 65536
// to 0, testing an unrelated cell. With no terrain grid each cell counts as blocked.
bool WorldPathAnswers::blocked(std::int32_t x, std::int32_t y) const {
  const auto* terrain = world_.resolved_terrain_grid();
  if (terrain == nullptr || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return true;
  const auto* cell = terrain->cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  return cell == nullptr || cell->ground_walk_blocked;
}

std::optional<foot_path::FootRequester> WorldPathAnswers::requester(std::uint64_t id) const {
  const game_entity::GameEntity* e = world_.substrate.store.get(id);
  if (e == nullptr) return std::nullopt;
  const DriveCoord c = at(*e);
  foot_path::FootRequester r{c.x, c.y, 0, false, std::nullopt, false, std::nullopt};
  // An unresolved type leaves the zone empty but still returns the requester, so callers can tell
  // it from a missing mover.
  if (const auto* type = world::world_reads::object_type_of(world_, rules_, *e))
    r.type_zone = type->movement.movement_zone;
  return r;
}

foot_path::RedirectThresholds WorldPathAnswers::thresholds() const {
  return {rules_.general.close_enough, rules_.general.stray, rules_.general.relaxed_stray};
}

// Lent, not owned, and null while the world holds no grid; fetch it again after a rebuild instead
// of keeping the pointer.
const pathfinding::core::PathGrid* WorldPathAnswers::grid() const { return world_.path_grid.get(); }

bool WorldPathAnswers::has_map_cells() const { return world_.resolved_terrain_grid() != nullptr; }

std::optional<foot_path::EdgeFacts> WorldPathAnswers::edge_facts(std::uint64_t id) const {
  // The id is checked only for existence; the facts are the same for each mover found.
  if (world_.substrate.store.get(id) == nullptr) return std::nullopt;
  return foot_path::EdgeFacts{true, false, std::nullopt, std::nullopt};
}

util::Result<DriveCoord> WorldPathAnswers::navigation_coordinate(std::uint64_t id) const {
  const game_entity::GameEntity* e = world_.substrate.store.get(id);
  if (e == nullptr) return util::fail("no navigation coordinate");
  return at(*e);
}

std::optional<foot_path::FootPathActions::FailureFacts> WorldPathAnswers::failure_facts(std::uint64_t id) const {
  const game_entity::GameEntity* e = world_.substrate.store.get(id);
  if (e == nullptr) return std::nullopt;
  const DriveCoord c = at(*e);
  return FailureFacts{foot_path::coord_cell(c.x, c.y), false, false};
}

std::optional<map::entities::EntityCategory> WorldPathAnswers::category(std::uint64_t id) const {
  const game_entity::GameEntity* e = world_.substrate.store.get(id);
  if (e == nullptr) return std::nullopt;
  return e->category;
}

std::optional<foot_path::CoreSearchRequester> WorldPathAnswers::core_requester(std::uint64_t id, std::int32_t) const {
  const game_entity::GameEntity* e = world_.substrate.store.get(id);
  if (e == nullptr) return std::nullopt;
  foot_path::CoreSearchRequester r;
  r.category = e->category;
  r.type_resolved = world::world_reads::object_type_of(world_, rules_, *e) != nullptr;
  const DriveCoord c = at(*e);
  // A cell spans 256 units, so x = 2600 gives cell 10, with 40 left over inside it.
  r.cell_x = static_cast<std::int16_t>(c.x / 256);
  r.cell_y = static_cast<std::int16_t>(c.y / 256);
  return r;
}

std::optional<DriveCoord> WorldPathAnswers::search_start(const game_entity::GameEntity& e) const {
  // An entity without a locomotor has no search start, even though its position is known.
  if (!e.locomotor) return std::nullopt;
  return at(e);
}

std::optional<foot_path::ChainMember> WorldChainMembers::member(std::uint64_t id,
                                                                std::optional<entity_store::EntitySlot> slot) const {
  const auto& store = world_.substrate.store;
  const game_entity::GameEntity* e = nullptr;
  // Given a slot, the store must match slot and id together; without one the id alone decides. A
  // miss on either route ends in nullopt below.
  if (!slot) {
    e = store.get(id);
  } else if (const auto found = store.get_at_slot(*slot, id)) {
    e = found->second;
  }
  if (e == nullptr) return std::nullopt;
  foot_path::ChainMember m;
  m.foot = e->category == map::entities::EntityCategory::Unit || e->category == map::entities::EntityCategory::Infantry;
  // The fraction is carried over as its raw 64-bit pattern, so no conversion can round it.
  m.foot_speed = NativeF64Bits::from_bits(e->foot_speed.native_applied_fraction());
  m.facing =
      util::direction_tables::quantize::dir_from_facing16(e->body_facing_current(world::world_reads::frame_of(world_)));
  const auto& path = e->navigation.path_replay;
  // The bounds test guards the indexing. With directions 2, 4, kEnd, cursor 1 yields 4, while
  // cursor 2, or one past the end, sets nothing.
  if (path.cursor < path.directions.size() && path.directions[path.cursor] != components::FootPathQueue::kEnd) {
    m.first_pending = path.directions[path.cursor];
  }
  m.cell_x = static_cast<std::int16_t>(e->position.rx);
  m.cell_y = static_cast<std::int16_t>(e->position.ry);
  m.on_bridge = e->on_bridge.value;
  return m;
}

bool WorldChainMembers::terrain_objects_at(std::uint16_t x, std::uint16_t y) const {
  const auto& heads = *world_.terrain_objects().cells;
  const auto found = heads.find({x, y});
  // An entry holding 0 counts as no object, the same as an absent cell.
  return found != heads.end() && found->second != 0;
}

std::int32_t WorldSpeeds::adjusted_speed(const game_entity::GameEntity& entity) const {
  const world::movement_wiring::WorldFootSpeeds host(*this);
  return movement::foot_speed::adjusted_speed(entity, object_type(entity), host, movement::foot_speed::kF64One);
}

std::int32_t WorldSpeeds::veterancy_speed(const movement::foot_speed::VeterancySpeedInputs& inputs,
                                          const game_entity::GameEntity&) const {
  // Open question of the veterancy and house multipliers: until they land,
  // the type's Speed at full scale, held in the signed 32-bit range.
  constexpr std::int64_t kScale = std::int64_t{15} << 16;
  // Widening to 64 bits lets the product pass the 32-bit range before the clamp. The scale is
  // 983040, so Speed 6 gives 5898240; 2184 still fits, and 2185 is held at the maximum.
  const std::int64_t scaled = std::int64_t{inputs.speed} * kScale;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(scaled, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Can be null when the rules resolve no type for the mover, so check before dereferencing.
const rules::object_type::ObjectType* WorldSpeeds::object_type(const game_entity::GameEntity& mover) const {
  return world::world_reads::object_type_of(world_, rules_, mover);
}

}  // namespace sim::match::path_answers
