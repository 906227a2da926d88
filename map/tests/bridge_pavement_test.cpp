/*
 * Checks the flood that marks or unmarks connected bridge pavement. set_connected starts at one
 * coordinate and spreads to neighbours with the same tile, diagonal ones included, reaching the
 * grid through a host that reads tiles and gates, writes flags and publishes each write. FakeHost
 * backs these calls with a real grid and keeps the published coordinates, so a test can compare
 * the visiting order as well as the flags left in the cells.
 */
#include "map/bridge_pavement.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/grid.h"
#include "terrain_grid_test_support.h"

namespace {

using map::bridge_pavement::NativeCellIdentity;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using Coord = std::pair<std::int16_t, std::int16_t>;

constexpr std::uint32_t kPaved = map::bridge_facts::kPavementConnectedFlag;

// Tiles from the grid's cells, gate open everywhere but the listed cells.
class FakeHost : public map::bridge_pavement::PavementHost {
 public:
  explicit FakeHost(ResolvedTerrainGrid& grid) : grid_(grid) {}
  std::uint16_t tile(NativeCellIdentity identity) override {
    const auto index = identity.real_index();
    // The dummy has no index and answers 0xFFFF, a value the flood refuses as a start.
    if (!index) return 0xFFFF;
    return static_cast<std::uint16_t>(grid_.cells[*index].final_tile_index);
  }
  ResolvedTerrainGrid* live_grid() override { return &grid_; }
  bool pavement_gate(NativeCellIdentity identity) override {
    for (const auto closed : closed_gates) {
      if (identity == NativeCellIdentity::real(closed)) return false;
    }
    return true;
  }
  void write_pavement_flags(NativeCellIdentity identity, std::uint32_t flags) override {
    grid_.write_native_cell_flags(identity, flags);
    // The hot cells copy the flags, so they are rebuilt after each write to keep both in step.
    grid_.refresh_hot_cells();
  }
  void publish_write(NativeCellIdentity, std::int16_t x, std::int16_t y) override { published.emplace_back(x, y); }

  std::vector<std::size_t> closed_gates;
  std::vector<Coord> published;

 private:
  ResolvedTerrainGrid& grid_;
};

// A 5 x 4 grid whose tiles are given row by row.
ResolvedTerrainGrid grid_of(const std::vector<std::int32_t>& tiles) {
  ResolvedTerrainGrid grid = terrain_test::row_major_grid(5, 4);
  // At most 20 tiles fit. Cells past a shorter list keep the tile the helper gave them.
  for (std::size_t i = 0; i < tiles.size(); ++i) grid.cells.at_mut(i).final_tile_index = tiles[i];
  grid.refresh_hot_cells();
  return grid;
}

bool paved(const ResolvedTerrainGrid& grid, std::size_t index) {
  return (grid.native_cell_flags(NativeCellIdentity::real(index)) & kPaved) != 0;
}

TEST(BridgePavement, FloodsTheSameTileDepthFirstInNeighbourOrder) {
  // clang-format off
  ResolvedTerrainGrid grid = grid_of({
      7, 7, 3, 7, 0,
      3, 7, 3, 3, 7,
      7, 3, 7, 3, 3,
      3, 3, 3, 3, 3});
  // clang-format on
  FakeHost host(grid);
  // South-east is tried before south-west, and (1, 0) is followed to its end at (0, 0) before
  // either. The 7s at (3, 0) and (4, 1) touch no cell of the patch, not even by a corner, and so
  // stay unmarked.
  map::bridge_pavement::set_connected(host, 1, 1, true);
  // From (1, 1): north (1, 0), whose east-less walk goes west to (0, 0);
  // then (1, 1) goes on south-west to (0, 2); (2, 2) south-east of (1, 1).
  const std::vector<Coord> visited = {{1, 1}, {1, 0}, {0, 0}, {2, 2}, {0, 2}};
  EXPECT_EQ(host.published, visited);
  for (std::size_t i = 0; i < 20; ++i) {
    const auto x = static_cast<std::int16_t>(i % 5), y = static_cast<std::int16_t>(i / 5);
    const bool expected = std::find(visited.begin(), visited.end(), Coord{x, y}) != visited.end();
    EXPECT_EQ(paved(grid, i), expected) << i;
  }
  // Unmarking from the same origin clears the same cells; marking again changes nothing.
  host.published.clear();
  map::bridge_pavement::set_connected(host, 1, 1, true);
  EXPECT_TRUE(host.published.empty());
  // Connection works both ways, so starting at another cell of the patch clears the same five.
  map::bridge_pavement::set_connected(host, 0, 0, false);
  EXPECT_EQ(host.published.size(), visited.size());
  for (std::size_t i = 0; i < 20; ++i) EXPECT_FALSE(paved(grid, i)) << i;
}

TEST(BridgePavement, OriginGates) {
  struct Case {
    const char* name;
    std::int32_t origin_tile;
    bool gate_open;
    std::int16_t x;
  };
  const Case cases[] = {
      {"tile 255", 255, true, 0},
      {"tile 65535", 0xFFFF, true, 0},
      {"gate closed", 4, false, 0},
      {"the dummy cell", 4, true, -3},
  };
  for (const Case& c : cases) {
    // The neighbour has the same tile, so a start that slipped through would also spread and
    // publish.
    ResolvedTerrainGrid grid = grid_of({c.origin_tile, c.origin_tile});
    FakeHost host(grid);
    if (!c.gate_open) host.closed_gates = {0};
    map::bridge_pavement::set_connected(host, c.x, 0, true);
    EXPECT_TRUE(host.published.empty()) << c.name;
    EXPECT_FALSE(paved(grid, 0)) << c.name;
    EXPECT_EQ(grid.shared_cell_dummy.raw_flags() & kPaved, 0u) << c.name;
  }
  // Only the origin is gated: a neighbour behind a closed gate is still paved.
  ResolvedTerrainGrid grid = grid_of({4, 4});
  FakeHost host(grid);
  host.closed_gates = {1};
  map::bridge_pavement::set_connected(host, 0, 0, true);
  EXPECT_EQ(host.published, (std::vector<Coord>{{0, 0}, {1, 0}}));
}

TEST(BridgePavementDeathTest, WithoutLiveGrid) {
  struct NoGrid : FakeHost {
    using FakeHost::FakeHost;
    ResolvedTerrainGrid* live_grid() override { return nullptr; }
  };
  ResolvedTerrainGrid grid = grid_of({});
  NoGrid host(grid);
  // A missing grid ends the process with a message; it is not taken as nothing to do.
  EXPECT_DEATH(map::bridge_pavement::set_connected(host, 0, 0, true), "live bridge terrain");
}

}  // namespace
