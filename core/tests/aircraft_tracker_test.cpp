/*
 * Checks how flying entities are sorted into buckets by cell and map size, and how that record
 * changes as one enters, moves and leaves. The enter order comes from a counter in the substrate
 * and is renewed only when the bucket changes.
 */
#include "sim/world_movers/aircraft_tracker.h"

#include <gtest/gtest.h>

#include "entity_store_test_support.h"

namespace {

using namespace sim::world::aircraft_tracker;

TEST(AircraftTracker, BucketOfACell) {
  struct Case {
    AirCell cell;
    MapSize map;
    std::uint16_t bucket;
  };
  // The results fit a grid 20 buckets wide. On the 100 by 60 map a bucket spans 5 by 3 cells: 42 /
  // 5 = 8, 59 / 3 = 19, and 19 * 20 + 8 = 388. On the 10 by 10 map, one cell per bucket with
  // column 25 held at 19 gives 3 * 20 + 19 = 79.
  for (const Case& c : std::vector<Case>{
           {{42, 59}, {100, 60}, 388}, {{25, 3}, {10, 10}, 79}, {{0, 0}, {100, 60}, 0}, {{99, 0}, {100, 60}, 19}}) {
    EXPECT_EQ(air_bucket_of(c.cell, c.map), c.bucket) << c.cell.first << "," << c.cell.second;
  }
}

TEST(AircraftTracker, EntersUpdatesAndLeaves) {
  // A new substrate hands out order 1 first.
  ObjectSubstrate substrate;
  const MapSize map{100, 60};
  auto e = store_test::entity(5, 0, sim::entity_store::EntityCategory::Aircraft);
  e.position.rx = 42;
  e.position.ry = 59;
  substrate.store.insert_with_hot(std::move(e), store_test::HotRow{});
  const auto& stored = *substrate.store.get(5);

  aircraft_tracker_add(substrate, map, 5);
  EXPECT_EQ(stored.air_spatial_bucket(), 388);
  EXPECT_EQ(stored.air_spatial_enter_order(), 1u);
  EXPECT_EQ(stored.air_tracker_cell(), (AirCell{42, 59}));
  EXPECT_EQ(substrate.store.airborne_ids(), (std::vector<std::uint64_t>{5}));
  aircraft_tracker_add(substrate, map, 5);
  EXPECT_EQ(substrate.next_air_tracker_order, 2u) << "a tracked entity is not added twice";

  aircraft_tracker_update_cell(substrate, map, 5, {43, 58});
  // 43 / 5 and 58 / 3 still give 8 and 19, so bucket and order stay while the stored cell moves
  // on.
  EXPECT_EQ(stored.air_spatial_bucket(), 388);
  EXPECT_EQ(stored.air_spatial_enter_order(), 1u);
  EXPECT_EQ(stored.air_tracker_cell(), (AirCell{43, 58}));

  aircraft_tracker_update_cell(substrate, map, 5, {0, 0});
  EXPECT_EQ(stored.air_spatial_bucket(), 0);
  // A new bucket counts as a new entry and takes the next order.
  EXPECT_EQ(stored.air_spatial_enter_order(), 2u);

  substrate.aircraft_tracker_remove(5);
  EXPECT_EQ(stored.air_spatial_bucket(), std::nullopt);
  EXPECT_TRUE(substrate.store.airborne_ids().empty());
}

TEST(AircraftTracker, EnterOrderSaturates) {
  ObjectSubstrate substrate;
  substrate.next_air_tracker_order = UINT64_MAX;
  EXPECT_EQ(substrate.take_enter_order(), UINT64_MAX);
  // Wrapping round would hand out 0 here and put a late entry before all earlier ones.
  EXPECT_EQ(substrate.take_enter_order(), UINT64_MAX);
}

}  // namespace
