/*
 * Answers whether a building may stand on one cell or on a whole foundation, working only from the
 * facts handed in and keeping no state. The foundation check fetches each cell from the view and
 * passes it to the cell check, which asks about the objects first, then the bounds, then either
 * the overlay or the land. An overlay on a real cell settles the matter alone, so the land is not
 * read there. The foundation check then combines the answers of its cells.
 */
#include "sim/house/build_site.h"

#include <algorithm>

#include "util/ascii.h"
#include "util/log.h"

namespace sim::house::build_site {

namespace {

constexpr std::string_view kLogTarget = "tilmark_core::sim::build_site";
// Either bit, 0x100 or 0x400, is enough to fail the flat test.
constexpr std::uint32_t kBridgeFlags = 0x500;

bool is_flat_without_bridge(std::uint32_t raw_flags, std::uint8_t slope) {
  return (raw_flags & kBridgeFlags) == 0 && slope == 0;
}

// An unset or empty general name matches no type.
bool names(const std::optional<std::string>& general, std::string_view name) {
  return general && !general->empty() && util::ascii::equals_ignore_case(*general, name);
}

bool unset(const std::optional<std::string>& general) { return !general || general->empty(); }

// A negative side, a side past the end and an unset entry all give none, so the caller has one
// fallback for the three.
template <class T>
std::optional<T> per_side(const std::vector<std::optional<T>>& list, std::int32_t side) {
  if (side < 0 || static_cast<std::size_t>(side) >= list.size()) return std::nullopt;
  return list[static_cast<std::size_t>(side)];
}

// An overlay set in the rules goes before the built-in one: with no entry, side 2 gives 243 and
// side 3 or above gives 250.
std::uint8_t side_wall_overlay(const WallNames& walls, std::int32_t side) {
  if (auto set = per_side(walls.overlay_walls, side)) return *set;
  switch (side) {
    case 0:
      return 2;
    case 1:
      return 26;
    case 2:
      return 243;
    default:
      return 250;
  }
}

bool is_building(const CellMember& m) { return !m.terrain && m.category == MemberCategory::Building; }

// Data of 15 fails and 16 passes; a type without a ToOverlay index never matches.
bool names_this_overlay(const OverlayFacts& overlay, const BuildingTypeFacts& type) {
  return overlay.data >= 16 && type.to_overlay == overlay.index;
}

// The object stage of a cell; without a type it passes.
bool objects_admit(const SiteCell& cell, const BuildingTypeFacts& type, std::optional<PlacingHouse> house) {
  // On a cell of the lifted unit bit 0x20 is forgiven: an occupation of 0x20 is clear under 0x1F
  // but not under 0x3F. Bits 0x40 and 0x80 never block.
  const std::uint8_t mask = cell.lifted_unit && cell.lifted_cell ? 0x1F : 0x3F;
  const bool occupation_clear = (cell.ground_occupation & mask) == 0;
  const auto& members = cell.members;
  // A fence section tolerates units and ignores the occupation flags; terrain objects and
  // buildings refuse it.
  if (type.laser_fence) {
    return std::all_of(members.begin(), members.end(),
                       [](const CellMember& m) { return !m.terrain && !is_building(m); });
  }
  // A post or gate may replace a laser fence section of the same house. A building among the
  // members is taken as the blocker before the occupier, and any other blocker refuses, as does a
  // missing placing house.
  if (type.laser_fence_post || type.gate) {
    std::optional<CellMember> blocker;
    auto building = std::find_if(members.begin(), members.end(), is_building);
    if (building != members.end()) {
      blocker = *building;
    } else if (!cell.dummy) {
      blocker = cell.occupier;
    }
    if (blocker) {
      return is_building(*blocker) && blocker->laser_fence && house && blocker->owner == house->id && occupation_clear;
    }
    if (std::any_of(members.begin(), members.end(), [](const CellMember& m) { return m.terrain; })) return false;
    return occupation_clear;
  }
  // An error from the morph test counts as a refusal. Units, terrain objects and occupation flags
  // do not matter here.
  if (type.to_tile) {
    return cell.morph_allowed.value_or(false) && std::none_of(members.begin(), members.end(), is_building);
  }
  return members.empty() && occupation_clear;
}

bool land_admits(const SiteCell& cell, std::int8_t speed_type, const BuildingTypeFacts* type) {
  // Floating types skip the slope and bridge test. Land with no Float cost admits them; only a
  // cost of exactly 0 refuses.
  if (speed_type == kSpeedFloat) {
    if (!cell.land) return false;
    return !cell.land->float_cost || *cell.land->float_cost != 0;
  }
  if (!is_flat_without_bridge(cell.raw_flags, cell.slope)) return false;
  // For a naval type the water tile replaces the buildable flag, but the cell must still be flat
  // and free of bridge flags.
  if (type != nullptr && type->naval) return cell.water_set_tile;
  return cell.land && cell.land->buildable;
}

}  // namespace

bool overlay_admits(const SiteRules& rules, const OverlayFacts& overlay, const BuildingTypeFacts* type,
                    std::optional<PlacingHouse> house, std::uint32_t raw_flags, std::uint8_t slope) {
  // With no placing house, only an unowned overlay counts as held.
  const bool owner_holds = house ? overlay.owner == house->id : !overlay.owner.has_value();
  const WallNames& walls = rules.walls;

  // A miss here is not final: the general wall tests below still get their turn.
  if (rules.npatch && type != nullptr && owner_holds && house && house->found && house->side_index >= 2 &&
      overlay.index == side_wall_overlay(walls, house->side_index)) {
    if (names_this_overlay(overlay, *type)) return true;
    const auto one = per_side(walls.side_gate_one, house->side_index);
    const auto two = per_side(walls.side_gate_two, house->side_index);
    if ((one && *one == type->name) || (two && *two == type->name)) return true;
  }

  if (!rules.onyx_form) {
    if (type == nullptr) return false;
    const bool ash_wall = overlay.index == 0 || overlay.index == 2;
    if (ash_wall && (names_this_overlay(overlay, *type) || names(walls.wall_tower, type->name) ||
                     names(walls.first_gate_one, type->name) || names(walls.first_gate_two, type->name))) {
      // A wall of another owner does not return false at once, since the laser fence test at the
      // end may still admit the type.
      if (owner_holds) return true;
    } else if (overlay.index == 26 && (names_this_overlay(overlay, *type) || names(walls.second_gate_one, type->name) ||
                                       names(walls.second_gate_two, type->name))) {
      if (owner_holds) return true;
    }
  } else if (owner_holds) {
    if (type != nullptr) {
      if (overlay.gate_may_stand && type->gate) return true;
      if (names_this_overlay(overlay, *type)) return true;
    }
    if (overlay.index == 0 || overlay.index == 2) {
      if (type != nullptr) {
        if (names(walls.wall_tower, type->name) || names(walls.first_gate_one, type->name) ||
            names(walls.first_gate_two, type->name)) {
          return true;
        }
      } else if (unset(walls.wall_tower) || unset(walls.first_gate_one) || unset(walls.first_gate_two)) {
        return true;
      }
    } else if (overlay.index == 26) {
      if (type != nullptr) {
        if (names(walls.second_gate_one, type->name) || names(walls.second_gate_two, type->name)) return true;
      } else if (unset(walls.second_gate_one) || unset(walls.second_gate_two)) {
        return true;
      }
    }
  }

  // Laser fences over ore and gems.
  if (type == nullptr || !type->laser_fence) return false;
  // Overlay 126 is admitted on flat ground without asking the registry about ore or gems.
  if (overlay.index == 126) return is_flat_without_bridge(raw_flags, slope);
  if (!overlay.ore_or_gems) return false;
  if (!*overlay.ore_or_gems) {
    util::log::warn(kLogTarget, "Cannot admit LaserFence over overlay {}: {}", overlay.index,
                    overlay.ore_or_gems->error().message());
    return false;
  }
  return **overlay.ore_or_gems && is_flat_without_bridge(raw_flags, slope);
}

bool is_clear_to_build(const SiteWorld& world, const SiteRules& rules, const SiteCell& cell, std::int8_t speed_type,
                       const BuildingTypeFacts* type, std::optional<PlacingHouse> house) {
  // A running ScenarioInit counter admits the cell before anything else is tested, even the
  // bounds.
  if (world.scenario_init != 0) return true;
  if (!world.terrain_grid) return false;
  if (type != nullptr && !objects_admit(cell, *type, house)) return false;
  if (!cell.in_bounds) return false;
  // The dummy cell's overlay is ignored and its land is tested instead.
  if (!cell.dummy && cell.overlay) return overlay_admits(rules, *cell.overlay, type, house, cell.raw_flags, cell.slope);
  return land_admits(cell, speed_type, type);
}

bool can_place_building_at(const SiteWorld& world, const SiteRules& rules, const SiteView& view,
                           const BuildingTypeFacts& type, std::uint16_t x, std::uint16_t y,
                           std::optional<PlacingHouse> house) {
  if (type.place_anywhere) return true;
  if (!world.terrain_grid || (x == 0 && y == 0)) return false;
  const std::int8_t speed = type.water_bound ? kSpeedFloat : kSpeedNotWaterBound;
  bool any_clear = false;
  bool any_failed = false;
  // Every cell is asked.
  for (const auto& [dx, dy] : type.foundation) {
    // Widened to signed 32 bits before adding, so x 0 with offset -1 asks for cell -1 instead of
    // wrapping to 65535.
    const SiteCell cell = view.cell(std::int32_t{x} + dx, std::int32_t{y} + dy);
    if (is_clear_to_build(world, rules, cell, speed, &type, house)) {
      any_clear = true;
    } else {
      any_failed = true;
    }
  }
  // With three of four cells clear, a ToTile type passes and any other fails. An empty foundation
  // refuses a ToTile type and admits the rest.
  return type.to_tile ? any_clear : !any_failed;
}

}  // namespace sim::house::build_site
