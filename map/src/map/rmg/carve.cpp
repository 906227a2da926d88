/*
 * Cuts a ramp four levels deep between an upper and a lower region near a given cell.
 * try_carve_connector_at_cell reads the ring around the cell as a bit mask and tries corner ramps,
 * then jittered straight ones, then, if leniency permits, fixed straight ones, until one succeeds.
 * The carve functions test size and ground before their first write, so after a refusal the next
 * candidate can simply be tried. Past that test, Writer lays low ground, high ground, slope pieces
 * and ramp cells in this order, and later writes override earlier ones where they overlap.
 */
#include "map/rmg/carve.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <optional>

#include "map/rmg/grid.h"
#include "map/rmg/ramp.h"
#include "map/rmg/tiles.h"

namespace map::rmg::carve {
namespace {

using Kinds = std::array<std::uint8_t, 5>;

// The slanted rows, by variant: toward -x or -y, toward +x or +y.
constexpr Kinds kSouthMinus{11, 15, 15, 15, 7}, kSouthPlus{12, 16, 16, 16, 8};
// Index 0 is the cell nearest the plateau. The same slant serves two sides: kEastPlus equals
// kSouthMinus, and kEastMinus equals kNorthPlus.
constexpr Kinds kEastMinus{10, 14, 14, 14, 6}, kEastPlus{11, 15, 15, 15, 7};
constexpr Kinds kNorthMinus{9, 13, 13, 13, 5}, kNorthPlus{10, 14, 14, 14, 6};
constexpr Kinds kWestMinus{9, 13, 13, 13, 5}, kWestPlus{12, 16, 16, 16, 8};

// Holds the context and the request by reference for the length of one carve, so it must not
// outlive either.
class Writer {
 public:
  Writer(CarveContext& context, const RampRequest& request) : c_(context), r_(request) {}

  // Takes a corner and a size, unlike low and high, which take inclusive bounds: left 3 and width
  // 11 cover columns 3 to 13.
  bool carveable(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) const {
    return ramp::rect_is_carveable(c_.grid, c_.scratch, c_.bounds, {left, top, width, height}, r_.upper_region,
                                   r_.lower_region);
  }
  // Columns x0..x1 by rows y0..y1, row by row.
  void low(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    fill(x0, x1, y0, y1, r_.lower_region, r_.lower_level);
  }
  void high(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1) {
    fill(x0, x1, y0, y1, r_.upper_region, r_.upper_level);
  }
  void piece(std::int32_t p, std::int32_t x, std::int32_t y) {
    ramp::stamp_iso_block(c_.grid, c_.scratch, c_.tile_blocks, c_.tiles.slope_set_pieces + p, x, y, r_.lower_region,
                          r_.upper_level);
  }
  // A ramp cell `below` levels under the plateau; with `lower` it joins the
  // lower region.
  void ramp_cell(std::int32_t x, std::int32_t y, std::uint8_t kind, std::int32_t below, bool lower = false) {
    grid::GridCell* cell = c_.grid.get_mut(x, y);
    if (cell == nullptr) return;
    // Kinds count from 1, so kind 1 is the tile at ramp_base itself.
    cell->tile = static_cast<std::uint32_t>(c_.tiles.ramp_base + kind - 1);
    cell->sub_tile = 0;
    // The result is narrowed to a byte, so upper_level must be at least 4 for the lowest cells not
    // to wrap. The foot is flush with the low ground when lower_level is upper_level - 4.
    cell->level = static_cast<std::uint8_t>(r_.upper_level - below);
    cell->ramp = kind;
    if (lower) c_.scratch.get(x, y).region = r_.lower_region;
  }
  // Five slanted cells at 1, 2, 3, 4, 4 levels below.
  void slanted(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy, const Kinds& kinds) {
    // The region stays as the fills left it, because `lower` is not passed.
    for (std::int32_t i = 0; i < 5; ++i) ramp_cell(x + i * dx, y + i * dy, kinds[i], std::min(i + 1, 4));
  }
  // One cell for each level down: an upper_level of 6 gives 5, 4, 3 and 2. These cells go to the
  // lower region, which overrides the high fill where the ramp starts on the plateau's edge
  // column.
  void straight(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy, std::uint8_t kind) {
    for (std::int32_t i = 0; i < 4; ++i) ramp_cell(x + i * dx, y + i * dy, kind, i + 1, true);
  }
  // With equal ends there is no slanted part to place, so no coin is drawn and the random stream
  // does not move.
  bool diagonal_first(bool ends_differ) { return ends_differ && connector::jitter(c_.rng) == 1; }

 private:
  // Writes region and level together so that scratch and grid agree, and leaves tile and ramp
  // alone. Bounds in reverse order write nothing, and a cell off the grid is skipped in both.
  void fill(std::int32_t x0, std::int32_t x1, std::int32_t y0, std::int32_t y1, std::int32_t region,
            std::uint8_t level) {
    for (std::int32_t y = y0; y <= y1; ++y) {
      for (std::int32_t x = x0; x <= x1; ++x) {
        grid::GridCell* cell = c_.grid.get_mut(x, y);
        if (cell == nullptr) continue;
        c_.scratch.get(x, y).region = region;
        cell->level = level;
      }
    }
  }

  CarveContext& c_;
  const RampRequest& r_;
};

}  // namespace

// The ramp falls toward -x from an edge that runs from (x1, y1) to (x2, y2), with y2 the larger.
// Of its l + 1 rows, three at either end are left to the slope pieces, and the l - 5 between them
// are split into d slanted rows, which move the edge one column each, and n straight ones. When l
// - 5 < d the shift does not fit.
bool carve_straight_ramp_clear_west(CarveContext& context, const RampRequest& request, std::int32_t x1, std::int32_t y1,
                                    std::int32_t x2, std::int32_t y2) {
  Writer w(context, request);
  const std::int32_t d = std::abs(x2 - x1);
  const std::int32_t l = y2 - y1;
  const std::int32_t lo = std::min(x1, x2);
  const std::int32_t hi = std::max(x1, x2);
  if (!w.carveable(lo - 7, y1 - 4, d + 11, l + 9) || l - 5 < d) return false;
  // The fills meet near the middle of the edge: rows near y1 follow column x1 and rows near y2
  // follow x2. The ramp rows written later shape the actual transition.
  const std::int32_t h = (l + 1) / 2;
  w.low(lo - 7, x1 - 1, y1 - 4, y1 + h - 1);
  w.low(lo - 7, x2 - 1, y2 - h + 1, y2 + 4);
  w.high(x1, hi + 2, y1, y1 + h);
  w.high(x2, hi + 2, y2 - h + 1, y2);
  w.piece(7, x1 - 3, y1);
  w.piece(8, x2 - 3, y2 - 2);
  w.piece(9, x2 - 1, y2 - 1);
  const std::int32_t n = l - d - 5;
  const bool diagonal = w.diagonal_first(x1 != x2);
  // s and t are the start offsets of the slanted and the straight rows. For an edge from (20, 10)
  // to (21, 18), d = 1, l = 8 and n = 2, so the ramp has rows 13 to 15. Diagonal first slants row
  // 13 and starts rows 14 and 15 at column 21; otherwise rows 13 and 14 start at column 20 and row
  // 15 is slanted.
  const std::int32_t s = diagonal ? 0 : n;
  const std::int32_t t = diagonal ? d : 0;
  for (std::int32_t k = 0; k < d; ++k)
    w.slanted(x2 > x1 ? x1 + 1 + k : x1 - k, y1 + 3 + s + k, -1, 0, x2 > x1 ? kWestPlus : kWestMinus);
  for (std::int32_t k = 0; k < n; ++k) w.straight(diagonal ? x2 : x1, y1 + 3 + t + k, -1, 0, 1);
  return true;
}

// Falls toward +x. The edge is walked the other way, so (x1, y1) is the southern end, y1 must be
// the larger, and ramp rows count upwards from y1 - 3.
bool carve_straight_ramp_clear_east(CarveContext& context, const RampRequest& request, std::int32_t x1, std::int32_t y1,
                                    std::int32_t x2, std::int32_t y2) {
  Writer w(context, request);
  const std::int32_t d = std::abs(x2 - x1);
  const std::int32_t l = y1 - y2;
  const std::int32_t lo = std::min(x1, x2);
  if (!w.carveable(lo - 3, y2 - 4, d + 11, l + 9) || l - 5 < d) return false;
  const std::int32_t h = (l + 1) / 2;
  w.low(x2 + 1, x2 + 7, y2 - 4, y2 + h - 1);
  w.low(x1 + 1, x1 + 7, y1 - h, y1 + 4);
  w.high(lo - 1, x1, y1 - h, y1);
  w.high(lo - 1, x2, y2, y2 + h - 1);
  w.piece(2, x1, y1 - 2);
  w.piece(3, x2, y2);
  const std::int32_t n = l - d - 5;
  const bool diagonal = w.diagonal_first(x1 != x2);
  const std::int32_t s = diagonal ? 0 : n;
  const std::int32_t t = diagonal ? d : 0;
  // Facing +x moves the one-column correction to the other case: a shift to the east starts at x1
  // itself, a shift to the west at x1 - 1.
  for (std::int32_t k = 0; k < d; ++k)
    w.slanted(x2 > x1 ? x1 + k : x1 - 1 - k, y1 - 3 - s - k, 1, 0, x2 > x1 ? kEastPlus : kEastMinus);
  for (std::int32_t k = 0; k < n; ++k) w.straight(diagonal ? x2 : x1, y1 - 3 - t - k, 1, 0, 3);
  return true;
}

// Falls toward -y from an edge that runs in x, with x1 the eastern end and the larger value.
bool carve_straight_ramp_clear_north(CarveContext& context, const RampRequest& request, std::int32_t x1,
                                     std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  Writer w(context, request);
  const std::int32_t d = std::abs(y1 - y2);
  const std::int32_t l = x1 - x2;
  const std::int32_t lo = std::min(y1, y2);
  const std::int32_t hi = std::max(y1, y2);
  if (!w.carveable(x2 - 4, lo - 7, l + 8, d + 11) || l - 5 < d) return false;
  const std::int32_t h = (l + 1) / 2;
  w.low(x2 - 4, x2 + h, lo - 7, y2 - 1);
  w.low(x1 - h - 1, x1 + 4, lo - 7, y1 - 1);
  w.high(x2, x2 + h, y2, hi + 1);
  w.high(x1 - h - 1, x1, y1, hi + 1);
  w.piece(4, x2, y2 - 3);
  w.piece(5, x1 - 2, y1 - 3);
  w.piece(6, x1 - 1, y1 - 1);
  const std::int32_t n = l - d - 5;
  const bool diagonal = w.diagonal_first(y1 != y2);
  const std::int32_t s = diagonal ? 0 : n;
  const std::int32_t t = diagonal ? d : 0;
  // Columns are counted from the x2 end, so here x2 and y2 are the start: with x2 = 10 and x1 = 18
  // the ramp takes columns 13 to 15. That is why the straight part sits on y1 when the slanted
  // part comes first, and on y2 otherwise.
  for (std::int32_t k = 0; k < d; ++k)
    w.slanted(x2 + 3 + s + k, y1 > y2 ? y2 + 1 + k : y2 - k, 0, -1, y1 > y2 ? kNorthPlus : kNorthMinus);
  for (std::int32_t k = 0; k < n; ++k) w.straight(x2 + 3 + t + k, diagonal ? y1 : y2, 0, -1, 2);
  return true;
}

// Falls toward +y. Here x1 is the western end and must be the smaller, and the ramp columns run
// from x1 + 3 to x2 - 3 while the edge moves from y1 to y2.
bool carve_straight_ramp_clear_south(CarveContext& context, const RampRequest& request, std::int32_t x1,
                                     std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  Writer w(context, request);
  const std::int32_t d = std::abs(y2 - y1);
  const std::int32_t l = x2 - x1;
  const std::int32_t lo = std::min(y1, y2);
  const std::int32_t hi = std::max(y1, y2);
  if (!w.carveable(x1 - 5, lo - 3, l + 9, d + 11) || l - 5 < d) return false;
  const std::int32_t h = (l + 1) / 2;
  w.low(x1 - 5, x1 + h - 1, y1 + 1, hi + 9);
  w.low(x2 - h, x2 + 4, y2 + 1, hi + 9);
  w.high(x1 - 1, x1 + h - 1, lo - 1, y1);
  w.high(x2 - h - 1, x2, lo - 1, y2);
  w.piece(0, x1, y1);
  w.piece(1, x2 - 2, y2);
  const std::int32_t n = l - d - 5;
  const bool diagonal = w.diagonal_first(y1 != y2);
  const std::int32_t s = diagonal ? 0 : n;
  const std::int32_t t = diagonal ? d : 0;
  for (std::int32_t k = 0; k < d; ++k)
    w.slanted(x1 + 3 + s + k, y2 > y1 ? y1 + k : y1 - 1 - k, 0, 1, y2 > y1 ? kSouthPlus : kSouthMinus);
  for (std::int32_t k = 0; k < n; ++k) w.straight(x1 + 3 + t + k, diagonal ? y2 : y1, 0, 1, 4);
  return true;
}

// High ground with ramps on its west and south sides, joined by diagonal cells that run outwards
// from (x1, y2). x2 and y2 must exceed x1 and y1 by at least 3, which keeps the wings clear of the
// end pieces.
bool carve_corner_ramp_north_east(CarveContext& context, const RampRequest& request, std::int32_t x1, std::int32_t y1,
                                  std::int32_t x2, std::int32_t y2) {
  const std::int32_t width = x2 - x1;
  const std::int32_t height = y2 - y1;
  if (height < 3 || width < 3) return false;
  Writer w(context, request);
  if (!w.carveable(x1 - 7, y1 - 4, width + 10, height + 10)) return false;
  w.low(x1 - 7, x1 - 1, y1 - 4, y2 + 7);
  w.low(x1, x2 + 2, y2 + 1, y2 + 7);
  w.high(x1, x1 + 1, y1, y1);
  w.high(x1 + 1, x2 - 1, y1 + 1, y2 - 2);
  w.high(x1 + 1, x2, y2 - 1, y2 - 1);
  w.high(x2, x2, y2, y2);
  w.piece(7, x1 - 3, y1);
  w.piece(1, x2 - 2, y2);
  for (std::int32_t i = 0; i < 4; ++i) w.ramp_cell(x1 - i, y2 + i, 8, i + 1);
  // The wing grows by one cell with each level down so that it still reaches the diagonal. With y1
  // = 10 and y2 = 16, column x1 has rows 13 to 15 above the diagonal cell in row 16, and column x1
  // - 1 has rows 13 to 16 above the one in row 17.
  for (std::int32_t i = 0; i < 4; ++i)
    for (std::int32_t y = y1 + 3; y <= y2 + i - 1; ++y) w.ramp_cell(x1 - i, y, 1, i + 1);
  for (std::int32_t j = 0; j < 4; ++j)
    for (std::int32_t x = x1 - j + 1; x <= x2 - 3; ++x) w.ramp_cell(x, y2 + j, 4, j + 1);
  return true;
}

// Ramps on the north and west sides. (x1, y1) is the north-east end and (x2, y2) the south-west
// end, so the width is x1 - x2, and the diagonal leaves (x2, y1) toward the north-west.
bool carve_corner_ramp_reflected(CarveContext& context, const RampRequest& request, std::int32_t x1, std::int32_t y1,
                                 std::int32_t x2, std::int32_t y2) {
  const std::int32_t width = x1 - x2;
  const std::int32_t height = y2 - y1;
  if (height < 3 || width < 3) return false;
  Writer w(context, request);
  if (!w.carveable(x2 - 7, y1 - 7, width + 10, height + 10)) return false;
  w.low(x2 - 7, x1 + 2, y1 - 7, y1 - 1);
  w.low(x2 - 7, x2 - 1, y1, y2 + 2);
  w.high(x1, x1, y1, y1);
  w.high(x2 + 1, x1, y1 + 1, y1 + 1);
  w.high(x2 + 1, x1 - 1, y1 + 2, y2 - 1);
  w.high(x2, x2 + 1, y2, y2);
  w.piece(5, x1 - 2, y1 - 3);
  w.piece(6, x1 - 1, y1 - 1);
  w.piece(8, x2 - 3, y2 - 2);
  w.piece(9, x2 - 1, y2 - 1);
  for (std::int32_t i = 0; i < 4; ++i) w.ramp_cell(x2 - i, y1 - i, 5, i + 1);
  // Stops three cells short of the end where the pieces stand. At the minimum width of 3 the row
  // at i = 0 is empty, and the row at i = 1 has one cell.
  for (std::int32_t i = 0; i < 4; ++i)
    for (std::int32_t x = x2 - i + 1; x <= x1 - 3; ++x) w.ramp_cell(x, y1 - i, 2, i + 1);
  for (std::int32_t i = 0; i < 4; ++i)
    for (std::int32_t y = y1 - i + 1; y <= y2 - 3; ++y) w.ramp_cell(x2 - i, y, 1, i + 1);
  return true;
}

// Ramps on the north and east sides. (x2, y2) is the north-west end and (x1, y1) the south-east
// end, so x1 and y1 must both be the larger, and the diagonal leaves (x1, y2) toward the
// north-east.
bool carve_corner_ramp(CarveContext& context, const RampRequest& request, std::int32_t x1, std::int32_t y1,
                       std::int32_t x2, std::int32_t y2) {
  const std::int32_t width = x1 - x2;
  const std::int32_t height = y1 - y2;
  if (height < 3 || width < 3) return false;
  Writer w(context, request);
  // The tested rectangle spans columns x2 - 2 to x1 + 7 and rows y2 - 7 to y1 + 2, the outer
  // bounds of the two low fills below; change them together.
  if (!w.carveable(x2 - 2, y2 - 7, width + 10, height + 10)) return false;
  w.low(x2 - 2, x1 + 7, y2 - 7, y2 - 1);
  w.low(x1 + 1, x1 + 7, y2, y1 + 2);
  w.high(x2, x2, y2, y2);
  w.high(x2, x1 - 1, y2 + 1, y2 + 1);
  w.high(x2 + 1, x1 - 1, y2 + 2, y1 - 1);
  w.high(x1 - 1, x1, y1, y1);
  w.piece(2, x1, y1 - 2);
  w.piece(4, x2, y2 - 3);
  for (std::int32_t i = 0; i < 4; ++i) w.ramp_cell(x1 + i, y2 - i, 6, i + 1);
  for (std::int32_t i = 0; i < 4; ++i)
    for (std::int32_t y = y2 - i + 1; y <= y1 - 3; ++y) w.ramp_cell(x1 + i, y, 3, i + 1);
  for (std::int32_t i = 0; i < 4; ++i)
    for (std::int32_t x = x2 + 3; x <= x1 + i - 1; ++x) w.ramp_cell(x, y2 - i, 2, i + 1);
  return true;
}

bool try_carve_connector_at_cell(CarveContext& context, const RampRequest& request, std::int32_t x, std::int32_t y,
                                 std::uint32_t leniency_bits) {
  const auto found = connector::ring_orientation_mask(context.scratch, x, y, request.upper_region, leniency_bits);
  // A mask with all eight bits set has no clear side for a ramp to descend to.
  if (!found || *found == 0xFF) return false;
  const std::uint8_t mask = *found;
  // The straight tests treat bits 0 to 2 as the east side, 2 to 4 as south, 4 to 6 as west, and 6,
  // 7 and 0 as north. A jittered ramp toward a side needs its three bits clear.
  const auto b = [&](std::int32_t k) { return ((mask >> k) & 1) != 0; };
  // Together with the 3/5 or 4/4 split below, this places the edge around the set bits and keeps
  // its length at 8. In y, bit 7 alone gives y - 3 to y + 5, bit 3 alone y - 5 to y + 3, and both
  // y - 4 to y + 4.
  const std::int32_t yp = y - (b(3) ? 1 : 0);
  const std::int32_t xp = x - (b(1) ? 1 : 0);
  // Needs bits 1 and 7 set and bits 3, 4 and 5 clear; the rest are ignored, so 0xC7 passes, as
  // 0xC7 & 0xBA is 0x82. Bits 2 and 6 then choose a width and height of 5 or 6.
  if ((mask & 0xBA) == 0x82 &&
      carve_corner_ramp_north_east(context, request, x - 1, y - (b(6) ? 4 : 5), x + (b(2) ? 4 : 5), y + 1))
    return true;
  if ((mask & 0x1B) == 0x0A && carve_corner_ramp_reflected(context, request, x + 5, y - 1, x - 1, y + 5)) return true;
  // Needs bits 3 and 5 set and bits 0, 1 and 7 clear, which leaves the north and east sides open
  // for the two wings.
  if ((mask & 0xAB) == 0x28 &&
      carve_corner_ramp(context, request, x + 1, y + (b(2) ? 4 : 5), x - (b(6) ? 6 : 5), y - 1))
    return true;
  // Separate statements fix the order of the two draws, which function arguments would not. They
  // are made once a mask test has passed and are spent even if the carve is then refused.
  const auto jitters = [&] {
    const std::int32_t j1 = connector::jitter(context.rng);
    const std::int32_t j2 = connector::jitter(context.rng);
    return std::pair(j1, j2);
  };
  // More than one of these tests can match: 0x88 passes this one and the next, so the east ramp is
  // tried when the west one is refused. At length 8 the carve accepts ends up to 3 cells apart.
  if ((mask & 0x70) == 0 && (mask & 0x88) != 0) {
    const auto [j1, j2] = jitters();
    if (carve_straight_ramp_clear_west(context, request, x - 1 + j1, yp - (b(7) ? 3 : 4), x - 1 + j2,
                                       yp + (b(7) ? 5 : 4)))
      return true;
  }
  if ((mask & 0x07) == 0 && (mask & 0x88) != 0) {
    const auto [j1, j2] = jitters();
    if (carve_straight_ramp_clear_east(context, request, x + j1, yp + (b(7) ? 5 : 4), x + j2, yp - (b(7) ? 3 : 4)))
      return true;
  }
  if ((mask & 0xC1) == 0 && (mask & 0x22) != 0) {
    const auto [j1, j2] = jitters();
    if (carve_straight_ramp_clear_north(context, request, xp + (b(5) ? 5 : 4), y - 1 + j1, xp - (b(5) ? 3 : 4),
                                        y - 1 + j2))
      return true;
  }
  if ((mask & 0x1C) == 0 && (mask & 0x22) != 0) {
    const auto [j1, j2] = jitters();
    if (carve_straight_ramp_clear_south(context, request, xp - (b(5) ? 3 : 4), y + j1, xp + (b(5) ? 5 : 4), y + j2))
      return true;
  }
  // The leniency arrives as the bit pattern of a float, and the negated comparison makes a NaN
  // give up here as well.
  if (!(std::bit_cast<float>(leniency_bits) > 0.5f)) return false;
  if (!b(3)) {
    // The fixed attempts use equal ends, so d is 0, no coin is drawn, and length 8 leaves three
    // straight lines of ramp.
    if (carve_straight_ramp_clear_south(context, request, x - 4, y + 1, x + 4, y + 1)) return true;
    if (!b(1) && carve_straight_ramp_clear_east(context, request, x + 1, y + 4, x + 1, y - 4)) return true;
    if (carve_straight_ramp_clear_north(context, request, x + 4, y - 1, x - 4, y - 1)) return true;
  } else if (!b(1) && carve_straight_ramp_clear_east(context, request, x + 1, y + 4, x + 1, y - 4)) {
    return true;
  }
  return !b(5) && carve_straight_ramp_clear_west(context, request, x - 1, y - 4, x - 1, y + 4);
}

}  // namespace map::rmg::carve
