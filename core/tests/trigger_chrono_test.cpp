/*
 * Checks that a chronoshift arrives at the cell's centre on the ground, or at the spot an infantry
 * host finds from that centre, and that a refusing host or absent terrain gives an error.
 */
#include "sim/strikes/trigger_chrono.h"

#include <gtest/gtest.h>

#include "path_grid_support.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using namespace sim::world::trigger_chrono;

struct Spots : InfantrySpotHost {
  bool full = false;
  std::expected<Coord, util::Error> place_infantry_spot_in_cell(const Coord& centre) const override {
    if (full) return util::fail("no free spot");
    // Moves off the centre by (-60, 60), so (384, 128) becomes (324, 188) and the result shows
    // that the host was asked.
    return Coord{centre[0] - 60, centre[1] + 60, centre[2]};
  }
};

TEST(ChronoWarpCoord, CellCentreAtGroundOrTheInfantrySpot) {
  auto cells = path_grid_support::open_cells(2, 2);
  for (auto& cell : cells) cell.level = 3;
  const auto terrain = ResolvedTerrainGrid::from_cells(2, 2, std::move(cells));
  EXPECT_EQ(chrono_warp_coord(&terrain, 1, 0, nullptr), (Coord{384, 128, 312}));
  Spots spots;
  EXPECT_EQ(chrono_warp_coord(&terrain, 1, 0, &spots), (Coord{324, 188, 312}));
  spots.full = true;
  const auto refused = chrono_warp_coord(&terrain, 1, 0, &spots);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "no free spot");
  const auto bare = chrono_warp_coord(nullptr, 1, 0, nullptr);
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().message(), "Chronoshift needs map cells");
}

}  // namespace
