#include "sim/world/substrate.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "entity_store_test_support.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::world::substrate::AirCell;
using sim::world::substrate::ObjectSubstrate;

struct AirSlots : ::testing::Test {
  ObjectSubstrate substrate;
  void SetUp() override {
    store_test::insert(substrate.store, 1);
    store_test::insert(substrate.store, 2, 0, EntityCategory::Aircraft);
    store_test::insert(substrate.store, 3, 0, EntityCategory::Structure);
  }
  AirCell recorded(std::uint64_t id) { return substrate.store.get(id)->air_slot_cell(); }
  std::optional<std::uint64_t> holder(AirCell c) { return substrate.air_slots.holder(c.first, c.second); }
};

TEST_F(AirSlots, ClaimingIsExclusiveAndMovesTheRecordedCell) {
  EXPECT_TRUE(substrate.set_cell_air_slot({5, 6}, true, 1));
  EXPECT_EQ(recorded(1), (AirCell{5, 6}));
  EXPECT_FALSE(substrate.set_cell_air_slot({5, 6}, true, 2));
  EXPECT_EQ(recorded(2), (AirCell{0, 0}));
  EXPECT_EQ(holder({5, 6}), 1u);

  // Claiming its own cell again keeps it.
  EXPECT_TRUE(substrate.set_cell_air_slot({5, 6}, true, 1));
  EXPECT_EQ(holder({5, 6}), 1u);

  EXPECT_TRUE(substrate.set_cell_air_slot({7, 1}, true, 1));
  EXPECT_EQ(holder({5, 6}), std::nullopt) << "the first cell is released";
  EXPECT_EQ(holder({7, 1}), 1u);
  EXPECT_EQ(recorded(1), (AirCell{7, 1}));
}

TEST_F(AirSlots, ASecondClaimLeavesAFirstCellHeldByAnother) {
  ASSERT_TRUE(substrate.set_cell_air_slot({5, 6}, true, 1));
  substrate.air_slots.set_holder(5, 6, 2);
  ASSERT_TRUE(substrate.set_cell_air_slot({7, 1}, true, 1));
  EXPECT_EQ(holder({5, 6}), 2u);
}

TEST_F(AirSlots, ReleasingMakesTheHolderForgetItsCell) {
  ASSERT_TRUE(substrate.set_cell_air_slot({5, 6}, true, 1));
  EXPECT_TRUE(substrate.set_cell_air_slot({5, 6}, false, 2));
  EXPECT_EQ(holder({5, 6}), std::nullopt);
  EXPECT_EQ(recorded(1), (AirCell{0, 0}));
}

TEST_F(AirSlots, DestructionFreesOnlyASlotTheEntityStillHolds) {
  ASSERT_TRUE(substrate.set_cell_air_slot({5, 6}, true, 1));
  substrate.clear_foot_air_slot_at_destruction(1);
  EXPECT_EQ(holder({5, 6}), std::nullopt);
  EXPECT_EQ(recorded(1), (AirCell{5, 6}));

  ASSERT_TRUE(substrate.set_cell_air_slot({2, 2}, true, 2));
  substrate.store.get_mut(1)->foot_air->air_slot_cell = {2, 2};
  substrate.clear_foot_air_slot_at_destruction(1);
  EXPECT_EQ(holder({2, 2}), 2u);
}

TEST_F(AirSlots, StructuresAndUnstoredEntitiesRecordNothing) {
  substrate.notify_foot_air_slot(3, {4, 4});
  substrate.notify_foot_air_slot(99, {4, 4});
  EXPECT_FALSE(substrate.store.get(3)->foot_air);
}

TEST(AirSlotGrid, EveryCoordinateTakesAHolder) {
  sim::occupancy::AirSlotGrid grid;
  // Inside the first dense square, past it (the square grows), far overflow
  // cells, and a negative coordinate wrapping to a far key.
  const std::array<std::pair<std::int32_t, std::int32_t>, 5> cells{{{15, 15}, {16, 3}, {700, 2}, {1024, 3}, {-1, 3}}};
  std::uint64_t id = 1;
  for (const auto& [x, y] : cells) grid.set_holder(x, y, id++);
  id = 1;
  for (const auto& [x, y] : cells) EXPECT_EQ(grid.holder(x, y), id++) << x << "," << y;
  EXPECT_EQ(grid.holder(65535, 3), 5u);
  EXPECT_EQ(grid.holder(3, 16), std::nullopt);
  grid.set_holder(1024, 3, std::nullopt);
  grid.set_holder(16, 3, std::nullopt);
  EXPECT_EQ(grid.holder(1024, 3), std::nullopt);
  EXPECT_EQ(grid.holder(16, 3), std::nullopt);
  // Walks visit cells in key order: x, then y.
  std::vector<std::uint64_t> order;
  grid.cells().for_each([&](auto, std::uint64_t holder) { order.push_back(holder); });
  EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 3, 5}));
}

TEST(AirSlotGrid, SyncCopiesOnlyWhatChanged) {
  sim::occupancy::AirSlotGrid live;
  sim::occupancy::AirSlotGrid copy;
  live.set_holder(2, 2, 7);
  live.sync_into(copy);
  EXPECT_EQ(copy.holder(2, 2), 7u);
  live.set_holder(2, 2, std::nullopt);
  live.set_holder(5, 1, 8);
  live.sync_into(copy);
  EXPECT_EQ(copy.holder(2, 2), std::nullopt);
  EXPECT_EQ(copy.holder(5, 1), 8u);
}

TEST(StorageBales, AppendsCopiesToANonHarvester) {
  ObjectSubstrate substrate;
  store_test::insert(substrate.store, 1);
  const sim::miner::CargoBale gem{2, sim::miner::ResourceType::Gem, 50};
  substrate.add_storage_bales(1, gem, 0);
  EXPECT_TRUE(substrate.store.get(1)->seldom->slave.is_present());
  EXPECT_TRUE(substrate.store.get(1)->storage_bales().empty());
  substrate.add_storage_bales(1, gem, 3);
  substrate.add_storage_bales(1, std::nullopt, 2);
  EXPECT_EQ(substrate.store.get(1)->storage_bales(), (std::vector<sim::miner::CargoBale>{gem, gem, gem}));
  substrate.add_storage_bales(99, gem, 1);
}

}  // namespace
