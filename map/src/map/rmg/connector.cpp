/*
 * Supplies the tests and draws used when ramps and decks are placed. The orientation test counts a
 * region's cells in a 5 x 5 block around a cell and in the eight blocks around that, against a
 * threshold that falls as leniency rises. Its arithmetic goes through chopped x87 operations, so
 * the thresholds depend on that rounding.
 */
#include "map/rmg/connector.h"

#include <array>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/x87.h"

namespace map::rmg::connector {

namespace {

using util::native_x87::X87Chop53;
using util::native_x87::X87Value;

constexpr std::uint32_t kHundredthF32 = 0x3C23D70Au;            // 0.01 as a single
constexpr std::uint64_t kTwoScaleBits = 0x3E00000000100000ull;  // 2 / (2^32 - 1)

// An offset counted in blocks, not cells, and the ring-mask bit for that direction.
struct Block {
  std::int32_t dx;
  std::int32_t dy;
  std::uint8_t bit;
};
constexpr std::array<Block, 8> kBlocks = {{{-1, -1, 0x40},
                                           {0, -1, 0x80},
                                           {1, -1, 0x01},
                                           {-1, 0, 0x20},
                                           {1, 0, 0x02},
                                           {-1, 1, 0x10},
                                           {0, 1, 0x08},
                                           {1, 1, 0x04}}};

// Counts up to 25 cells; those off the map add nothing, so blocks at the map's edge reach the
// threshold less easily.
std::int32_t count_block(const grid::RmgScratch& scratch, std::int32_t cx, std::int32_t cy, std::int32_t region) {
  std::int32_t count = 0;
  const auto side = static_cast<std::int64_t>(scratch.side());
  for (std::int32_t y = cy - 2; y <= cy + 2; ++y)
    for (std::int32_t x = cx - 2; x <= cx + 2; ++x)
      if (grid::in_diamond(x, y, scratch.map_width(), scratch.diamond_limit()) && x < side && y < side &&
          scratch.get(x, y).region == region)
        ++count;
  return count;
}

}  // namespace

bool in_playfield_at_level(CarveContext& context, std::int32_t x, std::int32_t y) {
  const grid::GridCell& cell = context.grid.cell_native(x, y);
  return context.bounds.contains_height_aware_packed({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)},
                                                     static_cast<std::int8_t>(cell.level), cell.ramp);
}

std::uint32_t leniency(std::int32_t attempt) {
  const X87Value step = *X87Chop53::load_f32(kHundredthF32);
  return X87Chop53::store_f32_masked_chop(X87Chop53::mul(X87Chop53::load_i32(attempt), step));
}

// Words in the lower half of the range give 0 and the others 1; anything above 1 would be drawn
// again.
std::int32_t jitter(rng::RmgRng& rng) {
  const X87Value scale = *X87Chop53::load_f64(kTwoScaleBits);
  for (;;) {
    const std::int32_t v =
        X87Chop53::ftol_f64_low_masked(x87::store_f64(X87Chop53::mul(x87::load_word(rng.next_word()), scale)));
    if (v <= 1) return v;
  }
}

std::optional<std::uint8_t> ring_orientation_mask(const grid::RmgScratch& scratch, std::int32_t x, std::int32_t y,
                                                  std::int32_t region, std::uint32_t leniency_bits) {
  const X87Value lenient = *X87Chop53::load_f32(leniency_bits);
  const X87Value spread = X87Chop53::add(
      X87Chop53::mul(X87Chop53::sub(x87::load_f64(1.0), lenient), x87::load_f64(10.0)), x87::load_f64(5.0));
  // The threshold is (1 - leniency) x 10 + 5 without its fraction: 15 of 25 cells at attempt 0, 10
  // at attempt 50 and 5 at attempt 99.
  std::int32_t need = X87Chop53::ftol_f64_low_masked(x87::store_f64(spread));
  if (need < 2) need = 1;
  if (count_block(scratch, x, y, region) < need) return std::nullopt;
  std::uint8_t mask = 0;
  for (const Block& b : kBlocks)
    if (count_block(scratch, x + 5 * b.dx, y + 5 * b.dy, region) >= need) mask |= b.bit;
  return mask;
}

}  // namespace map::rmg::connector
