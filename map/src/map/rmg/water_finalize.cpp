/*
 * Replaces uniform water tiles with varied pieces in a single walk over the map diamond. Each
 * plain cell is first tried as the low corner of a 2 x 2 block and otherwise gets a single-cell
 * piece. Draws are made only where a cell qualifies, so the random sequence depends on the map's
 * water.
 */
#include "map/rmg/water_finalize.h"

#include "map/rmg/grid.h"
#include "map/rmg/ramp.h"
#include "map/rmg/rng.h"
#include "map/rmg/tiles.h"
#include "map/rmg/x87.h"

namespace map::rmg::water_finalize {

using util::native_x87::X87Chop53;

std::int32_t scaled_draw(rng::RmgRng& rng, std::uint64_t scale_bits, std::int32_t hi, double lo) {
  const auto scale = *X87Chop53::load_f64(scale_bits);
  // Values above hi are thrown away instead of clamped, which would favour hi; a call may thus use
  // several words.
  for (;;) {
    const auto v = X87Chop53::add(X87Chop53::mul(x87::load_word(rng.next_word()), scale), x87::load_f64(lo));
    const std::int32_t r = X87Chop53::ftol_f64_low_masked(x87::store_f64(v));
    if (r <= hi) return r;
  }
}

void run(grid::RmgGrid& grid, grid::RmgScratch& scratch, const tiles::TileIds& tiles,
         const tile_blocks::TileBlocks& blocks, rng::RmgRng& rng) {
  const auto base = static_cast<std::uint32_t>(tiles.water_base);
  const auto plain = [&](std::int32_t x, std::int32_t y) {
    const grid::GridCell* cell = grid.get(x, y);
    return cell != nullptr && cell->tile == base && cell->sub_tile == 0;
  };
  const std::int32_t mw = grid.map_width();
  const std::int32_t limit = grid.diamond_limit();
  for (std::int32_t sum = mw + 1; sum <= limit; ++sum) {
    for (std::int32_t x = 0; x <= sum; ++x) {
      const std::int32_t y = sum - x;
      if (x - y <= -mw || x - y >= mw || !plain(x, y)) continue;
      // With all four cells plain, a draw of 1 out of 1..10 still refuses the block, so about one
      // square in ten falls through.
      if (plain(x + 1, y) && plain(x, y + 1) && plain(x + 1, y + 1) && scaled_draw(rng, kScale10Bits, 10, 1.0) != 1) {
        const std::int32_t j = scaled_draw(rng, kScale242Bits, 241, 0.0);
        // Offsets 0 to 5 have 40 chances each in 242, while 240 gives 7 and 241 gives 6, one
        // chance each.
        const std::int32_t offset = j < 240 ? j / 40 : 247 - j;
        ramp::stamp_iso_block(grid, scratch, blocks, tiles.water_base + offset, x, y, scratch.get(x, y).region,
                              std::nullopt);
        continue;
      }
      const std::int32_t s = scaled_draw(rng, kScale201Bits, 200, 0.0);
      // Offsets 8 to 12 are common and 13 needs s = 200. The new tile differs from base, so this
      // cell cannot join a later block.
      grid.get_mut(x, y)->tile = base + 8 + static_cast<std::uint32_t>(s / 40);
    }
  }
}

}  // namespace map::rmg::water_finalize
