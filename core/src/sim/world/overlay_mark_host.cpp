/*
 * Lets the general overlay mark and wall routines read and change a running simulation.
 * mark_on_world checks the stores and builds a SimulationMarkHost for one request. That host turns
 * cell identities into overlay grid entries or the terrain's shared dummy cell, and passes zone,
 * passability and animation work to LiveMarkServices. Wall refreshes use WorldWallTransactions,
 * which records changed cells and offers WorldWallBuildings to decide whether a building continues
 * a wall. These hosts hold references, so the world, rules and services must outlive them.
 */
#include "sim/world/overlay_mark_host.h"

#include "map/resolved_terrain/bridge_flags.h"
#include "map/resolved_terrain/grid.h"
#include "rules/foundation.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/consumer_queries.h"
#include "sim/game_entity/motion/entity_pose.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/world/map_stores.h"
#include "sim/world/simulation.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace sim::world::overlay_mark_host {

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using overlay_grid::CellTarget;
using overlay_grid::OverlayGrid;
using overlay_grid::WallPointerTarget;

constexpr const char* kNoTerrain = "runtime OverlayClass::Mark reveals on the live CellClass array";

// A role the rules leave unset matches no type, and letter case does not matter.
bool holds_role(std::string_view type, const std::optional<std::string>& role) {
  return role && util::ascii::equals_ignore_case(type, *role);
}

// Cells are stored row by row: in a grid 100 wide, (3, 2) is entry 203. Negative coordinates are
// refused before the casts, which would turn them into huge indices.
std::optional<std::size_t> grid_index(const OverlayGrid& grid, std::pair<std::int32_t, std::int32_t> xy) {
  const auto [x, y] = xy;
  if (x < 0 || y < 0 || x >= grid.width || y >= grid.height) return std::nullopt;
  return static_cast<std::size_t>(y) * grid.width + static_cast<std::size_t>(x);
}

}  // namespace

// Only the step after a change is recorded. The range test keeps the casts exact, since an x of
// 65536 would otherwise mark column 0.
void WorldWallTransactions::dirty_step(bool after, std::int32_t x, std::int32_t y) {
  if (!after || x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return;
  world_.map_stores->changed_cells.mark_cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

void WorldWallTransactions::navigation_step(std::uint16_t x, std::uint16_t y, bool passability_changed,
                                            bool wall_kept) {
  if (services_ != nullptr) services_->navigation_step(world_, x, y, passability_changed, wall_kept);
}

// elm_gates chooses the pair of gate roles and gate_one the member of that pair. A wall tower
// connects only when elm_gates is false. One matching occupant is enough, and an occupant that
// fails a test is skipped without ending the search.
bool WorldWallBuildings::connects(std::uint16_t x, std::uint16_t y, bool elm_gates, bool gate_one) const {
  const auto* occupants = world_.substrate.occupancy.get(x, y);
  if (occupants == nullptr) return false;
  const auto& roles = rules_.building_types;
  for (const auto& occupant : occupants->occupants()) {
    if (occupant.layer != movement::locomotor::MovementLayer::Ground || !occupant.is_building) continue;
    const auto* object = world_.substrate.store.get(occupant.entity_id);
    if (object == nullptr || object->health.current < 1) continue;
    // Checked before the name lookup, so a type reference the interner did not issue passes over
    // the occupant.
    if (!world_.interner.issued(object->type_ref)) continue;
    const std::string_view type = world_.interner.name(object->type_ref);
    bool matches = false;
    if (!elm_gates) {
      matches =
          holds_role(type, roles.wall_tower) || holds_role(type, gate_one ? roles.ash_gate_one : roles.ash_gate_two);
    } else {
      matches = holds_role(type, gate_one ? roles.elm_gate_one : roles.elm_gate_two);
    }
    if (matches) return true;
  }
  return false;
}

SimulationMarkHost::SimulationMarkHost(Simulation& world, const rules::ruleset::RuleSet& rules,
                                       const rules::overlay_types::OverlayTypeRegistry& overlays,
                                       LiveMarkServices& services, bool ordinary_recalc)
    : world_(world), rules_(rules), overlays_(overlays), services_(services), ordinary_recalc_(ordinary_recalc) {}

// Missing terrain is a broken invariant here, not an error result. Several methods call this and
// drop the reference just to enforce that before they turn to the services.
ResolvedTerrainGrid& SimulationMarkHost::terrain() const {
  if (!world_.resolved_terrain) util::invariant_failed(kNoTerrain);
  return *world_.resolved_terrain;
}

// Null means that the world has no overlay grid, and each caller has to handle that case.
OverlayGrid* SimulationMarkHost::grid() const {
  auto& grid = world_.map_stores->overlay_grid;
  return grid ? &*grid : nullptr;
}

// The coordinates are reread as signed 16-bit values, so 0xFFFF is looked up as -1. coord makes
// the opposite conversion.
SimulationMarkHost::Cell SimulationMarkHost::cell(std::uint16_t x, std::uint16_t y) const {
  return terrain().native_cell_identity(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
}

std::pair<std::uint16_t, std::uint16_t> SimulationMarkHost::coord(Cell cell) const {
  const auto [x, y] = terrain().native_cell_coord(cell);
  return {static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)};
}

// The map's playable diamond.
bool SimulationMarkHost::in_bounds(std::uint16_t x, std::uint16_t y) const {
  // With a width of 50 and a height of 40, x + y must lie from 51 to 130 and x - y from -49 to 49.
  // Cell (30, 30) is inside, while (25, 25) is not, because its sum of 50 only equals the strict
  // lower limit. The signed casts let coordinates below zero fail these tests properly.
  const std::int32_t w = world_.session.map_width;
  const std::int32_t h = world_.session.map_height;
  const std::int32_t sx = static_cast<std::int16_t>(x);
  const std::int32_t sy = static_cast<std::int16_t>(y);
  return w < sx + sy && sx + sy <= w + 2 * h && sx - sy < w && sy - sx < w;
}

std::uint8_t SimulationMarkHost::slope(Cell cell) const { return terrain().native_cell_ground_fields(cell); }

// Returns -1 for no overlay, which also covers a missing grid and a cell outside it. The dummy
// cell is answered from the terrain before the grid is looked at, so it works without a grid.
std::int32_t SimulationMarkHost::identity(Cell cell) const {
  auto& terrain = this->terrain();
  if (cell.is_dummy()) return terrain.shared_cell_dummy_handle().overlay_identity_state().first;
  const auto* grid = this->grid();
  if (grid == nullptr) return -1;
  const auto index = grid_index(*grid, terrain.native_cell_coord(cell));
  if (!index) return -1;
  const auto& overlay = grid->cells[*index].overlay_id;
  return overlay ? std::int32_t{*overlay} : -1;
}

// Zero can be a stored value or mean that there is no grid entry; identity has to be asked to tell
// whether an overlay is there.
std::uint8_t SimulationMarkHost::data(Cell cell) const {
  auto& terrain = this->terrain();
  if (cell.is_dummy()) return terrain.shared_cell_dummy_handle().overlay_identity_state().second;
  const auto* grid = this->grid();
  if (grid == nullptr) return 0;
  const auto index = grid_index(*grid, terrain.native_cell_coord(cell));
  return index ? grid->cells[*index].overlay_data : 0;
}

// The dummy cell takes the low byte of the value without consulting the rules. For a map cell the
// range is tested before the flags lookup, so the cast to a byte there loses nothing. An ignored
// write still reports success.
util::Result<void> SimulationMarkHost::write_identity(Cell cell, std::int32_t overlay) {
  auto& terrain = this->terrain();
  if (cell.is_dummy()) {
    terrain.shared_cell_dummy_handle().write_overlay_identity(static_cast<std::uint8_t>(overlay));
    return {};
  }
  auto* grid = this->grid();
  if (grid == nullptr) return {};
  const auto xy = terrain.native_cell_coord(cell);
  const auto index = grid_index(*grid, xy);
  // An index the rules do not define writes nothing.
  if (!index || overlay < 0 || overlay > 255 || overlays_.flags(static_cast<std::uint8_t>(overlay)) == nullptr) {
    return {};
  }
  // The grid entry, the list of pending dirty cells and the terrain's bridge identity change
  // together. Leaving one out would let the terrain or the users of that list fall behind the
  // grid.
  grid->cells.write(*index).overlay_id = static_cast<std::uint8_t>(overlay);
  grid->pending_dirty_cells.push_back(*index);
  map::resolved_terrain::bridge_flags::set_runtime_overlay_bridge_identity(
      terrain, static_cast<std::uint16_t>(xy.first), static_cast<std::uint16_t>(xy.second),
      static_cast<std::uint8_t>(overlay));
  return {};
}

// Unlike write_identity, this does not add the cell to the pending dirty cells or touch the bridge
// identity.
util::Result<void> SimulationMarkHost::write_data(Cell cell, std::uint8_t value) {
  auto& terrain = this->terrain();
  if (cell.is_dummy()) {
    terrain.shared_cell_dummy_handle().write_overlay_state(value);
    return {};
  }
  auto* grid = this->grid();
  if (grid == nullptr) return {};
  if (const auto index = grid_index(*grid, terrain.native_cell_coord(cell)))
    grid->cells.write(*index).overlay_data = value;
  return {};
}

// The cliff-back neighbour read of the engine's recalculation changes
// nothing here; the overlay's passability is applied to the terrain.
util::Result<void> SimulationMarkHost::recalc(Cell cell) {
  auto& terrain = this->terrain();
  auto* grid = this->grid();
  // The recalculation works on a grid entry, which the dummy cell does not have.
  if (cell.is_dummy() || grid == nullptr) return {};
  const auto [x, y] = terrain.native_cell_coord(cell);
  overlay_grid::recalculate_deferred_cell(*grid, terrain, overlays_, static_cast<std::uint16_t>(x),
                                          static_cast<std::uint16_t>(y));
  return {};
}

// With ordinary_recalc_ set, only the check for terrain is left and the cell's passability stays
// as it was; otherwise this is the same as recalc.
util::Result<void> SimulationMarkHost::recalc_ordinary(Cell cell) {
  if (ordinary_recalc_) {
    terrain();
    return {};
  }
  return recalc(cell);
}

std::uint32_t SimulationMarkHost::scenario_init() const { return world_.scenario_init_depth; }

util::Result<void> SimulationMarkHost::set_bridge_direction(Cell cell, map::bridge_facts::BridgeStampFamily family,
                                                            std::uint8_t direction) {
  terrain();
  return services_.set_bridge_direction(world_, cell, family, direction);
}

// While the scenario is being initialised, at any depth above zero, the answer is yes without
// asking the services.
util::Result<bool> SimulationMarkHost::wall_clear_to_build(Cell cell) {
  if (world_.scenario_init_depth != 0) return true;
  const auto [x, y] = terrain().native_cell_coord(cell);
  return services_.wall_clear_to_build(world_, x, y);
}

// Tests the terrain directly instead of through terrain(), so a world without it is left alone and
// no invariant fails. merge_wall_zones does the same.
util::Result<void> SimulationMarkHost::wall_cleanup(Cell cell) {
  if (!world_.resolved_terrain || grid() == nullptr) return {};
  auto& terrain = *world_.resolved_terrain;
  const auto [x, y] = terrain.native_cell_coord(cell);
  refresh_wall_connections_on_world(world_, rules_, overlays_, services_, x, y);
  return {};
}

util::Result<void> SimulationMarkHost::merge_wall_zones(Cell cell) {
  if (!world_.resolved_terrain || grid() == nullptr) return {};
  const auto [x, y] = world_.resolved_terrain->native_cell_coord(cell);
  services_.merge_wall_zones(world_, x, y);
  return {};
}

// A dummy cell has no real index, so 0 is passed with the dummy flag and real_index is read only
// for map cells. Without a grid the dummy's own count is still raised, while a map cell has
// nowhere to keep one.
util::Result<void> SimulationMarkHost::increment_wall_neighbor_count(Cell cell) {
  auto& terrain = this->terrain();
  const WallPointerTarget target = overlay_grid::target_from_cell(
      terrain, cell.is_dummy(), cell.is_dummy() ? 0 : static_cast<std::size_t>(*cell.real_index()));
  if (auto* grid = this->grid()) {
    overlay_grid::increment_retained_wall_neighbor_count(*grid, terrain, target);
  } else if (cell.is_dummy()) {
    terrain.shared_cell_dummy_handle().adjust_neighbor_count(true);
  }
  return {};
}

util::Result<bool> SimulationMarkHost::passable(Cell cell, std::uint8_t speed_type, bool flag) {
  terrain();
  return services_.passable(world_, cell, speed_type, flag);
}

util::Result<SimulationMarkHost::Anim> SimulationMarkHost::spawn_cell_anim(Cell cell, std::string_view name,
                                                                           map::overlay_mark::MarkCoord at,
                                                                           map::overlay_mark::MarkCoord coord) {
  return services_.spawn_cell_anim(world_, cell, name, at, coord);
}

void SimulationMarkHost::tint_cell_anim(Anim anim, rules::tiberium_type::TiberiumTypeId tiberium_type) {
  services_.tint_cell_anim(world_, anim, tiberium_type);
}

SimulationMarkHost::Error SimulationMarkHost::tiberium_error(
    const rules::tiberium_type::TiberiumImageError& error) const {
  return util::Error(error.message());
}

// Shares the generator that supplies the draws for thinking computer players, so one call more or
// less shifts every later draw.
std::uint32_t SimulationMarkHost::next_scenario_raw() { return world_.scenario_rng.next_u32(); }

util::Result<map::overlay_mark::MarkOutcome> mark_on_world(Simulation& world, const rules::ruleset::RuleSet& rules,
                                                           const rules::overlay_types::OverlayTypeRegistry& overlays,
                                                           LiveMarkServices& services,
                                                           const map::overlay_mark::MarkRequest& request,
                                                           bool ordinary_recalc) {
  if (!world.resolved_terrain) util::invariant_failed(kNoTerrain);
  if (!world.map_stores->overlay_grid) {
    return std::unexpected(util::Error("post-map initialization has no populated cell overlay grid"));
  }
  SimulationMarkHost host(world, rules, overlays, services, ordinary_recalc);
  return map::overlay_mark::mark_overlay(host, request);
}

// A position the lookup cannot resolve changes nothing. The services are passed as a non-null
// pointer, so navigation steps reported during the refresh reach them.
void refresh_wall_connections_on_world(Simulation& world, const rules::ruleset::RuleSet& rules,
                                       const rules::overlay_types::OverlayTypeRegistry& overlays,
                                       LiveMarkServices& services, std::int32_t x, std::int32_t y) {
  auto& grid = world.map_stores->overlay_grid;
  if (!grid || !world.resolved_terrain) return;
  auto& terrain = *world.resolved_terrain;
  const auto target = overlay_grid::native_runtime_overlay_cell_lookup(*grid, &terrain, x, y);
  if (!target) return;
  WorldWallTransactions host(world, rules, &services);
  overlay_grid::refresh_wall_connections(*grid, overlays, terrain, *target, host);
}

}  // namespace sim::world::overlay_mark_host

namespace sim::world::overlay_mark_host {

// Supplies three callbacks, for footprint, height and wall ownership, from which the entity store
// builds the candidates. The grid receives the owners; the terrain is only read.
void reconstruct_map_wall_owners_on_world(Simulation& world, const rules::ruleset::RuleSet& rules,
                                          const rules::overlay_types::OverlayTypeRegistry& overlays) {
  auto& grid = world.map_stores->overlay_grid;
  if (!grid || !world.resolved_terrain) return;
  const auto* terrain = &*world.resolved_terrain;
  // A type the rules do not know counts as a single cell, so the structure can still be a
  // candidate.
  const auto foundation = [&](const entity_store::GameEntity& e) -> std::pair<std::int32_t, std::int32_t> {
    const auto* type = rules.object(world.interner.name(e.type_ref));
    if (type == nullptr) return {1, 1};
    const auto [w, h] = rules::foundation::dimensions(type->projected.foundation);
    return {w, h};
  };
  // The pose's footprint is replaced with the size from the rules before the height is computed,
  // so the height and the foundation callback agree on the same footprint.
  const auto world_z = [&](const entity_store::GameEntity& e) {
    auto pose = movement::entity_pose::pose_facts(e);
    const auto [w, h] = foundation(e);
    pose.foundation_width = static_cast<std::uint8_t>(w);
    pose.foundation_height = static_cast<std::uint8_t>(h);
    return movement::ground_pose::object_world_z_leptons(pose, terrain);
  };
  // The owner's country as the rules name it: the first country for a
  // house without one; none owns walls as a country without rules does.
  const auto wall_owner = [&](intern::InternedId owner) {
    // The name stays empty both for an unknown house and for one without a country, and
    // scenario_country_name is then asked with no name. If it finds no country at all, the owner
    // counts as owning walls.
    const house::HouseState* house = world.houses.get(owner);
    std::optional<std::string_view> name;
    if (house != nullptr && house->country) name = world.interner.name(*house->country);
    const auto country = rules.scenario_country_name(name);
    return !country || rules.country_wall_owner(*country);
  };
  const auto candidates = entity_store::wall_owner_candidates(world.substrate.store, foundation, world_z, wall_owner);
  overlay_grid::reconstruct_map_wall_owners(*grid, *terrain, overlays, candidates);
}

}  // namespace sim::world::overlay_mark_host
