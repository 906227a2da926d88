/*
 * Breaks land regions that are larger than a size limit into smaller ones. A split grows a random
 * blob inside the region, gives each connected piece of blob and remainder a new id, then moves
 * large pieces to a new level and merges small ones into a neighbour. The region table, the
 * scratch region numbers and the grid levels are changed together and have to agree after each
 * split. The scratch also carries temporary marks during a split, and its start_owner field is
 * overwritten. All random draws come from the context's generator, so their order shapes the map.
 */
#include "map/rmg/region_split.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"
#include "util/direction_tables/native_angle.h"
#include "util/native_heap.h"
#include "util/panic.h"

namespace map::rmg::region_split {

namespace {

using regions::Cell;
using regions::RmgRegion;
using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
// The blob grows over sides only, while pieces and contacts also count diagonals.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> kSides = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPiScale = 1.4629180796077717e-09;  // 2 pi / (2^32 - 1)
// Pieces above this size stay regions of their own; the others are merged if they touch land.
constexpr std::int32_t kSmallPiece = 100;

X87Value value(double d) { return x87::load_f64(d); }
X87Value value(std::int32_t i) { return X87Chop53::load_i32(i); }
bool below(const X87Value& a, const X87Value& b) { return X87Chop53::compare(a, b) == std::strong_ordering::less; }

// The key is kept in single precision, so two cells whose full keys differ slightly can tie in the
// heap.
struct Entry {
  float key = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Walks the diagonals of constant x + y and visits each cell once. The start value skips most of
// the cells left of the diamond: for a map width of 50 and a sum of 60, x begins at 5. The
// contains test settles the exact edge.
template <class Visit>
void walk_map(const grid::RmgGrid& grid, Visit&& visit) {
  const std::int32_t mw = grid.map_width();
  const std::int32_t limit = grid.diamond_limit();
  for (std::int32_t s = mw + 1; s <= limit; ++s)
    for (std::int32_t x = std::max(0, (s - mw) / 2); x <= s; ++x)
      if (grid.contains(x, s - x)) visit(x, s - x);
}

// Ids and positions part ways once a split has erased regions, so a region must be looked up by
// id. An id that is not listed is a broken invariant.
std::size_t index_of(const regions::Regions& table, std::int32_t id, const char* sentence) {
  for (std::size_t i = 0; i < table.regions.size(); ++i)
    if (table.regions[i].id == id) return i;
  util::invariant_failed(sentence);
}

// Carries out one split at a time on the context and table it refers to, which must outlive it.
// During a split, region -2 marks cells of the old region outside the blob and -3 those inside it.
// A start_owner of -3 means the cell has already been queued.
class Splitter {
 public:
  Splitter(regions::RegionsContext& c, x87::Gaussian& g, regions::Regions& t) : c_(c), g_(g), t_(t) {}

  void split(std::size_t index) {
    grid::RmgGrid& grid = c_.grid;
    grid::RmgScratch& scratch = c_.scratch;
    const std::int32_t r = t_.regions[index].id;
    const std::int32_t n = t_.regions[index].size;
    std::vector<Cell> cells = std::move(t_.regions[index].cells);
    t_.regions[index].cells.clear();
    for (grid::ScratchCell& s : scratch.cells) s.start_owner = -1;
    for (const auto& [x, y] : cells) scratch.get(x, y).region = -2;

    // The blob aims at an eighth to a third of the region: 800 cells give a target from 100 to
    // 266. Under 8 cells the target can be 0, and then nothing is grown.
    const std::int32_t target = c_.rng.uniform(n / 8, n / 3);
    const Cell seed =
        cells.at(static_cast<std::size_t>(c_.rng.uniform(0, static_cast<std::int32_t>(cells.size()) - 1)));
    const std::int32_t sx = seed.first;
    const std::int32_t sy = seed.second;
    const auto before = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    // The start_owner mark lets a cell enter only once, so the queue never holds more than the
    // region's cells and this capacity is ample.
    util::native_heap::NativeHeap<Entry> heap(2 * static_cast<std::size_t>(std::max(n, 0)) + 10);
    scratch.get(sx, sy).start_owner = -3;
    heap.push(Entry{0.0f, sx, sy}, before);
    Entry current = *heap.pop(before);
    // The preferred direction of growth starts anywhere on the circle.
    X87Value theta = X87Chop53::mul(x87::load_word(c_.rng.next_word()), value(kTwoPiScale));

    if (target > 0) {
      std::int32_t count = 0;
      const X87Value pi = value(kPi);
      const X87Value two_pi = value(2.0 * kPi);
      for (;;) {
        scratch.get(current.x, current.y).region = -3;
        for (const auto& [dx, dy] : kSides) {
          const std::int32_t nx = current.x + dx;
          const std::int32_t ny = current.y + dy;
          const grid::GridCell* g = grid.get(nx, ny);
          if (g == nullptr) continue;
          grid::ScratchCell& s = scratch.get(nx, ny);
          // Leaves out cells of other regions, cells already queued and cells that no longer hold
          // clear ground.
          if (s.region != -2 || s.start_owner == -3 || !(g->tile == 0 || g->tile == grid::kNoTile)) continue;
          const std::int32_t ddx = nx - sx;
          const std::int32_t ddy = ny - sy;
          const X87Value dist = x87::approx_sqrt(value(ddx * ddx + ddy * ddy));
          X87Value a = value(kPi / 2.0);
          // The seed's own column would divide by zero and keeps the quarter turn set above.
          // Elsewhere the arctangent covers only half the circle, so cells to the left get pi
          // added: an offset of (-1, 0) gives pi, and (1, -1) gives pi / 4.
          if (nx != sx) {
            auto q = X87Chop53::div(value(ddy), value(ddx));
            if (!q) util::invariant_failed("generator values stay inside binary64");
            a = util::direction_tables::native_angle::native_atan_from_table(X87Chop53::neg(*q));
            if (ddx < 0) a = X87Chop53::add(a, pi);
          }
          // Reduces the angle to the shorter way round, from 0 to pi. The direction drifts without
          // bound, so whole turns are taken off first; a difference of 5.0 then becomes about
          // 1.28.
          X87Value diff = X87Chop53::sub(a, theta);
          if (below(diff, X87Value::zero())) diff = X87Chop53::neg(diff);
          while (!below(diff, two_pi)) diff = X87Chop53::sub(diff, two_pi);
          if (below(pi, diff)) diff = X87Chop53::sub(two_pi, diff);
          const X87Value u = X87Chop53::mul(x87::load_word(c_.rng.next_word()), x87::unit_scale());
          // The cell with the lowest key grows first. Chance adds up to 2.5, a wrong direction up
          // to about 4.7, and distance 0.15 per cell. With u 0.4, diff 1 and dist 10 the key is 1
          // + 1.5 + 1.5 = 4. It is fixed at queueing time and does not follow later turns.
          const X87Value key =
              X87Chop53::add(X87Chop53::add(X87Chop53::mul(u, value(2.5)), X87Chop53::mul(value(1.5), diff)),
                             X87Chop53::mul(value(0.15), dist));
          s.start_owner = -3;
          heap.push(Entry{std::bit_cast<float>(X87Chop53::store_f32_masked_chop(key)), nx, ny}, before);
        }
        // The direction wanders after each grown cell, which bends the blob. The draw comes before
        // the pop, so it is taken even when the queue turns out empty.
        theta = X87Chop53::add(theta, X87Chop53::mul(value(g_.next(c_.rng)), value(kPi / 8.0)));
        const auto next = heap.pop(before);
        // The clear cells in reach may run out before the target is met.
        if (!next) break;
        current = *next;
        if (++count == target) break;
      }
    }
    // Clears the queue marks. The cells still waiting in the heap then join the blob, which fills
    // out its rim beyond the target.
    for (grid::ScratchCell& s : scratch.cells) s.start_owner = -1;
    while (const auto rest = heap.pop(before)) scratch.get(rest->x, rest->y).region = -3;

    // Pieces, from the last cell back.
    std::vector<std::int32_t> created;
    for (std::size_t k = cells.size(); k-- > 0;) {
      const auto [cx, cy] = cells[k];
      const std::int32_t m = scratch.get(cx, cy).region;
      // An id of zero or more means that an earlier fill has reached this cell.
      if (m >= -1) continue;
      RmgRegion piece;
      piece.id = t_.next_id++;
      const grid::GridCell& g = *grid.get(cx, cy);
      // The cell that starts the fill decides water and level for the whole piece.
      piece.is_water = c_.tiles.is_water_shore_or_waterfall(static_cast<std::int32_t>(g.tile));
      piece.level = g.level;
      scratch.get(cx, cy).region = piece.id;
      piece.cells.push_back(cells[k]);
      std::vector<Cell> stack = {cells[k]};
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        for (const auto& [dx, dy] : kNeighbours) {
          const std::int32_t nx = px + dx;
          const std::int32_t ny = py + dy;
          if (!grid.contains(nx, ny) || scratch.get(nx, ny).region != m) continue;
          // Renumbering on discovery, not on removal from the stack, keeps a cell from being
          // listed twice.
          scratch.get(nx, ny).region = piece.id;
          const Cell reached{static_cast<std::int16_t>(nx), static_cast<std::int16_t>(ny)};
          piece.cells.push_back(reached);
          stack.push_back(reached);
        }
      }
      piece.size = static_cast<std::int32_t>(piece.cells.size());
      created.push_back(piece.id);
      t_.regions.push_back(std::move(piece));
    }

    std::vector<std::int32_t> merged;
    const auto is_merged = [&](std::int32_t id) { return std::find(merged.begin(), merged.end(), id) != merged.end(); };
    for (std::size_t k = created.size(); k-- > 0;) {
      const std::int32_t pid = created[k];
      if (is_merged(pid)) continue;
      const std::size_t pi = index_of(t_, pid, "split piece is listed");
      // Indexed by id, so each neighbour counts once and they are read in rising id order.
      std::vector<bool> touching(static_cast<std::size_t>(t_.next_id), false);
      for (const auto& [x, y] : t_.regions[pi].cells) {
        for (const auto& [dx, dy] : kNeighbours) {
          if (!grid.contains(x + dx, y + dy)) continue;
          const std::int32_t q = scratch.get(x + dx, y + dy).region;
          if (q >= 0 && q != pid && static_cast<std::size_t>(q) < touching.size()) touching[q] = true;
        }
      }
      std::optional<std::int32_t> low;
      std::optional<std::int32_t> high;
      std::int32_t best_size = -1;
      std::optional<std::int32_t> merge_target;
      std::uint8_t target_level = 0;
      for (std::size_t q = 0; q < touching.size(); ++q) {
        if (!touching[q] || is_merged(static_cast<std::int32_t>(q))) continue;
        const auto it = std::find_if(t_.regions.begin(), t_.regions.end(),
                                     [&](const RmgRegion& r) { return r.id == static_cast<std::int32_t>(q); });
        if (it == t_.regions.end()) continue;
        const std::int32_t level = static_cast<std::int8_t>(it->level);
        low = low ? std::min(*low, level) : level;
        high = high ? std::max(*high, level) : level;
        // Water neighbours count toward the level range but cannot take in a piece. Among equal
        // sizes the lowest id wins.
        if (it->size > best_size && !it->is_water) {
          best_size = it->size;
          merge_target = it->id;
          target_level = it->level;
        }
      }
      const std::int32_t mn = low.value_or(-1);
      const std::int32_t mx = high.value_or(-1);
      // Candidate levels keep steps of 4 to the neighbours. With all of them at 4 the choice is 0
      // or 8; with 0 and 4 it is either of those; with 0 and 8 only 4 is left. Other spreads offer
      // nothing, and the piece keeps its level.
      std::vector<std::int32_t> levels;
      if (mx == mn) {
        if (mn <= 3) {
          levels = {mn + 4};
        } else if (mn <= 7) {
          levels = {mn - 4, mn + 4};
        } else {
          levels = {mn - 4};
        }
      } else if (mx - mn == 4) {
        levels = {mx, mn};
      } else if (mx - mn == 8) {
        levels = {(mx + mn) / 2};
      }
      // Map types 3 and 4 never lower a piece to level 0.
      if (c_.map_type == 3 || c_.map_type == 4) std::erase(levels, 0);

      RmgRegion& piece = t_.regions[pi];
      const std::int32_t old = piece.level;
      if (piece.size > kSmallPiece) {
        if (!levels.empty()) {
          const std::int32_t chosen =
              levels[static_cast<std::size_t>(c_.rng.uniform(0, static_cast<std::int32_t>(levels.size()) - 1))];
          piece.level = static_cast<std::uint8_t>(chosen);
          // Shifting by the difference keeps height steps inside the piece: a cell one above the
          // old level ends one above the new one.
          shift_region_level(grid, scratch, pid, chosen - old);
        } else {
          // Draws a word and drops it, so a large piece moves the generator on even without a
          // level to choose.
          c_.rng.next_word();
        }
      } else if (merge_target) {
        piece.level = target_level;
        // Has to run while the scratch still carries the piece's own id; after the renumbering
        // below it would find no cells.
        shift_region_level(grid, scratch, pid, static_cast<std::int32_t>(target_level) - old);
        const std::size_t ti = index_of(t_, *merge_target, "neighbour is listed");
        const std::vector<Cell> moved = t_.regions[pi].cells;
        for (std::size_t m = moved.size(); m-- > 0;) {
          // The order of the list matters, since a later split picks its seed by position in it.
          t_.regions[ti].cells.push_back(moved[m]);
          ++t_.regions[ti].size;
          scratch.get(moved[m].first, moved[m].second).region = *merge_target;
        }
        merged.push_back(pid);
      }
    }
    // Erasing waits until here because the positions found in the loop above must stay valid.
    std::erase_if(t_.regions, [&](const RmgRegion& region) { return region.id == r || is_merged(region.id); });
  }

 private:
  regions::RegionsContext& c_;
  x87::Gaussian& g_;
  regions::Regions& t_;
};

}  // namespace

// Twice the map area times a share between 0.05 and 0.55 for sizes from 0 to 100. Size 50 on a 100
// by 100 map gives 0.3 * 10000 * 2, about 6000 cells; each step is chopped, so the result can fall
// just short.
std::int32_t size_limit(std::int32_t region_size, std::int32_t width, std::int32_t height) {
  X87Value t = X87Chop53::mul(value(region_size), value(0.005));
  t = X87Chop53::add(t, value(0.05));
  t = X87Chop53::mul(t, value(height));
  t = X87Chop53::mul(t, value(width));
  return X87Chop53::ftol_f64_low_masked(x87::store_f64(X87Chop53::add(t, t)));
}

void shift_region_level(grid::RmgGrid& grid, const grid::RmgScratch& scratch, std::int32_t region, std::int32_t delta) {
  walk_map(grid, [&](std::int32_t x, std::int32_t y) {
    if (scratch.get(x, y).region != region) return;
    grid::GridCell& cell = *grid.get_mut(x, y);
    // Adding modulo 2^32 and keeping the low byte handles negative shifts: level 6 with -4 gives
    // 2.
    cell.level = static_cast<std::uint8_t>(cell.level + static_cast<std::uint32_t>(delta));
  });
}

void split_oversized(regions::RegionsContext& context, x87::Gaussian& gaussian, regions::Regions& table,
                     std::int32_t region_size, std::int32_t width, std::int32_t height) {
  // Sizes and cell lists are rebuilt from the scratch, which is taken as the truth. This pass uses
  // the region number as a position in the table, so on entry ids and positions must match.
  for (RmgRegion& region : table.regions) {
    region.cells.clear();
    region.size = 0;
  }
  const grid::RmgScratch& scratch = context.scratch;
  for (std::size_t j = scratch.cells.size(); j-- > 0;) {
    const grid::ScratchCell& cell = scratch.cells[j];
    if ((cell.x == 0 && cell.y == 0) || cell.region < 0 ||
        static_cast<std::size_t>(cell.region) >= table.regions.size())
      continue;
    RmgRegion& region = table.regions[static_cast<std::size_t>(cell.region)];
    region.cells.push_back(Cell{cell.x, cell.y});
    ++region.size;
  }
  const std::int32_t limit = size_limit(region_size, width, height);
  // Indexed by id. A region once found within the limit is not looked at again, even if merged
  // pieces make it larger later.
  std::vector<bool> done;
  Splitter splitter(context, gaussian, table);
  for (;;) {
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < table.regions.size(); ++i) {
      const RmgRegion& region = table.regions[i];
      if (region.is_water) continue;
      const auto id = static_cast<std::size_t>(region.id);
      if (id < done.size() && done[id]) continue;
      if (region.size > limit) {
        chosen = i;
        break;
      }
      if (id >= done.size()) done.resize(id + 1, false);
      done[id] = true;
    }
    if (!chosen) return;
    // The split reorders the table, so the search starts over from the first region.
    splitter.split(*chosen);
  }
}

}  // namespace map::rmg::region_split
