/*
 * Grows the existing green areas outwards by random steps. One scan collects the clear neighbours
 * of the green tiles into a frontier; each step then draws an entry, paints it and adds its own
 * clear neighbours. The scan ends before the first tile is painted, so new green never acts as a
 * seed in it.
 */
#include "map/rmg/green_spread.h"

#include <algorithm>
#include <array>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"

namespace map::rmg::green_spread {

namespace {

constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> kSides = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
constexpr std::size_t kMostSteps = 1000;

bool is_clear(const grid::GridCell& cell) { return cell.tile == 0 || cell.tile == grid::kNoTile; }

}  // namespace

void run(grid::RmgGrid& grid, const tiles::TileIds& tiles, rng::RmgRng& rng) {
  const auto is_seed = [&](std::uint32_t tile) {
    const auto t = static_cast<std::int64_t>(tile);
    return (tiles.green != tiles::kNoSet && t == tiles.green) ||
           (tiles.green_lat != tiles::kNoSet && t >= tiles.green_lat && t <= tiles.green_lat + 15);
  };
  // Appends the clear neighbours of (x, y), read the native way: an outside
  // neighbour is the dummy, which then stands for it.
  // For an outside reference each neighbour is taken from where the dummy
  // stands at that read.
  std::vector<grid::CellRef> frontier;
  const auto add_neighbours = [&](const grid::CellRef& from) {
    for (const auto& [dx, dy] : kSides) {
      const std::int32_t x = from.is_dummy ? grid.dummy_x() : from.x;
      const std::int32_t y = from.is_dummy ? grid.dummy_y() : from.y;
      const auto nx = static_cast<std::int16_t>(x + dx);
      const auto ny = static_cast<std::int16_t>(y + dy);
      const grid::CellRef ref = grid.cell_ref(nx, ny);
      const grid::GridCell& cell = ref.is_dummy ? grid.dummy() : *grid.get(nx, ny);
      // Entries are not checked for duplicates: a clear cell between two seeds is listed twice and
      // is twice as likely to be drawn.
      if (is_clear(cell)) frontier.push_back(ref);
    }
  };

  const std::int32_t mw = grid.map_width();
  const std::int32_t limit = grid.diamond_limit();
  for (std::int32_t s = mw + 1; s <= limit; ++s)
    for (std::int32_t x = std::max(0, (s - mw) / 2); x <= s; ++x)
      if (const grid::GridCell* cell = grid.get(x, s - x); cell != nullptr && is_seed(cell->tile))
        add_neighbours(grid::CellRef{false, static_cast<std::int16_t>(x), static_cast<std::int16_t>(s - x)});

  const std::size_t b = frontier.size();
  if (b <= 2) return;
  // The step count is fixed from the first frontier, however much it grows later: 10 entries give
  // 3 steps, and 3000 or more give 1000. As at most a third is removed, the frontier cannot run
  // empty before a draw.
  const std::size_t steps = std::min(b / 3, kMostSteps);
  const auto green = static_cast<std::uint32_t>(tiles.green);
  for (std::size_t step = 0; step < steps; ++step) {
    const std::int32_t k = rng.uniform(0, static_cast<std::int32_t>(frontier.size()) - 1);
    const grid::CellRef ref = frontier[static_cast<std::size_t>(k)];
    // Erasing in place keeps the order of the rest, which decides the cell that a later draw
    // picks.
    frontier.erase(frontier.begin() + k);
    // An outside reference paints the dummy.
    if (ref.is_dummy) {
      grid.cell_native(grid.dummy_x(), grid.dummy_y()).tile = green;
    } else {
      grid.get_mut(ref.x, ref.y)->tile = green;
    }
    add_neighbours(ref);
  }
}

}  // namespace map::rmg::green_spread
