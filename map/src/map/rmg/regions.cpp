/*
 * Partitions the map's cells into numbered regions by flood fill and records a table entry for
 * each region it keeps. Fills stamp ids into the shared scratch cells, and a stamp of -1 marks a
 * cell still to be filled, so stamps are reset before numbering starts. The full run fills water,
 * spreads it over nearby ground, then fills the remaining land; the simpler pass does one scan.
 * Small land fills are folded into a neighbour before registration, which also rewrites their grid
 * cells. The border walks read the current stamps and serve the widening and the pocket merge.
 */
#include "map/rmg/regions.h"

#include <array>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"

namespace map::rmg::regions {

namespace {

using Point = std::pair<std::int32_t, std::int32_t>;

// Clockwise from (0, -1). The order matters: merge_pocket takes the first neighbour that fits, and
// fills push cells in this order.
constexpr std::array<Point, 8> kNeighbours = {{{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr std::int32_t kPocketCells = 74;
constexpr std::int32_t kLargeWater = 8000;

// State of one numbering pass. The region stamp in scratch is authoritative; the per-id cell lists
// merely speed up lookups and may hold cells that have since moved to another id.
class Builder {
 public:
  explicit Builder(RegionsContext& context) : c_(context) {}

  Regions run() {
    for (grid::ScratchCell& cell : c_.scratch.cells) {
      cell.region = -1;
      cell.start_owner = -1;
    }
    const std::uint64_t side = c_.scratch.side();
    for (std::uint64_t j = 0; j < side * side; ++j) {
      const grid::ScratchCell& cell = c_.scratch.cells[j];
      // A scratch cell holding (0, 0) counts as lying outside the map.
      if (cell.region != -1 || !in_map_cell(cell)) continue;
      if (water_class(c_.grid.get(cell.x, cell.y)->tile)) flood_fill(cell.x, cell.y);
    }
    // Only water has been filled so far, so an empty table means there is nothing to widen. This
    // must come before the land fill, because widening stops at cells that already have an owner.
    if (!out_.regions.empty()) widen_water();
    for (std::uint64_t j = 0; j < side * side; ++j) {
      const grid::ScratchCell& cell = c_.scratch.cells[j];
      if (cell.region == -1 && in_map_cell(cell)) flood_fill(cell.x, cell.y);
    }
    // The table is moved out and the cell lists stay behind, so a Builder serves a single pass.
    return std::move(out_);
  }

  // Every cell numbered again in scan order, water and land alike.
  Regions reform() {
    for (grid::ScratchCell& cell : c_.scratch.cells) {
      cell.region = -1;
      cell.start_owner = -1;
    }
    const std::uint64_t side = c_.scratch.side();
    for (std::uint64_t j = 0; j < side * side; ++j) {
      const grid::ScratchCell& cell = c_.scratch.cells[j];
      if (cell.region == -1 && in_map_cell(cell)) flood_fill(cell.x, cell.y);
    }
    return std::move(out_);
  }

 private:
  static bool in_map_cell(const grid::ScratchCell& cell) { return cell.x != 0 || cell.y != 0; }
  bool in_map(std::int32_t x, std::int32_t y) const { return c_.grid.contains(x, y); }
  grid::ScratchCell& at(std::int32_t x, std::int32_t y) { return c_.scratch.get(x, y); }
  const grid::GridCell& cell(std::int32_t x, std::int32_t y) const { return *c_.grid.get(x, y); }

  // Green is either the one base tile or one of the 16 ids starting at green_lat; a set equal to
  // kNoSet is skipped so that it cannot match.
  bool in_green(std::uint32_t tile) const {
    const auto t = static_cast<std::int64_t>(tile);
    return (c_.tiles.green != tiles::kNoSet && t == c_.tiles.green) ||
           (c_.tiles.green_lat != tiles::kNoSet && t >= c_.tiles.green_lat && t < c_.tiles.green_lat + 16);
  }
  bool water_class(std::uint32_t tile) const {
    return c_.tiles.is_water_shore_or_waterfall(static_cast<std::int32_t>(tile)) || in_green(tile);
  }

  // Every assignment goes through here, so a region's cells can be found
  // again without walking the map.
  void assign(std::int32_t x, std::int32_t y, std::int32_t id) {
    at(x, y).region = id;
    if (id < 0) return;
    if (static_cast<std::size_t>(id) >= members_.size()) members_.resize(static_cast<std::size_t>(id) + 1);
    members_[static_cast<std::size_t>(id)].push_back({x, y});
  }

  // Hands the cells of one id to another and flattens them to tile 0 at the given level, with 0xFF
  // meaning the base level. A target of -1 leaves them unowned for a later fill.
  void rewrite_blob(std::int32_t from, std::int32_t to, std::uint8_t level) {
    if (from < 0 || static_cast<std::size_t>(from) >= members_.size()) return;
    // The list is taken out first because assign may resize members_ and would invalidate a
    // reference into it.
    std::vector<Point> cells = std::move(members_[static_cast<std::size_t>(from)]);
    members_[static_cast<std::size_t>(from)].clear();
    for (const auto& [x, y] : cells) {
      if (at(x, y).region != from) continue;  // moved on since
      assign(x, y, to);
      at(x, y).river = 0;
      grid::GridCell& g = *c_.grid.get_mut(x, y);
      g.tile = 0;
      g.sub_tile = 0;
      g.level = level == 0xFF ? c_.base_level : level;
    }
  }

  // Drops list entries whose stamp no longer matches, then counts the rest.
  std::int32_t cells_with(std::int32_t id) {
    if (static_cast<std::size_t>(id) >= members_.size()) return 0;
    auto& list = members_[static_cast<std::size_t>(id)];
    std::erase_if(list, [&](const Point& p) { return at(p.first, p.second).region != id; });
    return static_cast<std::int32_t>(list.size());
  }

  void flood_fill(std::int32_t x, std::int32_t y) {
    const std::int32_t id = out_.next_id;
    const std::uint8_t seed_level = cell(x, y).level;
    const bool seed_water = water_class(cell(x, y).tile);
    std::vector<Point> stack = {{x, y}};
    std::int32_t count = 0;
    while (!stack.empty()) {
      const auto [px, py] = stack.back();
      stack.pop_back();
      ++count;
      assign(px, py, id);
      at(px, py).start_owner = id;
      for (const auto& [dx, dy] : kNeighbours) {
        const std::int32_t nx = px + dx;
        const std::int32_t ny = py + dy;
        if (!in_map(nx, ny)) continue;
        grid::ScratchCell& n = at(nx, ny);
        // start_owner records that this fill has already looked at the cell, so it is pushed at
        // most once even before its region is stamped.
        if (n.region != -1 || n.start_owner == id) continue;
        n.start_owner = id;
        if (cell(nx, ny).level == seed_level && water_class(cell(nx, ny).tile) == seed_water) stack.push_back({nx, ny});
      }
    }
    // Water is kept however small it is. A land fill of 74 cells is offered for merging, one of 75
    // is registered directly. A merged fill leaves next_id alone, so ids keep matching table
    // positions.
    if (!seed_water && count <= kPocketCells && merge_pocket(id, x, y)) return;
    out_.next_id = id + 1;
    // The size is the count at this moment; cells gained later by widening or merging are not
    // added. The cell list stays empty here.
    out_.regions.push_back(RmgRegion{{}, std::nullopt, id, cells_with(id), 0, seed_water, seed_level});
  }

  // Whether the pocket was merged away (and so not registered).
  bool merge_pocket(std::int32_t id, std::int32_t x, std::int32_t y) {
    if (id != 0) {
      // The cell to the left of the seed is preferred and the one above is the fallback at the
      // map's edge. With neither on the map the pocket stays a region of its own.
      Point anchor{x - 1, y};
      if (!in_map(anchor.first, anchor.second)) anchor = {x, y - 1};
      if (!in_map(anchor.first, anchor.second)) return false;
      rewrite_blob(id, at(anchor.first, anchor.second).region, cell(anchor.first, anchor.second).level);
      return true;
    }
    // The first region has no earlier one to join. It takes the level of a differing, non-water
    // neighbour of a random border cell and is released to -1.
    const auto border = border_cells_of(c_.scratch, 0);
    if (border.empty()) return false;
    const std::int32_t k = c_.rng.uniform(0, static_cast<std::int32_t>(border.size()) - 1);
    const auto [bx, by] = border[static_cast<std::size_t>(k)];
    const std::uint8_t level = cell(bx, by).level;
    for (const auto& [dx, dy] : kNeighbours) {
      const std::int32_t nx = bx + dx;
      const std::int32_t ny = by + dy;
      if (!in_map(nx, ny)) continue;
      const grid::GridCell& n = cell(nx, ny);
      if (n.level == level || c_.tiles.is_water_shore_or_waterfall(static_cast<std::int32_t>(n.tile))) continue;
      rewrite_blob(0, -1, n.level);
      return true;
    }
    return false;
  }

  void widen_water() {
    const std::int32_t ring_count = c_.map_type == 3 || c_.map_type == 4 ? 4 : 5;
    for (std::size_t r = 0; r < out_.regions.size(); ++r) {
      const RmgRegion region = out_.regions[r];
      if (!region.is_water) continue;
      // For example, 9000 water cells on map type 3 give 4 + 1 = 5 rings, using the size before
      // widening.
      const std::int32_t rings = ring_count + (region.size > kLargeWater ? 1 : 0);
      std::vector<Point> current = boundary(c_.scratch, region.id);
      bool stopped = false;
      for (std::int32_t ring = 0; ring < rings && !stopped; ++ring) {
        std::vector<Point> next;
        for (const auto& [cx, cy] : current) {
          for (const auto& [dx, dy] : kNeighbours) {
            const std::int32_t nx = cx + dx;
            const std::int32_t ny = cy + dy;
            if (!in_map(nx, ny)) continue;
            const grid::GridCell& g = cell(nx, ny);
            // Ground at another level is passed over without ending the widening, unlike the
            // obstacles below.
            if (g.level != region.level) continue;
            const std::int32_t owner = at(nx, ny).region;
            if (owner == region.id) continue;
            if (owner != -1 || !(g.tile == 0 || g.tile == grid::kNoTile || in_green(g.tile))) {
              // One owned or built-on cell ends all further rings for this region, but cells
              // already taken in this ring stay taken.
              stopped = true;
              break;
            }
            assign(nx, ny, region.id);
            next.push_back({nx, ny});
          }
          if (stopped) break;
        }
        current = std::move(next);
      }
      // River cells are followed from the widened border without a level check, so a bed that
      // changes height is absorbed whole as long as it is unowned and connected.
      std::vector<Point> stack = boundary(c_.scratch, region.id);
      while (!stack.empty()) {
        const auto [sx, sy] = stack.back();
        stack.pop_back();
        for (const auto& [dx, dy] : kNeighbours) {
          const std::int32_t nx = sx + dx;
          const std::int32_t ny = sy + dy;
          if (!in_map(nx, ny)) continue;
          grid::ScratchCell& n = at(nx, ny);
          if (n.river == 0 || n.region != -1) continue;
          assign(nx, ny, region.id);
          stack.push_back({nx, ny});
        }
      }
    }
  }

  RegionsContext& c_;
  Regions out_;
  std::vector<std::vector<Point>> members_;
};

// Neighbours off the map are ignored, so touching the map's edge does not by itself make a cell a
// border cell.
bool is_border(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y, std::int32_t id) {
  for (const auto& [dx, dy] : kNeighbours) {
    const std::int32_t nx = x + dx;
    const std::int32_t ny = y + dy;
    if (!grid::in_diamond(nx, ny, scratch.map_width(), scratch.diamond_limit())) continue;
    if (nx < 0 || ny < 0 || static_cast<std::uint64_t>(nx) >= scratch.side() ||
        static_cast<std::uint64_t>(ny) >= scratch.side())
      continue;
    if (scratch.get(nx, ny).region != id) return true;
  }
  return false;
}

}  // namespace

Regions run(RegionsContext& context) { return Builder(context).run(); }

Regions reform(RegionsContext& context) { return Builder(context).reform(); }

std::vector<std::pair<std::int32_t, std::int32_t>> boundary(const grid::RmgScratch& scratch, std::int32_t id) {
  std::vector<Point> cells;
  const std::int32_t mw = scratch.map_width();
  const std::int32_t limit = scratch.diamond_limit();
  const auto side = static_cast<std::int32_t>(scratch.side());
  // Walks the diagonals x + y = s upwards, x rising within each. Widening can stop at the first
  // obstacle met, so this order affects its result.
  for (std::int32_t s = mw + 1; s <= limit; ++s) {
    for (std::int32_t x = 0; x <= s; ++x) {
      const std::int32_t y = s - x;
      if (!grid::in_diamond(x, y, mw, limit) || x >= side || y >= side) continue;
      if (scratch.get(x, y).region == id && is_border(scratch, x, y, id)) cells.push_back({x, y});
    }
  }
  return cells;
}

std::vector<std::pair<std::int32_t, std::int32_t>> border_cells_of(const grid::RmgScratch& scratch, std::int32_t id) {
  std::vector<Point> cells;
  const auto side = static_cast<std::int32_t>(scratch.side());
  // merge_pocket picks from this list by a random index, so changing the row order changes the map
  // made from the same draws.
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      if (!grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit())) continue;
      if (scratch.get(x, y).region == id && is_border(scratch, x, y, id)) cells.push_back({x, y});
    }
  }
  return cells;
}

}  // namespace map::rmg::regions
