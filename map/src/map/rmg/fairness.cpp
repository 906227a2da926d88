/*
 * Measures a map per start and reduces each measure to its smallest and largest value over the
 * starts. The measure function fills a FairnessReport from the grid through FairCtx; readout,
 * is_fair, is_acceptable and score then work from the report alone, in integer arithmetic. Ratios
 * are in thousandths, and a measure whose maximum is 0 counts as even, since no start has more
 * than another.
 */
#include "map/rmg/fairness.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "map/rmg/grid.h"
#include "map/rmg/tiberium.h"
#include "map/rmg/tiles.h"

namespace map::rmg::fairness {

namespace {

constexpr std::int32_t kRoomRadius = 9;
constexpr std::int32_t kSeaRadius = 22;

std::int64_t distance_sq(Start a, std::int32_t x, std::int32_t y) {
  const std::int64_t dx = static_cast<std::int64_t>(a.first) - x;
  const std::int64_t dy = static_cast<std::int64_t>(a.second) - y;
  return dx * dx + dy * dy;
}

std::int64_t clamp_score(std::int64_t v) { return std::clamp<std::int64_t>(v, 0, 1000); }
std::int64_t ratio_score(std::int64_t min, std::int64_t max) { return max < 1 ? 1000 : clamp_score(min * 1000 / max); }

std::int64_t percentage(std::int64_t min, std::int64_t max) {
  if (max < 1) return 100;
  // Works in thousandths and then drops the last digit, so the result is rounded down: 5 of 6
  // gives 833, then 83.
  return clamp_score(min * 1000 / max) / 10;
}

std::int64_t isqrt(std::int64_t n) {
  if (n <= 0) return 0;
  // The floating-point root is just an estimate; the two loops move it to the exact floor.
  std::int64_t r = static_cast<std::int64_t>(std::sqrt(static_cast<long double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

std::pair<std::int64_t, std::int64_t> min_max(const std::vector<std::int64_t>& values) {
  if (values.empty()) return {0, 0};
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  return {*lo, *hi};
}

}  // namespace

bool FairCtx::in_play(std::int32_t x, std::int32_t y) const {
  const grid::GridCell* cell = grid.get(x, y);
  if (cell == nullptr) return false;
  const std::int32_t level = static_cast<std::int8_t>(cell->level);
  const std::int32_t sx = static_cast<std::int16_t>(x);
  const std::int32_t sy = static_cast<std::int16_t>(y);
  // s runs down the screen and d across it, so the rectangle becomes two bounds on each. With
  // map_width 84, a local rectangle of {2, 5, 80, 60} and level 0, a flat cell needs -80 < d < 80
  // and 94 < s <= 216. Each level shifts the s range by 1.
  const std::int64_t s = static_cast<std::int64_t>(sx) + sy;
  const std::int64_t d = static_cast<std::int64_t>(sx) - sy;
  std::int64_t base = static_cast<std::int64_t>(map_width) + level;
  // This shuts ramps out of the topmost diagonal. In the same example a flat cell at s = 95 is in
  // play, but a ramp there has base 85 and fails 95 > 95; a ramp at s = 96 passes.
  if (cell->ramp != 0 && s < static_cast<std::int64_t>(map_width) + level + 2 * local_top + 4) ++base;
  return d > 2 * static_cast<std::int64_t>(local_left) - map_width &&
         d < 2 * (static_cast<std::int64_t>(local_width) + local_left) - map_width && s > base + 2 * local_top &&
         s <= base + 2 * (static_cast<std::int64_t>(local_height) + local_top) + 2;
}

bool FairCtx::takes_ore(std::int32_t x, std::int32_t y) const {
  if (!in_play(x, y)) return false;
  // The dereference relies on in_play having rejected cells without a grid entry.
  const grid::GridCell& cell = *grid.get(x, y);
  return (cell.tile == 0 || cell.tile == grid::kNoTile) && cell.ramp == 0 && cell.overlay == -1 && cell.occupied == 0 &&
         cell.reserved == 0 && scratch.get(x, y).in_start_area == 0;
}

// Both overlay ranges span 12 types, and data is the zero-based density: data 11 is worth 24 as
// gems and 12 as ore.
std::int64_t ore_value(std::int32_t overlay, std::uint8_t data) {
  if (overlay >= tiberium::kGemBase && overlay < tiberium::kGemBase + 12)
    return 2 * (static_cast<std::int64_t>(data) + 1);
  if (overlay >= tiberium::kOreBase && overlay < tiberium::kOreBase + 12) return static_cast<std::int64_t>(data) + 1;
  return 0;
}

std::pair<bool, std::size_t> owner(std::span<const Start> starts, std::int32_t x, std::int32_t y, Ring ring) {
  if (starts.empty()) return {false, 0};
  std::size_t best = 0;
  std::int64_t best_d = distance_sq(starts[0], x, y);
  for (std::size_t k = 1; k < starts.size(); ++k) {
    const std::int64_t d = distance_sq(starts[k], x, y);
    // The strict comparison leaves a tie with the lower index.
    if (d < best_d) {
      best_d = d;
      best = k;
    }
  }
  const std::int64_t inner = static_cast<std::int64_t>(ring.inner) * ring.inner;
  const std::int64_t outer = static_cast<std::int64_t>(ring.outer) * ring.outer;
  // Both ends are inclusive and compared as squares: 49 to 576 for the inner ring, 625 to 1936 for
  // the outer. A cell at a squared distance of 600 falls between them and counts for neither.
  return {inner <= best_d && best_d <= outer, best};
}

std::vector<std::int64_t> ore_by_start(const FairCtx& ctx, std::span<const Start> starts, Ring ring) {
  std::vector<std::int64_t> values(starts.size(), 0);
  for (std::size_t k = 0; k < starts.size(); ++k) {
    square(starts[k], ring.outer, [&](std::int32_t x, std::int32_t y) {
      const auto [in_ring, nearest] = owner(starts, x, y, ring);
      // The squares of nearby starts overlap; the nearest-start test credits a shared cell to one
      // start only, so no ore is counted twice.
      if (!in_ring || nearest != k || !ctx.in_play(x, y)) return;
      const grid::GridCell& cell = *ctx.grid.get(x, y);
      values[k] += ore_value(cell.overlay, cell.overlay_data);
    });
  }
  return values;
}

FairnessReport measure(const FairCtx& ctx, std::span<const Start> starts, std::int32_t players, std::uint64_t missing,
                       bool sea_access, bool base_room) {
  FairnessReport report;
  // With fewer than two starts the closest distance stays 0, which fails the spacing test whenever
  // cells_per_player is positive.
  if (starts.size() >= 2) {
    report.closest_starts_sq = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < starts.size(); ++i)
      for (std::size_t j = i + 1; j < starts.size(); ++j)
        report.closest_starts_sq =
            std::min(report.closest_starts_sq, distance_sq(starts[i], starts[j].first, starts[j].second));
  }

  const grid::RmgGrid& grid = ctx.grid;
  std::int64_t in_play = 0;
  const auto side = static_cast<std::int32_t>(grid.side());
  for (std::int32_t y = 0; y < side; ++y)
    for (std::int32_t x = 0; x < side; ++x)
      if (ctx.in_play(x, y)) ++in_play;
  report.cells_per_player = in_play / (players < 2 ? 1 : players);

  std::tie(report.ore_min, report.ore_max) = min_max(ore_by_start(ctx, starts, kInnerRing));
  std::tie(report.expansion_min, report.expansion_max) = min_max(ore_by_start(ctx, starts, kOuterRing));

  std::vector<std::int64_t> room;
  std::vector<std::int64_t> sea;
  for (const Start& start : starts) {
    std::int64_t r = 0;
    square(start, kRoomRadius, [&](std::int32_t x, std::int32_t y) {
      if (!ctx.in_play(x, y)) return;
      const grid::GridCell& cell = *grid.get(x, y);
      // Room counts bare, flat ground and the pave tile in a square of 19 by 19, so 361 is the
      // most a start can reach. Unlike takes_ore, it ignores the occupied and reserved marks.
      const bool clear = cell.tile == 0 || cell.tile == grid::kNoTile ||
                         (ctx.tiles.pave != tiles::kNoSet && cell.tile == static_cast<std::uint32_t>(ctx.tiles.pave));
      if (cell.ramp == 0 && cell.overlay == -1 && clear) ++r;
    });
    room.push_back(r);
    std::int64_t s = 0;
    square(start, kSeaRadius, [&](std::int32_t x, std::int32_t y) {
      if (!ctx.in_play(x, y)) return;
      const grid::GridCell& cell = *grid.get(x, y);
      if (cell.tile != 0 && cell.tile != grid::kNoTile &&
          ctx.tiles.is_water_shore_or_waterfall(static_cast<std::int32_t>(cell.tile)))
        ++s;
    });
    sea.push_back(s);
  }
  std::tie(report.room_min, report.room_max) = min_max(room);
  std::tie(report.sea_min, report.sea_max) = min_max(sea);
  report.missing_starts = static_cast<std::int64_t>(missing);
  report.sea_access = sea_access;
  report.base_room = base_room;
  return report;
}

FairnessReadout FairnessReport::readout() const {
  FairnessReadout r;
  r.ore = percentage(ore_min, ore_max);
  r.expansion = percentage(expansion_min, expansion_max);
  r.room = percentage(room_min, room_max);
  r.sea = percentage(sea_min, sea_max);
  // This is 100 times the closest distance over the square root of the cells per player. A
  // distance of 30 (squared 900) with 2500 cells each gives isqrt(3600) = 60, which is exactly the
  // limit is_fair sets.
  r.spacing = cells_per_player < 1 ? 100 : isqrt(closest_starts_sq * 10000 / cells_per_player);
  r.sea_shown = sea_max > 0;
  return r;
}

bool FairnessReport::is_fair() const {
  const std::int64_t spread = 36 * cells_per_player;
  // Passes when the squared distance is at least 0.36 of the cells per player: 900 against 2500
  // gives 90000000 / 90000 = 1000, just enough.
  const bool spacing = spread < 1 || closest_starts_sq * 100000 / spread >= 1000;
  const bool ore = ore_max < 1 || ore_min * 1000 / ore_max >= 850;
  const bool expansion = expansion_max < 1 || expansion_min * 1000 / expansion_max >= 850;
  const bool room = ratio_score(room_min, room_max) >= 600;
  // Sea counts only when sea access was asked for and some start has water near; the poorest start
  // then needs half of the richest one's.
  const bool sea = !(sea_access && sea_max >= 1 && sea_min * 1000 / sea_max < 500);
  return spacing && ore && expansion && room && sea && missing_starts == 0;
}

bool FairnessReport::is_acceptable() const {
  if (!is_fair()) return false;
  // Evenness alone would accept starts that are equally cramped, hence the absolute floor of 216
  // free cells out of 361.
  return !base_room || (ratio_score(room_min, room_max) >= 800 && room_min >= 216);
}

std::int64_t FairnessReport::score() const {
  const std::int64_t spread = 36 * cells_per_player;
  const std::int64_t spacing = spread < 1 ? 1000 : clamp_score(closest_starts_sq * 100000 / spread);
  const std::int64_t room = ratio_score(room_min, room_max);
  std::int64_t total = spacing + ratio_score(ore_min, ore_max) + ratio_score(expansion_min, expansion_max) + room;
  if (sea_access) total += ratio_score(sea_min, sea_max);
  // Base room counts the room ratio a second time and adds a term that is full from 216 cells: 108
  // cells add 500.
  if (base_room) total += room + std::min<std::int64_t>(room_min * 1000 / 216, 1000);
  // The other terms add up to at most 7000, so one missing start outweighs them all.
  return total - missing_starts * 1000000;
}

}  // namespace map::rmg::fairness
