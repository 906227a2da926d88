// Cell entry processing.

#include "sim/movement/per_cell.h"

#include "sim/game_entity/motion/ground_pose.h"

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/occupancy/raw_occupation.h"

namespace sim::movement::per_cell {
namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;

constexpr std::uint32_t kBridgeFlag = 0x100;
constexpr std::uint32_t kLandWater = 2;
constexpr std::uint32_t kLandRock = 3;

MovementLayer layer_of(const GameEntity& e) {
  return e.on_bridge.value ? MovementLayer::Bridge : MovementLayer::Ground;
}

// The exact height wins when there is one; otherwise the height is the whole level converted to
// leptons.
std::int32_t height_of(const ground_pose::Position& position) {
  return position.exact_z_leptons ? *position.exact_z_leptons : std::int32_t{position.z} * ground_pose::kLevelLeptons;
}

// Derives the cell from the world position, 256 leptons to a cell, so x = 700 lies in cell 2.
// Other functions here read the stored rx and ry instead.
Cell lepton_cell(const GameEntity& e) {
  const auto xy = ground_pose::position_world_xy(e.position);
  return Cell{static_cast<std::uint16_t>(xy.x / 256), static_cast<std::uint16_t>(xy.y / 256)};
}

std::optional<std::uint64_t> first_of(const occupancy::OccupancyGrid& occupancy, const entity_store::EntityStore& store,
                                      Cell cell, MovementLayer layer, EntityCategory category) {
  return occupancy.first_category_on_layer(cell.x, cell.y, layer, category, store);
}

bool radio_contact_with(const GameEntity& e, std::uint64_t id) {
  if (!e.seldom->radio_contacts.is_present()) return false;
  for (const auto& slot : e.seldom->radio_contacts->slots) {
    // Slots may be empty, and an empty slot never equals an id.
    if (slot == id) return true;
  }
  return false;
}

// Asks the store about each contact, so an id whose object is gone does not count.
bool any_live_radio_contact(const entity_store::EntityStore& store, const GameEntity& e) {
  if (!e.seldom->radio_contacts.is_present()) return false;
  for (const auto& slot : e.seldom->radio_contacts->slots) {
    if (slot && store.contains(*slot)) return true;
  }
  return false;
}

// Makes the queued mission current and resets its counters. A queued value of -1 means nothing is
// waiting, and the current mission then goes on untouched.
void commence(GameEntity& e, CellEntryHost& host, std::int32_t frame) {
  // Must read the current mission before it is overwritten below. The pending mark is cleared even
  // when nothing is queued.
  if (e.mission.current != kMissionSpyplaneApproach) host.clear_commence_pending(e.stable_id);
  if (e.mission.queued == -1) return;
  e.mission.current = e.mission.queued;
  e.mission.queued = -1;
  e.mission.movement_bypass_latch = 0;
  e.mission.mission_start_frame = static_cast<std::uint32_t>(frame);
  e.mission.ai_counter = 0;
  e.mission.dispatch_timer = timer::CdTimer::started(frame, 0);
}

}  // namespace

// Being in the store is not enough: an object can still be stored after its alive flag has gone.
bool per_cell_owner_alive(const entity_store::EntityStore& store, std::uint64_t object) {
  const GameEntity* e = store.get(object);
  return e != nullptr && e->lifecycle.object_alive;
}

// Returns the first hit in a fixed order: unit, aircraft, building when units come first, else
// building, aircraft, unit. Each lookup runs only if those before it found nothing. Buildings are
// looked up on the ground layer whatever layer is asked for.
std::optional<std::uint64_t> enter_candidate(const occupancy::OccupancyGrid& occupancy,
                                             const entity_store::EntityStore& store, Cell cell, MovementLayer layer,
                                             bool units_first) {
  const auto structure = [&] { return occupancy.first_building_on_layer(cell.x, cell.y, MovementLayer::Ground); };
  const auto aircraft = [&] { return first_of(occupancy, store, cell, layer, EntityCategory::Aircraft); };
  const auto unit = [&] { return first_of(occupancy, store, cell, layer, EntityCategory::Unit); };
  if (units_first) {
    if (const auto found = unit()) return found;
    if (const auto found = aircraft()) return found;
    return structure();
  }
  if (const auto found = structure()) return found;
  if (const auto found = aircraft()) return found;
  return unit();
}

// Names the transport a unit is about to board in its cell, or none. The unit must have the enter
// mission, and the candidate must share its cell, be in radio contact with it and be of a type
// that takes passengers.
std::optional<std::uint64_t> unit_per_cell_transport(const occupancy::OccupancyGrid& occupancy,
                                                     const entity_store::EntityStore& store, const CellEntryHost& host,
                                                     std::uint64_t unit) {
  const GameEntity* u = store.get(unit);
  if (u == nullptr) return std::nullopt;
  const Cell cell{u->position.rx, u->position.ry};
  const MovementLayer layer = layer_of(*u);
  auto candidate = enter_candidate(occupancy, store, cell, layer, false);
  // The unit is itself listed in this cell and may come up as its own candidate; the next occupant
  // on its layer is then tried instead.
  if (candidate == unit) {
    const auto* list = occupancy.get(cell.x, cell.y);
    candidate = list != nullptr ? list->next_on_layer(layer, unit) : std::nullopt;
  }
  if (u->mission.current_or_queued() != kMissionEnter || !candidate) return std::nullopt;
  const GameEntity* transport = store.get(*candidate);
  if (transport == nullptr || transport->position.rx != cell.x || transport->position.ry != cell.y) {
    return std::nullopt;
  }
  // A type without a passenger value counts as 0 and is refused.
  if (!radio_contact_with(*u, *candidate) || host.type_passengers(*transport).value_or(0) <= 0) return std::nullopt;
  return *candidate;
}

void unit_per_cell_overlay_crush(entity_store::EntityStore& store, CellEntryHost& host,
                                 const ResolvedTerrainGrid* terrain, std::uint64_t unit, Cell cell) {
  if (terrain == nullptr) return;
  const GameEntity* u = store.get(unit);
  if (u == nullptr || !host.crushes_overlays(*u)) return;
  const auto overlay = host.overlay_at(cell);
  const bool crusher_all =
      u->locomotor && u->locomotor->movement_zone == rules::locomotor_type::MovementZone::CrusherAll;
  // A crushable overlay yields to any unit that crushes overlays, a wall also to one whose
  // movement zone is CrusherAll.
  if (!overlay || !(overlay->crushable || (overlay->wall && crusher_all))) return;
  // The sound is sent at the unit's position and height, before the overlay is destroyed.
  if (overlay->crush_sound) {
    const auto xy = ground_pose::position_world_xy(u->position);
    host.emit_positional_sound(host.intern_upper(*overlay->crush_sound), xy.x, xy.y, height_of(u->position));
  }
  host.destroy_overlay(cell);
  host.overlay_crush_recoil(unit);
  // The unit is fetched afresh for writing after the host calls, and nothing is written if it is
  // no longer stored.
  if (GameEntity* w = store.get_mut(unit)) w->foot_speed.crush_slowdown = false;
}

// The damage goes to the crusher, although its amount and warhead are looked up from the victim
// and its veterancy. No rule or an amount of 0 adds nothing, and a rule without a warhead uses the
// default one.
void onyx_crush_damage(const entity_store::EntityStore& store, CellEntryHost& host, std::uint64_t crusher,
                       std::uint64_t victim) {
  const GameEntity* v = store.get(victim);
  if (v == nullptr) return;
  const auto rule = host.crush_damage(*v, v->veterancy_rank_value() / 100);
  if (!rule || rule->amount == 0) return;
  host.append_damage(crusher, rule->amount, host.intern_upper(rule->warhead.value_or(host.default_warhead())));
}

void infantry_full_cell_scatter(const occupancy::RawCellOccupationGrid& raw, const entity_store::EntityStore& store,
                                CellEntryHost& host, const ResolvedTerrainGrid* terrain, std::uint64_t infantry,
                                Cell cell) {
  const GameEntity* e = store.get(infantry);
  if (e == nullptr) return;
  const MovementLayer layer = layer_of(*e);
  auto raw_cell = occupancy::RawCell::at(cell.x, cell.y);
  if (terrain != nullptr) {
    const auto query = NativeCellQuery::canonical(*terrain);
    if (query.lookup(static_cast<std::int16_t>(cell.x), static_cast<std::int16_t>(cell.y)).is_dummy()) {
      // A coordinate the terrain answers with its dummy cell is read from the off-map record.
      // Without terrain the plain coordinates are used.
      raw_cell = occupancy::RawCell::off_map();
    }
  }
  // All spot bits must be set together, so a single free spot ends the call without a scatter.
  if ((raw.occupant_at(raw_cell, layer).bits & kAllQuadrantSpots) != kAllQuadrantSpots) return;
  host.scatter_cell_objects(cell, layer, kFullCellScatterOptions);
}

void infantry_per_cell_idle_commence(entity_store::EntityStore& store, CellEntryHost& host, std::int32_t frame,
                                     std::uint64_t infantry) {
  GameEntity* e = store.get_mut(infantry);
  if (e == nullptr) return;
  // An infantry that still has something to do, be it a queued mission, a destination, a target or
  // a live contact, commences at once. An idle one only gets two entries appended, idle first and
  // commence second.
  if (e->mission.queued != -1 || e->navigation.nav_com || e->attack_target.target ||
      any_live_radio_contact(store, *e)) {
    commence(*e, host, frame);
    return;
  }
  host.append_idle(infantry);
  host.append_commence(infantry);
}

// Returns true only when it has appended the fatal damage. An infantry that is dead, moving or has
// C4 is spared, and so is any infantry when there is no terrain to ask.
bool infantry_arrival_drowns(const entity_store::EntityStore& store, CellEntryHost& host,
                             const ResolvedTerrainGrid* terrain, std::uint64_t infantry) {
  if (!per_cell_owner_alive(store, infantry)) return false;
  const GameEntity* e = store.get(infantry);
  if (e == nullptr || host.is_moving(infantry) || host.has_c4(*e) || terrain == nullptr) return false;
  const auto query = NativeCellQuery::canonical(*terrain);
  const auto xy = ground_pose::position_world_xy(e->position);
  const auto identity = query.lookup_world(xy.x, xy.y);
  const std::uint32_t land = query.land_type(identity);
  if (land != kLandWater && land != kLandRock) return false;
  // Both signs are needed to be spared: the infantry is on a bridge and the cell has the bridge
  // flag.
  if (e->on_bridge.value && (query.flags(identity) & kBridgeFlag) != 0) return false;
  // The amount equals the current health, so it covers whatever is left at this moment.
  host.append_damage(infantry, e->health.current, host.intern_upper(host.default_warhead()));
  return true;
}

// When the host reports a range stop, clears the destination and then cuts the path. Units and
// infantry have separate calls for the destination; any other category only has its path cut.
void per_cell_range_stop(entity_store::EntityStore& store, CellEntryHost& host, std::uint64_t mover) {
  const GameEntity* e = store.get(mover);
  if (e == nullptr || !host.foot_per_cell_range_stop(mover)) return;
  if (e->category == EntityCategory::Unit) {
    host.set_unit_null_destination(mover);
  } else if (e->category == EntityCategory::Infantry) {
    host.set_infantry_null_destination(mover);
  }
  GameEntity* w = store.get_mut(mover);
  if (w == nullptr) return;
  auto& path = w->navigation.path_replay;
  // Writing the end mark at the cursor cuts off the remaining steps without moving anything: with
  // steps 2, 2, 3 and the cursor at 1, the list becomes 2, end, 3. A cursor already past the last
  // step has nothing to overwrite, so the mark is appended.
  if (path.cursor < path.directions.size()) {
    path.directions[path.cursor] = components::FootPathQueue::kEnd;
  } else {
    path.directions.push_back(components::FootPathQueue::kEnd);
  }
}

void discover_on_open_ground_after_cell_entry(CellEntryHost& host, std::uint64_t object, Cell cell) {
  std::vector<intern::InternedId> houses;
  const std::int32_t mode = host.discovery_mode();
  // Modes 1 and 2 check every house, any other mode only the viewing one. Without a viewing house
  // the list stays empty and nothing is discovered.
  if (mode == 1 || mode == 2) {
    houses = host.all_houses();
  } else if (const auto viewer = host.viewing_house()) {
    houses.push_back(*viewer);
  }
  for (const intern::InternedId house : houses) {
    if (!host.discovered_by(object, house) && host.sees_cell(house, cell)) host.discover(object, house);
  }
}

bool foot_is_leaving_map(const entity_store::EntityStore& store, const CellEntryHost& host, std::uint64_t object) {
  const GameEntity* e = store.get(object);
  if (e == nullptr || !e->in_playfield.value) return false;
  // The team answer has three states: only a definite no stops here, while no answer goes on like
  // a yes.
  if (const auto team_outside = host.team_moving_outside(*e); team_outside && !*team_outside) return false;
  // Anything but a train passes at this point. A train with a destination passes only if that lies
  // outside, and one without a destination passes as well.
  return !host.is_train(*e) || !e->navigation.nav_com || host.navigation_target_outside(*e);
}

// Appends a scatter for a unit that stands over a building and has no destination. The cell comes
// from the world position, not from the stored rx and ry.
void unit_per_cell_building_scatter(const occupancy::OccupancyGrid& occupancy, const entity_store::EntityStore& store,
                                    CellEntryHost& host, std::uint64_t unit) {
  const GameEntity* u = store.get(unit);
  if (u == nullptr) return;
  const Cell cell = lepton_cell(*u);
  // The further targets (queue and list) live in the navigation's cold part,
  // which holds none yet.
  if (!occupancy.first_building_on_layer(cell.x, cell.y, MovementLayer::Ground) || u->navigation.nav_com) return;
  host.append_scatter(unit, 1, 1);
}

void unit_factory_post(entity_store::EntityStore& store, CellEntryHost& host, std::uint64_t unit) {
  if (store.get(unit) == nullptr) return;
  if (const auto cell = host.house_return_cell(unit)) {
    // The order matters, because commencing takes up the queued mission: the move is queued before
    // the commence entry, and the area guard is appended after it so that it does not replace the
    // move.
    host.queue_mission(unit, kMissionMove);
    host.append_destination(unit, *cell, true);
    host.append_commence(unit);
    host.append_archive_target(unit, *cell);
    host.append_queue_mission(unit, kMissionAreaGuard);
    return;
  }
  // Without a return cell the archive target is dropped. The pointer is used unchecked, which
  // relies on the test at the top and on the unit staying in the store during the host call.
  store.get_mut(unit)->seldom->base_defense_response.archive_target.reset();
}

}  // namespace sim::movement::per_cell
