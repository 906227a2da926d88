#pragma once

// What the simulation's readers ask of the store through its views: which
// view each walks, what it admits, what it yields and in which order. The
// readers' own rules (the enemy test, the gap of a structure, a structure's
// movement cells, ore reach, selectability) come in as callables, so a
// query keeps its order and its early stop whoever answers them.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "sim/components/components.h"
#include "sim/entity_store/entity_store.h"
#include "sim/intern/intern.h"
#include "util/ascii.h"
#include "util/lepton.h"
#include "util/lookup_hasher.h"

namespace sim::entity_store {

// Alive (health at least 1), object alive and not in limbo.
inline bool alive_on_map(const GameEntity& e) { return e.is_alive() && e.is_object_alive() && !e.in_limbo(); }

// The ids in ascending order, which is creation order (band-box selection
// on release).
std::vector<std::uint64_t> map_entity_creation_order(const EntityStore& store);

// A building animation slot that holds an animation.
struct BuildingAnimSlot {
  std::uint64_t animation = 0;
  std::uint64_t building = 0;
  std::uint8_t slot = 0;
  friend bool operator==(const BuildingAnimSlot&, const BuildingAnimSlot&) = default;
};

// The index of building animation slots rebuilt from the store: entities
// ascending, then slot index. `slots_of(entity)` gives the entity's
// building-art animation slots in slot order, each an optional animation
// id (the art record's slots come from the building-art rules).
template <class SlotsOf>
std::vector<BuildingAnimSlot> building_anim_slot_indices(const EntityStore& store, SlotsOf&& slots_of) {
  std::vector<BuildingAnimSlot> found;
  for (const GameEntity& e : store.values()) {
    std::uint8_t slot = 0;
    for (const std::optional<std::uint64_t>& animation : slots_of(e)) {
      if (animation) found.push_back({*animation, e.stable_id, slot});
      ++slot;
    }
  }
  return found;
}

// A ring of cells around a centre: within the outer radius and, when the
// inner radius is at least 1, outside the inner one.
struct GuardRing {
  std::int64_t cx = 0;
  std::int64_t cy = 0;
  std::int64_t outer = 0;
  std::int64_t inner = 0;

  bool contains(std::int64_t x, std::int64_t y) const {
    const std::int64_t dx = cx - x;
    const std::int64_t dy = cy - y;
    const std::int64_t d2 = dx * dx + dy * dy;
    if (d2 > outer * outer) return false;
    return inner < 1 || d2 > inner * inner;
  }
};

// Whether an entity inside the ring passes `enemy_valid_in_radius(cx, cy,
// id)`; entities outside it are never offered. Stops at the first.
template <class EnemyValid>
bool has_any_in_range_enemy(const EntityStore& store, const GuardRing& ring, EnemyValid&& enemy_valid_in_radius) {
  for (const StoredItem item : store.stored()) {
    const auto& at = item.entity.position;
    if (!ring.contains(at.rx, at.ry)) continue;
    if (enemy_valid_in_radius(ring.cx, ring.cy, item.id)) return true;
  }
  return false;
}

// Whether no other Aircraft, alive on the map, navigates to the landing
// zone (the same pointer: object id, or cells of one grid cell; a null grid
// compares coordinates).
template <components::CellIndexGrid Grid>
bool foot_land_zone_clear(const EntityStore& store, std::uint64_t asking, const components::NavTargetRef& zone,
                          const Grid* grid) {
  for (const GameEntity& e : store.values_of_category(EntityCategory::Aircraft)) {
    if (e.stable_id == asking || !e.is_object_alive() || e.in_limbo()) continue;
    const auto& target = e.navigation.nav_com;
    if (target && target->same_pointer(zone, grid)) return false;
  }
  return true;
}

// Whether another house's Structure, alive and not in limbo, has a hostile
// gap for the house that covers the cell: `hostile_gap_for_viewer(structure,
// house)` gives an optional (gx, gy, r); it covers when r ≥ 1 and the
// squared distance is below (r + 1)².
template <class GapFor>
bool credit_witnessed_kills(const EntityStore& store, intern::InternedId house, std::int64_t x, std::int64_t y,
                            GapFor&& hostile_gap_for_viewer) {
  for (const GameEntity& e : store.values_of_category(EntityCategory::Structure)) {
    if (e.owner == house || !e.is_alive() || e.in_limbo()) continue;
    const std::optional<std::tuple<std::int64_t, std::int64_t, std::int64_t>> gap = hostile_gap_for_viewer(e, house);
    if (!gap) continue;
    const auto [gx, gy, r] = *gap;
    if (r >= 1 && (x - gx) * (x - gx) + (y - gy) * (y - gy) < (r + 1) * (r + 1)) return true;
  }
  return false;
}

// Whether one of the house's Units, on the map, not dying and alive, is a
// harvester (`is_harvester(e)`) with ore near its centre (`ore_near(e)`).
template <class IsHarvester, class OreNear>
bool house_has_ore_in_reach(const EntityStore& store, intern::InternedId house, IsHarvester&& is_harvester,
                            OreNear&& ore_near) {
  for (const GameEntity& e : store.values_of_category(EntityCategory::Unit)) {
    if (e.owner != house || e.in_limbo() || e.death.dying || !e.is_alive()) continue;
    if (is_harvester(e) && ore_near(e)) return true;
  }
  return false;
}

using MovementCell = std::pair<std::uint16_t, std::uint16_t>;

// Every structure's marked movement cells (`cells_of(e)`, a range of cells)
// passing `test`, sorted by x then y, duplicates dropped.
template <class CellsOf, class Test>
std::set<MovementCell> structure_blocked_among(const EntityStore& store, CellsOf&& cells_of, Test&& test) {
  std::set<MovementCell> cells;
  for (const GameEntity& e : store.values_of_category(EntityCategory::Structure)) {
    for (const MovementCell& cell : cells_of(e)) {
      if (test(cell)) cells.insert(cell);
    }
  }
  return cells;
}
template <class CellsOf>
std::set<MovementCell> structure_movement_cells(const EntityStore& store, CellsOf&& cells_of) {
  return structure_blocked_among(store, cells_of, [](const MovementCell&) { return true; });
}
// Whether a structure's movement cell is the recalculated cell.
template <class CellsOf>
bool publish_recalculated_cell(const EntityStore& store, CellsOf&& cells_of, MovementCell recalculated) {
  for (const GameEntity& e : store.values_of_category(EntityCategory::Structure)) {
    for (const MovementCell& cell : cells_of(e)) {
      if (cell == recalculated) return true;
    }
  }
  return false;
}

// The ids, ascending, whose type name equals `type_name` ignoring ASCII
// case and that `selectable(e)` admits (the owner's control grant and the
// local player's pick rule).
template <class Selectable>
std::vector<std::uint64_t> select_all_type(const EntityStore& store, const intern::StringInterner& interner,
                                           std::string_view type_name, Selectable&& selectable) {
  std::vector<std::uint64_t> ids;
  for (const StoredItem item : store.iter_sorted()) {
    if (!util::ascii::equals_ignore_case(interner.name(item.entity.type_ref), type_name)) continue;
    if (selectable(item.entity)) ids.push_back(item.id);
  }
  return ids;
}

// The distinct (type, owner) pairs of the entities not drawn as voxels, in
// the order first met; a disguised entity adds (disguise type, disguise
// house, or its own owner when the disguise names none).
std::vector<std::pair<intern::InternedId, intern::InternedId>> sprite_entity_pairs(const EntityStore& store);

// A structure's wall-owner candidate: owner, the foundation's centre in
// leptons, height, two lifecycle flags and the owner's wall-owner flag.
struct MapWallOwnerCandidate {
  std::uint32_t owner = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  bool object_alive = false;
  bool cell_marked = false;
  bool wall_owner = false;
  friend bool operator==(const MapWallOwnerCandidate&, const MapWallOwnerCandidate&) = default;
};

// One candidate per Structure, ascending. `foundation(e)` gives the width
// and height in cells, `world_z(e)` the height in leptons and
// `wall_owner(owner)` the flag of the owner's country.
template <class Foundation, class WorldZ, class WallOwner>
std::vector<MapWallOwnerCandidate> wall_owner_candidates(const EntityStore& store, Foundation&& foundation,
                                                         WorldZ&& world_z, WallOwner&& wall_owner) {
  std::vector<MapWallOwnerCandidate> candidates;
  for (const GameEntity& e : store.values_of_category(EntityCategory::Structure)) {
    const auto [w, h] = foundation(e);
    const auto axis = [](std::uint16_t cell, std::int32_t sub, std::int32_t size) {
      const std::uint32_t sum = static_cast<std::uint32_t>(cell) * 256u + static_cast<std::uint32_t>(sub) +
                                static_cast<std::uint32_t>(size) * 128u - 128u;
      return static_cast<std::int32_t>(sum);
    };
    candidates.push_back({e.owner.value, axis(e.position.rx, e.position.sub_x.whole(), w),
                          axis(e.position.ry, e.position.sub_y.whole(), h), world_z(e), e.lifecycle.object_alive,
                          e.lifecycle.cell_marked, wall_owner(e.owner)});
  }
  return candidates;
}

// The house's Units, alive and not in limbo, that `counts(e)` admits (armed,
// deploying into nothing, neither a harvester nor of the excluded roles).
template <class Counts>
std::size_t smart_macro_defers_harvester(const EntityStore& store, intern::InternedId house, Counts&& counts) {
  std::size_t count = 0;
  for (const GameEntity& e : store.values_of_category(EntityCategory::Unit)) {
    if (e.owner == house && e.is_alive() && !e.in_limbo() && counts(e)) ++count;
  }
  return count;
}

// The airborne entities other than the asking one whose Jumpjet locomotor
// flies to a destination in the cell: `destination(e)` gives the lepton
// coordinates while the destination flag is set. The finding form answers
// the first in airborne set order, the choosing form the lowest id.
template <class Destination>
std::optional<std::uint64_t> airborne_jumpjet_bound_for(const EntityStore& store, std::uint64_t asking,
                                                        std::uint32_t cell_x, std::uint32_t cell_y,
                                                        Destination&& destination, bool choose_lowest) {
  std::optional<std::uint64_t> found;
  for (const std::uint64_t id : store.airborne_ids()) {
    if (id == asking) continue;
    const GameEntity* e = store.get(id);
    if (e == nullptr || !e->locomotor || e->locomotor->kind != movement::locomotor::LocomotorKind::Jumpjet) continue;
    const std::optional<std::pair<std::int32_t, std::int32_t>> to = destination(*e);
    if (!to || util::lepton::lepton_to_cell_packed(to->first) != cell_x ||
        util::lepton::lepton_to_cell_packed(to->second) != cell_y) {
      continue;
    }
    if (!choose_lowest) return id;
    if (!found || id < *found) found = id;
  }
  return found;
}

// The entities, alive on the map, that `counts(e, owner_seen)` admits (in
// range of the reader's object, seen by the module, rated an enemy); the
// owner as seen is the disguise house of a disguised entity.
template <class Counts>
std::size_t nearby_enemy_count(const EntityStore& store, Counts&& counts) {
  std::size_t count = 0;
  for (const GameEntity& e : store.values()) {
    if (!e.is_object_alive() || e.in_limbo()) continue;
    intern::InternedId seen = e.owner;
    const auto& disguise = e.seldom->disguise;
    if (disguise && disguise->is_disguised() && disguise->disguised_as_house) seen = *disguise->disguised_as_house;
    if (counts(e, seen)) ++count;
  }
  return count;
}

// `project(e)` of every entity, ascending (the superweapon AI's rally
// entries).
template <class Project>
auto find_best_rally_target(const EntityStore& store, Project&& project) {
  std::vector<std::invoke_result_t<Project&, const GameEntity&>> entries;
  entries.reserve(store.len());
  for (const GameEntity& e : store.values()) entries.push_back(project(e));
  return entries;
}

// The wakes of the frame's Units and Infantry, ascending: `wake(e)` gives an
// optional coordinate for the entities the frame's wake rule selects.
template <class Wake>
auto spawn_wakes_for_frame(const EntityStore& store, Wake&& wake) {
  using Coord = typename std::invoke_result_t<Wake&, const GameEntity&>::value_type;
  std::vector<Coord> wakes;
  for (const GameEntity& e : store.values_filtered(
           [](EntityCategory c) { return c == EntityCategory::Unit || c == EntityCategory::Infantry; })) {
    if (auto at = wake(e)) wakes.push_back(std::move(*at));
  }
  return wakes;
}

// Type name to category of the entities not drawn as voxels; without an
// interner every name is empty.
util::lookup_hasher::LookupMap<std::string, EntityCategory, std::equal_to<>> insert_new_object_keys(
    const EntityStore& store, const intern::StringInterner* interner);

// The light sources to rebuild after a load, ascending: alive on the map,
// cell marked, not dying, and either every object counts or
// `carries_light(e)` (the building art's light flag).
template <class CarriesLight>
std::vector<std::uint64_t> rebuild_lighting_sources_after_load(const EntityStore& store, bool every_object,
                                                               CarriesLight&& carries_light) {
  std::vector<std::uint64_t> ids;
  for (const StoredItem item : store.stored()) {
    const GameEntity& e = item.entity;
    if (!alive_on_map(e) || !e.lifecycle.cell_marked || e.death.dying) continue;
    if (every_object || carries_light(e)) ids.push_back(item.id);
  }
  return ids;
}

// The model kinds of the unit atlas: 0 a voxel unit, 1 a voxel aircraft, 2
// a structure's voxel turret, 3 a declared model.
using VoxelModelKey = std::pair<std::uint8_t, intern::InternedId>;

// Calls `need(kind, type)` once per distinct (type, voxel, aircraft) key of
// the entities drawn as voxels and of the structures, in walk order, until
// it answers false; answers whether it never did. `draws_declared_model(type)`
// and `voxel_turret(type)` are the rule set's answers.
template <class DrawsDeclared, class VoxelTurret, class Need>
bool voxel_models(const EntityStore& store, DrawsDeclared&& draws_declared_model, VoxelTurret&& voxel_turret,
                  Need&& need) {
  std::set<std::tuple<std::uint32_t, bool, bool>> seen;
  for (const GameEntity& e : store.values()) {
    const bool structure = e.category == EntityCategory::Structure;
    if (!e.is_voxel && !structure) continue;
    const bool aircraft = e.category == EntityCategory::Aircraft;
    if (!seen.emplace(e.type_ref.value, e.is_voxel, aircraft).second) continue;
    std::uint8_t kind = 0;
    if (e.is_voxel) {
      kind = draws_declared_model(e.type_ref) ? 3 : aircraft ? 1 : 0;
    } else if (voxel_turret(e.type_ref)) {
      kind = 2;
    } else {
      continue;
    }
    if (!need(VoxelModelKey{kind, e.type_ref})) return false;
  }
  return true;
}

// Each entity's parachute animation, by entity id.
util::lookup_hasher::LookupMap<std::uint64_t, std::uint64_t> parachute_animations(const EntityStore& store);

// The number of entities with a miner part.
std::size_t miner_count(const EntityStore& store);

// Every entity that is not a Structure, ascending.
std::vector<const GameEntity*> psychic_dominator_candidates(const EntityStore& store);

}  // namespace sim::entity_store
