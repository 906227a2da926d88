/*
 * Pins down how a walker's next head is chosen, marked on the raw occupation grid and released
 * again. The first tests check the geometry that turns a coordinate into a spot and a spot into a
 * point, then the layer a mark lands on. The destination tests run the whole path on a bench: the
 * fake host hands out a spot, and the test reads the head from the store and the bits from the raw
 * grid. A cell is 256 wide, so coordinates are spelled as cell * 256 + offset.
 */
#include "sim/locomotion/walk_head.h"

#include <gtest/gtest.h>

#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "walk_fake_host.h"
#include "walk_test_support.h"

namespace {

using namespace sim::locomotion::walk_head;
using namespace walk_fake;
using sim::occupancy::RawCell;

// A 4 x 2 terrain: cell (1, 0) carries the bridge flag without a deck, cell
// (2, 0) a high bridge deck at level 6 over ground of level 2.
map::resolved_terrain::grid::ResolvedTerrainGrid bridge_grid() {
  // Cells are stored row by row, so index 1 is (1, 0) and index 2 is (2, 0). One level is worth
  // 104 in z, which puts the deck at 6 * 104 = 624 and the ground below it at 2 * 104 = 208.
  auto cells = path_grid_support::open_cells(4, 2);
  cells[1].bridge_facts.raw_flags = 0x100;
  cells[2].level = 2;
  cells[2].bridge_facts.raw_flags = 0x180;
  cells[2].bridge_facts.fixed_deck_level = 6;
  return map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(4, 2, std::move(cells));
}

// Closer than 60 to the centre (128, 128) the spot is 0: x = 187 is 59 away and stays 0, while 188
// is 60 away and falls into the quarter of spot 2. Coordinates are first reduced to the offset in
// their cell, so 456 and -56 both read as 200.
TEST(WalkHead, SpotsOfOffsetsAndTheirPoints) {
  struct Case {
    std::int32_t x, y;
    std::uint8_t spot;
  };
  for (const Case c : {Case{100, 100, 0}, Case{200, 100, 2}, Case{100, 200, 3}, Case{200, 200, 4}, Case{187, 128, 0},
                       Case{128, 69, 0}, Case{188, 128, 2}, Case{256 + 200, 512 + 200, 4}, Case{-56, 200, 4}}) {
    EXPECT_EQ(spot_of(c.x, c.y), c.spot) << c.x << ", " << c.y;
  }
  // Cell (10, 20) starts at (2560, 5120) and spot 3 lies 64 and 192 in, giving (2624, 5312). The
  // incoming offsets 7 and 250 drop out, and z passes through.
  EXPECT_EQ(spot_point(10 * 256 + 7, 20 * 256 + 250, 3, 9), (DriveCoord{2624, 5312, 9}));
  EXPECT_EQ(spot_point(300, 300, 0, 0), (DriveCoord{384, 384, 0}));
  // An index above 4 reads as the centre.
  EXPECT_EQ(spot_point(0, 0, 7, 0), (DriveCoord{128, 128, 0}));
}

// The bit is 1 shifted left by the spot, so offset (200, 200) gives 0x10 and (200, 60) gives 0x04.
// Offset (60, 60) shares 0x01 with the centre.
TEST(WalkHead, RawMarksFollowTheBridgeFlagAndTheHeight) {
  const auto grid = bridge_grid();
  sim::occupancy::RawCellOccupationGrid raw;
  // At deck height over the deck cell: marked on the deck.
  raw_at(raw, kOwner, {2 * 256 + 200, 200, 624}, true, &grid, nullptr);
  EXPECT_EQ(raw.occupant_at(RawCell::at(2, 0), MovementLayer::Bridge).bits, 0x10);
  // Below the deck: on the ground.
  raw_at(raw, kOwner, {2 * 256 + 60, 60, 208}, true, &grid, nullptr);
  EXPECT_EQ(raw.occupant_at(RawCell::at(2, 0), MovementLayer::Ground).bits, 0x01);
  // Without the bridge flag a mark stays on the ground even high up...
  raw_at(raw, kOwner, {3 * 256 + 200, 60, 900}, true, &grid, nullptr);
  EXPECT_EQ(raw.occupant_at(RawCell::at(3, 0), MovementLayer::Ground).bits, 0x04);
  // ...but a clear goes by the height alone.
  raw_at(raw, kOwner, {3 * 256 + 200, 60, 900}, false, &grid, nullptr);
  // At z 900 the clear went to the deck layer and missed the ground bit; only the clear at z 0
  // reaches it.
  EXPECT_EQ(raw.occupant_at(RawCell::at(3, 0), MovementLayer::Ground).bits, 0x04);
  raw_at(raw, kOwner, {3 * 256 + 200, 60, 0}, false, &grid, nullptr);
  EXPECT_EQ(raw.occupant_at(RawCell::at(3, 0), MovementLayer::Ground).bits, 0);
  // Off the map: the dummy cell.
  raw_at(raw, kOwner, {9 * 256, 0, 0}, true, &grid, nullptr);
  EXPECT_EQ(raw.dummy().ground, 0x01);
  // Without terrain the plain cell is the key and nothing is a deck.
  sim::occupancy::RawCellOccupationGrid plain;
  raw_at(plain, kOwner, {70 * 256 + 200, 200, 5000}, true, nullptr, nullptr);
  EXPECT_EQ(plain.occupant_at(RawCell::at(70, 0), MovementLayer::Ground), (sim::occupancy::RawOccupant{0x10, kOwner}));
  // ...wrapped to 16 bits.
  raw_at(plain, kOwner, {(65536 + 3) * 256 + 60, 60, 0}, true, nullptr, nullptr);
  EXPECT_EQ(plain.occupant_at(RawCell::at(3, 0), MovementLayer::Ground).bits, 0x01);
}

// A result must hold a value to equal a bool, so these comparisons also tell a plain false from an
// error.
TEST(WalkHead, FindSubCellDestChoosesAndMarksTheSpot) {
  WalkBench bench;
  const auto id = insert(bench.store, walker(1, LocomotorKind::Walk, {9 * 256 + 128, 20 * 256 + 128, 0}));
  raw_at(bench.raw, kOwner, {9 * 256 + 128, 20 * 256 + 128, 0}, true, nullptr, nullptr);
  bench.host.spot = 3;
  ASSERT_EQ(walk_find_sub_cell_dest(bench.world, id, DriveCoord{10 * 256 + 30, 20 * 256 + 30, 0}), true);
  EXPECT_EQ(walk_of(bench.store, id).head, (DriveCoord{2624, 5312, 0}));
  EXPECT_EQ(bench.raw.occupant_at(RawCell::at(10, 20), MovementLayer::Ground).bits, 0x08);
  EXPECT_EQ(bench.raw.occupant_at(RawCell::at(9, 20), MovementLayer::Ground).bits, 0) << "old mark cleared";
  EXPECT_TRUE(bench.host.called("crate 10 20"));
  EXPECT_FALSE(bench.host.called("walk_priority")) << "asked only with terrain";

  // No spot: the walker is marked where it is, at its old head, and told no.
  bench.host.spot.reset();
  ASSERT_EQ(walk_find_sub_cell_dest(bench.world, id, DriveCoord{11 * 256, 20 * 256, 0}), false);
  // The mark moves from the lost head back to the walker's own position, whose centre offset is
  // bit 0x01.
  EXPECT_EQ(bench.raw.occupant_at(RawCell::at(10, 20), MovementLayer::Ground).bits, 0);
  EXPECT_EQ(bench.raw.occupant_at(RawCell::at(9, 20), MovementLayer::Ground).bits, 0x01);

  // No destination: the head is committed again.
  walk_of(bench.store, id).head = DriveCoord{2624, 5312, 0};
  EXPECT_EQ(walk_find_sub_cell_dest(bench.world, id, std::nullopt), true);

  // Mechs choose their own head; other kinds and missing walkers.
  const auto mech = insert(bench.store, walker(2, LocomotorKind::Mech, {128, 128, 0}));
  EXPECT_EQ(walk_find_sub_cell_dest(bench.world, mech, DriveCoord{}), true);
  EXPECT_TRUE(bench.host.called("mech_set_head"));
  const auto hover = insert(bench.store, walker(3, LocomotorKind::Hover, {128, 128, 0}));
  EXPECT_EQ(walk_find_sub_cell_dest(bench.world, hover, DriveCoord{}), true);
  EXPECT_EQ(walk_find_sub_cell_dest(bench.world, 99, DriveCoord{}), false);

  // A Walk kind on another kind's runtime holds no head to check.
  auto odd = walker(4, LocomotorKind::Walk, {128, 128, 0});
  odd.locomotor->runtime_payload =
      sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0);
  const auto odd_id = insert(bench.store, std::move(odd));
  // Without a spot the call would answer false before it reached the head check.
  bench.host.spot = 2;
  const auto vanished = walk_find_sub_cell_dest(bench.world, odd_id, DriveCoord{600, 600, 0});
  ASSERT_FALSE(vanished.has_value());
  EXPECT_EQ(vanished.error().message(), "Walk head vanished before its crate question");
}

// Forcing takes three things together: a fitting mission (7, 8 and 25 here, but not 5), a target
// that is not infantry, and that target standing in the destination cell.
TEST(WalkHead, ForceFlagFromMissionAndNavigationTarget) {
  struct Case {
    std::int32_t mission;
    map::entities::EntityCategory target;
    bool in_cell;
    bool forced;
  };
  using map::entities::EntityCategory;
  for (const Case c : {Case{7, EntityCategory::Unit, true, true}, Case{25, EntityCategory::Aircraft, true, true},
                       Case{11, EntityCategory::Unit, false, false}, Case{7, EntityCategory::Infantry, true, false},
                       Case{5, EntityCategory::Unit, true, false}, Case{8, EntityCategory::Structure, true, true},
                       Case{9, EntityCategory::Structure, false, false}}) {
    WalkBench bench;
    auto target = walker(5, LocomotorKind::Walk, {4 * 256 + 10, 4 * 256 + 10, 0});
    target.category = c.target;
    insert(bench.store, std::move(target));
    const std::uint16_t building_x = c.in_cell ? 4 : 5;
    // A building is found by the cells it occupies, not by its position. Its coordinate stays in
    // cell (4, 4), the destination cell, so shifting the footprint to column 5 is what turns the
    // flag off.
    if (c.target == EntityCategory::Structure) bench.occupancy.add(building_x, 4, 5, MovementLayer::Ground, {}, true);
    auto w = walker(1, LocomotorKind::Walk, {128, 128, 0});
    w.mission.current = c.mission;
    w.navigation.nav_com = sim::components::NavTargetRef::object(5);
    const auto id = insert(bench.store, std::move(w));
    bench.host.spot = 2;
    // For a target that is no building the miss is made the other way round: it stays in column 4
    // and the walker is sent to column 6.
    const std::int32_t dx = c.target == EntityCategory::Structure || c.in_cell ? 4 : 6;
    ASSERT_TRUE(walk_find_sub_cell_dest(bench.world, id, DriveCoord{dx * 256 + 200, 4 * 256 + 10, 0}).has_value());
    EXPECT_EQ(bench.host.forced_seen, c.forced) << c.mission << " " << static_cast<int>(c.target);
  }
}

// At the tie of 416 the walker's on_bridge value decides. At 520 the deck is 104 away and the
// ground 312, so the deck wins although on_bridge is false. Cell (1, 0) takes its bridge height as
// 416, four levels over its ground; there 313 still counts as up and 312 does not, even with
// on_bridge set. Cell (0, 0) has no bridge flag and stays on the ground at 900.
TEST(WalkHead, LayerAndHeadHeightOnBridgeCells) {
  struct Case {
    std::int32_t cell_x;
    std::int32_t height;
    bool on_bridge;
    MovementLayer layer;
    std::int32_t head_z;
  };
  // Deck at 624, ground at 208: 416 is equally far from both.
  for (const Case c : {Case{2, 416, true, MovementLayer::Bridge, 624}, Case{2, 416, false, MovementLayer::Ground, 208},
                       Case{2, 520, false, MovementLayer::Bridge, 624}, Case{1, 313, false, MovementLayer::Bridge, 416},
                       Case{1, 312, true, MovementLayer::Ground, 0}, Case{0, 900, true, MovementLayer::Ground, 0}}) {
    WalkBench bench;
    const auto grid = bridge_grid();
    // The world keeps only a pointer, so the grid has to outlive the calls below.
    bench.world.terrain = &grid;
    auto w = walker(1, LocomotorKind::Walk, {128, 256 + 128, c.height});
    w.on_bridge.value = c.on_bridge;
    const auto id = insert(bench.store, std::move(w));
    bench.host.spot = 4;
    ASSERT_EQ(walk_find_sub_cell_dest(bench.world, id, DriveCoord{c.cell_x * 256 + 10, 10, 0}), true);
    EXPECT_EQ(bench.host.layer_seen, c.layer) << c.cell_x << " at " << c.height;
    // Spot 4 lies 192 in on both axes. The head's z comes from the chosen layer, not from the
    // destination, whose z is 0.
    EXPECT_EQ(walk_of(bench.store, id).head, (DriveCoord{c.cell_x * 256 + 192, 192, c.head_z}));
    EXPECT_TRUE(bench.host.called("walk_priority"));
  }
}

TEST(WalkHead, FreshHeadSnapsAWalkerAndTurnsAMech) {
  auto w = walker(1, LocomotorKind::Walk, {128, 128, 0});
  EXPECT_FALSE(finish_fresh_head(w, 10)) << "no head";
  w.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{128 + 100, 128, 0};
  w.navigation.path_runtime.scold_latch = 1;
  ASSERT_TRUE(finish_fresh_head(w, 10));
  EXPECT_TRUE(w.locomotor->runtime_payload.get_if<WalkRuntime>()->animation_moving);
  EXPECT_EQ(w.body_facing.current, w.body_facing.prev);
  EXPECT_EQ(w.body_facing.start_frame, 10u);
  EXPECT_NE(w.body_facing.current, 0) << "turned east";
  EXPECT_EQ(w.foot_speed.native_applied_fraction(), sim::components::kF64One);
  EXPECT_EQ(w.navigation.path_runtime.scold_latch, 0);

  // A mech with a turn to make starts it and waits for full speed.
  auto mech = walker(2, LocomotorKind::Mech, {128, 128, 0});
  mech.body_facing.rot_per_frame = 512;
  mech.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{128, 128 + 100, 0};
  ASSERT_TRUE(finish_fresh_head(mech, 10));
  EXPECT_GT(mech.body_facing.duration_frames, 0);
  EXPECT_EQ(mech.foot_speed.native_applied_fraction(), 0u);
  EXPECT_FALSE(mech.locomotor->runtime_payload.get_if<WalkRuntime>()->animation_moving);
}

TEST(WalkHead, ForcedDestinationsAndTheLimboRelease) {
  WalkBench bench;
  const auto mech = insert(bench.store, walker(2, LocomotorKind::Mech, {128, 128, 0}));
  walk_of(bench.store, mech).head = DriveCoord{1, 2, 3};
  // A coordinate of all zeros stands for no head here, so the old one is dropped.
  ASSERT_TRUE(foot_force_immediate_destination(bench.world, mech, DriveCoord{}).has_value());
  EXPECT_EQ(walk_of(bench.store, mech).head, std::nullopt);
  ASSERT_TRUE(foot_force_immediate_destination(bench.world, mech, DriveCoord{5, 6, 7}).has_value());
  // The fake's mech_set_head stores nothing, so the forced move itself wrote this head.
  EXPECT_EQ(walk_of(bench.store, mech).head, (DriveCoord{5, 6, 7}));

  // A moving walker that finds no spot stops and runs the pending-deploy stop.
  const auto id = insert(bench.store, walker(1, LocomotorKind::Walk, {128, 128, 0}));
  walk_of(bench.store, id).moving = true;
  // The bench's host offers no spot by default, which is what makes this search fail.
  ASSERT_TRUE(foot_force_immediate_destination(bench.world, id, DriveCoord{600, 600, 0}).has_value());
  EXPECT_TRUE(bench.host.called("deploy_stop"));
  EXPECT_FALSE(walk_of(bench.store, id).moving);

  // The release clears a walker's head mark, but not a mech's nor one in limbo.
  bench.raw = {};
  walk_of(bench.store, id).head = DriveCoord{200, 200, 0};
  raw_at(bench.raw, kOwner, {200, 200, 0}, true, nullptr, nullptr);
  raw_at(bench.raw, kOwner, {128, 128, 0}, true, nullptr, nullptr);
  // The mech's head (5, 6, 7) falls on bit 0x01 of the same cell, so a clear by mistake would show
  // below.
  release_walk_occupation_before_foot_limbo(bench.world, mech);
  bench.store.get_mut(id)->lifecycle.in_limbo = true;
  release_walk_occupation_before_foot_limbo(bench.world, id);
  // 0x10 is the walker's head at offset (200, 200) and 0x01 the centre mark; neither call above
  // may take a bit.
  EXPECT_EQ(bench.raw.occupant_at(RawCell::at(0, 0), MovementLayer::Ground).bits, 0x11);
  bench.store.get_mut(id)->lifecycle.in_limbo = false;
  release_walk_occupation_before_foot_limbo(bench.world, id);
  EXPECT_EQ(bench.raw.occupant_at(RawCell::at(0, 0), MovementLayer::Ground).bits, 0x01);
}

TEST(WalkHead, StepHeadCellsThroughTheTerrain) {
  // Without terrain the division cuts toward zero: -300 / 256 gives -1, where rounding down would
  // give -2.
  EXPECT_EQ(select_step_head_at(nullptr, 3 * 256 + 5, -300), (std::pair<std::int16_t, std::int16_t>{3, -1}));
  const auto grid = bridge_grid();
  EXPECT_EQ(select_step_head_at(&grid, 256 + 5, 256), (std::pair<std::int16_t, std::int16_t>{1, 1}));
  // Off the map the dummy answers with the coordinate it was stamped with.
  EXPECT_EQ(select_step_head_at(&grid, 9 * 256, 0), (std::pair<std::int16_t, std::int16_t>{9, 0}));
}

}  // namespace
