// The jumpjet flight host's short operations over the world.

#include "sim/world_movers/jumpjet_flight.h"

#include <algorithm>
#include <bit>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/ruleset/general.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/air_movement.h"
#include "sim/locomotion/jumpjet_orders.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/track_marks.h"
#include "util/direction_tables/native_angle.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace sim::world::jumpjet_flight {

namespace {

using game_entity::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using movement::locomotor::MovementLayer;

// Mask on the native cell flags. Both cell_high_bridge_at and, through it, high_bridge_deck depend
// on this one bit.
constexpr std::uint32_t kHighBridgeFlag = 0x100;
constexpr std::int32_t kLevel = movement::ground_pose::kLevelLeptons;
[[maybe_unused]] constexpr std::int32_t kDeckRise = movement::ground_pose::kDeckRiseLeptons;
constexpr std::int32_t kMissionEnter = 7;
// A runtime in this phase claims no landing cell in landing_cell_claimed_by, whatever destination
// it still carries.
constexpr std::int32_t kJumpjetPhaseGrounded = 0;

// None without a resolved terrain grid, and each caller then picks its own fallback: 0, false or a
// null query. Callers keep the result in a local because they pass a pointer into it to the call
// that follows.
std::optional<NativeCellQuery> query_of(const Simulation& world) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return std::nullopt;
  return NativeCellQuery::canonical(*terrain);
}

// A missing id stops the program with the caller's own invariant text, so the setters below need
// no failure result. Use it only for an owner already known to be stored.
GameEntity& owner_mut(Simulation& world, std::uint64_t id, const char* invariant) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) util::invariant_failed(invariant);
  return *e;
}

}  // namespace

OwnerKind owner_kind(const GameEntity& owner) {
  switch (owner.category) {
    case map::entities::EntityCategory::Unit:
      return OwnerKind::Unit;
    case map::entities::EntityCategory::Infantry:
      return OwnerKind::Infantry;
    case map::entities::EntityCategory::Aircraft:
      return OwnerKind::Aircraft;
    case map::entities::EntityCategory::Structure:
      return OwnerKind::Structure;
  }
  // Only a category value outside the four cases gets here, and it is treated as a Unit.
  return OwnerKind::Unit;
}

std::uint16_t body_facing(const GameEntity& owner, std::int32_t frame) { return owner.body_facing.reached(frame); }

// The height is resolved from the position, the bridge flag, the category and the terrain
// together, so it need not equal a z stored in the position.
DriveCoord location(const Simulation& world, const GameEntity& owner) {
  const auto xy = movement::ground_pose::position_world_xy(owner.position);
  const movement::ground_pose::PoseFacts pose{owner.position, owner.on_bridge.value, owner.category};
  return {xy.x, xy.y, movement::ground_pose::object_world_z_leptons(pose, world.resolved_terrain_grid())};
}

CellXy cell_of(const DriveCoord& position) { return locomotion::jumpjet_flight::cell_of_point(position.x, position.y); }

CellXy tracker_cell(const GameEntity& owner) {
  const auto cell = owner.air_tracker_cell();
  return {cell.first, cell.second};
}

// Needs an installed locomotor: a missing one stops the program instead of answering false.
bool balloon_hover(const GameEntity& owner) {
  if (!owner.locomotor) util::invariant_failed("Jumpjet owner has a locomotor");
  return owner.locomotor->balloon_hover;
}

// A queued mission counts as much as the current one, so the answer turns true before the mission
// actually starts.
bool mission_is_seven(const GameEntity& owner) {
  return owner.mission.queued == kMissionEnter || owner.mission.current == kMissionEnter;
}

// Tests the locomotor's kind only, so true does not prove that a jumpjet runtime can be read. An
// id that is no longer stored answers false.
bool has_installed_jumpjet(const Simulation& world, std::uint64_t id) {
  const GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->locomotor && e->locomotor->kind == movement::locomotor::LocomotorKind::Jumpjet;
}

std::int32_t height_above_ground(const Simulation& world, const GameEntity& owner) {
  const auto query = query_of(world);
  return locomotion::air_movement::current_fly_height(owner, query ? &*query : nullptr);
}

// The casts wrap negative cells: x = -1 is passed on as 65535. Without terrain the helper gets a
// null query.
DriveCoord cell_coords(const Simulation& world, CellXy cell) {
  const auto query = query_of(world);
  return movement::foot_coordinate::target_cell_coord(static_cast<std::uint16_t>(cell.x),
                                                      static_cast<std::uint16_t>(cell.y), query ? &*query : nullptr);
}

// Looks up the ground at the point with the bridge grid taken into account, then the height that
// supports an object there. No supporting ground reads as height 0.
std::int32_t floor_height(const Simulation& world, const pathfinding::core::PathGrid* bridges, std::int32_t x,
                          std::int32_t y) {
  const movement::ground_pose::WorldXy xy{x, y};
  const auto ground = movement::ground_pose::ground_at(xy, world.resolved_terrain_grid(), bridges);
  return movement::ground_pose::supported_ground(ground, xy).value_or(0);
}

// Missing terrain and a cell that is not real both give 0, so a caller cannot tell the two apart.
std::uint32_t cell_land_type(const Simulation& world, const DriveCoord& position) {
  const auto query = query_of(world);
  if (!query) return 0;
  const CellXy cell = cell_of(position);
  const auto identity = query->lookup(cell.x, cell.y);
  if (!identity.is_real()) return 0;
  return query->land_type(identity);
}

bool cell_high_bridge_at(const Simulation& world, CellXy cell) {
  const auto query = query_of(world);
  if (!query) return false;
  return (query->flags(query->lookup(cell.x, cell.y)) & kHighBridgeFlag) != 0;
}

// There are three outcomes: a default deck when the cell lacks the bridge flag, GroundPlus416 when
// the flag is set but no corrected level is known, and otherwise the level times kLevel.
HighBridgeDeck high_bridge_deck(const Simulation& world, std::int32_t x, std::int32_t y) {
  const CellXy cell = locomotion::jumpjet_flight::cell_of_point(x, y);
  if (!cell_high_bridge_at(world, cell)) return {};
  // The grid cannot be null here, because cell_high_bridge_at answers true only after building a
  // query from it.
  const auto level = world.resolved_terrain_grid()->corrected_high_bridge_deck_level(cell.x, cell.y);
  if (!level) return {HighBridgeDeck::Kind::GroundPlus416, 0};
  return {HighBridgeDeck::Kind::Height, std::int32_t{*level} * kLevel};
}

// Ground height at the cell's centre plus whatever stands on the ground layer. Every point of one
// cell therefore gives the same result.
std::int32_t cell_top_height(const Simulation& world, const rules::ruleset::RuleSet& rules, std::int32_t x,
                             std::int32_t y) {
  const CellXy cell = locomotion::jumpjet_flight::cell_of_point(x, y);
  std::int32_t ground = 0;
  if (const auto query = query_of(world)) {
    // The cell's centre: cell 3 gives 3 * 256 + 128 = 896.
    const std::int32_t cx = util::wrapping::add(static_cast<std::int32_t>(cell.x) * 256, 128);
    const std::int32_t cy = util::wrapping::add(static_cast<std::int32_t>(cell.y) * 256, 128);
    ground = movement::ground_pose::query_ground_height(*query, {cx, cy}).value_or(0);
  }
  // Must come before the unsigned casts, which would turn cell -1 into 65535 and read the
  // occupancy of another cell.
  if (cell.x < 0 || cell.y < 0) return ground;
  const auto cx = static_cast<std::uint16_t>(cell.x);
  const auto cy = static_cast<std::uint16_t>(cell.y);
  const auto& occupancy = world.substrate.occupancy;
  // A building decides the height even if other occupants share the cell. The default art height
  // stays in use when the building is not stored or its type does not resolve.
  if (const auto building = occupancy.first_building_on_layer(cx, cy, MovementLayer::Ground)) {
    std::int32_t art = rules::ruleset::assets::kDefaultArtHeightLeptons;
    if (const GameEntity* b = world.substrate.store.get(*building)) {
      if (const auto* type = world_reads::object_type_of(world, rules, *b)) {
        art = rules.building_dimensions(*type).height_leptons;
      }
    }
    return util::wrapping::add(ground, art);
  }
  // Adds one fixed height however many occupants the cell holds.
  if (occupancy.count_on_layer(cx, cy, MovementLayer::Ground) != 0)
    return util::wrapping::add(ground, kOccupantTopHeight);
  return ground;
}

// A sub-cell above 7 or a negative cell counts as free without a lookup, so true does not prove
// that the cell exists. A negative sub-cell is tested as 0. Otherwise the sub-cell is a bit
// number: 2 tests mask 4, so occupant bits 5 (binary 101) make it taken, while sub-cell 1 is free.
bool sub_cell_free(const Simulation& world, CellXy cell, std::int32_t sub_cell, bool high) {
  if (sub_cell > 7 || cell.x < 0 || cell.y < 0) return true;
  const auto occupant = world.substrate.raw_occupation.occupant_at(
      occupancy::RawCell::at(static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y)),
      high ? MovementLayer::Bridge : MovementLayer::Ground);
  return (occupant.bits & (1u << static_cast<std::uint32_t>(sub_cell < 0 ? 0 : sub_cell))) == 0;
}

// Finds another airborne jumpjet, not in the grounded phase, whose destination lies in the cell.
// Of several claimants the smallest id wins, so ids 12 and 7 give 7 whatever order the store lists
// them in.
std::optional<std::uint64_t> landing_cell_claimed_by(const Simulation& world, std::uint64_t owner, CellXy cell) {
  std::optional<std::uint64_t> smallest;
  for (const std::uint64_t id : world.substrate.store.airborne_ids()) {
    const GameEntity* e = world.substrate.store.get(id);
    if (id == owner || e == nullptr) continue;
    const auto runtime = locomotion::jumpjet_movement::installed_jumpjet_runtime(*e);
    if (!runtime || runtime->phase == kJumpjetPhaseGrounded) continue;
    // Compares cells, not exact points, so two different destinations within one cell still
    // conflict.
    if (cell_of(runtime->destination) != cell) continue;
    if (!smallest || id < *smallest) smallest = id;
  }
  return smallest;
}

std::optional<std::uint64_t> air_slot_holder(const Simulation& world, CellXy cell) {
  return world.substrate.air_slots.holder(cell.x, cell.y);
}

bool air_slot_empty_at(const Simulation& world, CellXy cell) { return !air_slot_holder(world, cell).has_value(); }

// Taken means held by someone else: both an empty slot and the owner's own slot answer false. It
// is therefore not the opposite of air_slot_empty_at.
bool air_slot_taken_at(const Simulation& world, std::uint64_t owner, CellXy cell) {
  const auto holder = air_slot_holder(world, cell);
  return holder && *holder != owner;
}

// An empty slot compares unequal to any id, so it answers false.
bool holds_air_slot_at(const Simulation& world, std::uint64_t owner, CellXy cell) {
  return air_slot_holder(world, cell) == owner;
}

// Takes no owner and does not check who holds the slot. A caller that may release only its own
// slot has to ask holds_air_slot_at first.
void release_air_slot_at(Simulation& world, CellXy cell) {
  world.substrate.set_cell_air_slot({cell.x, cell.y}, false, 0);
}

// With onyx_plays set, an unresolved type or uninitialized combat data gives none, while a type
// that merely leaves deploy_dir unset falls through to the general value. With it clear, the
// result always has a value.
std::optional<std::uint16_t> deploy_facing(const Simulation& world, const rules::ruleset::RuleSet& rules,
                                           const GameEntity& owner) {
  if (rules.onyx_plays) {
    const auto* type = world_reads::object_type_of(world, rules, owner);
    if (type == nullptr || !type->techno_combat().initialized) return std::nullopt;
    if (const auto dir = type->techno_combat().movement.deploy_dir) {
      // Eight directions span the 16-bit circle, 65536 / 8 = 8192 apart: direction 2 gives 16384.
      // The general path agrees, since 2 is kept there as 64 and 64 * 256 is also 16384.
      return static_cast<std::uint16_t>(static_cast<std::uint32_t>(*dir) * 8192u);
    }
  }
  // The general value is kept as read x 32; the facing takes it x 256,
  // wrapping to 16 bits.
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(rules.general.deploy_dir) * 256u);
}

// Only x and y matter. The differences are taken unsigned so that distant coordinates wrap instead
// of overflowing a signed subtraction.
std::uint16_t facing_toward(const DriveCoord& from, const DriveCoord& to) {
  return static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(
      static_cast<std::int32_t>(static_cast<std::uint32_t>(to.x) - static_cast<std::uint32_t>(from.x)),
      static_cast<std::int32_t>(static_cast<std::uint32_t>(to.y) - static_cast<std::uint32_t>(from.y))));
}

void set_on_bridge(Simulation& world, std::uint64_t id) {
  owner_mut(world, id, "Jumpjet on-bridge owner exists").on_bridge.value = true;
}

// Clears who gets the credit and leaves the rest of the drop record as it was.
void clear_drop_credit(Simulation& world, std::uint64_t id) {
  auto& credit = owner_mut(world, id, "Jumpjet drop-credit owner exists").seldom->drop_credit;
  credit.manipulated_by.reset();
  credit.warped_by_house.reset();
}

// The value is handed over as raw bits, so no floating-point conversion can alter it on the way.
void set_speed_fraction(Simulation& world, std::uint64_t id, util::native_x87::NativeF64Bits value) {
  owner_mut(world, id, "Jumpjet speed owner exists").foot_speed.set_speed_fraction_native_bits(value.bits());
}

bool replace_marked_byte(Simulation& world, std::uint64_t id, bool value) {
  // Checked first, so the marks code is never asked about an id that is not stored.
  if (world.substrate.store.get(id) == nullptr) util::invariant_failed("marked Foot exists");
  return track_marks::replace_foot_marked_byte(world.substrate, id, value ? 1 : 0) != 0;
}

// Writes the height alone; x, y, the cell and the bridge flag stay as they were.
void set_object_z(Simulation& world, std::uint64_t id, std::int32_t z) {
  owner_mut(world, id, "Jumpjet height owner exists").position.exact_z_leptons = z;
}

// Stamped with the world's current frame, as turn_body_toward does, so body_facing must be asked
// with a frame from the same clock.
void snap_body_facing(Simulation& world, std::uint64_t id, std::uint16_t facing) {
  const std::int32_t frame = world_reads::frame_of(world);
  owner_mut(world, id, "Jumpjet facing owner exists").body_facing.snap(facing, frame);
}

void turn_body_toward(Simulation& world, std::uint64_t id, std::uint16_t facing) {
  const std::int32_t frame = world_reads::frame_of(world);
  owner_mut(world, id, "Jumpjet facing owner exists").body_facing.set(facing, frame);
}

// Without playfield bounds no cell counts as inside.
bool playfield_contains(const Simulation& world, CellXy cell) {
  return world.playfield_bounds && world.playfield_bounds->contains_geometry_packed({cell.x, cell.y});
}

}  // namespace sim::world::jumpjet_flight
