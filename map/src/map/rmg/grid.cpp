/*
 * Turns a player count and two size indices into a playable size, then lays out the grid and
 * scratch stores for it. The interpolation runs through the x87 helpers, so each cut in precision
 * is part of the result. Both stores derive the same side and diamond limit from one width and
 * height, and phases that read them side by side rely on that. RmgGrid answers an outside cell
 * with one shared dummy, while RmgScratch checks only that the slot lies in its buffer.
 */
#include "map/rmg/grid.h"

#include <algorithm>
#include <array>

#include "map/rmg/options.h"
#include "map/rmg/x87.h"
#include "util/ascii.h"
#include "util/panic.h"

namespace map::rmg::grid {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

// The single-precision value of 1/3, as binary64.
constexpr double kThird = 0.3333333432674408;
constexpr std::array<std::int32_t, 4> kFixedSizes = {160, 250, 350, 500};

struct Endpoints {
  std::int32_t players;
  std::int32_t lo;
  std::int32_t hi;
};
constexpr std::array<Endpoints, 7> kEndpoints = {
    {{2, 70, 80}, {3, 70, 80}, {4, 70, 80}, {5, 80, 90}, {6, 90, 100}, {7, 100, 110}, {8, 100, 120}}};

std::int32_t isqrt(std::uint32_t n) {
  std::uint64_t r = 0;
  while ((r + 1) * (r + 1) <= n) ++r;
  return static_cast<std::int32_t>(r);
}

std::int32_t dimension(std::int32_t index, std::int32_t lo, std::int32_t hi) {
  // Indices 4 to 7 pick 160, 250, 350 or 500 and larger ones stay at 500, but never below hi: 120
  // players have hi = 464, so index 4 gives 464.
  if (index >= 4) return std::max(hi, kFixedSizes[static_cast<std::size_t>(std::min(index - 4, 3))]);
  const X87Value product = X87Chop53::mul(X87Chop53::load_i32(index), x87::load_f64(kThird));
  // The fraction is cut to single precision before use. With ends 70 and 80, index 1 gives 73.33,
  // truncated to 73; index 3 gives 1.00000003, cut to exactly 1, so the result is hi.
  const X87Value f = *X87Chop53::load_f32(X87Chop53::store_f32_masked_chop(product));
  const X87Value one = x87::load_f64(1.0);
  const X87Value mix = X87Chop53::add(X87Chop53::mul(X87Chop53::load_i32(lo), X87Chop53::sub(one, f)),
                                      X87Chop53::mul(X87Chop53::load_i32(hi), f));
  return X87Chop53::ftol_f64_low_masked(x87::store_f64(mix));
}

}  // namespace

std::pair<std::int32_t, std::int32_t> dimension_endpoints(std::int32_t players) {
  // Counts below 2 use the row for 2 and counts above 120 count as 120. Nine players give
  // isqrt(11250) = 106 and isqrt(16200) = 127.
  const std::int32_t p = std::clamp(players, 2, 120);
  if (players < 9) {
    const Endpoints& e = kEndpoints[static_cast<std::size_t>(p - 2)];
    return {e.lo, e.hi};
  }
  const auto up = static_cast<std::uint32_t>(p);
  return {isqrt((up * 10000u) >> 3), isqrt((up * 14400u) >> 3)};
}

std::pair<std::int32_t, std::int32_t> generated_dimensions(const options::RmgOptions& options) {
  const auto [lo, hi] = dimension_endpoints(options.num_players);
  return {dimension(options.width, lo, hi), dimension(options.height, lo, hi)};
}

MapGeometry MapGeometry::from_options(const options::RmgOptions& options) {
  const auto [w, h] = generated_dimensions(options);
  return MapGeometry{w, h};
}

RmgGrid::RmgGrid(std::int32_t width, std::int32_t height)
    : side_(static_cast<std::uint64_t>(width + height + 17)),
      map_width_(width + 4),
      diamond_limit_(width + 4 + 2 * (height + 12)) {
  // Rows are x + y, which can reach 2 * side - 2, hence twice side rows. The diamond keeps x and y
  // within 1 to side - 2, so a neighbour of a map cell still has coordinates from 0 to side - 1.
  cells_.assign(2 * side_ * side_, GridCell{});
}

std::size_t RmgGrid::index(std::int32_t x, std::int32_t y) const {
  const std::uint64_t at = static_cast<std::uint64_t>(x + y) * side_ + static_cast<std::uint64_t>(x);
  if (at >= cells_.size()) util::invariant_failed("a generator grid index lies inside the grid");
  return static_cast<std::size_t>(at);
}

GridCell& RmgGrid::cell_native(std::int32_t x, std::int32_t y) {
  const auto x16 = static_cast<std::int16_t>(x);
  const auto y16 = static_cast<std::int16_t>(y);
  // The test sees the coordinates after the cut to 16 bits, whereas cell_ref tests the full
  // values. The dummy is not reset here, so what one caller writes to it the next outside lookup
  // reads.
  if (contains(x16, y16)) return cells_[index(x16, y16)];
  dummy_x_ = x16;
  dummy_y_ = y16;
  return dummy_;
}

CellRef RmgGrid::cell_ref(std::int32_t x, std::int32_t y) {
  const auto x16 = static_cast<std::int16_t>(x);
  const auto y16 = static_cast<std::int16_t>(y);
  if (contains(x, y)) return CellRef{false, x16, y16};
  dummy_x_ = x16;
  dummy_y_ = y16;
  return CellRef{true, x16, y16};
}

RmgScratch RmgScratch::from_geometry(std::int32_t width, std::int32_t height) {
  RmgScratch scratch;
  scratch.side_ = static_cast<std::uint64_t>(width + height + 17);
  scratch.map_width_ = width + 4;
  scratch.diamond_limit_ = width + 4 + 2 * (height + 12);
  const std::uint64_t side = scratch.side_;
  scratch.cells.assign(side * side, ScratchCell{});
  for (std::uint64_t y = 0; y < side; ++y) {
    for (std::uint64_t x = 0; x < side; ++x) {
      // Cells outside the diamond keep the coordinates (0, 0), which no map cell has, so later
      // passes use that pair to skip them.
      if (!in_diamond(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), scratch.map_width_,
                      scratch.diamond_limit_))
        continue;
      ScratchCell& cell = scratch.cells[y * side + x];
      cell.x = static_cast<std::int16_t>(x);
      cell.y = static_cast<std::int16_t>(y);
    }
  }
  scratch.cell_masks.assign(2 * side * side, -1);
  scratch.cell_flags.assign(2 * side * side, 1);
  return scratch;
}

std::size_t RmgScratch::index(std::int32_t x, std::int32_t y) const {
  // A bad x can still land in the buffer: x = -1 with y = 5 is the last cell of row 4. Callers
  // must test the diamond first.
  const std::int64_t at = static_cast<std::int64_t>(y) * static_cast<std::int64_t>(side_) + x;
  if (at < 0 || static_cast<std::uint64_t>(at) >= cells.size())
    util::invariant_failed("a generator scratch index lies inside the scratch");
  return static_cast<std::size_t>(at);
}

ScratchCell& RmgScratch::get(std::int32_t x, std::int32_t y) { return cells[index(x, y)]; }
const ScratchCell& RmgScratch::get(std::int32_t x, std::int32_t y) const { return cells[index(x, y)]; }

bool is_seed_selection(std::string_view file_name) {
  return file_name.size() > 3 && util::ascii::ends_with_ignore_case(file_name, ".sed");
}

}  // namespace map::rmg::grid
