// The world-reading pieces of a fresh track start.

#include "sim/locomotion/track_fresh.h"

#include <algorithm>
#include <vector>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/locomotion/track_head.h"
#include "sim/occupancy/cell_reference.h"
#include "util/lepton.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::locomotion::track_fresh {

namespace {

using map::entities::EntityCategory;
using ::map::resolved_terrain::native_cell::NativeCellQuery;
using ::map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using rules::locomotor_type::LocomotorKind;

// Answers the questions a Drive or Ship mover has about the world when it starts a track, and
// writes the result back to its owner. Cell lookups fall back to the shared dummy cell off the
// map, and the blocker, scatter and stop checks build on them. track_fresh_finalize either commits
// a destination, moving the path cursor and the locomotor state along, or stops the owner;
// track_second_refused ends the path and then takes that stop. The effects go through the host,
// and a missing owner or grid gives an error, an empty answer or no action, depending on the
// function.
constexpr std::uint32_t kStructuralBridge = 0x100;
constexpr std::uint8_t kInfantryBits = 0x1F;
constexpr std::int32_t kLevelLeptons = util::lepton::kLevelHeight;
// Levels added to a bridge cell's own level when the terrain has no corrected deck for it.
constexpr std::int32_t kDeckRiseLevels = 4;
// The band is inclusive: a height difference of exactly 207 either way still passes.
constexpr std::int32_t kStopBandLeptons = 207;
constexpr std::uint8_t kTunnelLand = 10;
constexpr std::uint8_t kEntryMoverKind = 2;
constexpr std::uint8_t kCrateTraceKind = 8;

util::Error error(std::string_view text) { return util::Error(std::string(text)); }

// The cell's level and structural-bridge flag; the dummy's when it is off
// the map.
struct CellView {
  std::int32_t level = 0;
  bool bridge = false;
  // Empty exactly when the view describes the dummy cell, which is how callers tell the two apart.
  std::optional<std::size_t> index;
};

CellView view_cell(const ResolvedTerrainGrid& terrain, std::int16_t x, std::int16_t y) {
  const NativeCellQuery query = NativeCellQuery::canonical(terrain);
  const NativeCellIdentity identity = query.lookup(x, y);
  if (const auto index = identity.real_index()) {
    const auto hot = terrain.cells.hot_cell(static_cast<std::size_t>(*index));
    // The level is read as a signed byte, so a stored 0xFF means level -1.
    return {static_cast<std::int8_t>(hot.level), (hot.raw_flags & kStructuralBridge) != 0,
            static_cast<std::size_t>(*index)};
  }
  // Level and flags are taken from one snapshot of the shared dummy, so they belong together.
  const auto snapshot = terrain.shared_cell_dummy.snapshot();
  return {snapshot.level, (snapshot.bridge_flags & kStructuralBridge) != 0, std::nullopt};
}

// The dummy cell never has a deck, because there is no index to look one up by.
std::optional<std::int16_t> deck_of(const ResolvedTerrainGrid& terrain, const CellView& cell) {
  return cell.index ? terrain.corrected_high_bridge_deck_at(*cell.index) : std::nullopt;
}

std::int32_t height_of(const GameEntity& entity) {
  return movement::ground_pose::position_world_coord(entity.position).z;
}

bool is_track_kind(LocomotorKind kind) { return kind == LocomotorKind::Drive || kind == LocomotorKind::Ship; }

// Stores the destination in the retained runtime of the locomotor's own
// payload when it is the family's; answers whether the kind is the family's.
bool store_own_destination(movement::locomotor::LocomotorState& locomotor, TrackFamily family,
                           const std::optional<DriveCoord>& destination) {
  if (family == TrackFamily::Ship) {
    if (locomotor.kind != LocomotorKind::Ship) return false;
    // A locomotor of the right kind without a retained runtime stores nothing but still answers
    // true, so the caller does not turn to the piggyback locomotor.
    if (auto* ship = locomotor.runtime_payload.get_if<drive_locomotion::ShipRuntime>(); ship && ship->retained) {
      ship->retained->destination = destination;
    }
    return true;
  }
  if (locomotor.kind != LocomotorKind::Drive) return false;
  if (auto* drive = locomotor.runtime_payload.get_if<drive_locomotion::DriveRuntime>(); drive && drive->retained) {
    drive->retained->destination = destination;
  }
  return true;
}

// The reference cell is reset to (0, 0) and the track head cleared before the host finalizes the
// stop, so the host sees the owner already cleaned up.
void stop_owner(TrackFreshHost& host, GameEntity& owner) {
  host.clear_ion_blast_lift(owner);
  host.clear_track_head(owner);
  owner.navigation.path_replay.reference_cell = FootPathQueue::CellXY{0, 0};
  host.track_finalize_stop(owner);
}

}  // namespace

// Ranks are tested from the top: 200 and above is Elite, 100 to 199 is Veteran, and anything
// lower, negative values included, is Rookie.
VeterancyLevel veterancy_level(const GameEntity& entity) {
  const std::int32_t rank = entity.veterancy_rank_value();
  if (rank >= 200) return VeterancyLevel::Elite;
  if (rank >= 100) return VeterancyLevel::Veteran;
  return VeterancyLevel::Rookie;
}

// On success the pointer is never null; a missing entity and a missing type give separate errors.
util::Result<const rules::object_type::ObjectType*> track_object(TrackFreshHost& host, std::uint64_t owner) {
  const GameEntity* entity = host.entity(owner);
  if (entity == nullptr) return std::unexpected(error("retired Drive/Ship owner"));
  const auto* type = host.object_type(*entity);
  if (type == nullptr) return std::unexpected(error("Drive/Ship owner without ObjectType"));
  return type;
}

std::optional<std::int32_t> track_overlay(const ResolvedTerrainGrid* terrain, const OverlayGridHost* overlays,
                                          std::int16_t x, std::int16_t y) {
  if (terrain == nullptr) return std::nullopt;
  const NativeCellQuery query = NativeCellQuery::canonical(*terrain);
  // Off the map the overlay comes from the dummy cell, where a negative id means none. The overlay
  // host is needed only for real cells.
  if (query.lookup(x, y).is_dummy()) {
    const std::int32_t id = query.dummy().overlay_identity_state().first;
    return id >= 0 ? std::optional<std::int32_t>(id) : std::nullopt;
  }
  if (overlays == nullptr) return std::nullopt;
  return overlays->overlay_id(x, y);
}

// An off-map cell is not turned away here: its dummy identity goes to the host, which gives the
// answer.
util::Result<std::uint8_t> track_can_enter(TrackFreshHost& host, const ResolvedTerrainGrid* terrain,
                                           const LayeredCell& cell, std::uint32_t value) {
  if (terrain == nullptr) return std::unexpected(error("Drive/Ship candidate query requires map cells"));
  const NativeCellIdentity identity = NativeCellQuery::canonical(*terrain).lookup(cell.x, cell.y);
  return host.foot_can_enter_with_facts(identity, EntryMoverFacts{kEntryMoverKind, cell.layer, value});
}

util::Result<CellLevels> track_cell_levels(const ResolvedTerrainGrid* terrain, std::int16_t x, std::int16_t y) {
  if (terrain == nullptr) return std::unexpected(error("Drive/Ship accept arm requires map cells"));
  const CellView cell = view_cell(*terrain, x, y);
  const auto deck = deck_of(*terrain, cell);
  // The middle value tells whether a deck exists. It is needed because a missing deck also reports
  // level 0.
  return CellLevels{cell.level, static_cast<std::uint16_t>(deck ? 1 : 0), deck.value_or(0)};
}

// Looks in a fixed order: an aircraft on the ground layer, then the nearest candidate on the
// requested layer, then a terrain object. The first hit is the answer.
BlockingObject find_blocking_object(TrackFreshHost& host, const OccupancyGrid* occupancy,
                                    const TerrainObjectCellIndex& terrain_objects, std::int32_t x, std::int32_t y,
                                    MovementLayer layer) {
  // Keeps the 16-bit casts exact; without it, x = 65536 would wrap and read column 0.
  const bool addressable = x >= 0 && y >= 0 && x <= 0xFFFF && y <= 0xFFFF;
  const occupancy::CellOccupancy* cell =
      occupancy != nullptr && addressable ? occupancy->get(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))
                                          : nullptr;
  if (cell != nullptr) {
    for (const auto& occupant : cell->occupants()) {
      // Aircraft are looked for on the ground layer whatever layer was requested, so one there
      // also blocks a bridge query.
      if (occupant.layer != MovementLayer::Ground) continue;
      const GameEntity* entity = host.entity(occupant.entity_id);
      if (entity != nullptr && entity->category == EntityCategory::Aircraft) {
        return blocking::Occupant{occupant.entity_id};
      }
    }
    std::vector<occupancy::SpotCandidate> candidates;
    for (const auto& occupant : cell->occupants()) {
      if (occupant.layer != layer) continue;
      // Occupants for which the host offers no candidate are left out, so they can't block.
      if (auto candidate = host.nearest_candidate(occupant.entity_id)) candidates.push_back(*candidate);
    }
    if (const auto nearest = occupancy::nearest_eligible_in_order(0, 0, candidates)) {
      return blocking::Occupant{*nearest};
    }
  }
  // Reached only when no occupant was chosen, or when there is no occupancy data for the cell.
  if (addressable) {
    const auto found =
        terrain_objects.find(occupancy::CellKey{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)});
    if (found != terrain_objects.end()) return blocking::Terrain{found->second};
  }
  return std::nullopt;
}

// Names the mover's blocker in a cell, either an object or a wall, and hands it to the mission. An
// occupant of the same owner or of an ally is no blocker and ends the call.
void override_movement_blocker_at(TrackFreshHost& host, const FreshGrids& grids, std::int32_t packed_cell,
                                  std::uint64_t mover) {
  const auto packed = static_cast<std::uint32_t>(packed_cell);
  // The low half holds x and the high half y, so 0x00050003 is cell (3, 5). A set top bit in
  // either half would make that coordinate negative, and such cells are skipped.
  if (packed_cell < 0 || (packed & 0x8000u) != 0) return;
  const auto x = static_cast<std::int16_t>(packed & 0xFFFFu);
  const auto y = static_cast<std::int16_t>(packed >> 16);
  // A static empty index gives the query something to refer to when the grids carry no terrain
  // objects.
  static const TerrainObjectCellIndex kNoTerrainObjects;
  const BlockingObject found =
      find_blocking_object(host, grids.occupancy, grids.terrain_objects ? *grids.terrain_objects : kNoTerrainObjects, x,
                           y, MovementLayer::Ground);
  std::optional<MovementBlocker> blocker;
  if (!found) {
    // A wall overlay is considered only when neither an occupant nor a terrain object was found.
    if (grids.terrain != nullptr && host.cell_overlay_is_wall(x, y)) blocker = blocker::Cell{x, y};
  } else if (const auto* terrain = std::get_if<blocking::Terrain>(&*found)) {
    blocker = blocker::Object{terrain->id};
  } else {
    const std::uint64_t occupant = std::get<blocking::Occupant>(*found).id;
    const GameEntity* moving = host.entity(mover);
    const GameEntity* standing = host.entity(occupant);
    // If either entity is gone, ownership can't be compared, so nothing is reported.
    if (moving == nullptr || standing == nullptr || moving->owner == standing->owner) return;
    if (host.allied(moving->owner, standing->owner)) return;
    blocker = blocker::Object{occupant};
  }
  if (blocker) host.mission_override_movement_blocker(mover, *blocker);
}

// Scatters infantry ahead of a crusher. Other movers leave the cell alone, and so does a crusher
// when the chosen layer holds no infantry.
void track_crusher_pre_scatter(TrackFreshHost& host, const FreshGrids& grids, const FreshRequest& request,
                               std::int16_t x, std::int16_t y) {
  if (grids.terrain == nullptr) return;
  GameEntity* owner = host.entity(request.owner);
  if (owner == nullptr || host.object_type(*owner) == nullptr) return;
  if (!host.is_crusher(veterancy_level(*owner), *owner)) return;
  const CellView target = view_cell(*grids.terrain, x, y);
  // The bridge layer is used only in a bridge cell, when the owner is already on a bridge or its
  // own cell is level with the deck.
  bool on_bridge = false;
  if (target.bridge) {
    if (owner->on_bridge.value) {
      on_bridge = true;
    } else {
      const CellView own = view_cell(*grids.terrain, static_cast<std::int16_t>(owner->position.rx),
                                     static_cast<std::int16_t>(owner->position.ry));
      const auto deck = deck_of(*grids.terrain, target);
      // Without a corrected deck, a target at level 2 gets deck level 6, so an owner whose cell is
      // at level 6 is taken to drive onto the bridge.
      const auto deck_level = static_cast<std::int16_t>(deck ? *deck : target.level + kDeckRiseLevels);
      on_bridge = deck_level == own.level;
    }
  }
  const MovementLayer layer = on_bridge ? MovementLayer::Bridge : MovementLayer::Ground;
  if (grids.raw == nullptr || x < 0 || y < 0) return;
  // A cell beyond the map uses the off-map slot of the raw grid instead of its own coordinates.
  const auto raw_cell = target.index
                            ? occupancy::RawCell::at(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y))
                            : occupancy::RawCell::off_map();
  if ((grids.raw->occupant_at(raw_cell, layer).bits & kInfantryBits) == 0) return;
  host.scatter_cell_objects(x, y, layer, std::nullopt, true, false);
}

// Scatters the objects on the layer that matches the mover's height. Unlike the crusher step, it
// looks for no infantry first and applies to any mover.
void scatter_blocked_track_list(TrackFreshHost& host, const FreshGrids& grids, std::uint64_t owner, std::int32_t x,
                                std::int32_t y) {
  if (grids.terrain == nullptr) return;
  const GameEntity* entity = host.entity(owner);
  if (entity == nullptr) return;
  const std::int32_t z = height_of(*entity);
  const CellView cell = view_cell(*grids.terrain, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  bool on_bridge = false;
  if (cell.bridge) {
    if (const auto deck = deck_of(*grids.terrain, cell)) {
      // With a known deck, the mover counts as on the bridge once its height reaches the deck
      // level.
      on_bridge = std::int32_t{*deck} * kLevelLeptons <= z;
    } else {
      // Without a deck height, more than two levels between mover and cell means the bridge. For a
      // cell at level 1, a mover at level 4 is on it and one at level 3 is not.
      const std::int32_t apart = z / kLevelLeptons - cell.level;
      on_bridge = apart > 2 || apart < -2;
    }
  }
  if (x < 0 || y < 0) return;
  host.scatter_cell_objects(x, y, on_bridge ? MovementLayer::Bridge : MovementLayer::Ground, std::nullopt, true, true);
}

// Tells whether a stop is allowed at this height and on this land. The land type is that of the
// cell under the position, not under the destination.
bool track_stop_band(const ResolvedTerrainGrid* terrain, const DriveCoord& position, const DriveCoord& destination) {
  if (terrain == nullptr) return false;
  // The difference is taken in 64 bits, so distant heights can't overflow.
  const std::int64_t rise = std::int64_t{destination.z} - position.z;
  if (rise > kStopBandLeptons || rise < -kStopBandLeptons) return false;
  const occupancy::CellRef cell = occupancy::get_cellclass_fallback_leptons(terrain, position.x, position.y);
  const std::uint32_t land =
      cell.native_cell() != nullptr ? cell.native_cell()->land_type : cell.dummy_cell()->land_type();
  return land != kTunnelLand;
}

// A stop needs both a distance below close_enough and a pass from track_stop_band. Without a live
// destination, the distance is measured to (0, 0, 0).
util::Result<bool> track_close_enough_stop(TrackFreshHost& host, const ResolvedTerrainGrid* terrain,
                                           std::uint64_t owner, std::int32_t close_enough) {
  const GameEntity* entity = host.entity(owner);
  if (entity == nullptr) return std::unexpected(error("retired Drive/Ship code-6 owner"));
  const DriveCoord destination = live_track_destination(*entity);
  const auto at = movement::ground_pose::position_world_coord(entity->position);
  const DriveCoord position{at.x, at.y, at.z};
  // Differences wrap as the retail 32-bit subtraction does.
  const auto minus = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
  };
  const std::int32_t distance = util::native_x87::sqrt_approx_length(std::array<std::int32_t, 3>{
      minus(position.z, destination.z), minus(position.y, destination.y), minus(position.x, destination.x)});
  // The limit is exclusive: a distance equal to close_enough does not stop.
  if (distance >= close_enough) return false;
  return track_stop_band(terrain, position, destination);
}

// A mover of another kind, one without a locomotor and one without a destination all give (0, 0,
// 0), which can't be told from a real destination there.
DriveCoord live_track_destination(const GameEntity& entity) {
  if (!entity.locomotor || !is_track_kind(entity.locomotor->kind)) return {};
  const bool ship = entity.locomotor->kind == LocomotorKind::Ship;
  // The outer optional is empty when the locomotor has no track state to ask, the inner one when
  // no destination is set, so both are tested.
  const auto destination = entity.locomotor->track_destination(ship);
  if (!destination || !*destination) return {};
  return **destination;
}

util::Result<movement::movement_tick::FootPathRequest> track_path_request(const entity_store::EntityStore& store,
                                                                          std::uint64_t mover,
                                                                          const DriveCoord& destination,
                                                                          bool walk_existing_first) {
  // The mover is captured once, here; an empty snapshot means it is gone, and no request is built.
  const auto snapshot = movement::movement_tick::snapshot_mover(store, mover, true);
  if (!snapshot) return std::unexpected(error("retired Drive/Ship Find_Path requester"));
  movement::movement_tick::FootPathRequest request;
  request.plan.snapshot = snapshot->bytes();
  request.mover = mover;
  request.destination = destination;
  request.walk_existing_first = walk_existing_first;
  return request;
}

// Peeks at a direction ahead of the cursor without moving it. With directions 2, 3, kEnd, 5 and
// the cursor at 0, offset 1 gives 3, while offset 3 gives none because the end marker lies before
// it.
std::optional<std::uint8_t> path_word(const FootPathQueue& path, std::uint32_t step_offset) {
  const std::size_t end = path.directions.size();
  const std::size_t cursor = path.cursor;
  // The cursor is tested first, so the subtraction can't go below zero.
  if (cursor >= end || step_offset >= end - cursor) return std::nullopt;
  for (std::size_t i = cursor; i <= cursor + step_offset; ++i) {
    if (path.directions[i] == FootPathQueue::kEnd) return std::nullopt;
  }
  return path.directions[cursor + step_offset];
}

// Passes the type's speed class and the cell to the host. Missing data or a negative coordinate
// leaves the published speed as it was.
void publish_fresh_speed(TrackFreshHost& host, const ResolvedTerrainGrid* terrain, std::uint64_t owner, std::int16_t x,
                         std::int16_t y) {
  if (terrain == nullptr || x < 0 || y < 0) return;
  GameEntity* entity = host.entity(owner);
  if (entity == nullptr) return;
  const auto* type = host.object_type(*entity);
  if (type == nullptr) return;
  host.publish_fresh_track_target(*entity, type->movement.speed, x, y);
}

util::Result<void> track_fresh_finalize(TrackFreshHost& host, const FreshRequest& request,
                                        const std::optional<DriveCoord>& destination, std::uint32_t cursor_advance,
                                        std::uint32_t selector) {
  GameEntity* owner = host.entity(request.owner);
  if (owner == nullptr) return std::unexpected(error("retired Drive/Ship finalize owner"));
  // No destination means stop: the cursor advance and selector are then ignored.
  if (!destination) {
    stop_owner(host, *owner);
    return {};
  }
  // The old track head is cleared before accept_fresh_progress records the new selector further
  // down.
  host.clear_ion_blast_lift(*owner);
  host.clear_track_head(*owner);
  FootPathQueue& path = owner->navigation.path_replay;
  // Cells of the lepton coordinate, truncating, narrowed to 16 bits.
  const auto cell_x = static_cast<std::int16_t>(destination->x / 256);
  const auto cell_y = static_cast<std::int16_t>(destination->y / 256);
  path.reference_cell = FootPathQueue::CellXY{cell_x, cell_y};
  // Added in 64 bits so that a large advance can't wrap round to an early cursor.
  const std::uint64_t advanced = std::uint64_t{path.cursor} + cursor_advance;
  // The cursor never passes the end of the path or its 16-bit range. With 10 directions, cursor 8
  // and advance 5, it becomes 10, which means that the path is used up.
  path.cursor = static_cast<std::uint16_t>(std::min<std::uint64_t>({path.directions.size(), advanced, 0xFFFF}));
  if (owner->locomotor) {
    track_head::accept_fresh_progress(*owner->locomotor, selector);
    // The piggyback locomotor gets the destination only when the active one is not of the
    // requested family.
    if (!store_own_destination(*owner->locomotor, request.family, destination) && owner->locomotor->piggyback) {
      owner->locomotor->piggyback.apply_track_state_mutation(
          request.family == TrackFamily::Ship, movement::locomotor::track_mutation::Destination{destination});
    }
  }
  if (host.crate_mark_at(cell_x, cell_y)) host.append_trigger_trace(kCrateTraceKind, request.owner, cell_x, cell_y);
  // An owner in limbo takes no occupation. It is stopped instead, and its new track head is
  // cleared only while the object is alive.
  if (owner->lifecycle.in_limbo) {
    if (owner->lifecycle.object_alive) host.clear_track_head(*owner);
    host.track_finalize_stop(*owner);
  } else {
    host.track_apply_occupation(*owner, request.family);
  }
  return {};
}

// Ends the path at the cursor and stops the owner.
util::Result<void> track_second_refused(TrackFreshHost& host, const FreshRequest& request) {
  GameEntity* owner = host.entity(request.owner);
  if (owner == nullptr) return std::unexpected(error("retired Drive/Ship finalize owner"));
  FootPathQueue& path = owner->navigation.path_replay;
  // The next direction is overwritten, so 4, 6, 1 with the cursor at 1 becomes 4, kEnd, 1. A
  // used-up path gets the marker appended, so path_word finds no further step in either case.
  if (path.cursor < path.directions.size()) {
    path.directions[path.cursor] = FootPathQueue::kEnd;
  } else {
    path.directions.push_back(FootPathQueue::kEnd);
  }
  // The selector is retired before the stop; the two zeros that follow are unused on that path.
  host.track_retire_selector(*owner);
  return track_fresh_finalize(host, request, std::nullopt, 0, 0);
}

// Looks up the next step for an entry answer from 0 to 7, with one result per stage. A larger
// answer is returned as invalid together with its number.
FreshDispatch dispatch_entry(bool second_stage, std::uint8_t answer, bool request_flag, bool owner_alive) {
  if (answer > 7) return {FreshDispatch::kInvalid, answer, false};
  // An owner that is no longer alive ends the second stage whatever the valid answer was; the
  // first stage does not look at this.
  if (second_stage && !owner_alive) return {3, 0, false};
  // The request flag gives 0 here and 1 in f; without it they are 2 and 0.
  const std::uint8_t a = request_flag ? 0 : 2;
  const std::uint8_t f = request_flag ? 1 : 0;
  struct Row {
    FreshDispatch first;
    FreshDispatch second;
  };
  // Rows are indexed by the answer, so their order matters. Without the request flag, answer 2
  // gives {5, 2, false} in the first stage and {11, 0, true} in the second. Answer 3 ignores the
  // flag and carries the stage, 0 or 1, instead.
  const Row rows[8] = {
      {{2, a, false}, {2, a, false}}, {{4, a, false}, {4, a, false}},  {{5, a, false}, {11, f, true}},
      {{6, 0, false}, {6, 1, false}}, {{7, a, false}, {12, f, true}},  {{7, a, false}, {12, f, true}},
      {{0, a, false}, {1, a, false}}, {{9, a, false}, {10, a, false}},
  };
  return second_stage ? rows[answer].second : rows[answer].first;
}

}  // namespace sim::locomotion::track_fresh
