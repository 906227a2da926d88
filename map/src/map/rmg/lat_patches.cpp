/*
 * Scatters ground patches in two layers: run writes per-cell chances into the scratch grid, then
 * walks the map rolling against them, and a hit draws a Gaussian size and hands its origin to
 * place_patch. That function spreads through a priority queue until the size is reached or no open
 * neighbour is left. The result depends on the exact sequence of draws from the shared generator,
 * so a draw added, dropped or moved changes what follows. start_owner in the scratch cells tells
 * which patch last queued a cell.
 */
#include "map/rmg/lat_patches.h"

#include <algorithm>
#include <array>
#include <bit>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"
#include "util/native_heap.h"

namespace map::rmg::lat_patches {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// place_patch draws one random word per accepted neighbour, so another order here would pair the
// words with other cells and change the patches.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 8> kNeighbours = {
    {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}}};
constexpr std::uint64_t kHundredthBits = 0x3F847AE147AE147Bull;  // 0.01
constexpr std::uint64_t kFiftiethBits = 0x3F947AE147AE147Bull;   // 0.02

X87Value value(double d) { return x87::load_f64(d); }
X87Value bits(std::uint64_t b) { return *X87Chop53::load_f64(b); }
std::int32_t ftol(const X87Value& v) { return X87Chop53::ftol_f64_low_masked(x87::store_f64(v)); }
bool below(const X87Value& a, const X87Value& b) { return X87Chop53::compare(a, b) == std::strong_ordering::less; }

struct Entry {
  float key = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};

template <class Visit>
void walk_map(const grid::RmgGrid& grid, Visit&& visit) {
  const std::int32_t mw = grid.map_width();
  const std::int32_t limit = grid.diamond_limit();
  for (std::int32_t s = mw + 1; s <= limit; ++s)
    for (std::int32_t x = std::max(0, (s - mw) / 2); x <= s; ++x)
      if (grid.contains(x, s - x)) visit(x, s - x);
}

bool eligible(const grid::GridCell& cell) { return (cell.tile == 0 || cell.tile == grid::kNoTile) && cell.ramp == 0; }

// Identifies a patch by its origin, unique while x stays below the stride. For cells from walk_map
// it cannot be 0, the cleared value, because x + y is at least the map width plus 1 there.
std::int32_t mark_of(const grid::RmgGrid& grid, std::int32_t x, std::int32_t y) {
  const auto stride = static_cast<std::int64_t>(std::max<std::uint64_t>(grid.side(), 512));
  return static_cast<std::int32_t>(x + y * stride);
}

// A Gaussian draw g * scale + mean until it lies in lo..=hi.
std::int32_t patch_size(PatchContext& c, double scale, const X87Value& mean, double lo, double hi) {
  // Sizes outside the bounds are drawn again rather than clamped, so they do not pile up at the
  // limits. The bounds themselves pass, and the fraction is cut off: 12.9 gives 12.
  for (;;) {
    const X87Value s = X87Chop53::add(X87Chop53::mul(value(c.gaussian.next(c.rng)), value(scale)), mean);
    if (!below(s, value(lo)) && !below(value(hi), s)) return ftol(s);
  }
}

}  // namespace

std::int32_t mean_draw(rng::RmgRng& rng) {
  for (;;) {
    // The scaled word adds 0 to about 21 to the base of 20, and the fraction is dropped: a word of
    // 0x80000000 gives 30.5, hence 30. Should 41 come out, it is drawn again.
    const std::int32_t c =
        ftol(X87Chop53::add(X87Chop53::mul(x87::load_word(rng.next_word()), bits(kMeanScaleBits)), value(20.0)));
    if (c <= 40) return c;
  }
}

void place_patch(PatchContext& context, std::int32_t x, std::int32_t y, std::int32_t tile, std::int32_t count,
                 std::int32_t mark) {
  if (count <= 0) return;
  grid::RmgGrid& grid = context.grid;
  const auto before = [](const Entry& a, const Entry& b) { return a.key < b.key; };
  util::native_heap::NativeHeap<Entry> heap(static_cast<std::size_t>(count) * 10);
  // Cells are marked when queued, not when painted, so a cell reached from several sides enters
  // the queue once. Marks of earlier patches differ from this one and need no clearing in between.
  context.scratch.get(x, y).start_owner = mark;
  heap.push(Entry{0.0f, x, y}, before);
  std::int32_t painted = 0;
  while (auto entry = heap.pop(before)) {
    const std::int32_t h = entry->x;
    const std::int32_t l = entry->y;
    // The origin is painted without the checks its neighbours get below, so the caller must have
    // made sure that it is open ground.
    if (grid::GridCell* cell = grid.get_mut(h, l)) cell->tile = static_cast<std::uint32_t>(tile);
    for (const auto& [dx, dy] : kNeighbours) {
      const std::int32_t u = h + dx;
      const std::int32_t t = l + dy;
      const grid::GridCell* n = grid.get(u, t);
      if (n == nullptr || !(n->tile == 0 || n->tile == grid::kNoTile) || n->ramp != 0 || n->overlay != -1 ||
          n->occupied != 0)
        continue;
      grid::ScratchCell& s = context.scratch.get(u, t);
      if (s.start_owner == mark) continue;
      const std::uint32_t word = context.rng.next_word();
      // Distance is taken from the patch origin, not from the cell just painted, which keeps the
      // patch roughly round. Unsigned arithmetic keeps the squares free of signed overflow.
      const auto ddx = static_cast<std::uint32_t>(u - x);
      const auto ddy = static_cast<std::uint32_t>(t - y);
      const float key =
          std::bit_cast<float>(x87::jittered_distance_key(static_cast<std::int32_t>(ddx * ddx + ddy * ddy), word));
      s.start_owner = mark;
      heap.push(Entry{key, u, t}, before);
    }
    // The test comes after the neighbours were queued, so the last cell still uses up its random
    // words. Leaving earlier would shift the draws of later patches.
    if (++painted == count) break;
  }
}

void run(PatchContext& context, std::int32_t theater, std::int32_t vegetation) {
  grid::RmgGrid& grid = context.grid;
  grid::RmgScratch& scratch = context.scratch;
  const tiles::TileIds& tiles = context.tiles;
  if (theater != 0) {
    walk_map(grid, [&](std::int32_t x, std::int32_t y) {
      scratch.get(x, y).green_chance = 0.001;
      scratch.get(x, y).sand_chance = 0.005;
    });
    // The field may still hold owners from other steps, and such a value could equal a patch mark
    // and block a cell.
    for (grid::ScratchCell& cell : scratch.cells) cell.start_owner = 0;
    walk_map(grid, [&](std::int32_t x, std::int32_t y) {
      const grid::GridCell& cell = *grid.get(x, y);
      if (!eligible(cell) || scratch.get(x, y).in_start_area != 0) return;
      const X87Value u = value(context.rng.next_unit());
      if (!below(u, value(scratch.get(x, y).sand_chance))) return;
      // Outside theater 0 just rough ground is laid, 4 to 60 cells per patch around a mean of 20.
      const std::int32_t size = patch_size(context, 15.0, value(20.0), 4.0, 60.0);
      place_patch(context, x, y, tiles.rough, size, mark_of(grid, x, y));
    });
    return;
  }

  // With vegetation 50, c1 is 0.5, so rough ground starts on about 0.01 of the ordinary cells and
  // 0.1 of the shore cells. Vegetation 0 gives no rough patches by this route.
  const X87Value c1 = X87Chop53::mul(X87Chop53::load_i32(vegetation), bits(kHundredthBits));
  const double low = x87::store_f64(X87Chop53::mul(c1, bits(kFiftiethBits)));
  const double high = x87::store_f64(X87Chop53::mul(X87Chop53::mul(c1, bits(kFiftiethBits)), value(10.0)));
  walk_map(grid, [&](std::int32_t x, std::int32_t y) {
    const auto tile = static_cast<std::int64_t>(grid.get(x, y)->tile);
    grid::ScratchCell& s = scratch.get(x, y);
    if (tile >= tiles.shore && tile < static_cast<std::int64_t>(tiles.shore) + 42) {
      s.rough_chance = high;
      s.green_chance = 0.0;
      s.sand_chance = 0.005;
    } else if (s.sand_chance == 0.0) {
      // A sand chance of 0 is taken as not set yet; cells that already carry another value keep
      // their chances.
      s.rough_chance = low;
      s.green_chance = 0.005;
      s.sand_chance = 0.005;
    }
  });
  for (grid::ScratchCell& cell : scratch.cells) cell.start_owner = 0;
  const std::int32_t m_rough = mean_draw(context.rng);
  const std::int32_t m_sand = mean_draw(context.rng);
  const std::int32_t m_green = mean_draw(context.rng);
  walk_map(grid, [&](std::int32_t x, std::int32_t y) {
    const grid::GridCell& cell = *grid.get(x, y);
    const grid::ScratchCell& s = scratch.get(x, y);
    if (!eligible(cell) || s.in_start_area != 0 || cell.overlay != -1 || cell.occupied != 0) return;
    std::int32_t tile = 0;
    std::int32_t mean = 0;
    // Each kind gets a fresh draw, made just when the kinds before it failed. With a rough chance
    // of 0.01 and a sand chance of 0.005, sand therefore comes up on 0.99 * 0.005 = 0.00495 of the
    // cells.
    if (below(value(context.rng.next_unit()), value(s.rough_chance))) {
      tile = tiles.rough;
      mean = m_rough;
    } else if (below(value(context.rng.next_unit()), value(s.sand_chance))) {
      tile = tiles.sand;
      mean = m_sand;
    } else if (below(value(context.rng.next_unit()), value(s.green_chance))) {
      tile = tiles.green;
      mean = m_green;
    } else {
      return;
    }
    const std::int32_t size = patch_size(context, 20.0, X87Chop53::load_i32(mean), 4.0, 80.0);
    place_patch(context, x, y, tile, size, mark_of(grid, x, y));
  });
}

}  // namespace map::rmg::lat_patches
