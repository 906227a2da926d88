/*
 * Tries cells around a position in a fixed order and returns one that the caller's test accepts.
 * The arc search steps along one side or corner of each ring and stops at the first accepted cell.
 * The square-ring search collects candidates, splits them by whether the projection of a cell's
 * centre comes back to that cell, then chooses by distance or by pick. Heights reach the
 * projection through LevelSource, which TerrainLevels implements over a resolved terrain, and
 * nothing is kept between calls.
 */
#include "sim/pathfinding/find_nearby_cell.h"

#include <algorithm>
#include <vector>

#include "map/cell_grid.h"
#include "util/direction_tables/native_angle.h"
#include "util/direction_tables/quantize.h"
#include "util/native_x87.h"
#include "util/native_x87/sqrt_approx.h"

namespace sim::pathfinding::find_nearby_cell {

namespace {

// The mask lets callers add turns without wrapping them: direction 9 is read as 1.
Cell step(Cell cell, std::uint32_t direction, std::int32_t times = 1) {
  const Cell offset = kDirectionOffsets[direction & 7];
  return {cell.first + offset.first * times, cell.second + offset.second * times};
}

// The shift rounds towards negative infinity, so x = -1 lies in cell -1, where a division by 256
// would give cell 0.
Cell cell_of(std::int32_t x, std::int32_t y) { return {x >> 8, y >> 8}; }

// A candidate's level as the projection reads it: a bridge deck counts
// when the point's cell raises decks.
std::int32_t projected_level(const LevelSource& levels, Cell cell, bool raises_decks) {
  const CellLevel at = levels.at(cell);
  if (!raises_decks || (at.flags & kBridgeCellFlag) == 0) return at.level;
  return levels.deck_level(cell).value_or(at.level + 4);
}

bool visible(Cell cell, const LevelSource& levels) {
  return project_world_coordinate_with_terrain(cell.first * 256 + 128, cell.second * 256 + 128, levels) == cell;
}

// The retail root of the squared distance, formed in 32 bits, as its bits.
std::uint32_t distance_bits(Cell cell, Cell point) {
  // Unsigned arithmetic keeps the 32-bit wrap-around defined for far-apart cells, where signed
  // overflow would not be.
  const auto dx = static_cast<std::uint32_t>(cell.first) - static_cast<std::uint32_t>(point.first);
  const auto dy = static_cast<std::uint32_t>(cell.second) - static_cast<std::uint32_t>(point.second);
  const auto squared = static_cast<std::int32_t>(dx * dx + dy * dy);
  // Every 32-bit integer has a finite single root.
  return util::native_x87::sqrt_approx_f32(util::native_x87::X87Chop53::load_i32(squared)).value_or(0);
}

}  // namespace

CellLevel TerrainLevels::at(Cell cell) const {
  // The cast keeps the low 16 bits, so a coordinate of 65536 reads cell 0.
  const auto [level, flags] =
      terrain_.cellclass_projection_view(static_cast<std::int16_t>(cell.first), static_cast<std::int16_t>(cell.second));
  return {level, flags};
}

std::optional<std::int32_t> TerrainLevels::deck_level(Cell cell) const {
  const auto deck = terrain_.corrected_high_bridge_deck_level(static_cast<std::int16_t>(cell.first),
                                                              static_cast<std::int16_t>(cell.second));
  if (!deck) return std::nullopt;
  return *deck;
}

std::optional<Cell> find_nearby_foot_cell(Cell origin, Cell centre, std::int32_t first_radius, std::int32_t end_radius,
                                          const FootEntry& entry) {
  if (first_radius >= end_radius) return std::nullopt;
  const auto facing = static_cast<std::uint16_t>(util::direction_tables::native_angle::facing16_between(
      {origin.first, origin.second}, {centre.first, centre.second}));
  const std::uint32_t u = util::direction_tables::quantize::dir_from_facing16(facing);
  for (std::int32_t r = first_radius; r < end_radius; ++r) {
    // Start corner or edge of the arc, which is not itself tested because walk steps before it
    // asks. Ring 0 has no steps, so the centre is not tested either.
    Cell at = step(centre, u + 3, r);
    const auto walk = [&](std::uint32_t direction, std::int32_t steps) -> std::optional<Cell> {
      for (std::int32_t i = 0; i < steps; ++i) {
        at = step(at, direction);
        // The entry is told the direction of this walk along the ring, not the direction from the
        // origin.
        if (entry.accepts(at, static_cast<std::uint8_t>(direction & 7))) return at;
      }
      return std::nullopt;
    };
    std::optional<Cell> found;
    if (u % 2 == 0) {
      // Even directions cover one side. With u = 4 and r = 2 the walk starts at (-2, -2) from the
      // centre and goes east through (-1, -2) to (2, -2).
      found = walk((u ^ 4) + 2, 2 * r);
    } else {
      // Odd directions cover a corner in two legs. With u = 3 and r = 2 it starts at (-2, 0), goes
      // north to (-2, -2), then east to (0, -2); the second leg continues because both share `at`.
      found = walk((u ^ 4) + 1, r);
      if (!found) found = walk(u + 7, r);
    }
    if (found) return found;
  }
  return std::nullopt;
}

Cell project_world_coordinate_with_terrain(std::int32_t x, std::int32_t y, const LevelSource& levels) {
  const Cell base = cell_of(x, y);
  const CellLevel base_level = levels.at(base);
  const bool raises_decks = (base_level.flags & kRaisesBridgeDecksFlag) != 0;
  // Counted from the cell's corner, so where the point lies inside its cell makes no difference.
  std::int32_t px = base.first * 256 + 1656;
  std::int32_t py = base.second * 256 + 1656;
  while (true) {
    const Cell candidate = cell_of(px, py);
    // Each level above the base moves a candidate 128 leptons, half a cell, back along both axes.
    // If the cells south-east are 2 levels higher, the rise is 256, and the walk stops at px =
    // 504, in the cell one step diagonally away.
    const std::int32_t rise = (projected_level(levels, candidate, raises_decks) - base_level.level) * 128;
    const Cell shifted = cell_of(px - rise, py - rise);
    if (shifted.first <= base.first && shifted.second <= base.second) return candidate;
    // Ends the walk at the base whatever the heights are, which bounds the loop.
    if (candidate == base) return base;
    px -= 8;
    py -= 8;
  }
}

std::optional<Cell> find_nearby_passable_cell_with_projection(Cell start, const PassableSearch& search,
                                                              const LevelSource& levels,
                                                              const PassableCandidates& candidates) {
  const CellLevel at_start = levels.at(start);
  std::int32_t level = at_start.level;
  if (search.bridge && (at_start.flags & kBridgeCellFlag) != 0) level = levels.deck_level(start).value_or(level + 4);

  std::vector<Cell> found;
  const std::int32_t rings = std::min(search.rings, kMostRings);
  bool last_ring = false;
  for (std::int32_t ring = 0; ring < rings && !last_ring && found.size() < kMostCandidates; ++ring) {
    for (const Cell cell : map::cell_grid::square_ring_cells(start.first, start.second, ring)) {
      if (!candidates.passes(cell, level)) continue;
      // Only marks the ring as the last: its remaining cells are still tested. Hidden candidates
      // are kept too but let the search go on outwards.
      if (search.bridge || visible(cell, levels)) last_ring = true;
      found.push_back(cell);
      if (found.size() == kMostCandidates) break;
    }
  }

  std::vector<Cell> shown;
  std::vector<Cell> hidden;
  // Visibility is worked out again because a bridge search skips it above. Both lists keep the
  // ring order.
  for (const Cell& cell : found) (visible(cell, levels) ? shown : hidden).push_back(cell);
  const std::vector<Cell>& list = shown.empty() ? hidden : shown;
  if (list.empty()) return std::nullopt;

  // The empty list is ruled out before this remainder. A pick of 7 among 3 candidates takes index
  // 1.
  Cell chosen = list[search.pick % list.size()];
  if (search.nearest_point) {
    chosen = list.front();
    std::uint32_t best = distance_bits(chosen, *search.nearest_point);
    for (const Cell& cell : list) {
      const std::uint32_t distance = distance_bits(cell, *search.nearest_point);
      // Root bits of non-negative floats sort like the floats themselves. The strict comparison
      // leaves a tie with the earlier candidate.
      if (distance < best) {
        best = distance;
        chosen = cell;
      }
    }
  }
  // A negative coordinate turns into a huge unsigned value, so one comparison covers both ends.
  // The result is then none; no other candidate is tried.
  if (static_cast<std::uint32_t>(chosen.first) >= 65536 || static_cast<std::uint32_t>(chosen.second) >= 65536) {
    return std::nullopt;
  }
  return chosen;
}

}  // namespace sim::pathfinding::find_nearby_cell
