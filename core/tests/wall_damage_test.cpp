// The damage of a wall piece on the live overlay grid: the resistance draw,
// the spreading along the wall, the decision whether a piece stands, the
// reconnection of the walls around a destroyed piece, and the owners of a
// map's walls.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "fence_overlay_support.h"
#include "path_grid_support.h"
#include "sim/entity_store/consumer_queries.h"
#include "sim/rng/sim_rng.h"
#include "sim/terrain/overlay_walls.h"

namespace {

using sim::intern::InternedId;
using sim::overlay_grid::CellTarget;
using sim::overlay_grid::OverlayCell;
using sim::overlay_grid::OverlayGrid;
using sim::overlay_grid::WallDamageResult;
using sim::overlay_grid::WallPointerTarget;
using Cells = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// 0 STONE (strength 100) and 2 BRICK (strength 1) are walls of three damage
// levels; 1 GRASS is none.
constexpr std::uint8_t kStone = 0;
constexpr std::uint8_t kGrass = 1;
constexpr std::uint8_t kBrick = 2;

std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> registry() {
  return test_overlays::registry_of({"STONE", "GRASS", "BRICK"},
                                    "[STONE]\nWall=yes\nStrength=100\nLand=Wall\n"
                                    "[BRICK]\nWall=yes\nStrength=1\nLand=Wall\n",
                                    3);
}

class Recorder final : public sim::overlay_grid::WallTransactionHost {
 public:
  std::vector<std::tuple<bool, int, int>> dirty;
  std::vector<std::tuple<int, int, bool>> navigation;  // x, y, wall kept
  int expired = 0;
  const sim::overlay_grid::WallBuildings* wall_buildings() const override { return nullptr; }
  void dirty_step(bool after, std::int32_t x, std::int32_t y) override { dirty.emplace_back(after, x, y); }
  void navigation_step(std::uint16_t x, std::uint16_t y, bool, bool wall_kept) override {
    navigation.emplace_back(x, y, wall_kept);
  }
  void pointer_expired(const WallPointerTarget&) override { ++expired; }
};

// An 8 x 8 flat field; every wall neighbour count starts at 1.
struct Field {
  map::resolved_terrain::grid::ResolvedTerrainGrid terrain =
      path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
  OverlayGrid grid;
  std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> types = registry();
  sim::rng::SimRng rng;
  Recorder host;
  WallDamageResult result;

  explicit Field(std::uint32_t seed = 5) : rng(seed) {
    grid.width = 8;
    grid.height = 8;
    grid.cells = util::synced::ChunkedVec<OverlayCell>::filled({}, 64);
    grid.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>::filled(1, 64);
  }
  void wall(int x, int y, std::uint8_t type, std::uint8_t data, std::optional<InternedId> owner = std::nullopt) {
    grid.cells.write(index(x, y)) = OverlayCell{type, data, owner, std::nullopt};
    sim::overlay_grid::recalculate_deferred_cell(grid, terrain, *types, static_cast<std::uint16_t>(x),
                                                 static_cast<std::uint16_t>(y));
  }
  void hit(int x, int y, std::int32_t damage) {
    sim::overlay_grid::damage_wall_recursive(grid, *types, &terrain, &host,
                                             CellTarget{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)},
                                             damage, rng, false, result);
  }
  static std::size_t index(int x, int y) { return static_cast<std::size_t>(y) * 8 + static_cast<std::size_t>(x); }
  const OverlayCell& cell(int x, int y) const { return grid.cells[index(x, y)]; }
  // The data of the cell's overlay; none without one.
  std::optional<std::uint8_t> data(int x, int y) const {
    return cell(x, y).overlay_id ? std::optional(cell(x, y).overlay_data) : std::nullopt;
  }
};

TEST(WallDamage, BelowItsStrengthAWallIsHitOnlyWhenTheDrawFallsUnderTheDamage) {
  bool hit_seen = false;
  bool miss_seen = false;
  for (std::uint32_t seed = 1; seed <= 16; ++seed) {
    for (const std::int32_t damage : {50, 100, 150}) {
      Field f(seed);
      f.wall(3, 3, kStone, 0x00);
      sim::rng::SimRng expected(seed);
      const bool lands = damage >= 100 || expected.next_range_i32_inclusive(0, 100) < damage;
      f.hit(3, 3, damage);
      EXPECT_EQ(f.data(3, 3), std::optional<std::uint8_t>(lands ? 0x10 : 0x00)) << seed << " " << damage;
      // A hit at or above the strength draws nothing.
      EXPECT_EQ(f.rng.state(), expected.state()) << seed << " " << damage;
      EXPECT_EQ(f.result.changed_cells, (lands ? Cells{{3, 3}} : Cells{})) << seed << " " << damage;
      if (damage == 50) (lands ? hit_seen : miss_seen) = true;
    }
  }
  EXPECT_TRUE(hit_seen);
  EXPECT_TRUE(miss_seen);
}

// A line of stone: (2, 3) undamaged, (3, 3) and (4, 3) at level 1, and an
// undamaged brick piece north of the middle.
TEST(WallDamage, TheHitThatTakesAPieceToItsLastLevelSpreadsToUndamagedNeighboursOfItsTypeOnly) {
  Field f;
  f.wall(2, 3, kStone, 0x02);
  f.wall(3, 3, kStone, 0x1A);
  f.wall(4, 3, kStone, 0x18);
  f.wall(3, 2, kBrick, 0x00);
  f.hit(3, 3, 100);
  EXPECT_EQ(f.data(3, 3), std::optional<std::uint8_t>(0x2A)) << "connected at level 2, it stands";
  EXPECT_EQ(f.data(2, 3), std::optional<std::uint8_t>(0x12)) << "200 takes the neighbour to level 1 only";
  EXPECT_EQ(f.data(4, 3), std::optional<std::uint8_t>(0x18)) << "an already damaged neighbour gets nothing";
  EXPECT_EQ(f.data(3, 2), std::optional<std::uint8_t>(0x00)) << "another wall type gets nothing";
  EXPECT_EQ(f.result.changed_cells, (Cells{{2, 3}, {3, 3}}));
  EXPECT_TRUE(f.result.removed_cells.empty());
  EXPECT_EQ(f.rng.state(), sim::rng::SimRng(5).state());
}

TEST(WallDamage, TheDamageLevelAndTheConnectionsDecideWhetherAPieceStands) {
  struct Case {
    const char* what;
    std::uint8_t data;
    bool connected;
    std::int32_t damage;
    std::optional<std::uint8_t> after;
  };
  const Case cases[] = {
      {"level 1 to 2 with a connection", 0x12, true, 100, 0x22},
      {"level 1 to 2 without a connection", 0x10, false, 100, std::nullopt},
      {"level 2 to 3", 0x22, true, 100, std::nullopt},
      {"level 0 to 1", 0x02, true, 100, 0x12},
      {"-1 at level 0", 0x02, true, -1, std::nullopt},
      {"-1 at level 1", 0x12, true, -1, std::nullopt},
  };
  for (const Case& c : cases) {
    Field f;
    f.wall(3, 3, kStone, c.data, InternedId{4});
    // A damaged neighbour, so that nothing spreads.
    if (c.connected) f.wall(4, 3, kStone, 0x18);
    f.hit(3, 3, c.damage);
    EXPECT_EQ(f.data(3, 3), c.after) << c.what;
    if (c.after) {
      EXPECT_EQ(f.cell(3, 3).wall_owner, InternedId{4}) << c.what;
      EXPECT_EQ(f.host.dirty, (std::vector<std::tuple<bool, int, int>>{{false, 3, 3}})) << c.what;
      continue;
    }
    EXPECT_EQ(f.cell(3, 3), OverlayCell{}) << c.what << ": the owner goes with the piece";
    // The damaged stone neighbour left bare is a remnant and goes too.
    EXPECT_EQ(f.result.removed_cells, c.connected ? (Cells{{3, 3}, {4, 3}}) : (Cells{{3, 3}})) << c.what;
    ASSERT_FALSE(f.host.navigation.empty()) << c.what;
    EXPECT_EQ(f.host.navigation.front(), std::make_tuple(3, 3, false)) << c.what;
  }
}

TEST(WallDamage, ADestroyedPieceRevisitsTheFiveCellsAroundEachNeighbour) {
  Field f;
  f.wall(2, 3, kStone, 0x02);
  f.wall(3, 3, kStone, 0x0A, InternedId{4});
  f.wall(4, 3, kStone, 0x08);
  f.hit(3, 3, -1);
  EXPECT_EQ(f.cell(3, 3), OverlayCell{});
  EXPECT_EQ(f.data(2, 3), std::optional<std::uint8_t>(0x00));
  EXPECT_EQ(f.data(4, 3), std::optional<std::uint8_t>(0x00));
  EXPECT_EQ(f.result.removed_cells, (Cells{{3, 3}}));
  // Reconnected north, west, south and east of the piece.
  EXPECT_EQ(f.result.changed_cells, (Cells{{2, 3}, {4, 3}}));
  // Before and after the piece, then twenty visits of two steps each; the
  // west neighbour's visits begin with its north side.
  ASSERT_EQ(f.host.dirty.size(), 42u);
  EXPECT_EQ(f.host.dirty[0], std::make_tuple(false, 3, 3));
  EXPECT_EQ(f.host.dirty[1], std::make_tuple(true, 3, 3));
  EXPECT_EQ(f.host.dirty[2], std::make_tuple(false, 3, 1));
  EXPECT_EQ(f.host.dirty[12], std::make_tuple(false, 2, 2));
  EXPECT_EQ(f.host.dirty[20], std::make_tuple(false, 2, 3));
  // Only the destroyed piece's land changed.
  EXPECT_EQ(f.host.navigation, (std::vector<std::tuple<int, int, bool>>{{3, 3, false}}));
  EXPECT_EQ(f.host.expired, 1);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool around = std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1 && !(x == 3 && y == 3);
      EXPECT_EQ(f.grid.retained_neighbor_counts[Field::index(x, y)], around ? 0 : 1) << x << "," << y;
    }
  }
}

// A brick piece beside one that is destroyed outright.
TEST(WallDamage, ABrickRemnantLeftWithoutConnectionsIsRemovedAndKeepsItsOwner) {
  struct Case {
    std::uint8_t data;
    bool removed;
  };
  for (const Case c : {Case{0x22, true}, Case{0x32, true}, Case{0x12, false}}) {
    Field f;
    f.wall(2, 5, kBrick, c.data, InternedId{7});
    f.wall(3, 5, kBrick, 0x08, InternedId{8});
    f.hit(3, 5, -1);
    EXPECT_FALSE(f.cell(3, 5).wall_owner);
    EXPECT_EQ(f.cell(2, 5).wall_owner, InternedId{7}) << int{c.data};
    if (!c.removed) {
      EXPECT_EQ(f.data(2, 5), std::optional<std::uint8_t>(c.data & 0xF0)) << int{c.data};
      EXPECT_EQ(f.result.removed_cells, (Cells{{3, 5}}));
      continue;
    }
    EXPECT_EQ(f.data(2, 5), std::nullopt) << int{c.data};
    EXPECT_EQ(f.result.removed_cells, (Cells{{3, 5}, {2, 5}})) << int{c.data};
    EXPECT_EQ(f.host.expired, 2) << int{c.data};
    EXPECT_EQ(f.host.navigation, (std::vector<std::tuple<int, int, bool>>{{3, 5, false}, {2, 5, false}}));
  }
}

// Off the map the walk reaches the terrain's shared dummy cell, which
// stands for each coordinate asked and holds its own count.
TEST(WallDamage, APieceOnTheMapsEdgeReachesTheDummyCellForItsNeighboursOffTheMap) {
  Field f;
  f.wall(0, 3, kStone, 0x00);
  const auto dummy = f.terrain.shared_cell_dummy_handle();
  const std::uint8_t before = dummy.neighbor_count();
  f.hit(0, 3, -1);
  EXPECT_EQ(f.data(0, 3), std::nullopt);
  // West, north-west and south-west lie off the map.
  EXPECT_EQ(dummy.neighbor_count(), static_cast<std::uint8_t>(before - 3));
  // The west neighbour's visits stand for the coordinates off the map.
  EXPECT_EQ(f.host.dirty[12], std::make_tuple(false, -1, 2));
  EXPECT_EQ(f.host.dirty[20], std::make_tuple(false, -1, 3));
  EXPECT_EQ(f.result.removed_cells, (Cells{{0, 3}}));
}

TEST(WallDamage, DamageWithoutTerrainStopsTheProgram) {
  Field f;
  f.wall(3, 3, kStone, 0x00);
  EXPECT_DEATH(sim::overlay_grid::damage_wall_overlay_with_runtime_host(f.grid, *f.types, nullptr, CellTarget{3, 3}, -1,
                                                                        f.rng, f.host, false),
               "retained wall-neighbor authority requires resolved terrain for wall damage");
}

TEST(WallOwners, EachWallTakesTheNearestEligibleCandidateAndTheFirstOnATie) {
  Field f;
  f.wall(1, 1, kStone, 0x00, InternedId{9});
  f.wall(6, 6, kStone, 0x00, InternedId{9});
  f.grid.cells.write(Field::index(4, 4)) = OverlayCell{kGrass, 0, InternedId{9}, std::nullopt};
  const auto centre = [](int x, int y, std::uint32_t owner, bool eligible = true) {
    return sim::entity_store::MapWallOwnerCandidate{owner, x * 256 + 128, y * 256 + 128, 0, true, eligible, true};
  };
  const std::vector<sim::entity_store::MapWallOwnerCandidate> candidates = {
      centre(1, 1, 1, false),  // on the wall, but not marked on a cell
      centre(3, 1, 2),         // two cells east
      centre(1, 3, 3),         // two cells south: as near, listed later
      centre(6, 5, 4),
  };
  sim::overlay_grid::reconstruct_map_wall_owners(f.grid, f.terrain, *f.types, candidates);
  EXPECT_EQ(f.cell(1, 1).wall_owner, InternedId{2});
  EXPECT_EQ(f.cell(6, 6).wall_owner, InternedId{4});
  EXPECT_EQ(f.cell(4, 4).wall_owner, InternedId{9}) << "not a wall";
  sim::overlay_grid::reconstruct_map_wall_owners(f.grid, f.terrain, *f.types, {});
  EXPECT_FALSE(f.cell(1, 1).wall_owner);
  EXPECT_FALSE(f.cell(6, 6).wall_owner);
}

}  // namespace
