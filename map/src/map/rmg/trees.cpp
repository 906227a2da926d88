/*
 * Plants trees clump by clump until the budget from tree_total is used up or a hundred clumps have
 * been tried. For each clump, run picks a centre, then repeatedly pops the cell with the lowest
 * key from a heap, perhaps plants there, and pushes its unvisited neighbours. The marks
 * tree_visited and occupied stay in the scratch and the grid, so earlier clumps limit later ones.
 * The rock snapshot must be taken before run, and the order of random draws decides the result.
 */
#include "map/rmg/trees.h"

#include <array>
#include <bit>

#include "fmt/format.h"
#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/x87.h"
#include "map/rmg/zones.h"
#include "util/native_heap.h"
#include "util/panic.h"

namespace map::rmg::trees {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr int kClumps = 100;
constexpr int kCentreDraws = 200;
constexpr double kTwentyFiveScale = 5.8207660927019934e-09;  // 25 x the draw scale
constexpr std::uint8_t kRockLand = 3;

X87Value value(double d) { return x87::load_f64(d); }
X87Value value(std::int32_t i) { return X87Chop53::load_i32(i); }
std::int32_t ftol(const X87Value& v) { return X87Chop53::ftol_f64_low_masked(x87::store_f64(v)); }
bool below(const X87Value& a, const X87Value& b) { return X87Chop53::compare(a, b) == std::strong_ordering::less; }

// Draws g * scale + offset until it lies in lo..=hi.
X87Value bounded(TreeContext& c, double scale, double offset, double lo, double hi) {
  // Values equal to lo or hi are accepted. Each rejected value still uses up Gaussian draws, so
  // changing the limits shifts every later random number.
  for (;;) {
    const X87Value v = X87Chop53::add(X87Chop53::mul(value(c.gaussian.next(c.rng)), value(scale)), value(offset));
    if (!below(v, value(lo)) && !below(value(hi), v)) return v;
  }
}

struct Entry {
  float key = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

}  // namespace

RecalcRock RecalcRock::snapshot(grid::RmgGrid& grid, const tile_blocks::TileBlocks& blocks, std::uint8_t cliff_back,
                                std::uint64_t side) {
  RecalcRock rock;
  rock.stride = side;
  rock.cells.assign(side * side, false);
  for (std::uint64_t i = 0; i < side * side; ++i) {
    const auto x = static_cast<std::int32_t>(i % side);
    const auto y = static_cast<std::int32_t>(i / side);
    // Cells off the map are recorded as not rock without asking recalc_land about them.
    rock.cells[i] = grid.contains(x, y) && zones::recalc_land(grid, blocks, cliff_back, false, 0, x, y) == kRockLand;
  }
  return rock;
}

bool RecalcRock::is_rock(std::int32_t x, std::int32_t y) const {
  // Negative coordinates must go before the unsigned cast. Afterwards only the end of the vector
  // is checked, so x has to stay below stride or it would read from a later row.
  if (x < 0 || y < 0) return false;
  const std::uint64_t i = static_cast<std::uint64_t>(y) * stride + static_cast<std::uint64_t>(x);
  return i < cells.size() && cells[i];
}

// Scales the tree budget by map size and vegetation, and drops the fraction: width_index 2,
// vegetation 35 and max_trees 500 give 0.9 * 0.35 * 500 = 157.5, hence 157.
std::int32_t tree_total(const TreeInputs& inputs) {
  const X87Value size = X87Chop53::add(X87Chop53::mul(value(inputs.width_index), value(0.1)), value(0.7));
  const X87Value share = X87Chop53::mul(value(inputs.vegetation), value(0.01));
  return ftol(X87Chop53::mul(X87Chop53::mul(size, share), value(inputs.max_trees)));
}

std::vector<PlantedTree> run(TreeContext& context, const TreeInputs& inputs) {
  std::vector<PlantedTree> planted_trees;
  const std::int32_t total = tree_total(inputs);
  if (total <= 0) return planted_trees;
  grid::RmgGrid& grid = context.grid;
  grid::RmgScratch& scratch = context.scratch;
  const std::int32_t side = inputs.side;
  const auto before = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  std::int32_t remaining = total;
  for (int clump = 0; clump < kClumps && remaining >= 1; ++clump) {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    // Scratch entries at (0, 0) are redrawn without counting. If 200 counted draws find no open
    // cell, the centre stays at (0, 0).
    for (int counted = 0; counted < kCentreDraws;) {
      const std::int32_t i = context.rng.uniform(0, side * side - 1);
      const std::int32_t x = i % side;
      const std::int32_t y = i / side;
      const grid::ScratchCell& s = scratch.get(x, y);
      if (s.x == 0 && s.y == 0) continue;
      ++counted;
      const grid::GridCell* cell = grid.get(x, y);
      if (cell != nullptr && (cell->tile == 0 || cell->tile == grid::kNoTile)) {
        cx = x;
        cy = y;
        break;
      }
    }
    const X87Value density = bounded(context, 0.1, 0.2, 0.05, 0.4);
    const std::int32_t n = ftol(bounded(context, 10.0, 25.0, 10.0, 35.0));
    // Caps the cells a clump may enqueue, for example 625 for 25 trees. The heap is sized by it,
    // and steps starts at 1 because the centre already takes one place.
    const std::int32_t limit = n * 25;

    util::native_heap::NativeHeap<Entry> heap(static_cast<std::size_t>(limit));
    scratch.get(cx, cy).tree_visited = 1;
    heap.push(Entry{0.0f, cx, cy}, before);
    Entry current = *heap.pop(before);
    std::int32_t steps = 1;
    std::int32_t planted = 0;
    for (;;) {
      grid::GridCell* cell = grid.get_mut(current.x, current.y);
      if (cell != nullptr && cell->overlay == -1 && (cell->tile == 0 || cell->tile == grid::kNoTile) &&
          cell->occupied == 0 && !context.rock.is_rock(current.x, current.y)) {
        // The random draw happens only on a cell that could take a tree, so adding or moving a
        // condition above changes the random sequence.
        const X87Value u = value(context.rng.next_unit());
        if (below(u, density)) {
          std::int32_t k = 0;
          do {
            // Draws the tree type from 1 to 25, trying again when the scaled word lands above
            // that; 7 is then named TREE07.
            k = ftol(X87Chop53::add(X87Chop53::mul(x87::load_word(context.rng.next_word()), value(kTwentyFiveScale)),
                                    value(1.0)));
          } while (k > 25);
          planted_trees.push_back(PlantedTree{fmt::format("TREE{}{}", k / 10, k % 10),
                                              static_cast<std::int16_t>(current.x),
                                              static_cast<std::int16_t>(current.y)});
          cell->occupied = 1;
          ++planted;
        }
      }
      for (const auto& [dx, dy] : kNeighbours) {
        if (steps >= limit) break;
        const std::int32_t nx = current.x + dx;
        const std::int32_t ny = current.y + dy;
        // The bounds are tested before the scratch lookup, which must not be given a cell outside
        // the square.
        if (!grid::in_diamond(nx, ny, scratch.map_width(), scratch.diamond_limit()) || nx >= side || ny >= side)
          continue;
        grid::ScratchCell& s = scratch.get(nx, ny);
        if (s.tree_visited != 0 || s.in_start_area != 0) continue;
        const std::uint32_t word = context.rng.next_word();
        // Unsigned arithmetic lets the squared distance wrap instead of overflowing a signed
        // integer.
        const auto ddx = static_cast<std::uint32_t>(nx - cx);
        const auto ddy = static_cast<std::uint32_t>(ny - cy);
        const float key =
            std::bit_cast<float>(x87::jittered_distance_key(static_cast<std::int32_t>(ddx * ddx + ddy * ddy), word));
        s.tree_visited = 1;
        heap.push(Entry{key, nx, ny}, before);
        ++steps;
      }
      const auto next = heap.pop(before);
      if (!next) break;
      // Reaching the limit ends the clump even with cells left in the heap; those stay marked as
      // visited, so later clumps do not spread into them.
      if (planted >= n || steps >= limit) break;
      current = *next;
    }
    // A clump is not cut to what remains, so the last one may pass the total by up to 34 trees.
    remaining -= planted;
  }
  return planted_trees;
}

}  // namespace map::rmg::trees
