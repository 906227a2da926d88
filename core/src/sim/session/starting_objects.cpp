/*
 * Puts the starting objects of a match on the map and turns the unspent part of the unit budget
 * into credits. The placing routine looks up a type, tests cells around the base and, on the first
 * one admitted, constructs and reveals the object there. The extra units are chosen from candidate
 * lists built per country and placed through that same routine. All direct draws here use the
 * world's scenario generator, so the number and order of cell tests and placements decide what the
 * later draws give.
 */
#include "sim/session/starting_objects.h"

#include <algorithm>
#include <array>
#include <variant>

#include "rules/ruleset/rule_set.h"
#include "sim/lifecycle/limbo.h"
#include "sim/lifecycle/uninit_context.h"
#include "sim/occupancy/cell_reference.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/launch_houses.h"
#include "sim/world/simulation.h"
#include "sim/world/world_spawn/construction.h"
#include "util/ascii.h"

namespace sim::session {

namespace {

using rules::object_type::ObjectCategory;

// North, north-east, east, south-east, south, south-west, west, north-west.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kDirections = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};

// Puts a new object of the type for the house on the cell: constructed in
// limbo (a stable id, a constructor word and a native id), revealed at the
// cell's centre into the logic list, and marked in the cell's occupancy.
std::uint64_t reveal_starting_object(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                     const rules::object_type::ObjectType& type, const LaunchHouse& house,
                                     std::uint16_t x, std::uint16_t y, world::lifecycle::RevealIdle* idle) {
  // The level falls back to 0 without a terrain cell, though the placing routine below admits only
  // cells that the grid holds.
  const auto* cell = world.resolved_terrain_grid() ? world.resolved_terrain_grid()->cell(x, y) : nullptr;
  const world::world_spawn::construction::Placement at{
      .cell_x = x, .cell_y = y, .z = cell != nullptr ? cell->level : std::uint8_t{0}, .facing = 0};
  auto built = world::world_spawn::construction::construct_resolved_runtime_techno(
      world, type, world.interner.intern(type.id), house.id, at, rules);
  // The match admits its native-id cursor before it stages the houses.
  if (!built) util::invariant_failed("fresh Techno constructor initialization cannot fail");
  // Copied out first, because the built object is moved into the store before the reveal request
  // is made.
  movement::ground_pose::Position position = built->position;
  position.sub_x = movement::ground_pose::FixedI32::from_int(128);
  position.sub_y = movement::ground_pose::FixedI32::from_int(128);
  const std::uint64_t id = world::world_spawn::construction::store_spawned_limbo(world, std::move(*built));
  world::lifecycle::UninitContext context{.rules = &rules, .idle = idle};
  const world::lifecycle::RevealRequest request{.position = position, .register_logic = true, .unlimbo_mode = 4};
  // The cell was tested before construction began, so a refusal here breaks an invariant and is
  // not treated as a failed placement.
  if (!std::holds_alternative<world::lifecycle::Revealed>(
          world::lifecycle::entity_reveal(world, id, request, context))) {
    util::invariant_failed("a constructed starting object is revealed on an admitted cell");
  }
  world.substrate.occupancy.add(
      x, y, id, movement::locomotor::MovementLayer::Ground,
      type.category == ObjectCategory::Infantry ? std::optional<std::uint8_t>(0) : std::nullopt,
      type.category == ObjectCategory::Building);
  // The hand-made mark counts as the object's own, so that its first move
  // lifts it instead of marking the cell a second time.
  world.substrate.store.get_mut(id)->lifecycle.cell_marked = true;
  return id;
}

// One shared bit is enough. A type with an empty owner list is refused outright, whatever its mask
// holds.
bool has_owner_bit(const rules::object_type::ObjectType& type, std::uint32_t mask) {
  return !type.ownership.owner.empty() && (type.owner_mask() & mask) != 0;
}

bool is_base_unit(const rules::ruleset::RuleSet& rules, std::string_view name) {
  const auto* list = rules.type_references.list("BaseUnit");
  if (list == nullptr) return false;
  return std::ranges::any_of(*list, [&](const std::string& b) { return util::ascii::equals_ignore_case(b, name); });
}

}  // namespace

bool starting_cell_admits(const world::Simulation& world, std::uint32_t category, std::int32_t x, std::int32_t y) {
  const auto* grid = world.resolved_terrain_grid();
  // This test takes the signed coordinates as they are; the range test after it must come before
  // the narrowing, or 65536 would become cell 0.
  if (!occupancy::cell_is_in_playfield_height_aware_in_query(x, y, world.playfield_bounds, grid, nullptr)) {
    return false;
  }
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
  const auto cx = static_cast<std::uint16_t>(x);
  const auto cy = static_cast<std::uint16_t>(y);
  if (const auto* record = world.substrate.occupancy.get(cx, cy)) {
    // An occupied cell is closed to every category but 0. That one may join one to four occupants,
    // provided the first is still in the store and is infantry; a record that lists nobody refuses
    // as well.
    if (category != 0) return false;
    const auto occupants = record->occupants();
    if (occupants.empty() || occupants.size() > 4) return false;
    const auto* first = world.substrate.store.get(occupants.front().entity_id);
    if (first == nullptr || first->category != entity_store::EntityCategory::Infantry) return false;
  }
  const auto* cell = grid ? grid->cell(cx, cy) : nullptr;
  // A cell missing from the grid, or no grid at all, refuses the object, so nothing is placed
  // without terrain.
  if (cell == nullptr || cell->overlay_blocks || cell->terrain_object_blocks) return false;
  // A walkable bridge deck admits the object whatever the zone type of the cell.
  return cell->zone_type == 0 || (cell->has_bridge_deck && cell->bridge_walkable);
}

std::optional<std::uint64_t> place_starting_object_near_base(world::Simulation& world,
                                                             const rules::ruleset::RuleSet& rules,
                                                             std::string_view type_name, const LaunchHouse& house,
                                                             std::uint16_t x, std::uint16_t y, std::int32_t radius,
                                                             const NativeStartBounds& bounds,
                                                             world::lifecycle::RevealIdle* idle) {
  const auto* type = rules.object(type_name);
  // An unknown type ends the call before any draw is made.
  if (type == nullptr) return std::nullopt;
  const auto category = static_cast<std::uint32_t>(type->category);
  const auto try_at = [&](std::uint16_t cx, std::uint16_t cy) -> std::optional<std::uint64_t> {
    if (!starting_cell_admits(world, category, cx, cy)) return std::nullopt;
    return reveal_starting_object(world, rules, *type, house, cx, cy, idle);
  };
  // The base cell itself comes first and costs no draw when it admits the object.
  if (auto placed = try_at(x, y)) return placed;
  rng::SimRng& rng = world.scenario_rng;
  // Widens one step at a time from the given radius. A radius past the last one leaves the base
  // cell as the only try.
  for (std::int32_t d = std::max(radius, 0); d <= kLastStartRadius; ++d) {
    // One draw sets the direction both rounds of this ring begin with; a draw of 6 tries west,
    // north-west, north and so on round to south-west.
    const std::uint32_t v = rng.next_range_u32_inclusive(0, 7);
    for (std::uint32_t k = 0; k < 8; ++k) {
      const auto [dx, dy] = kDirections[(v + k) % 8];
      const auto [cx, cy] = bounds.clamp(x + d * dx, y + d * dy);
      // Clamping near the map's edge can pull a probe back onto the base cell, which has already
      // been tried.
      if (cx == x && cy == y) continue;
      if (auto placed = try_at(cx, cy)) return placed;
    }
    for (std::uint32_t k = 0; k < 8; ++k) {
      const auto [dx, dy] = kDirections[(v + k) % 8];
      // The second round shifts each ring cell by up to one cell on each axis. All four draws are
      // made before the cell is tested or skipped, so a ring that fails completely always costs 33
      // draws: one for the direction and four for each of eight probes.
      const auto a = static_cast<std::int32_t>(rng.next_range_u32_inclusive(0, 1));
      const auto p = rng.next_range_u32_inclusive(0, 99);
      const auto b = static_cast<std::int32_t>(rng.next_range_u32_inclusive(0, 1));
      const auto q = rng.next_range_u32_inclusive(0, 99);
      const auto [ox, oy] = bounds.clamp(x + d * dx, y + d * dy);
      // The shift is 0 or 1 and its partner draw gives the sign: a = 1 with p = 70 moves one cell
      // west, while a = 0 leaves the column alone. The result is clamped again, as the shift may
      // cross the bounds.
      const auto [cx, cy] = bounds.clamp(ox + (p < 50 ? a : -a), oy + (q < 50 ? b : -b));
      if (cx == x && cy == y) continue;
      if (auto placed = try_at(cx, cy)) return placed;
    }
  }
  return std::nullopt;
}

// The order of the BaseUnit list decides: the first vehicle the country may own wins, and its own
// id is returned, not the spelling in the list. An unknown country, a missing list or no match
// gives none.
std::optional<std::string> launch_mcv_type_for_country(std::uint16_t country, const rules::ruleset::RuleSet& rules) {
  const auto name = rules.country_name(country);
  if (!name) return std::nullopt;
  const std::uint32_t mask = rules.country_owner_mask(*name);
  const auto* list = rules.type_references.list("BaseUnit");
  if (list == nullptr) return std::nullopt;
  for (const std::string& entry : *list) {
    const auto* type = rules.object_in_category(static_cast<std::uint32_t>(ObjectCategory::Vehicle), entry);
    if (type != nullptr && has_owner_bit(*type, mask)) return type->id;
  }
  return std::nullopt;
}

StartingUnitCandidates starting_unit_candidates_for_country(const rules::ruleset::RuleSet& rules, std::uint16_t country,
                                                            std::int32_t tech_level) {
  StartingUnitCandidates candidates;
  if (!rules.country_name(country)) return candidates;
  // The remainder keeps the shift below 32, where it is defined; country 33 therefore shares bit 1
  // with country 1.
  const std::uint32_t bit = std::uint32_t{1} << (country % 32u);
  const auto gather = [&](ObjectCategory category, std::vector<StartingUnitCandidate>& into, bool skip_base_units) {
    // The candidates keep the order of the type array. The seeding draws an index into this list,
    // so another order would give other units for the same draw.
    for (const std::string& name : rules.type_array_ids(category)) {
      const auto* type = rules.object_in_category(static_cast<std::uint32_t>(category), name);
      if (type == nullptr || !type->ownership.allowed_to_start_in_multiplayer) continue;
      if (type->projected.tech_level > tech_level || !has_owner_bit(*type, bit)) continue;
      // Only vehicles are checked against the base units; the infantry call passes false.
      if (skip_base_units && is_base_unit(rules, name)) continue;
      into.push_back({type->id, type->ownership.cost});
    }
  };
  gather(ObjectCategory::Vehicle, candidates.vehicles, true);
  gather(ObjectCategory::Infantry, candidates.infantry, false);
  return candidates;
}

std::uint32_t seed_starting_extra_units(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                        std::span<LaunchHouse> houses, std::int32_t unit_count, std::int32_t tech_level,
                                        const NativeStartBounds& bounds, world::lifecycle::RevealIdle* idle) {
  if (unit_count <= 0 || houses.empty()) return 0;
  // The average cost of the types every playing country may start with.
  std::uint32_t mask = 0;
  for (const LaunchHouse& house : houses) {
    // Observers' countries count here too, while houses without a country add no bit.
    if (house.country) mask |= std::uint32_t{1} << (*house.country % 32u);
  }
  std::int64_t sum = 0;
  std::int64_t count = 0;
  const auto add = [&](ObjectCategory category, bool skip_base_units) {
    for (const std::string& name : rules.type_array_ids(category)) {
      const auto* type = rules.object_in_category(static_cast<std::uint32_t>(category), name);
      if (type == nullptr || !type->ownership.allowed_to_start_in_multiplayer) continue;
      // Any one of the collected countries is enough for a type to enter the average, and a type
      // shared by several still counts once.
      if (type->projected.tech_level > tech_level || !has_owner_bit(*type, mask)) continue;
      if (skip_base_units && is_base_unit(rules, name)) continue;
      sum += type->ownership.cost;
      ++count;
    }
  };
  add(ObjectCategory::Vehicle, true);
  add(ObjectCategory::Infantry, false);
  const std::int64_t n = std::max<std::int64_t>(count, 1);
  // Rounds to the nearest whole cost: a sum of 1001 over 3 types gives (1001 + 1) / 3 = 334. With
  // no types the cost is 0, so the budget is 0 and nothing is placed.
  const auto cost = count == 0 ? 0 : static_cast<std::int32_t>((sum + n / 2) / n);
  // 32-bit budget arithmetic, wrapping as the retail engine's does.
  const auto budget =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(cost) * static_cast<std::uint32_t>(unit_count));
  if (budget <= 0) return 0;
  // About two thirds go to vehicles first: a budget of 1000 gives 1000 - 333 = 667, and the rest
  // is spent on infantry.
  const std::int32_t first_phase = budget - budget / 3;
  std::uint32_t placed = 0;
  for (LaunchHouse& house : houses) {
    // A house skipped here, or just below for want of candidates, also gets no credits from the
    // budget.
    if (house.is_observer || !house.base_center || !house.country) continue;
    // The list uses the house's own tech level, while the average cost above used the one passed
    // in.
    const auto candidates = starting_unit_candidates_for_country(rules, *house.country, house.tech_level);
    if (candidates.vehicles.empty() && candidates.infantry.empty()) continue;
    std::int64_t spent = 0;
    // Counts the failures of the whole house; a success does not restore it, so a crowded base
    // ends the loop after 20 in total.
    std::int32_t failures_left = 20;
    while (spent < budget) {
      const std::vector<StartingUnitCandidate>* list = nullptr;
      if (spent < first_phase) {
        // Without vehicles the first phase buys infantry too. Without infantry the loop stops
        // after the first phase, and the rest becomes credits.
        list = candidates.vehicles.empty() ? &candidates.infantry : &candidates.vehicles;
      } else if (!candidates.infantry.empty()) {
        list = &candidates.infantry;
      } else {
        break;
      }
      const auto t = world.scenario_rng.next_range_u32_inclusive(0, static_cast<std::uint32_t>(list->size() - 1));
      const StartingUnitCandidate& pick = (*list)[t];
      const auto [bx, by] = *house.base_center;
      if (place_starting_object_near_base(world, rules, pick.name, house, bx, by, 4, bounds, idle)) {
        // The budget is checked only before a purchase, so the last unit may overrun it; a unit
        // that could not be placed costs nothing.
        spent += pick.cost;
        ++placed;
      } else if (--failures_left <= 0) {
        break;
      }
    }
    // Only a positive remainder is paid out: 900 spent of 1000 adds 100 credits. The sum is made
    // in 64 bits and capped, so a rich house cannot wrap to a negative balance.
    if (budget - spent > 0) {
      const std::int64_t credits = std::int64_t{house.credits} + (budget - spent);
      house.credits = static_cast<std::int32_t>(std::min<std::int64_t>(credits, INT32_MAX));
    }
  }
  return placed;
}

}  // namespace sim::session
