/*
 * Checks how a walker is marked into and out of the cell occupancy grid, and the helpers that
 * choose its spot, cell, layer and raw plane. Tests that need entities build a Fixture, whose
 * MarkWorld joins an entity store, a grid and a fake host. Each mark shows in three places that
 * must agree: the entity's cell_marked flag, the grid's occupant list and the host's call log. The
 * log is compared as text, so it fixes the order of the side effects as well as their number.
 */
#include "sim/movement/foot_mark.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "sim/occupancy/occupancy_grid.h"
#include "walk_fake_host.h"
#include "walk_test_support.h"

namespace {

using namespace sim::movement::foot_mark;
using sim::components::DriveCoord;
using sim::movement::locomotor::MovementLayer;
using walk_fake::LocomotorKind;
using walk_fake::walker;

struct FakeMarks final : FootMarkHost {
  // Ids listed here count as off the ground display layer; an entity is on it unless a test
  // inserts its id.
  std::set<std::uint64_t> off_ground;
  std::vector<std::string> calls;
  bool on_ground_display_layer(const sim::game_entity::GameEntity& e) const override {
    return !off_ground.contains(e.stable_id);
  }
  void discover_at_cell(std::uint64_t id, std::uint16_t x, std::uint16_t y) override {
    calls.push_back(fmt::format("discover {} {} {}", id, x, y));
  }
  void foot_mark_raw(std::uint64_t id, bool mark) override { calls.push_back(fmt::format("raw {} {}", id, mark)); }
  void recalc_track_cell(std::uint64_t id) override { calls.push_back(fmt::format("track {}", id)); }
  // Kept out of the log, so the exact log comparisons below say nothing about this call.
  void release_locomotor_occupation(std::uint64_t) override {}
  void stop_receiving_animation(std::uint64_t contact) override { calls.push_back(fmt::format("stop {}", contact)); }
};

struct Fixture {
  sim::entity_store::EntityStore store;
  sim::occupancy::OccupancyGrid occupancy;
  FakeMarks host;
  // Members are built in declaration order, so store, occupancy and host have to stay above world.
  MarkWorld world{store, occupancy, nullptr, host};

  std::uint64_t add(std::uint64_t id, const DriveCoord& at) {
    return walk_fake::insert(store, walker(id, LocomotorKind::Walk, at));
  }
  // Dereferences the lookup unchecked, so the id must have been added first.
  sim::game_entity::GameEntity& entity(std::uint64_t id) { return *store.get_mut(id); }
};

TEST(FootMark, HoldOffsetSpots) {
  struct Case {
    std::int32_t x;
    std::int32_t y;
    std::uint8_t spot;
  };
  // Only the offset inside the 256-lepton cell counts: 456 acts as 200, and -56 wraps to 200 as
  // well. Near the centre (128, 128) the spot is 0: (170, 170) is about 59 away and gives 0, while
  // (190, 128) is 62 away and gives 2. The low corner gives 0 too, as (60, 60) shows from about 96
  // away.
  for (const Case c : {Case{200, 40, 2}, Case{40, 200, 3}, Case{200, 200, 4}, Case{60, 60, 0}, Case{128, 128, 0},
                       Case{170, 170, 0}, Case{190, 128, 2}, Case{256 + 200, 40, 2}, Case{-56, 200, 4}}) {
    EXPECT_EQ(hold_offset(FixedI32::from_int(c.x), FixedI32::from_int(c.y)), c.spot) << c.x << "," << c.y;
  }
}

TEST(FootMark, MarkAndUnmarkKeepTheCellListAndCountersInStep) {
  Fixture f;
  f.add(1, {3 * 256 + 50, 4 * 256 + 60, 0});
  // The spot stored in the grid comes from sub_cell: the position's own offset (50, 60) lies in
  // the low corner, yet 3 is expected below.
  f.entity(1).seldom->sub_cell = {true, 3};
  const auto revision = f.occupancy.revision();
  ASSERT_TRUE(foot_mark_put(f.world, 1, true));
  EXPECT_TRUE(f.entity(1).lifecycle.cell_marked);
  const auto* cell = f.occupancy.get(3, 4);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->size(), 1u);
  EXPECT_EQ(cell->occupants()[0].spot, std::optional<std::uint8_t>(3));
  EXPECT_EQ(cell->occupants()[0].layer, MovementLayer::Ground);
  EXPECT_EQ(cell->occupants()[0].slot, f.store.focused_slot(1));
  // A second put on a marked entity is refused and must add neither an occupant nor a log line.
  EXPECT_FALSE(foot_mark_put(f.world, 1, true));

  ASSERT_TRUE(foot_mark_remove_with(f.world, 1, false));
  EXPECT_FALSE(f.entity(1).lifecycle.cell_marked);
  EXPECT_FALSE(f.occupancy.contains_entity(3, 4, 1));
  // Four calls were made but only two changed the grid, so the revision rises by exactly two.
  EXPECT_EQ(f.occupancy.revision(), revision + 2);
  EXPECT_FALSE(foot_mark_remove_with(f.world, 1, false));
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"discover 1 3 4", "raw 1 true", "track 1", "raw 1 false"}));
}

TEST(FootMark, LimboBridgesFarCellsAndOtherDisplayLayers) {
  Fixture f;
  f.add(1, {128, 128, 0});
  // An entity in limbo is refused outright and its flag stays clear.
  f.entity(1).lifecycle.in_limbo = true;
  EXPECT_FALSE(foot_mark_put(f.world, 1, false));
  EXPECT_FALSE(f.entity(1).lifecycle.cell_marked);

  f.add(2, {5 * 256, 5 * 256, 0});
  f.entity(2).on_bridge.value = true;
  EXPECT_EQ(foot_mark_cell(f.store, nullptr, 2, f.host), (MarkCell{5, 5, kBridgeLayer}));
  ASSERT_TRUE(foot_mark_put(f.world, 2, false));
  EXPECT_EQ(f.occupancy.get(5, 5)->occupants()[0].layer, MovementLayer::Bridge);

  // Column 1024 is still a valid key but is held outside the dense storage, so the grid counts one
  // cell more than dense_len.
  f.add(3, {1024 * 256 + 10, 7 * 256, 0});
  ASSERT_TRUE(foot_mark_put(f.world, 3, false));
  EXPECT_TRUE(f.occupancy.contains_entity(1024, 7, 3));
  EXPECT_EQ(f.occupancy.cells().size(), f.occupancy.cells().dense_len() + 1);

  // Off the ground display layer the mark flag changes but no cell does.
  f.add(4, {9 * 256, 9 * 256, 0});
  f.host.off_ground.insert(4);
  // Drops what the earlier puts logged, so the empty check below covers entity 4 alone.
  f.host.calls.clear();
  EXPECT_TRUE(foot_mark_put(f.world, 4, true));
  EXPECT_TRUE(f.entity(4).lifecycle.cell_marked);
  EXPECT_EQ(f.occupancy.get(9, 9), nullptr);
  EXPECT_TRUE(foot_mark_remove_with(f.world, 4, true));
  EXPECT_TRUE(f.host.calls.empty());
  // An id that is not in the store yields a default MarkCell instead of failing.
  EXPECT_EQ(foot_mark_cell(f.store, nullptr, 99, f.host), MarkCell{});
}

TEST(FootMark, TerrainCellsOutsideTheGridHaveNoMark) {
  Fixture f;
  const auto grid = path_grid_support::grid_from_rows({"....", "....", "...."});
  f.add(1, {2 * 256 + 5, 1 * 256 + 5, 0});
  // Column 6 lies beyond the four columns of the grid. With a terrain grid given, that means no
  // cell; without one, as in the tests above, far cells are accepted.
  f.add(2, {6 * 256, 1 * 256, 0});
  EXPECT_EQ(foot_mark_cell(f.store, &grid, 1, f.host), (MarkCell{2, 1, kGroundLayer}));
  EXPECT_EQ(foot_mark_cell(f.store, &grid, 2, f.host).layer, kNoCell);
}

TEST(FootMark, RestoreAndTheRadioContactFollowUp) {
  Fixture f;
  f.add(1, {256, 256, 0});
  f.entity(1).seldom->radio_contacts.write().slots = {77};
  // With false the restore leaves the entity unmarked; with true it puts the mark back.
  foot_mark_query_restore(f.world, false, 1);
  EXPECT_FALSE(f.entity(1).lifecycle.cell_marked);
  foot_mark_query_restore(f.world, true, 1);
  EXPECT_TRUE(f.entity(1).lifecycle.cell_marked);
  EXPECT_TRUE(f.occupancy.contains_entity(1, 1, 1));
  // The stop for contact 77 has to come ahead of anything the marking itself logs.
  EXPECT_EQ(f.host.calls.front(), "stop 77");
}

TEST(FootMark, RawOccupationPlane) {
  const auto grid = path_grid_support::grid_from_rows({"....", "....", "...."});
  // Without terrain there is no surface: the ground plane; -1 divides to 0.
  EXPECT_EQ(raw_occupation_plane(-1, 300, 900, false, nullptr, nullptr), (RawPlane{0, 1, 0}));
  // Position 300 falls in cell 1, since 300 / 256 truncates to 1. A structural mover stays on
  // plane 0 even at the height where others move to plane 1.
  struct Case {
    std::int32_t z;
    bool structural;
    std::uint8_t plane;
  };
  // The surface taken on a deck stands 416 leptons over the flat ground.
  for (const Case c : {Case{415, false, 0}, Case{416, false, 1}, Case{416, true, 0}}) {
    EXPECT_EQ(raw_occupation_plane(300, 300, c.z, c.structural, &grid, nullptr), (RawPlane{1, 1, c.plane}))
        << c.z << c.structural;
  }
}

TEST(FootMark, UnitMarkUpPairs) {
  Fixture f;
  f.add(1, {300, 300, 0});
  auto& unit = f.entity(1);
  unit.category = map::entities::EntityCategory::Unit;
  unit.lifecycle.cell_marked = true;
  EXPECT_EQ(unit_mark_up_raw_cleared(f.store, 1, true, nullptr, nullptr, f.host), (std::vector<RawPlane>{{1, 1, 0}}));
  // The same marked unit yields no planes once the flag argument is false.
  EXPECT_TRUE(unit_mark_up_raw_cleared(f.store, 1, false, nullptr, nullptr, f.host).empty());
  // An explicit false gives the same single plane as a value never written; only true adds plane 1
  // of the same cell.
  f.entity(1).seldom->onyx.write().onyx_alt_occupation = false;
  EXPECT_EQ(unit_mark_up_raw_cleared(f.store, 1, true, nullptr, nullptr, f.host).size(), 1u);
  f.entity(1).seldom->onyx.write().onyx_alt_occupation = true;
  EXPECT_EQ(unit_mark_up_raw_cleared(f.store, 1, true, nullptr, nullptr, f.host),
            (std::vector<RawPlane>{{1, 1, 0}, {1, 1, 1}}));
  f.entity(1).category = map::entities::EntityCategory::Infantry;
  EXPECT_TRUE(unit_mark_up_raw_cleared(f.store, 1, true, nullptr, nullptr, f.host).empty());
}

}  // namespace
