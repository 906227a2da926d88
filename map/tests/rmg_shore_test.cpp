#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/shore.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"
#include "map/rmg/water_context.h"

namespace {

namespace shore = map::rmg::shore;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;
using map::rmg::tile_blocks::TheaterTileBlocks;
using map::rmg::tile_blocks::TileBlock;
using map::rmg::tile_blocks::TileBlockCell;

constexpr std::int32_t kWater = 100;
constexpr std::int32_t kShore = 200;

struct Fixture {
  RmgGrid grid{10, 10};
  RmgScratch scratch = RmgScratch::from_geometry(10, 10);
  map::rmg::tiles::TileIds tiles;
  TheaterTileBlocks blocks;
  RmgRng rng = RmgRng::seeded(1234);

  Fixture() {
    tiles.water_base = kWater;
    tiles.shore = kShore;
    for (std::int32_t p = 0; p < shore::kShorePieces; ++p)
      blocks.insert(kShore + p, TileBlock{{TileBlockCell{}}, 1, 1});
  }
  shore::ShoreContext ctx() { return {grid, scratch, tiles, blocks, rng}; }
  void water(std::int32_t x, std::int32_t y) { grid.get_mut(x, y)->tile = kWater; }
  std::uint32_t tile(std::int32_t x, std::int32_t y) const { return grid.get(x, y)->tile; }
};

TEST(RmgShore, PieceTableRows) {
  struct Row {
    std::int32_t index;
    std::uint8_t facing, group;
    std::int8_t dx, dy;
  };
  const Row rows[] = {{0, 4, 0, 0, -1},    {2, 4, 0, 0, -1},   {5, 4, 3, -1, -2},
                      {12, 2, 7, -2, -1},  {21, 0, 13, -1, 0}, {28, 6, 17, 0, -1},
                      {33, 3, 20, -1, -1}, {39, 5, 23, 0, -1}, {41, 4, 25, 0, 0}};
  for (const auto& r : rows) {
    const auto& p = shore::piece(r.index);
    EXPECT_EQ(p.facing, r.facing) << r.index;
    EXPECT_EQ(p.group, r.group) << r.index;
    EXPECT_EQ(p.dx, r.dx) << r.index;
    EXPECT_EQ(p.dy, r.dy) << r.index;
  }
}

TEST(RmgShore, MasksRunsAndErosion) {
  Fixture f;
  auto ctx = f.ctx();
  f.water(21, 14);  // NE of (20, 15)
  EXPECT_EQ(shore::compute_mask(ctx, 20, 15, shore::MaskMode::Clear), 0x01);
  EXPECT_EQ(shore::compute_mask(ctx, 21, 14, shore::MaskMode::Clear), 0);
  EXPECT_EQ(shore::compute_mask(ctx, 21, 14, shore::MaskMode::NotWater), 0);
  EXPECT_EQ(shore::compute_mask(ctx, 21, 14, shore::MaskMode::Any), 0);
  EXPECT_EQ(shore::compute_mask(ctx, 0, 0, shore::MaskMode::Any), 0);  // outside the map
  // A water cell on the map's edge counts the outside as water.
  const std::int32_t mw = f.grid.map_width();
  f.water(1, mw);
  EXPECT_NE(shore::compute_mask(ctx, 1, mw, shore::MaskMode::Any), 0);
  // A cached mask is returned as it is; a clear flag hides the cell.
  const std::size_t at = static_cast<std::size_t>((20 + 15) * f.grid.side() + 20);
  f.scratch.cell_masks[at] = 0x55;
  EXPECT_EQ(shore::compute_mask(ctx, 20, 15, shore::MaskMode::Clear), 0x55);
  f.scratch.cell_flags[at] = 0;
  EXPECT_EQ(shore::compute_mask(ctx, 20, 15, shore::MaskMode::Any), 0);

  // Three land cells going south with water to their east.
  for (std::int32_t y = 20; y <= 24; ++y) f.water(22, y);
  EXPECT_EQ(shore::run_length(f.grid, f.tiles, 21, 20, 4, 2), 5);
  f.water(21, 23);
  EXPECT_EQ(shore::run_length(f.grid, f.tiles, 21, 20, 4, 2), 3);
}

TEST(RmgShore, ErosionOfACellBetweenWaters) {
  {
    // A clear cell with water north and south becomes water of the body.
    Fixture f;
    auto ctx = f.ctx();
    f.water(20, 19);
    f.water(20, 21);
    EXPECT_TRUE(shore::erode(ctx, 20, 20, 3, false));
    EXPECT_EQ(f.tile(20, 20), static_cast<std::uint32_t>(kWater));
    EXPECT_EQ(f.scratch.get(20, 20).region, 3);
  }
  {
    // Another land mass refuses at the starting cell when not on trial, and
    // gives way on trial.
    Fixture f;
    auto ctx = f.ctx();
    f.water(20, 19);
    f.water(20, 21);
    f.scratch.get(20, 20).region = 5;
    EXPECT_FALSE(shore::erode(ctx, 20, 20, 0, false));
    EXPECT_EQ(f.tile(20, 20), map::rmg::grid::kNoTile);
    EXPECT_TRUE(shore::erode(ctx, 20, 20, 0, true));
    EXPECT_EQ(f.tile(20, 20), static_cast<std::uint32_t>(kWater));
    EXPECT_EQ(f.scratch.get(20, 20).region, 0);
  }
}

TEST(RmgShore, NotchesDryUp) {
  // Water at the centre with water NE, E, S and SW (mask 27); its land
  // neighbours are hidden from erosion by their flags.
  Fixture f;
  for (std::int32_t y = 14; y <= 26; ++y)
    for (std::int32_t x = 14; x <= 26; ++x) f.water(x, y);
  const std::pair<std::int32_t, std::int32_t> land[] = {{21, 21}, {19, 20}, {19, 19}, {20, 19}};
  for (const auto& [x, y] : land) {
    f.grid.get_mut(x, y)->tile = 0;
    f.scratch.cell_flags[static_cast<std::size_t>((x + y) * f.grid.side() + x)] = 0;
  }
  auto ctx = f.ctx();
  EXPECT_EQ(shore::compute_mask(ctx, 20, 20, shore::MaskMode::Any), 27);
  shore::run(ctx, 6, true);
  EXPECT_EQ(f.tile(20, 20), 0xFFFFu);
  EXPECT_EQ(f.scratch.get(20, 20).region, 6);
}

TEST(RmgShore, CornerPieceFollowsTheDraw) {
  Fixture f;
  f.water(20, 20);
  Fixture again;
  again.water(20, 20);
  auto ctx = f.ctx();
  ASSERT_TRUE(shore::run(ctx, 0, false));
  // The cell SW of the water has water only on its NE corner: piece 34 or
  // 35 by the low bit of its draw, anchored one cell west.
  std::size_t index = 0;
  std::size_t position = 0;
  const std::int32_t mw = f.grid.map_width();
  map::rmg::water_context::for_each_cell(mw, (f.grid.diamond_limit() - mw) / 2, [&](std::int32_t x, std::int32_t y) {
    if (!f.grid.contains(x, y)) return;
    if (x == 19 && y == 21) position = index;
    ++index;
  });
  auto rng = RmgRng::seeded(1234);
  std::int32_t j = 0;
  for (std::size_t i = 0; i <= position; ++i) j = rng.uniform(0, 5);
  EXPECT_EQ(f.tile(18, 21), static_cast<std::uint32_t>(kShore + 34 + (j & 1)));
  // The west neighbour has water east with no run below: piece 11.
  EXPECT_EQ(f.tile(18, 20), static_cast<std::uint32_t>(kShore + 11));
  // The same input gives the same cells and the same draws.
  auto ctx2 = again.ctx();
  ASSERT_TRUE(shore::run(ctx2, 0, false));
  EXPECT_EQ(f.grid.cells(), again.grid.cells());
  EXPECT_EQ(f.rng, again.rng);
  EXPECT_EQ(f.scratch.cell_masks, again.scratch.cell_masks);
}

TEST(RmgShore, BlockPlacementRules) {
  Fixture f;
  f.blocks.insert(kShore + 8, TileBlock{{TileBlockCell{1, 0, 0}, TileBlockCell{2, 0, 0}}, 2, 1});
  // No block: nothing written, no conflict.
  shore::PlaceRequest missing{20, 20, 0, 0, 999, 4, 4, false};
  EXPECT_EQ(shore::place_block(f.grid, f.scratch, f.tiles, f.blocks, missing), (shore::PlaceResult{false, true}));
  // Clear cells are claimed and written with the block cell's index and level.
  shore::PlaceRequest east{20, 20, 0, 0, kShore + 8, 4, 4, false};
  EXPECT_EQ(shore::place_block(f.grid, f.scratch, f.tiles, f.blocks, east), (shore::PlaceResult{true, true}));
  EXPECT_EQ(f.tile(21, 20), static_cast<std::uint32_t>(kShore + 8));
  EXPECT_EQ(f.grid.get(21, 20)->sub_tile, 1);
  EXPECT_EQ(f.grid.get(21, 20)->level, 6);
  EXPECT_EQ(f.scratch.get(20, 20).region, 4);
  // The opposite facing (west against east) on the owner's own cells fails.
  shore::PlaceRequest west{20, 20, kShore, kShore + 41, kShore + 24, 4, 4, false};
  EXPECT_EQ(shore::place_block(f.grid, f.scratch, f.tiles, f.blocks, west), (shore::PlaceResult{false, false}));
  // Another body's shore: the same group passes, another group fails, and a
  // piece that is no shore fails.
  shore::PlaceRequest same{20, 20, 0, 0, kShore + 9, 7, 4, false};
  EXPECT_EQ(shore::place_block(f.grid, f.scratch, f.tiles, f.blocks, same), (shore::PlaceResult{true, true}));
  shore::PlaceRequest other{20, 20, 0, 0, kShore + 12, 7, 4, false};
  EXPECT_EQ(shore::place_block(f.grid, f.scratch, f.tiles, f.blocks, other), (shore::PlaceResult{false, false}));
  f.blocks.insert(300, TileBlock{{TileBlockCell{}}, 1, 1});
  shore::PlaceRequest rock{20, 20, 0, 0, 300, 7, 4, false};
  EXPECT_EQ(shore::place_block(f.grid, f.scratch, f.tiles, f.blocks, rock), (shore::PlaceResult{false, false}));
  // On the owner's own cells a tile outside the replace range keeps a
  // non-shore piece out without a conflict.
  shore::PlaceRequest own_rock{20, 20, 0, 0, 300, 4, 4, false};
  EXPECT_EQ(shore::place_block(f.grid, f.scratch, f.tiles, f.blocks, own_rock), (shore::PlaceResult{false, true}));
  EXPECT_EQ(f.tile(20, 20), static_cast<std::uint32_t>(kShore + 8));
}

}  // namespace
