/*
 * Computes the travel distance from each start position to all the others. map_drive_distances
 * builds a terrain from the map and rules and passes it to drive_distances, which derives one path
 * grid and floods it once per start from a min-heap. Search answers which cells may be entered and
 * at what level, and its terrain, grid and start list are shared by the floods, while the distance
 * array and heap begin afresh for each. A flood ends early once every start is settled, and its
 * costs are then cut down to whole cells.
 */
#include "sim/pathfinding/drive_distance.h"

#include <array>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>

#include "map/resolved_terrain/grid_build.h"
#include "rules/overlay_types.h"
#include "rules/ruleset/general.h"
#include "rules/terrain_rules.h"
#include "sim/pathfinding/core.h"
#include "sim/pathfinding/passability.h"

namespace sim::pathfinding::drive_distance {

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::locomotor_type::MovementZone;

// The largest value, so that the first real distance to a cell compares as smaller and replaces
// it.
constexpr std::uint32_t kUnreached = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint32_t kStraightCost = 10;
// About 10 times the square root of 2, in the same tenths of a cell as the straight cost.
constexpr std::uint32_t kDiagonalCost = 14;
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kSteps = {
    {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};

using Entry = std::tuple<std::uint32_t, std::uint16_t, std::uint16_t>;  // distance, x, y

// Holds references and a span only, so the terrain, grid and start list must outlive it.
struct Search {
  const ResolvedTerrainGrid& terrain;
  const core::PathGrid& grid;
  std::span<const StartCell> starts;

  // Returns the first match when a start is listed twice. Callers here test only whether there is
  // a result, so index 0 counts as found.
  std::optional<std::size_t> first_start(std::int32_t x, std::int32_t y) const {
    for (std::size_t i = 0; i < starts.size(); ++i) {
      if (starts[i].first == x && starts[i].second == y) return i;
    }
    return std::nullopt;
  }

  // Must hold before a coordinate is cast to 16 bits; otherwise -1 would turn into column 65535.
  bool in_coords(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x <= 0xFFFF && y <= 0xFFFF; }

  // Enterable, and whether only through the matrix or the start list.
  std::optional<bool> enterable(std::int32_t x, std::int32_t y) const {
    if (!in_coords(x, y)) return std::nullopt;
    const auto ux = static_cast<std::uint16_t>(x);
    const auto uy = static_cast<std::uint16_t>(y);
    const auto* cell = terrain.index(ux, uy) ? terrain.cell(ux, uy) : nullptr;
    if (cell == nullptr) return std::nullopt;
    const auto path = grid.cell(ux, uy);
    // The deck is asked first, so a walkable deck gives false even where the ground below is
    // passable, and the level check is then skipped for that cell.
    if (path && path->deck_walkable) return false;
    // A start cell counts as enterable even where its zone type is blocked, so that a search can
    // leave it and reach it.
    if (passability::is_passable_for_zone(cell->zone_type, MovementZone::Normal) || first_start(x, y)) return true;
    return std::nullopt;
  }

  std::int32_t level_at(std::int32_t x, std::int32_t y) const {
    const auto path = grid.cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    return path ? path->level : 0;
  }
};

}  // namespace

std::vector<std::vector<std::optional<std::uint32_t>>> drive_distances(const ResolvedTerrainGrid& terrain,
                                                                       std::span<const StartCell> starts) {
  const core::PathGrid grid = core::PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  const Search search{terrain, grid, starts};
  const std::size_t width = grid.width();
  const std::size_t count = grid.cell_count();
  const auto inside = [&](const StartCell& s) { return s.first < grid.width() && s.second < grid.height(); };

  std::vector<std::vector<std::optional<std::uint32_t>>> result;
  result.reserve(starts.size());
  std::vector<std::uint32_t> distance;
  for (const StartCell& start : starts) {
    distance.assign(count, kUnreached);
    std::size_t unreached = 0;
    // Counts the starts that a flood can settle; those outside the grid would keep the count above
    // zero. A start listed twice counts twice but settles once, in which case the flood runs until
    // the heap is empty, with the same distances.
    for (const StartCell& s : starts) unreached += inside(s) ? 1 : 0;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> heap;
    if (inside(start)) {
      distance[start.second * width + start.first] = 0;
      heap.emplace(0, start.first, start.second);
    }
    while (!heap.empty()) {
      const auto [d, x, y] = heap.top();
      heap.pop();
      const std::size_t here = std::size_t{y} * width + x;
      // A cell is pushed again when a shorter way is found and its older entry stays in the heap;
      // this drops the older one.
      if (distance[here] < d) continue;
      if (search.first_start(x, y)) {
        // Step costs are positive, so a popped distance is final and nothing after the last start
        // can change the result.
        if (--unreached == 0) break;
      }
      const auto here_entry = search.enterable(x, y);
      // Neighbours are tested before they are pushed, but the start was only checked against the
      // grid's size.
      if (!here_entry) continue;
      const bool here_deck = !*here_entry;
      for (const auto& [dx, dy] : kSteps) {
        const std::int32_t nx = std::int32_t{x} + dx;
        const std::int32_t ny = std::int32_t{y} + dy;
        const auto entry = search.enterable(nx, ny);
        if (!entry) continue;
        // Levels matter only between two non-deck cells: from level 2 to 3 is allowed, from 2 to 4
        // is not. A deck at either end lifts the limit.
        if (*entry && !here_deck) {
          const std::int32_t gap = search.level_at(nx, ny) - search.level_at(x, y);
          if (gap > 1 || gap < -1) continue;
        }
        std::uint32_t cost = kStraightCost;
        if (dx != 0 && dy != 0) {
          // Tests for the presence of a result, not its value. A diagonal needs one open side
          // cell: (5, 5) to (6, 6) needs (6, 5) or (5, 6).
          if (!search.enterable(nx, y) && !search.enterable(x, ny)) continue;
          cost = kDiagonalCost;
        }
        const std::size_t there = static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx);
        if (there >= count) continue;
        const std::uint32_t next = d + cost;
        if (next < distance[there]) {
          distance[there] = next;
          heap.emplace(next, static_cast<std::uint16_t>(nx), static_cast<std::uint16_t>(ny));
        }
      }
    }
    auto& row = result.emplace_back();
    row.reserve(starts.size());
    for (const StartCell& target : starts) {
      if (!inside(target)) {
        row.emplace_back();
        continue;
      }
      const std::uint32_t d = distance[std::size_t{target.second} * width + target.first];
      // Rounds down: two diagonal steps cost 28 and give 2 cells. When the row's own start lies
      // outside the grid nothing was reached, so the whole row is none.
      row.push_back(d == kUnreached ? std::nullopt : std::optional<std::uint32_t>(d / 10));
    }
  }
  return result;
}

std::vector<std::vector<std::optional<std::uint32_t>>> map_drive_distances(
    const map::map_file::MapFile& map, const map::theater::TheaterData* theater,
    const assets::asset_manager::AssetStore* store, const rules::ini_parser::IniFile& rules,
    const rules::ini_parser::IniFile* art, std::span<const StartCell> starts) {
  // Both rule objects are declared before the terrain and so outlive it, as the build receives
  // their addresses.
  const auto terrain_rules = rules::terrain_rules::TerrainRules::from_ini(rules);
  const auto overlays = rules::overlay_types::OverlayTypeRegistry::from_ini(rules, art);
  // The build takes the value's low byte, as the overlay registry keeps it.
  const auto cliff_back = static_cast<std::uint8_t>(
      static_cast<std::uint32_t>(rules::ruleset::general::read_cliff_back_impassability(rules.section("General"))));
  const ResolvedTerrainGrid terrain =
      map::resolved_terrain::grid_build::build(map, theater, store, &terrain_rules, &overlays, true, cliff_back);
  return drive_distances(terrain, starts);
}

}  // namespace sim::pathfinding::drive_distance
