/*
 * Brings a constructed object onto the map. An upgrade or a wall may settle the outcome early;
 * otherwise the class step moves infantry to a sub-cell and decides a placement verdict, and that
 * verdict travels in the reveal request as its unlimbo mode. A raised scenario_init_depth marks
 * placement from the map and makes the verdict skip the cell entry questions for mobile objects. A
 * building that was revealed and is not building up gets its idle body last.
 */
#include "sim/lifecycle/unlimbo.h"

#include <algorithm>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/lifecycle/uninit.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/movement/bump_crush.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/wall_unlimbo.h"
#include "util/lepton.h"

namespace sim::world::lifecycle {

namespace {

using map::entities::EntityCategory;
using movement::ground_pose::FixedI32;
using movement::ground_pose::Position;

// Restores the set-up depth on every path out of a map placement.
class DepthAtLeastOne {
 public:
  // Raises only a depth of zero and remembers that it did: a depth of 2 stays 2 and is not reset
  // to 0 at the end.
  explicit DepthAtLeastOne(Simulation& world) : world_(world), raised_(world.scenario_init_depth == 0) {
    if (raised_) world_.scenario_init_depth = 1;
  }
  ~DepthAtLeastOne() {
    if (raised_) world_.scenario_init_depth = 0;
  }
  DepthAtLeastOne(const DepthAtLeastOne&) = delete;
  DepthAtLeastOne& operator=(const DepthAtLeastOne&) = delete;

 private:
  Simulation& world_;
  bool raised_;
};

movement::ground_pose::WorldXy lepton_point(const Position& position) {
  return movement::ground_pose::position_world_xy(position);
}

// The cell of a lepton coordinate; none off the 16-bit grid.
std::optional<std::pair<std::uint16_t, std::uint16_t>> point_cell(movement::ground_pose::WorldXy xy) {
  // Negatives are turned away before the division, which truncates towards zero: -1 / 256 is 0 and
  // would pass as cell 0. A coordinate of 600 lies in cell 2.
  if (xy.x < 0 || xy.y < 0 || xy.x / 256 > 0xFFFF || xy.y / 256 > 0xFFFF) return std::nullopt;
  return std::pair{static_cast<std::uint16_t>(xy.x / 256), static_cast<std::uint16_t>(xy.y / 256)};
}

std::optional<Position> infantry_unlimbo_position(Simulation& world, Position position, const UnlimboHosts& hosts) {
  const auto xy = lepton_point(position);
  const auto cell = point_cell(xy);
  if (!cell) return std::nullopt;
  // Without a sub-cell chooser the infantry keeps its preferred spot.
  std::uint8_t spot = movement::bump_crush::preferred_spot(xy.x & 0xFF, xy.y & 0xFF);
  if (hosts.crush != nullptr) {
    movement::bump_crush::PlacementWorld placement{world.substrate.raw_occupation, world.substrate.occupancy,
                                                   *hosts.crush, world.scenario_rng};
    const auto chosen = movement::bump_crush::place_infantry_in_native_cell(
        placement, occupancy::RawCell::at(cell->first, cell->second), false, xy.x, xy.y, false);
    // A chooser that finds no spot ends the placement; the preferred spot is not used as a
    // fallback.
    if (!chosen.found) return std::nullopt;
    spot = chosen.spot;
  }
  const auto offset = util::lepton::subcell_offset(spot);
  position.rx = cell->first;
  position.ry = cell->second;
  position.sub_x = FixedI32::from_int(offset[0]);
  position.sub_y = FixedI32::from_int(offset[1]);
  return position;
}

}  // namespace

movement::ground_pose::WorldCoord wall_coordinate(const Position& position) {
  const auto xy = lepton_point(position);
  // Without an exact height each level counts 104 leptons: level 3 is 312.
  return {xy.x, xy.y, position.exact_z_leptons.value_or(static_cast<std::int32_t>(position.z) * 104)};
}

std::uint8_t outcome_tag(const RevealOutcome& outcome) { return static_cast<std::uint8_t>(outcome.index()); }

std::uint8_t infantry_sub_cell_number(std::int32_t lepton_x, std::int32_t lepton_y) {
  const std::int64_t dx = lepton_x - 128;
  const std::int64_t dy = lepton_y - 128;
  // A distance below 60 is a squared distance below 3600: 60 is exact, so
  // the root's rounding cannot move the comparison.
  if (dx * dx + dy * dy < 3600 || (lepton_x <= 128 && lepton_y <= 128)) return 0;
  // Measured from the cell centre (128, 128): (200, 60) gives 2, (60, 200) gives 3 and (200, 200)
  // gives 4. A result of 1 does not occur, because a point with both coordinates at 128 or below
  // has already returned 0.
  return static_cast<std::uint8_t>(1 + (lepton_x > 128 ? 1 : 0) + (lepton_y > 128 ? 2 : 0));
}

// Answer 0 means the building needs a host and none is usable here; answer 1 carries the host's
// id. An object that is not a building, or whose type names no host, gets the default value.
UpgradeHost constructed_upgrade_host(const Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id,
                                     const Position& position, bool aircraft_check) {
  const auto* object = world.substrate.store.get(id);
  if (object == nullptr || object->category != EntityCategory::Structure) return {};
  const auto name = world.interner.name(object->type_ref);
  const auto* type =
      rules.object_in_category(static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Building), name);
  if (type == nullptr || type->projected.upgrade.host.empty()) return {};
  const auto cell = point_cell(lepton_point(position));
  if (!cell) return {.answer = 0, .host = std::nullopt};
  const auto* occupants = world.substrate.occupancy.get(cell->first, cell->second);
  if (occupants == nullptr || occupants->occupants().empty()) return {.answer = 0, .host = std::nullopt};
  // An aircraft rules the cell out wherever it stands in the list, so this pass comes before the
  // search for a host.
  if (aircraft_check) {
    for (const auto& occupant : occupants->occupants()) {
      const auto* other = world.substrate.store.get(occupant.entity_id);
      if (other != nullptr && other->category == EntityCategory::Aircraft) return {.answer = 0, .host = std::nullopt};
    }
  }
  // The first occupant still in the store decides: a mobile object ahead of a building gives 0,
  // and occupants no longer stored are skipped.
  for (const auto& occupant : occupants->occupants()) {
    const auto* other = world.substrate.store.get(occupant.entity_id);
    if (other == nullptr) continue;
    if (other->category != EntityCategory::Structure) return {.answer = 0, .host = std::nullopt};
    return {.answer = 1, .host = occupant.entity_id};
  }
  return {.answer = 0, .host = std::nullopt};
}

std::uint8_t constructor_unlimbo_placement(const Simulation& world, std::uint64_t id, const Position& position,
                                           const UnlimboHosts& hosts) {
  const auto* object = world.substrate.store.get(id);
  if (object == nullptr) return kPlacementRefused;
  if (world.resolved_terrain_grid() == nullptr) return kPlacementChecked;
  // True under DepthAtLeastOne, which guards a placement from the map; mobile objects are then
  // placed without asking the entry host.
  const bool map_construction = world.scenario_init_depth != 0;
  const auto cell = point_cell(lepton_point(position));
  switch (object->category) {
    case EntityCategory::Aircraft:
      if (map_construction) return kPlacementPlaced;
      if (hosts.entry == nullptr || !cell) return kPlacementRefused;
      return hosts.entry->aircraft_can_enter_cell(world, id, cell->first, cell->second) == 0 ? kPlacementPlaced
                                                                                             : kPlacementRefused;
    case EntityCategory::Unit:
    case EntityCategory::Infantry: {
      if (map_construction) return kPlacementPlaced;
      if (hosts.entry == nullptr || !cell) return kPlacementRefused;
      const auto code = hosts.entry->foot_can_enter(world, id, cell->first, cell->second);
      // A missing answer refuses just like a nonzero code.
      return code && *code == 0 ? kPlacementPlaced : kPlacementRefused;
    }
    case EntityCategory::Structure:
      // The building footprint check is not held yet: a structure is placed
      // where it was built for, as a clear answer would place it.
      return kPlacementChecked;
  }
  return kPlacementRefused;
}

std::optional<std::pair<Position, std::uint8_t>> unlimbo_class_entry(Simulation& world, std::uint64_t id,
                                                                     Position position, std::uint8_t mode,
                                                                     const UnlimboHosts& hosts) {
  const auto* object = world.substrate.store.get(id);
  const bool infantry = object != nullptr && object->category == EntityCategory::Infantry;
  if (infantry) {
    auto placed = infantry_unlimbo_position(world, position, hosts);
    if (!placed) return std::nullopt;
    position = *placed;
  }
  // The verdict is worked out on the position infantry was just moved to. A mode other than
  // kPlacementChecked is the caller's decision and passes through unchanged.
  const std::uint8_t verdict =
      mode == kPlacementChecked ? constructor_unlimbo_placement(world, id, position, hosts) : mode;
  if (infantry && verdict != kPlacementRefused) {
    if (auto* latched = world.substrate.store.get_mut(id)) {
      latched->seldom->sub_cell.held = true;
      // Derived from the final position, so the latched number follows where the infantry stands;
      // a refused infantry keeps its old sub-cell.
      latched->seldom->sub_cell.spot = infantry_sub_cell_number(position.sub_x.whole(), position.sub_y.whole());
    }
  }
  return std::pair{position, verdict};
}

UnlimboOutcome unlimbo_constructed_parent(Simulation& world, std::uint64_t id, const Position& position, bool from_map,
                                          UninitContext& context, const UnlimboHosts& hosts) {
  // Held in an optional at function scope so that a map placement keeps the depth raised through
  // every step below, the reveal included.
  std::optional<DepthAtLeastOne> depth;
  if (from_map) depth.emplace(world);
  if (context.rules != nullptr) {
    // Aircraft in the cell are checked for a runtime construction, not for one from the map.
    const UpgradeHost upgrade = constructed_upgrade_host(world, *context.rules, id, position, !from_map);
    if (upgrade.answer == 0) return {id, Refused{1}};
    // Installing an upgrade into its host is not held yet: a found host
    // refuses the upgrade, which its caller then discards.
    if (upgrade.answer == 1) return {id, Refused{0}};
    if (context.walls != nullptr) {
      if (auto wall = world_spawn::wall_unlimbo::unlimbo_constructed_wall(
              world, id, wall_coordinate(position), *context.rules, context.rules->retain_overlay_registry().get(),
              !from_map, context, *context.walls)) {
        return {id, *wall};
      }
    }
  }
  auto entry = unlimbo_class_entry(world, id, position, kPlacementChecked, hosts);
  // An empty entry means infantry found no cell or no spot. A refused verdict is not caught here:
  // it goes on as the request's unlimbo mode.
  if (!entry) return {id, Refused{1}};
  UninitContext reveal = context.reborrow();
  if (const auto* object = world.substrate.store.get(id)) {
    // The facing is read at the current frame and snapped, so the reveal gives the object the
    // direction it already has.
    reveal.snap_facing = true;
    reveal.facing = object->body_facing_dir(static_cast<std::int32_t>(world.session.binary_frame));
  }
  const RevealRequest request{.position = entry->first, .register_logic = true, .unlimbo_mode = entry->second};
  RevealOutcome outcome = entity_reveal(world, id, request, reveal);
  if (std::holds_alternative<Revealed>(outcome)) {
    const auto* placed = world.substrate.store.get(id);
    if (placed != nullptr && placed->category == EntityCategory::Structure && !placed->building_up()) {
      world.substrate.store.initialize_building_idle_body(id, world.session.binary_frame);
    }
  }
  return {id, outcome};
}

}  // namespace sim::world::lifecycle
