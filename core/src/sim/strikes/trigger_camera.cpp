/*
 * Turns map cells and waypoints into world coordinates at the cell centre. A waypoint is first
 * resolved to a cell, the cell's ground height is queried, and the height is then replaced by the
 * bridge deck's when the cell carries a bridge flag. Two roads lead to the height: the cell
 * functions ask the ground query, while the waypoint location computes it from the cell's packed
 * level and slope.
 */
#include "sim/strikes/trigger_camera.h"

#include "map/resolved_terrain/bridge_cells.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "util/lepton.h"
#include "util/panic.h"

namespace sim::world::trigger_camera {

using map::resolved_terrain::native_cell::NativeCellQuery;

namespace {

// The widening to 32 bits comes before the multiplication: cell 3 gives 896, cell -1 gives -128.
std::int32_t centre(std::int16_t cell) { return std::int32_t{cell} * 256 + 128; }

// Two kinds of absence stay apart here: a number without a slot gives none, a slot without a cell
// gives (0, 0).
std::optional<std::pair<std::uint16_t, std::uint16_t>> waypoint_cell(const ion_blast::WaypointGroundHost& waypoints,
                                                                     std::int32_t waypoint) {
  const auto slot = waypoints.waypoint_slot(waypoint);
  if (!slot) return std::nullopt;
  return waypoints.waypoint_cell(*slot).value_or(std::pair<std::uint16_t, std::uint16_t>{0, 0});
}

}  // namespace

std::uint32_t cell_flags(const ResolvedTerrainGrid& terrain, std::int16_t x, std::int16_t y) {
  const auto query = NativeCellQuery::canonical(terrain);
  return query.flags(query.lookup(x, y));
}

std::int32_t bridge_deck_z(const ResolvedTerrainGrid& terrain, std::int16_t x, std::int16_t y, std::int32_t ground) {
  const auto query = NativeCellQuery::canonical(terrain);
  const auto deck = map::resolved_terrain::bridge_cells::corrected_high_bridge_deck_at(terrain, query.lookup(x, y));
  // The deck level is absolute and replaces the ground: level 5 gives five level heights whatever
  // the ground is. The ground counts only without a deck, so 100 becomes 516.
  return deck ? std::int32_t{*deck} * kLevelLeptons : ground + kBridgeDeckRise;
}

std::optional<Coord> trigger_cell_ground_coord(const ResolvedTerrainGrid* terrain, std::int16_t x, std::int16_t y) {
  if (terrain == nullptr) return std::nullopt;
  const auto query = NativeCellQuery::canonical(*terrain);
  const auto z = movement::ground_pose::query_ground_height(query, {centre(x), centre(y)});
  // A failed height query stops here as a broken invariant, so callers see none only for a missing
  // grid.
  if (!z) util::invariant_failed("authored camera ground query requires a valid native slope");
  return Coord{centre(x), centre(y), *z};
}

std::optional<Coord> trigger_cell_coord(const ResolvedTerrainGrid* terrain, std::int16_t x, std::int16_t y) {
  auto coord = trigger_cell_ground_coord(terrain, x, y);
  if (!coord) return std::nullopt;
  if ((cell_flags(*terrain, x, y) & (kBridgeFlagA | kBridgeFlagB)) != 0) {
    (*coord)[2] = bridge_deck_z(*terrain, x, y, (*coord)[2]);
  }
  return coord;
}

std::optional<Coord> trigger_waypoint_coord(const ion_blast::WaypointGroundHost& waypoints,
                                            const ResolvedTerrainGrid* terrain, std::int32_t waypoint) {
  const auto cell = waypoint_cell(waypoints, waypoint);
  if (!cell) return std::nullopt;
  // The cast keeps the bits, so a stored 65535 is looked up as cell -1.
  return trigger_cell_coord(terrain, static_cast<std::int16_t>(cell->first), static_cast<std::int16_t>(cell->second));
}

std::optional<Coord> trigger_waypoint_location(const ion_blast::WaypointGroundHost& waypoints,
                                               const ResolvedTerrainGrid* terrain, std::int32_t waypoint) {
  const auto cell = waypoint_cell(waypoints, waypoint);
  if (!cell || terrain == nullptr) return std::nullopt;
  const auto x = static_cast<std::int16_t>(cell->first);
  const auto y = static_cast<std::int16_t>(cell->second);
  const auto query = NativeCellQuery::canonical(*terrain);
  const auto identity = query.lookup(x, y);
  const std::uint32_t fields = query.ground_fields(identity);
  // The low byte is a signed level and the next byte the slope: fields 0x03FF mean level -1, slope
  // 3.
  const auto level = static_cast<std::int8_t>(fields & 0xFF);
  const std::uint8_t slope =
      identity.is_real() ? static_cast<std::uint8_t>((fields >> 8) & 0xFF) : query.dummy().snapshot().slope_type;
  const auto z =
      util::lepton::ground_height_with_level_height(level, slope, 128, 128, kLevelLeptons, util::lepton::kRampTable);
  // Unlike the ground query's failure above, a height that cannot be computed is an ordinary none
  // here.
  if (!z) return std::nullopt;
  Coord coord{centre(x), centre(y), *z};
  if ((query.flags(identity) & (kBridgeFlagA | kBridgeFlagB)) != 0) coord[2] = bridge_deck_z(*terrain, x, y, *z);
  return coord;
}

}  // namespace sim::world::trigger_camera
