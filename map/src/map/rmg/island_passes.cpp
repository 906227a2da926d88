/*
 * Sweeps the map once and lifts cells that higher ground hems in, one cliff step at a time.
 * ring_mask reduces a cell's surroundings to eight bits, is_pinched judges those bits together
 * with the masks of neighbours, and raise_pinched follows the effects outward from each lifted
 * cell. Levels and region numbers are changed in place, so the regions must be formed again at the
 * end.
 */
#include "map/rmg/island_passes.h"

#include <algorithm>
#include <array>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/tiles.h"

namespace map::rmg::island_passes {

namespace {

constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr std::uint8_t kE = 0x02, kS = 0x08, kW = 0x20, kN = 0x80;
// The first value of a pair selects the bits to look at, the second gives those that must be set;
// the rest of the selected bits must be clear. 0x2C with 0x24 means SE and W up but S not.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 8> kPatterns = {
    {{0x2C, 0x24}, {0xA1, 0x21}, {0x1A, 0x12}, {0xC2, 0x42}, {0x0B, 0x09}, {0x68, 0x48}, {0x86, 0x84}, {0xB0, 0x90}}};

struct Pending {
  std::int32_t x;
  std::int32_t y;
  std::int32_t tried;
};

}  // namespace

std::uint8_t ring_mask(const grid::RmgGrid& grid, const grid::RmgScratch& scratch, const tiles::TileIds& tiles,
                       std::int32_t x, std::int32_t y) {
  const grid::GridCell* cell = grid.get(x, y);
  if (cell == nullptr) return 0;
  const std::uint64_t index = static_cast<std::uint64_t>(x + y) * grid.side() + static_cast<std::uint64_t>(x);
  if (index >= scratch.cell_flags.size() || (scratch.cell_flags[index] & 1u) == 0) return 0;
  const std::int32_t up = static_cast<std::int8_t>(cell->level) + 4;
  std::uint8_t mask = 0;
  for (std::size_t k = 0; k < kNeighbours.size(); ++k) {
    const grid::GridCell* n = grid.get(x + kNeighbours[k].first, y + kNeighbours[k].second);
    // The step must be exactly 4: a neighbour 8 levels up sets no bit.
    if (n == nullptr || static_cast<std::int8_t>(n->level) != up) continue;
    if (tiles.cliffs.is_special_terrain_tile(static_cast<std::int32_t>(n->tile), n->sub_tile)) continue;
    mask |= static_cast<std::uint8_t>(1u << ((k + 7) % 8));
  }
  return mask;
}

bool is_pinched(const grid::RmgGrid& grid, const grid::RmgScratch& scratch, const tiles::TileIds& tiles, std::int32_t x,
                std::int32_t y, std::uint8_t m) {
  const auto has = [](std::uint8_t mask, std::uint8_t bit) { return (mask & bit) != 0; };
  if ((has(m, kN) && has(m, kS)) || (has(m, kE) && has(m, kW))) return true;
  if ((m & 0xB1) == 0xB1) return true;
  // This and the next three tests find valleys two cells wide: high ground on one side here and on
  // the far side of the cell opposite.
  if (has(m, kW) && has(ring_mask(grid, scratch, tiles, x + 1, y), kE)) return true;
  if (has(m, kE) && has(ring_mask(grid, scratch, tiles, x - 1, y), kW)) return true;
  if (has(m, kS) && has(ring_mask(grid, scratch, tiles, x, y - 1), kN)) return true;
  if (has(m, kN) && has(ring_mask(grid, scratch, tiles, x, y + 1), kS)) return true;
  // NE and SW both up is a pinch unless the step runs cleanly round one side, through E and S or
  // through N and W. So 0x11 is pinched here and 0x1B is not. The next line does the same for SE
  // and NW.
  if ((m & 0xEA) != 0x0A && (m & 0x11) == 0x11 && (m & 0xAE) != 0xA0) return true;
  if ((m & 0xAB) != 0x28 && (m & 0x44) == 0x44 && (m & 0xBA) != 0x82) return true;
  return std::any_of(kPatterns.begin(), kPatterns.end(), [&](const auto& p) { return (m & p.first) == p.second; });
}

// Depth-first spread on an explicit stack; each entry remembers which neighbour to try next. A
// cell can be met again through a raised neighbour and is then judged at its new level.
bool raise_pinched(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles, std::int32_t x,
                   std::int32_t y, std::int32_t region) {
  std::vector<Pending> stack;
  std::int32_t cx = x;
  std::int32_t cy = y;
  for (;;) {
    const std::uint8_t m = ring_mask(grid, scratch, tiles, cx, cy);
    // Off the map the mask is 0, which is never pinched, so the cell lookups below do not meet
    // null.
    if (is_pinched(grid, scratch, tiles, cx, cy, m)) {
      grid::ScratchCell& s = scratch.get(cx, cy);
      if (region == -1 || s.region <= 0 || s.region == region) {
        grid::GridCell& g = *grid.get_mut(cx, cy);
        g.level = static_cast<std::uint8_t>(g.level + 4);
        s.region = region;
        stack.push_back({cx, cy, 0});
      } else if (stack.empty()) {
        return false;
      }
    }
    while (!stack.empty() && stack.back().tried >= 8) stack.pop_back();
    if (stack.empty()) return true;
    Pending& top = stack.back();
    const auto [dx, dy] = kNeighbours[static_cast<std::size_t>(top.tried)];
    ++top.tried;
    cx = top.x + dx;
    cy = top.y + dy;
  }
}

Regions run(RegionsContext& context) {
  const std::int32_t mw = context.grid.map_width();
  const std::int32_t limit = context.grid.diamond_limit();
  for (std::int32_t s = mw + 1; s <= limit; ++s)
    for (std::int32_t x = std::max(0, (s - mw) / 2); x <= s; ++x)
      if (context.grid.contains(x, s - x)) raise_pinched(context.grid, context.scratch, context.tiles, x, s - x, -1);
  return regions::reform(context);
}

}  // namespace map::rmg::island_passes
