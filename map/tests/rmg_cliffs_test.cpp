/*
 * Covers how height steps become cliff tiles. Three passes are tested apart: jitter raises cells
 * along a diagonal step, materialize draws a number for each flat clear cell and puts pieces
 * beside higher ground, and cliff_variants::run swaps touching instances of the same tile for
 * another variant. They work on the Plateau's grid in place. Whether and how often a pass draws is
 * part of its result, so the generator is compared with a copy.
 */
#include "map/rmg/cliffs.h"

#include <gtest/gtest.h>

#include "map/rmg/grid.h"
#include "map/rmg/rng.h"
#include "map/rmg/tile_blocks.h"
#include "map/rmg/tiles.h"

namespace {

namespace cm = map::rmg::cliff_materialization;
using map::rmg::grid::RmgGrid;
using map::rmg::grid::RmgScratch;
using map::rmg::rng::RmgRng;
using map::rmg::tile_blocks::TheaterTileBlocks;
using map::rmg::tile_blocks::TileBlock;
using map::rmg::tile_blocks::TileBlockCell;

constexpr std::int32_t kCliffSet = 600;

struct Plateau {
  RmgGrid grid{70, 70};
  RmgScratch scratch = RmgScratch::from_geometry(70, 70);
  map::rmg::tiles::TileIds tiles;
  TheaterTileBlocks blocks;

  Plateau() {
    // Forty pieces, tiles 600 to 639. With one cell each, a piece cannot spill onto its
    // neighbours.
    for (std::int32_t t = 0; t < 40; ++t) blocks.insert(kCliffSet + t, TileBlock{{TileBlockCell{4, 0, 0}}, 1, 1});
  }
  // Uses the condition under which materialize draws. It has to be called before that pass,
  // because a placed piece is no longer clear.
  std::size_t flat_clear() const {
    std::size_t n = 0;
    for (std::int32_t y = 0; y < 200; ++y)
      for (std::int32_t x = 0; x < 200; ++x)
        if (const auto* c = grid.get(x, y); c && c->ramp == 0 && (c->tile == 0 || c->tile == 0xFFFF)) ++n;
    return n;
  }
};

TEST(RmgCliffs, PieceChoiceOnFlatSurroundings) {
  const Plateau p;
  struct Case {
    std::uint8_t f;
    std::int32_t r, piece;
  };
  using namespace cm;
  // r is the draw from 0 to 5 that picks between pieces for the same sides: kE gives 1 for r = 1
  // and 38 for r = 2. No sides gives 0. The failure text casts f to int because a uint8_t would
  // print as a character.
  for (const Case& c :
       {Case{kE, 1, 1}, Case{kE, 2, 38}, Case{kE | kSE, 3, 35}, Case{kN | kW, 4, 10}, Case{kN | kE, 0, 39},
        Case{kE | kS, 0, 33}, Case{kS | kW, 0, 40}, Case{kW, 0, 18}, Case{kW | kSW, 5, 17}, Case{kS, 1, 21},
        Case{kS, 2, 26}, Case{kS | kSE, 4, 24}, Case{kN, 0, 8}, Case{kN | kNE, 2, 7}, Case{kNE, 0, 2}, Case{kSE, 1, 30},
        Case{kSW, 0, 22}, Case{kNW, 5, 14}, Case{0, 3, 0}})
    EXPECT_EQ(choose_piece(p.grid, p.scratch, p.tiles, 40, 40, c.f, c.r), c.piece) << int(c.f) << " r " << c.r;
}

TEST(RmgCliffs, EveryFlatClearCellDrawsAndEdgesGetPieces) {
  Plateau p;
  p.grid.get_mut(40, 40)->level = 8;
  p.grid.get_mut(60, 40)->tile = 5;  // a tile: no draw
  p.grid.get_mut(60, 42)->ramp = 2;  // a ramp: no draw
  RmgRng rng = RmgRng::seeded(4);
  RmgRng expected = rng;
  const std::size_t draws = p.flat_clear();
  for (std::size_t i = 0; i < draws; ++i) expected.uniform(0, 5);

  // Without a cliff set the draws are made and nothing is placed.
  Plateau bare = p;
  // bare was copied while the cliff set was still unset, and it gets its own generator so that the
  // second run starts from the same state.
  RmgRng bare_rng = rng;
  const auto cells = bare.grid.cells();
  EXPECT_TRUE(cm::materialize(bare.grid, bare.scratch, bare.tiles, bare.blocks, bare_rng, -1));
  EXPECT_EQ(bare_rng, expected);
  EXPECT_EQ(bare.grid.cells(), cells);

  p.tiles.cliffs.cliff_set = kCliffSet;
  EXPECT_TRUE(cm::materialize(p.grid, p.scratch, p.tiles, p.blocks, rng, -1));
  // The eight cells around the raised one stand beside higher ground. Which piece they get depends
  // on the draw, so the range of the set is checked.
  for (auto [x, y] : {std::pair{39, 39}, {40, 39}, {41, 39}, {39, 40}, {41, 40}, {39, 41}, {40, 41}, {41, 41}}) {
    const auto tile = static_cast<std::int32_t>(p.grid.get(x, y)->tile);
    EXPECT_GE(tile, kCliffSet) << x << "," << y;
    EXPECT_LT(tile, kCliffSet + 40) << x << "," << y;
  }
  EXPECT_EQ(p.grid.get(40, 40)->tile, map::rmg::grid::kNoTile);  // nothing higher around it
  EXPECT_EQ(p.grid.get(45, 45)->tile, map::rmg::grid::kNoTile);
}

TEST(RmgCliffs, JitterRaisesADiagonalStepWithoutDrawing) {
  Plateau p;
  // Everything above the diagonal x + y = 80 stands one cliff step higher.
  for (auto& cell : p.grid.cells()) cell.level = 4;
  for (std::int32_t y = 0; y < 200; ++y)
    for (std::int32_t x = 0; x < 200; ++x)
      if (auto* c = p.grid.get_mut(x, y); c && x + y < 80) c->level = 8;
  RmgRng rng = RmgRng::seeded(9);
  const RmgRng before = rng;
  cm::jitter(p.grid, p.scratch, p.tiles, rng);
  EXPECT_EQ(rng, before);
  std::size_t raised = 0;
  // Cells with x + y = 80 began at level 4, so a level of 8 here comes from the pass.
  for (std::int32_t x = 0; x <= 80; ++x)
    if (const auto* c = p.grid.get(x, 80 - x); c && c->level == 8) ++raised;
  EXPECT_GT(raised, 0u);
}

TEST(RmgCliffVariants, TouchingInstancesTakeAnotherVariant) {
  Plateau p;
  // Two-cell instances, one above the other.
  for (std::int32_t d : {0, 4, 28, 29})
    p.blocks.insert(kCliffSet + d, TileBlock{{TileBlockCell{4, 0, 0}, TileBlockCell{4, 0, 0}}, 1, 2});
  // Writes one instance: both cells carry the same tile and differ in sub_tile, 0 above and 1
  // below.
  const auto place = [&](std::int32_t d, std::int32_t x, std::int32_t y) {
    for (std::uint8_t s = 0; s < 2; ++s) {
      p.grid.get_mut(x, y + s)->tile = static_cast<std::uint32_t>(kCliffSet + d);
      p.grid.get_mut(x, y + s)->sub_tile = s;
    }
  };
  place(28, 40, 40);
  // Starts at y = 42, directly below the first instance, which ends at 41.
  place(28, 40, 42);
  place(0, 50, 40);  // no variant group: never draws
  place(0, 50, 42);
  RmgRng rng = RmgRng::seeded(2);
  const RmgRng before = rng;
  map::rmg::cliff_variants::run(p.grid, p.scratch, p.blocks, rng, kCliffSet);
  EXPECT_EQ(rng, before);
  EXPECT_EQ(p.grid.get(40, 41)->tile, static_cast<std::uint32_t>(kCliffSet + 28));
  // 28 turns into 29 without a draw. Both cells of the lower instance change together while the
  // upper one keeps 28, or the pair would still match.
  EXPECT_EQ(p.grid.get(40, 42)->tile, static_cast<std::uint32_t>(kCliffSet + 29));
  EXPECT_EQ(p.grid.get(40, 43)->tile, static_cast<std::uint32_t>(kCliffSet + 29));
  EXPECT_EQ(p.grid.get(50, 42)->tile, static_cast<std::uint32_t>(kCliffSet));

  // A group member draws once and moves within its group.
  place(4, 60, 40);
  place(4, 60, 42);
  RmgRng drawn = RmgRng::seeded(2);
  RmgRng expected = drawn;
  const std::int32_t step = expected.uniform(1, 2);
  // The earlier pairs are still on the grid and add no draws: 28 now touches 29, and 0 has no
  // group.
  map::rmg::cliff_variants::run(p.grid, p.scratch, p.blocks, drawn, kCliffSet);
  EXPECT_EQ(drawn, expected);
  // From 4, a step of 1 or 2 gives 5 or 6.
  const auto moved = static_cast<std::int32_t>(p.grid.get(60, 42)->tile) - kCliffSet;
  EXPECT_EQ(moved, 4 + step);
}

}  // namespace
