/*
 * Puts a building's marks on the map and takes them off again, and keeps the reserved band around
 * it. A put runs in a fixed order: begin_building_put sets cell_marked and gathers the cells and
 * the layer, mark_building_cell_put enters one cell and lets the players discover the building
 * there, and finish_building_put adds hidden occupation, foundation bits and navigation.
 * unmark_building_remove works the same put out again from the entity as it then stands. Releasing
 * the band tests cell_marked, so it has to come before the unmarking.
 */
#include "sim/lifecycle/placement.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/lifecycle/discovery.h"
#include "sim/occupancy/reservation_repair.h"
#include "sim/world/navigation_caches.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::lifecycle::placement {

namespace {

constexpr std::string_view kLogTarget = "tilmark_core::sim::world::lifecycle::placement";

using game_entity::GameEntity;
using map::entities::EntityCategory;
using movement::locomotor::MovementLayer;

// The answer can be null, which put_of and reservation_spacing test for. Code past a
// reservation_spacing that gave a value may use the type unchecked.
const rules::object_type::ObjectType* type_of(const Simulation& world, const GameEntity& entity,
                                              const rules::ruleset::RuleSet& rules) {
  return world_spawn::construction::entity_object_type(world.interner, entity, rules);
}

// The building's hidden-occupancy profile: the one its art installed.
std::optional<rules::object_type::BuildingHiddenOccupancyProfile> hidden_profile(
    const rules::object_type::ObjectType* type, const rules::ruleset::RuleSet& rules) {
  if (type == nullptr) return std::nullopt;
  // Art facts are kept by type handle, so the id is first turned into a handle, looking only among
  // the buildings; without a handle there is no profile.
  const auto handle =
      rules.type_handle_in_category(static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Building), type->id);
  if (!handle) return std::nullopt;
  return rules.object_art_facts(*handle).hidden_occupancy;
}

// The spacing of the type's base reservation; none when it takes none.
std::optional<std::uint32_t> reservation_spacing(const rules::object_type::ObjectType* type) {
  // Both the eligibility flag and a spacing value are needed. A spacing of 0 still counts as
  // present and gives a band exactly as large as the foundation.
  if (type == nullptr || !type->projected.base_reservation_eligible || !type->projected.ai_base_spacing) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*type->projected.ai_base_spacing);
}

// Works the put out from the entity's present position, bridge flag, type and display layer. The
// put and the removal both come through here, so they touch the same cells and layer only while
// none of these changed in between.
BuildingPut put_of(const Simulation& world, const GameEntity& entity, const rules::ruleset::RuleSet& rules,
                   const DisplayQuestion& display) {
  const auto* type = type_of(world, entity, rules);
  BuildingPut put;
  put.origin = {entity.position.rx, entity.position.ry};
  put.is_building = entity.category == EntityCategory::Structure;
  if (type != nullptr && put.is_building) put.foundation = type->projected.foundation;
  std::tie(put.width, put.height) = rules::foundation::dimensions(put.foundation);
  if (put.is_building && type != nullptr) {
    for (const auto& [dx, dy] : rules::foundation::cell_offsets(put.foundation)) {
      // With the origin at (10, 20), an offset of (1, 0) gives cell (11, 20).
      put.cells.emplace_back(static_cast<std::uint16_t>(put.origin.first + dx),
                             static_cast<std::uint16_t>(put.origin.second + dy));
    }
    put.hidden_occupancy = hidden_profile(type, rules);
  } else {
    // Reached for a missing type too. hidden_occupancy stays empty here, so publish_hidden does
    // nothing for such a put.
    put.cells.push_back(put.origin);
  }
  // Left empty off the ground display layer, which the later steps take to mean no cell entries,
  // no hidden occupation and no foundation bits.
  if (display.on_ground_display_layer(entity)) {
    put.occupancy_layer = entity.on_bridge.value ? MovementLayer::Bridge : MovementLayer::Ground;
  }
  return put;
}

std::optional<occupancy::CellBounds> map_bounds(const Simulation& world) {
  return occupancy::CellBounds{world.session.map_width, world.session.map_height};
}

// Enters and leaves with the same arguments, so that the removal answers to what the put added.
// Bridge puts and puts without a layer are both skipped, since an empty optional is unequal to
// Ground.
void publish_hidden(Simulation& world, const BuildingPut& put, const rules::ruleset::RuleSet& rules, bool enter) {
  if (put.occupancy_layer != MovementLayer::Ground || !put.hidden_occupancy) return;
  auto& hidden = world.substrate.hidden_occupation;
  const bool changed = enter ? hidden.enter_building(put.origin.first, put.origin.second, put.foundation,
                                                     *put.hidden_occupancy, map_bounds(world), rules.onyx_form())
                             : hidden.exit_building(put.origin.first, put.origin.second, put.foundation,
                                                    *put.hidden_occupancy, map_bounds(world), rules.onyx_form());
  if (changed) world.substrate.store.wake_all();
}

// The players' discovery of the building at a marked cell. The tails that
// want a follow-up (a deferred event, a grand opening) have no follow-up
// list to go to yet and are dropped; a discovery that fails (an admitted
// human house past the mask) is logged and leaves the record as it was.
void discover_at(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules) {
  // The answer has two levels: a failure, which is logged, or a success that may hold no viewer,
  // and then nothing is discovered.
  auto viewer = discovery::player_discovery_viewer(world, id);
  if (!viewer) {
    util::log::warn(kLogTarget, "building {} discovery: {}", id, viewer.error().message());
    return;
  }
  if (!*viewer) return;
  auto tail = discovery::discover_techno_with_tail(world, id, (*viewer)->house, (*viewer)->mask, false, rules);
  if (!tail) util::log::warn(kLogTarget, "building {} discovery: {}", id, tail.error().message());
}

occupancy::CellRect cell_rect(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

// The tests a building's band is kept under, before the owner's index.
bool band_eligible(const Simulation& world, const GameEntity& entity, const DisplayQuestion& display) {
  return entity.category == EntityCategory::Structure && !entity.unit_delivery_no_base &&
         entity.lifecycle.cell_marked && display.on_ground_display_layer(entity) && !entity.on_bridge.value &&
         world.substrate.store.contains(entity.stable_id);
}

}  // namespace

std::optional<BuildingPut> begin_building_put(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules,
                                              const DisplayQuestion& display) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr || entity->category != EntityCategory::Structure || entity->lifecycle.cell_marked) {
    return std::nullopt;
  }
  // The flag goes up before any cell is marked. Discovery and the caller's follow-ups run between
  // the cells, and a second begin for this building during them finds the flag set and answers
  // none.
  world.substrate.store.get_mut(id)->lifecycle.cell_marked = true;
  return put_of(world, *world.substrate.store.get(id), rules, display);
}

void mark_building_cell_put(Simulation& world, std::uint64_t id, const BuildingPut& put, std::size_t index,
                            const rules::ruleset::RuleSet& rules) {
  if (!put.occupancy_layer) return;
  if (index >= put.cells.size()) util::invariant_failed("a building put marks a cell of its own list");
  const auto [x, y] = put.cells[index];
  world.substrate.occupancy.add_with_slot(x, y, id, world.substrate.store.focused_slot(id), *put.occupancy_layer,
                                          std::nullopt, put.is_building);
  // Discovery runs once for each cell marked, after that cell's occupancy entry is in.
  discover_at(world, id, rules);
}

bool finish_building_put(Simulation& world, std::uint64_t id, const BuildingPut& put,
                         const rules::ruleset::RuleSet& rules) {
  publish_hidden(world, put, rules, true);
  if (put.occupancy_layer) {
    auto& raw = world.substrate.raw_occupation;
    for (const auto& [x, y] : put.cells) {
      const auto* held = raw.cells().get(x, y);
      // The record is read, given the foundation bit and written back whole, so bits the cell
      // already holds stay. A cell without a record starts from an empty one.
      occupancy::RawCellOccupation record = held != nullptr ? *held : occupancy::RawCellOccupation{};
      record.ground |= occupancy::kFoundationBit;
      raw.cells().insert(x, y, record);
      raw.note_write();
    }
  }
  // Navigation comes last, when the occupancy, hidden and foundation marks are all in place. It is
  // published for a put without a layer as well.
  navigation_caches::publish_recalculated_cells(world, rules, put.cells);
  // Looked up afresh, because a follow-up between the cells may have unmarked or removed the
  // building.
  const GameEntity* entity = world.substrate.store.get(id);
  return entity != nullptr && entity->lifecycle.cell_marked;
}

bool unmark_building_remove(Simulation& world, std::uint64_t id, const rules::ruleset::RuleSet& rules,
                            const DisplayQuestion& display) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr || entity->category != EntityCategory::Structure || !entity->lifecycle.cell_marked) {
    return false;
  }
  // From here on band_eligible answers false for this building, so its base reservation must have
  // been released before this call.
  world.substrate.store.get_mut(id)->lifecycle.cell_marked = false;
  const BuildingPut put = put_of(world, *world.substrate.store.get(id), rules, display);
  if (put.occupancy_layer) {
    for (const auto& [x, y] : put.cells) world.substrate.occupancy.remove_on_layer(x, y, id, *put.occupancy_layer);
    publish_hidden(world, put, rules, false);
    for (const auto& [x, y] : put.cells) {
      world.substrate.raw_occupation.clear_ground_at(x, y, occupancy::kFoundationBit);
    }
  }
  navigation_caches::publish_recalculated_cells(world, rules, put.cells);
  return true;
}

std::optional<std::int32_t> base_reservation_house_index(const Simulation& world, intern::InternedId house) {
  const auto index = world.houses.index_of(house);
  // The result is signed 32-bit, so an index of 2^31 or more counts as none instead of turning
  // negative.
  if (!index || *index >= (std::size_t{1} << 31)) return std::nullopt;
  return static_cast<std::int32_t>(*index);
}

// A 3 by 2 foundation at (10, 20) with spacing 2 gives x 8, y 18, width 7, height 6. Near the
// map's edge the 16-bit result is read as signed: origin 1 with spacing 2 wraps to 65535 and comes
// out as -1.
Rect reservation_rect(CellXy origin, std::uint16_t width, std::uint16_t height, std::uint32_t spacing) {
  const auto at = [&](std::uint16_t c) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>(c - spacing)));
  };
  return {at(origin.first), at(origin.second), static_cast<std::int32_t>(width + 2 * spacing),
          static_cast<std::int32_t>(height + 2 * spacing)};
}

// The same 3 by 2 building at (10, 20) with spacing 2 gives x 6, y 16, width 13, height 12:
// columns 6 to 18, four before the building and six after it.
Rect repair_rect(CellXy origin, std::uint16_t width, std::uint16_t height, std::uint32_t spacing) {
  const auto at = [&](std::uint16_t c) {
    return static_cast<std::int32_t>(static_cast<std::int16_t>(static_cast<std::uint16_t>(c - 2 * spacing)));
  };
  return {at(origin.first), at(origin.second), static_cast<std::int32_t>(width + 5 * spacing),
          static_cast<std::int32_t>(height + 5 * spacing)};
}

bool mark_building_base_reservation_with_arg(Simulation& world, std::uint64_t id, bool /*skip_perimeter*/,
                                             const rules::ruleset::RuleSet& rules, const DisplayQuestion& display) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr) return false;
  const auto spacing = reservation_spacing(type_of(world, *entity, rules));
  // Reserving asks for a living building out of limbo. The release below asks for neither, so a
  // building on its way out can still give its band up.
  if (!spacing || !entity->lifecycle.object_alive || entity->lifecycle.in_limbo ||
      !band_eligible(world, *entity, display)) {
    return false;
  }
  const auto house = base_reservation_house_index(world, entity->owner);
  if (!house) return false;
  const auto [width, height] = rules::foundation::dimensions(type_of(world, *entity, rules)->projected.foundation);
  const Rect rect = reservation_rect({entity->position.rx, entity->position.ry}, width, height, *spacing);
  world.substrate.base_reservations.reserve_rect(world.resolved_terrain_grid(), cell_rect(rect), *house);
  return true;
}

bool clear_building_base_reservation_and_repair(Simulation& world, std::uint64_t id,
                                                const rules::ruleset::RuleSet& rules, const DisplayQuestion& display) {
  const GameEntity* entity = world.substrate.store.get(id);
  if (entity == nullptr) return false;
  const auto* type = type_of(world, *entity, rules);
  const auto spacing = reservation_spacing(type);
  if (!spacing || !band_eligible(world, *entity, display)) return false;
  const auto house = base_reservation_house_index(world, entity->owner);
  if (!house) return false;
  const auto [width, height] = rules::foundation::dimensions(type->projected.foundation);
  const CellXy origin{entity->position.rx, entity->position.ry};
  const auto* terrain = world.resolved_terrain_grid();
  // The rectangle and the house are worked out from the entity as it is now, so the band has to be
  // released before the building's position or owner changes.
  world.substrate.base_reservations.clear_rect(terrain, cell_rect(reservation_rect(origin, width, height, *spacing)),
                                               *house);
  // The cleared cells may also lie in a neighbour's band. Each building the repair hands back goes
  // through the full marking again, with all its tests, and one that fails them reserves nothing.
  occupancy::repair_base_reservations_after_clear(
      world.substrate.occupancy, terrain, cell_rect(repair_rect(origin, width, height, *spacing)), id,
      [&](std::uint64_t building) { mark_building_base_reservation_with_arg(world, building, true, rules, display); });
  return true;
}

}  // namespace sim::world::lifecycle::placement
