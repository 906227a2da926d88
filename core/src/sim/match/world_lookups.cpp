/*
 * Answers lookups for triggers, placement and restore checks by reading the world and the rules at
 * the moment of each call; nothing is cached here. Missing countries, waypoints and houses come
 * back as none, not as errors. The house list and the restored outcomes follow the same house
 * order, so a position means the same house in both. Only the tech recheck changes the world.
 */
#include "sim/match/world_lookups.h"

#include "map/waypoints.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/defeat.h"
#include "sim/object_pass/object_entry/world_foot_entry.h"
#include "sim/strikes/trigger_camera.h"
#include "sim/terrain/terrain_object.h"
#include "sim/world/simulation.h"

namespace sim::match::world_lookups {

std::optional<std::string> WorldHouseLookup::country_name(std::uint32_t index) const {
  // Checked before narrowing: 65,536 would otherwise turn into country 0.
  if (index > UINT16_MAX) return std::nullopt;
  const auto name = rules_.country_name(static_cast<std::uint16_t>(index));
  if (!name) return std::nullopt;
  return std::string(*name);
}

std::optional<std::int32_t> WorldHouseLookup::country_index(std::string_view name) const {
  const auto index = rules_.country_index(name);
  if (!index) return std::nullopt;
  return index->value;
}

std::vector<std::pair<intern::InternedId, std::optional<std::string>>> WorldHouseLookup::houses_in_array_order() const {
  std::vector<std::pair<intern::InternedId, std::optional<std::string>>> houses;
  houses.reserve(world_.houses.len());
  for (const intern::InternedId id : world_.houses.order()) {
    const auto& country = world_.houses.at(id).country;
    // A house without a country still takes its place in the list, so positions match the array
    // order.
    houses.emplace_back(id, country ? std::optional<std::string>(world_.interner.name(*country)) : std::nullopt);
  }
  return houses;
}

void WorldTechRecheck::recheck_every_house() {
  for (const intern::InternedId id : world_.houses.order()) world_.houses.request_house_tech_tree_recheck(id);
}

std::optional<std::size_t> WorldWaypointGround::waypoint_slot(std::int32_t waypoint) const {
  // A negative number has to be refused before the cast, where -1 would become 4,294,967,295.
  if (waypoint < 0) return std::nullopt;
  const auto slot = map::waypoints::waypoint_slot(static_cast<std::uint32_t>(waypoint));
  if (!slot) return std::nullopt;
  return *slot;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> WorldWaypointGround::waypoint_cell(std::size_t slot) const {
  const auto at = world_.session.waypoints.find(static_cast<std::uint32_t>(slot));
  if (at == world_.session.waypoints.end() || at->second == std::pair<std::int16_t, std::int16_t>{0, 0}) {
    return std::nullopt;
  }
  // The signed cell is carried as unsigned, so -1 becomes 65,535; cell_ground_coord casts it back
  // to -1.
  return std::pair{static_cast<std::uint16_t>(at->second.first), static_cast<std::uint16_t>(at->second.second)};
}

std::optional<world::ion_blast::Coord> WorldWaypointGround::cell_ground_coord(std::uint16_t x, std::uint16_t y) const {
  return world::trigger_camera::trigger_cell_ground_coord(world_.resolved_terrain_grid(), static_cast<std::int16_t>(x),
                                                          static_cast<std::int16_t>(y));
}

util::Result<std::uint8_t> WorldUnlimboEntry::foot_can_enter(const world::Simulation& world, std::uint64_t id,
                                                             std::uint16_t x, std::uint16_t y) const {
  // This adapter keeps the rules but no world, so the caller passes the world to test against.
  return world::object_entry::foot_can_enter_live(world, rules_, id, x, y);
}

std::size_t WorldRestoredHouses::house_count() const { return world_.houses.len(); }

std::optional<world::frame_completion::HouseOutcomeKind> WorldRestoredHouses::waiting_outcome(std::size_t index) const {
  const auto order = world_.houses.order();
  if (index >= order.size()) return std::nullopt;
  // The answer has three forms: none while no outcome is ready, true for a defeat and false for a
  // victory.
  const auto lost = house::ready_outcome(world_, world_.houses.at(order[index]));
  if (!lost) return std::nullopt;
  return *lost ? world::frame_completion::HouseOutcomeKind::Defeat : world::frame_completion::HouseOutcomeKind::Victory;
}

bool WorldRestoreChecks::registered_in_logic_or_display(std::uint64_t id) const {
  return world_.logic.membership(id).has_value();
}

bool WorldRestoreChecks::terrain_object_exists(std::uint64_t id) const {
  return world_.terrain_objects().objects->contains(id);
}

}  // namespace sim::match::world_lookups
