// Sub-cell spots, occupation marks and the choice of a walker's head.

#include "sim/locomotion/walk_head.h"

#include <bit>
#include <cstdlib>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/grid.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/pathfinding/core.h"
#include "util/direction_tables/native_angle.h"
#include "util/lepton.h"
#include "util/wrapping.h"

namespace sim::locomotion::walk_head {
namespace {

using game_entity::GameEntity;
using map::cell_grid::NativeCellIdentity;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using movement::ground_pose::kDeckRiseLeptons;
using movement::ground_pose::kLevelLeptons;
using movement::locomotor::MovementLayer;
using occupancy::RawCell;
using rules::locomotor_type::LocomotorKind;
using runtime_payload::HoverRuntime;
using runtime_payload::WalkRuntime;

// Mission numbers whose navigation target may force a spot.
constexpr std::int32_t kMissionEnter = 7;
constexpr std::int32_t kMissionCapture = 8;
constexpr std::int32_t kMissionEaten = 9;
constexpr std::int32_t kMissionAreaGuard = 11;
constexpr std::int32_t kMissionPatrol = 25;

// A walker more than this above the ground of a deckless bridge cell walks
// on the upper layer.
constexpr std::int32_t kUpperLayerStep = 312;

// Division cuts toward zero, so leptons -255 to 255 all fall in cell 0 and -256 is the first in
// cell -1.
std::int32_t cell_of(std::int32_t lepton) { return lepton / util::lepton::kLeptonsPerCell; }

// Clears the offset inside the cell, leaving the cell's corner: 300 becomes 256. Unlike cell_of
// this rounds down for negative values, so -1 becomes -256.
std::int32_t clear_low_byte(std::int32_t lepton) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(lepton) & ~0xFFu);
}

// Both kinds keep their head in a WalkRuntime, so the accessors below serve either; code that
// treats them differently tests the kind itself.
bool is_walk_kind(LocomotorKind kind) { return kind == LocomotorKind::Walk || kind == LocomotorKind::Mech; }

// The walk runtime of a Walk or Mech locomotor, or null.
const WalkRuntime* walk_runtime(const GameEntity& e) {
  if (!e.locomotor || !is_walk_kind(e.locomotor->kind)) return nullptr;
  return e.locomotor->runtime_payload.get_if<WalkRuntime>();
}
WalkRuntime* walk_runtime_mut(GameEntity& e) {
  if (!e.locomotor || !is_walk_kind(e.locomotor->kind)) return nullptr;
  return e.locomotor->runtime_payload.get_if<WalkRuntime>();
}

// The raw grid's key of a cell, and whether its native flags carry the
// bridge flag.
struct KeyedCell {
  RawCell key;
  // Set whenever a terrain grid was given, even for the dummy cell. Empty means there was no
  // terrain, and callers then ask the path grid about bridges.
  std::optional<NativeCellIdentity> identity;
};
KeyedCell key_cell(const ResolvedTerrainGrid* terrain, std::int32_t cx, std::int32_t cy) {
  if (terrain == nullptr) {
    // The casts wrap, so cell -1 becomes 65535 and cell 65536 becomes 0.
    return {RawCell::at(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy)), std::nullopt};
  }
  const NativeCellIdentity identity =
      terrain->native_cell_identity(static_cast<std::int16_t>(cx), static_cast<std::int16_t>(cy));
  if (identity.is_dummy()) return {RawCell::off_map(), identity};
  // The key uses the coordinates the grid reports for the identity, not the ones passed in, so
  // marks follow the native cell.
  const auto [nx, ny] = terrain->native_cell_coord(identity);
  return {RawCell::at(static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny)), identity};
}

// The mark point of a walker: its step head when it has one, else its
// position.
std::optional<DriveCoord> held_head(const GameEntity& e) {
  // Gives just the head of a walk or hover runtime and leaves the fallback to the position to the
  // caller, as in commit_walk_head.
  if (!e.locomotor) return std::nullopt;
  if (const auto* walk = walk_runtime(e)) return walk->head;
  if (e.locomotor->kind == LocomotorKind::Hover) {
    if (const auto* hover = e.locomotor->runtime_payload.get_if<HoverRuntime>()) return hover->head;
  }
  return std::nullopt;
}

// Tells whether the walker may insist on a spot in this cell because the object it is navigating
// to is there. It needs one of the five missions, a navigation target that is an object, and that
// object still in the store; anything else gives false.
bool force_spot(const WalkWorld& world, const GameEntity& walker, const KeyedCell& cell, std::int32_t cx,
                std::int32_t cy) {
  const std::int32_t mission = walker.mission.current;
  if (mission != kMissionEnter && mission != kMissionCapture && mission != kMissionEaten &&
      mission != kMissionAreaGuard && mission != kMissionPatrol) {
    return false;
  }
  if (!walker.navigation.nav_com) return false;
  const auto* object = std::get_if<components::NavObject>(&walker.navigation.nav_com->value);
  if (object == nullptr) return false;
  const GameEntity* target = world.store.get(object->id);
  if (target == nullptr) return false;
  switch (target->category) {
    case map::entities::EntityCategory::Infantry:
      return false;
    case map::entities::EntityCategory::Structure:
      // A building can cover more than its own position's cell, so the test asks which building
      // stands first on the ground layer here. The dummy key is ruled out before its coordinates
      // are used.
      return !cell.key.dummy &&
             world.occupancy.first_building_on_layer(cell.key.x, cell.key.y, MovementLayer::Ground) == object->id;
    default:
      // Other targets must have their position in this very cell, compared after wrapping to 16
      // bits.
      return target->position.rx == static_cast<std::uint16_t>(cx) &&
             target->position.ry == static_cast<std::uint16_t>(cy);
  }
}

// Widened to 64 bits first, so heights at opposite ends of the 32-bit range cannot overflow the
// subtraction.
std::int64_t distance(std::int32_t a, std::int32_t b) { return std::abs(std::int64_t{a} - std::int64_t{b}); }

}  // namespace

DriveCoord current_point(const GameEntity& e) {
  const auto c = movement::ground_pose::position_world_coord(e.position);
  return {c.x, c.y, c.z};
}

occupancy::RawCell raw_cell_of(const ResolvedTerrainGrid* terrain, std::int32_t x, std::int32_t y) {
  return key_cell(terrain, cell_of(x), cell_of(y)).key;
}

// Settles layer and height in three steps: the ground under the point, whether the cell is a
// bridge cell and has a known deck, then which surface is nearer the walker's present height.
HeadHeight head_height(const GameEntity& walker, const DriveCoord& d, const ResolvedTerrainGrid* terrain,
                       const pathfinding::core::PathGrid* path_grid) {
  const std::int32_t cx = cell_of(d.x);
  const std::int32_t cy = cell_of(d.y);
  const KeyedCell cell = key_cell(terrain, cx, cy);
  const std::int32_t h = current_point(walker).z;
  // When no ground is found the walker's own height stands in. Its distance to the ground is then
  // 0, so the upper layer can win only if the deck lies at exactly that height and the walker is
  // already on the bridge.
  const std::int32_t g = movement::ground_pose::ground_surface_z_at({d.x, d.y}, false, terrain, path_grid).value_or(h);
  bool bridge_cell = false;
  std::optional<std::int32_t> deck;
  if (cell.identity) {
    // With a terrain grid its native flags decide and the path grid is not asked about the bridge;
    // a deck height can come only from this branch.
    bridge_cell = (terrain->native_cell_flags(*cell.identity) & map::bridge_facts::kStructuralBridgeFlag) != 0;
    if (const auto index = cell.identity->real_index()) {
      if (const auto level = terrain->corrected_high_bridge_deck_at(static_cast<std::size_t>(*index))) {
        deck = std::int32_t{*level} * kLevelLeptons;
      }
    }
  } else if (path_grid != nullptr && cx >= 0 && cy >= 0 && cx < 65536 && cy < 65536) {
    // The range check above keeps these casts from wrapping onto a different cell.
    const auto path_cell = path_grid->cell(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy));
    bridge_cell = path_cell && path_cell->is_bridge;
  }
  bool upper = false;
  if (bridge_cell) {
    if (deck) {
      const std::int64_t to_deck = distance(h, *deck);
      const std::int64_t to_ground = distance(h, g);
      // With ground 0 and deck 416, a walker at 300 is 116 from the deck and 300 from the ground,
      // so it goes up. At 208 both distances are equal and its current bridge standing decides.
      upper = to_deck == to_ground ? walker.on_bridge.value : to_deck < to_ground;
    } else {
      // The comparison is strict: over ground at 100, a walker at 412 stays below and one at 413
      // goes up.
      upper = std::int64_t{h} > std::int64_t{g} + kUpperLayerStep;
    }
  }
  // A known deck gives the height directly. Otherwise the ground is used, raised by the deck rise
  // for the upper layer, with unsigned addition so that it wraps.
  const std::int32_t z =
      upper && deck
          ? *deck
          : static_cast<std::int32_t>(static_cast<std::uint32_t>(g) + (upper ? std::uint32_t{kDeckRiseLeptons} : 0u));
  return {upper, z};
}

// The occupation mask carries the spot as a bit, and counting its trailing zeros turns the bit
// into an index: mask 4 gives spot 2. raw_spot_mark shifts the index back into a bit.
std::uint8_t spot_of(std::int32_t x, std::int32_t y) {
  // The origin quadrant's bit is the centre bit.
  return static_cast<std::uint8_t>(std::countr_zero(occupancy::infantry_raw_occupation_mask(x, y)));
}

// Drops the point's own offset within its cell and puts the spot's offset in its place, so any
// point of a cell gives the same head for the same spot.
DriveCoord spot_point(std::int32_t x, std::int32_t y, std::uint8_t spot, std::int32_t z) {
  const auto offset = util::lepton::subcell_offset(spot);
  return {
      static_cast<std::int32_t>(static_cast<std::uint32_t>(clear_low_byte(x)) + static_cast<std::uint32_t>(offset[0])),
      static_cast<std::int32_t>(static_cast<std::uint32_t>(clear_low_byte(y)) + static_cast<std::uint32_t>(offset[1])),
      z};
}

// The flag goes to both calls because it affects the choice of layer as well as the write.
void raw_at(occupancy::RawCellOccupationGrid& raw, std::optional<intern::InternedId> owner, const DriveCoord& coord,
            bool set, const ResolvedTerrainGrid* terrain, const pathfinding::core::PathGrid* path_grid) {
  write_raw_spot_mark(raw, owner, raw_spot_mark(coord, set, terrain, path_grid), set);
}

// Pass the same `set` the mark was computed with, since the mark's layer can depend on it.
void write_raw_spot_mark(occupancy::RawCellOccupationGrid& raw, std::optional<intern::InternedId> owner,
                         const RawSpotMark& mark, bool set) {
  raw.write_occupant(mark.key, mark.layer, mark.mask, owner, set);
}

RawSpotMark raw_spot_mark(const DriveCoord& coord, bool set, const ResolvedTerrainGrid* terrain,
                          const pathfinding::core::PathGrid* path_grid) {
  const std::int32_t cx = cell_of(coord.x);
  const std::int32_t cy = cell_of(coord.y);
  const KeyedCell cell = key_cell(terrain, cx, cy);
  bool bridge_cell = false;
  if (cell.identity) {
    bridge_cell = (terrain->native_cell_flags(*cell.identity) & map::bridge_facts::kStructuralBridgeFlag) != 0;
  } else if (path_grid != nullptr && cx >= 0 && cy >= 0 && cx < 65536 && cy < 65536) {
    const auto path_cell = path_grid->cell(static_cast<std::uint16_t>(cx), static_cast<std::uint16_t>(cy));
    // This test reads deck_walkable, whereas head_height reads is_bridge from the same path cell.
    bridge_cell = path_cell && path_cell->deck_walkable;
  }
  // Without a known surface the coordinate is never on the deck.
  const auto surface = movement::ground_pose::ground_surface_z_at({coord.x, coord.y}, true, terrain, path_grid);
  // A coordinate exactly at the surface height counts as on the deck.
  const bool on_deck = surface && coord.z >= *surface;
  const bool deck = set ? on_deck && bridge_cell : on_deck;
  const auto mask = static_cast<std::uint8_t>(1u << spot_of(coord.x, coord.y));
  return {cell.key, deck ? MovementLayer::Bridge : MovementLayer::Ground, mask};
}

// Sets the bit without clearing an earlier one, so a caller that moves a walker has to clear the
// old mark first, as walk_find_sub_cell_dest does.
bool commit_walk_head(WalkWorld& world, std::uint64_t walker) {
  const GameEntity* e = world.store.get(walker);
  if (e == nullptr) return false;
  if (const auto head = held_head(*e)) {
    raw_at(world.raw, e->owner, *head, true, world.terrain, world.path_grid);
    return true;
  }
  raw_at(world.raw, e->owner, current_point(*e), true, world.terrain, world.path_grid);
  return false;
}

// Moves the walker's mark in a fixed order: clear the old one, let the host pick a spot, store the
// head, ask about a crate, then mark the new head. When no spot is found, the mark goes back to
// the walker's position.
util::Result<bool> walk_find_sub_cell_dest(WalkWorld& world, std::uint64_t walker,
                                           const std::optional<DriveCoord>& requested) {
  const GameEntity* e = world.store.get(walker);
  // A mech's head is chosen wholly by the host, and none of the marking below runs for it.
  if (e != nullptr && e->locomotor && e->locomotor->kind == LocomotorKind::Mech) {
    return world.host.mech_set_head(walker, requested);
  }
  if (e == nullptr) return false;
  // Locomotors other than Walk and Mech report success without touching the grid.
  if (!e->locomotor || e->locomotor->kind != LocomotorKind::Walk) return true;

  const DriveCoord here = current_point(*e);
  const auto* walk = walk_runtime(*e);
  // Clears the point commit_walk_head would have marked, the head if there is one and the position
  // otherwise. Clearing any other point would leave the old bit set.
  const DriveCoord old_mark = walk != nullptr && walk->head ? *walk->head : here;
  // Done before the host is asked for a spot, so the walker's own old mark is no longer in the
  // grid during the choice.
  raw_at(world.raw, e->owner, old_mark, false, world.terrain, world.path_grid);
  // Without a request the present head is kept and marked again, and the result tells whether
  // there was one.
  if (!requested) return commit_walk_head(world, walker);

  const DriveCoord d = *requested;
  const std::int32_t cx = cell_of(d.x);
  const std::int32_t cy = cell_of(d.y);
  const KeyedCell cell = key_cell(world.terrain, cx, cy);
  bool force = force_spot(world, *e, cell, cx, cy);
  // The host's priority can add force but not remove it, and it is consulted only when there is a
  // terrain grid.
  if (world.terrain != nullptr && world.host.walk_priority(walker)) force = true;

  const HeadHeight height = head_height(*e, d, world.terrain, world.path_grid);
  // The host gets the layer chosen from the walker's height, so on a bridge cell it looks for a
  // spot either on the deck or beneath it.
  const auto spot = world.host.place_infantry_in_native_cell(
      cell.key, height.upper ? MovementLayer::Bridge : MovementLayer::Ground, d, force);
  if (!spot) {
    // The walker is looked up again after the host calls rather than through the earlier pointer,
    // so one no longer in the store is left unmarked.
    GameEntity* touched = world.store.get_mut(walker);
    if (touched != nullptr) {
      raw_at(world.raw, touched->owner, current_point(*touched), true, world.terrain, world.path_grid);
    }
    return false;
  }

  if (GameEntity* w = world.store.get_mut(walker)) {
    // The head takes the chosen spot's offsets, not the exact requested point, and the height
    // found for the layer.
    if (auto* runtime = walk_runtime_mut(*w)) runtime->head = spot_point(d.x, d.y, *spot, height.z);
  }

  // Reads the head back from the store. It is missing if the walker is gone or has no walk
  // runtime, and that is reported as an error instead of going on without a head.
  const GameEntity* after = world.store.get(walker);
  const auto head = after != nullptr ? held_head(*after) : std::nullopt;
  if (!head) return util::fail("Walk head vanished before its crate question");
  // Asked for the head's cell while the walker has no mark of its own from this call; an error is
  // passed up before the new mark is made.
  if (auto crate = world.host.leave_crate_pickup(walker, cell_of(head->x), cell_of(head->y)); !crate) {
    return std::unexpected(std::move(crate.error()));
  }
  return commit_walk_head(world, walker);
}

// Turns the walker toward its head and gives it full speed once it may move. Call it after a head
// has been stored; without one it returns false and changes nothing.
bool finish_fresh_head(GameEntity& walker, std::int32_t frame) {
  auto* walk = walk_runtime_mut(walker);
  if (walk == nullptr || !walk->head) return false;
  const LocomotorKind kind = walker.locomotor->kind;
  if (kind == LocomotorKind::Walk) walk->animation_moving = true;
  // An object no longer alive still counts as started, but its facing and speed stay as they are.
  if (!walker.lifecycle.object_alive) return true;

  const DriveCoord here = current_point(walker);
  // The facing comes from the vector from the walker's position to its head, with wrapping
  // subtraction.
  const auto f = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_from_delta(
      util::wrapping::sub(walk->head->x, here.x), util::wrapping::sub(walk->head->y, here.y)));
  auto& facing = walker.body_facing;
  if (kind == LocomotorKind::Mech) {
    // A mech turns over time. While frames of the turn remain it returns before the speed is set,
    // so full speed has to wait for a later call made after the turn is done.
    facing.set(f, frame);
    const bool turning = facing.start_frame &&
                         timer::CdTimer::started(static_cast<std::int32_t>(*facing.start_frame), facing.duration_frames)
                                 .time_left(frame) > 0;
    if (turning) return true;
  } else {
    // A walker of kind Walk faces its head at once: both ends of the turn get the new facing, so
    // there is nothing to interpolate.
    if (game_entity::facing_at(facing, frame) != f) {
      facing.current = f;
      facing.prev = f;
    }
    // A turn of zero frames starting now replaces any turn still running, even when the facing
    // already matched.
    facing.start_frame = static_cast<std::uint32_t>(frame);
    facing.duration_frames = 0;
  }
  walker.foot_speed.set_speed_fraction_native_bits(components::kF64One);
  walker.navigation.path_runtime.scold_latch = 0;
  return true;
}

util::Result<void> foot_force_immediate_destination(WalkWorld& world, std::uint64_t walker,
                                                    const std::optional<DriveCoord>& destination) {
  GameEntity* e = world.store.get_mut(walker);
  if (e == nullptr) return {};
  auto* walk = walk_runtime_mut(*e);
  if (walk == nullptr) return {};
  if (e->locomotor->kind == LocomotorKind::Mech) {
    // A mech takes the destination itself as its head, with no spot search and no marking here. A
    // coordinate of all zeros counts as no destination.
    walk->head = destination && *destination != DriveCoord{} ? destination : std::nullopt;
    return {};
  }
  // Read before the search, so the stop callback below depends on whether the walker was moving on
  // entry.
  const bool was_moving = walk->moving;
  if (auto found = walk_find_sub_cell_dest(world, walker, destination); !found) {
    return std::unexpected(std::move(found.error()));
  }
  // Only a walker that chose a head above can be left stopped here.
  GameEntity* after = world.store.get_mut(walker);
  if (after == nullptr || !after->locomotor) return {};
  const auto head = after->locomotor->step_head();
  const auto dest = after->locomotor->walk_destination();
  // Either a head or a destination is enough to keep the walker going; the stop below needs both
  // to be absent.
  if ((head && *head) || (dest && *dest)) return {};
  after->locomotor->set_walk_destination(std::nullopt);
  // The host hears of the stop only if the walker had been moving; one that already stood still
  // gets no callback.
  if (was_moving) return world.host.infantry_pending_deploy_stop_callback(walker);
  return {};
}

void release_walk_occupation_before_foot_limbo(WalkWorld& world, std::uint64_t walker) {
  release_walk_occupation_before_foot_limbo(world.store, world.raw, world.terrain, world.path_grid, walker);
}

void release_walk_occupation_before_foot_limbo(const entity_store::EntityStore& store,
                                               occupancy::RawCellOccupationGrid& raw,
                                               const ResolvedTerrainGrid* terrain,
                                               const pathfinding::core::PathGrid* path_grid, std::uint64_t walker) {
  const GameEntity* e = store.get(walker);
  // A walker already in limbo is skipped, as is a Mech: this release covers the Walk kind alone.
  if (e == nullptr || e->lifecycle.in_limbo || !e->locomotor || e->locomotor->kind != LocomotorKind::Walk) return;
  const auto* walk = walk_runtime(*e);
  // Follows the same rule as commit_walk_head, the head first and then the position, so call it
  // before either of them changes; otherwise a different bit is cleared.
  const DriveCoord mark = walk != nullptr && walk->head ? *walk->head : current_point(*e);
  raw_at(raw, e->owner, mark, false, terrain, path_grid);
}

std::pair<std::int16_t, std::int16_t> select_step_head_at(const ResolvedTerrainGrid* terrain, std::int32_t x,
                                                          std::int32_t y) {
  // The cell is narrowed to signed 16 bits: leptons (600, 300) give cell (2, 1).
  const auto cx = static_cast<std::int16_t>(cell_of(x));
  const auto cy = static_cast<std::int16_t>(cell_of(y));
  if (terrain == nullptr) return {cx, cy};
  // Going through the identity returns the grid's own coordinates for the cell. Unlike key_cell,
  // there is no separate case for the dummy cell, so the grid's answer for it is passed on.
  return terrain->native_cell_coord(terrain->native_cell_identity(cx, cy));
}

}  // namespace sim::locomotion::walk_head
