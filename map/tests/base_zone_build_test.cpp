/*
 * Groups map cells into numbered nodes and the nodes into components, and checks each stage on
 * grids small enough to follow by hand. A scanline fill joins neighbouring cells of one movement
 * class whose levels are close enough, and class 7 cells stay in node 0. Touching nodes are
 * registered as pairs in hashed buckets, which are then turned into adjacency lists, and
 * components spread along those lists. Node numbers start at 1, so per-node results carry an extra
 * entry 0.
 */
#include "map/base_zone_build.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace map::base_zone_build;
using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint32_t>;

TEST(BaseZoneBuildTest, LevelGapAndRecordIndex) {
  // With the flag set, levels are read as signed bytes: 0xFF is -1, so its gap to 1 is 2. Without
  // it, the gap is 255 - 1 = 254.
  EXPECT_EQ(level_gap(0xFF, 1, true), 2u);
  EXPECT_EQ(level_gap(0xFF, 1, false), 254u);
  EXPECT_EQ(level_gap(0x80, 0x7F, true), 255u);
  EXPECT_EQ(level_gap(3, 7, false), 4u);
  // Row 1 of a grid 3 wide starts at 3, and x = 2 makes it 5. Coordinates outside the 3 x 2 grid
  // give no index.
  EXPECT_EQ(base_record_index(2, 1, 3, 2), 5u);
  EXPECT_EQ(base_record_index(3, 1, 3, 2), std::nullopt);
  EXPECT_EQ(base_record_index(0, 2, 3, 2), std::nullopt);
  EXPECT_EQ(base_record_index(-1, 0, 3, 2), std::nullopt);
}

TEST(BaseZoneBuildTest, RunsStepAtMostOneLeftAndThreeRight) {
  const Bytes classes = {0, 0};
  const Bytes levels = {0, 2};
  BaseZoneFill from_left(classes, levels, false, 2, 1);
  // The two cells differ by 2 levels. Going right this is a step the run may take, so both cells
  // join node 1. The bounds -1 and 2 are the first cells beyond the run.
  EXPECT_EQ(from_left.fill_run(0, 0, 0, 1, 0), (ScanlineRun{0, 0, -1, 2, -1, false}));
  EXPECT_EQ(from_left.node_ids(), (Ids{1, 1}));

  BaseZoneFill from_right(classes, levels, false, 2, 1);
  // The same gap going left stops the run, so the outcome depends on the cell where the fill
  // starts.
  EXPECT_EQ(from_right.fill_run(1, 0, 2, 1, 0), (ScanlineRun{1, 0, 0, 2, 0, false}));
  EXPECT_EQ(from_right.node_ids(), (Ids{0, 1}));
}

TEST(BaseZoneBuildTest, SteepBoundariesTouchOnlyForHeightBlindClass) {
  // A gap of 5 splits the cells into two nodes for either class. Class 6 still records that they
  // touch; class 0 does not.
  for (const std::uint8_t movement_class : {0, 6}) {
    const NodeIndices indices = rebuild_node_indices(Bytes{movement_class, movement_class}, Bytes{0, 5}, false, 2, 1);
    EXPECT_EQ(indices.node_ids, (Ids{1, 2}));
    EXPECT_EQ(indices.node_count, 2u);
    const auto adjacency = indices.buckets.into_adjacency(2);
    if (movement_class == 6) {
      EXPECT_EQ(adjacency, (std::vector<Ids>{{}, {2}, {1}}));
    } else {
      EXPECT_EQ(adjacency, (std::vector<Ids>{{}, {}, {}}));
    }
  }
}

TEST(BaseZoneBuildTest, FloodFollowsTheRegionUpAndDown) {
  // A U of class 0 around a class-7 post, and a separate class-2 cell.
  const Bytes classes = {0, 7, 0, 2,  //
                         0, 7, 0, 7,  //
                         0, 0, 0, 7};
  const Bytes levels(12, 0);
  // Node 1 has to go down one arm of the U, along the bottom and up the other arm to keep a single
  // number.
  const NodeIndices indices = rebuild_node_indices(classes, levels, false, 4, 3);
  EXPECT_EQ(indices.node_ids, (Ids{1, 0, 1, 2, 1, 0, 1, 0, 1, 1, 1, 0}));
  EXPECT_EQ(indices.node_count, 2u);
  EXPECT_EQ(indices.buckets.into_adjacency(2), (std::vector<Ids>{{}, {2}, {1}}));
  // Entry 0 stands for the cells without a node and reads 7.
  EXPECT_EQ(node_movement_classes(classes, indices.node_ids, 2), (Bytes{7, 0, 2}));

  const NodeIndices empty = rebuild_node_indices({}, {}, false, 0, 5);
  EXPECT_EQ(empty.node_count, 0u);
  EXPECT_TRUE(empty.node_ids.empty());
}

TEST(BaseZoneBuildTest, EdgeBucketsKeepFirstRegistrationOrder) {
  BaseEdgeBuckets buckets;
  buckets.register_native_pair(3, 1);
  buckets.register_native_pair(1, 2);
  buckets.register_native_pair(3, 1);
  buckets.register_native_pair(2, 3);
  // The bucket comes from the low four bits of each number: 19 gives 3 and 17 gives 1, so this
  // pair shares bucket 3 * 16 + 1 = 49. The repeated (3, 1) is not stored twice.
  buckets.register_native_pair(19, 17);  // the bucket of (3, 1)
  EXPECT_EQ(buckets.buckets()[3 * 16 + 1], (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3, 1}, {19, 17}}));
  EXPECT_EQ(buckets.buckets()[1 * 16 + 2].size(), 1u);
  // Bucket 18 (1, 2), then 35 (2, 3), then 49 (3, 1) and (19, 17).
  const auto adjacency = buckets.into_adjacency(19);
  // Neighbours follow bucket order, not the order of registration: node 1 lists 2 before 3
  // although (3, 1) came first.
  EXPECT_EQ(adjacency[1], (Ids{2, 3}));
  EXPECT_EQ(adjacency[2], (Ids{1, 3}));
  EXPECT_EQ(adjacency[3], (Ids{2, 1}));
  EXPECT_EQ(adjacency[17], (Ids{19}));
  EXPECT_EQ(adjacency[19], (Ids{17}));
  EXPECT_TRUE(adjacency[0].empty());
}

TEST(BaseZoneBuildTest, ComponentsSpreadOverEligibleNodes) {
  // Nodes: 1 (class 0, two cells), 2 (class 3), 3 (class 0); 2 touches 3.
  const Bytes classes = {0, 0, 7, 3, 0};
  const Bytes levels(5, 0);
  struct Case {
    bool restricting;
    std::vector<std::int32_t> components;
  };
  // Components are numbered from 2 here. Without the restriction, nodes 2 and 3 touch and share 3;
  // with it, the class 3 node is passed over and keeps 1, so node 3 gets 3 by itself. The last
  // argument of the build, -4, fills entry 0.
  const Case cases[] = {{false, {-4, 2, 3, 3}}, {true, {-4, 2, 1, 3}}};
  for (const Case& c : cases) {
    const BaseZoneComponents result = build_base_zone_components(classes, levels, 5, 1, c.restricting, -4);
    EXPECT_EQ(result.cell_nodes, (Ids{1, 1, 0, 2, 3}));
    EXPECT_EQ(result.node_components, c.components) << c.restricting;
    EXPECT_EQ(result.largest_node, 1u);
  }
  // With class 7 alone there are no nodes, and 0 is reported as the largest.
  const BaseZoneComponents none = build_base_zone_components(Bytes{7, 7}, Bytes{0, 0}, 2, 1, false, 9);
  EXPECT_EQ(none.node_components, (std::vector<std::int32_t>{9}));
  EXPECT_EQ(none.largest_node, 0u);
  // Equal sizes: the lowest id.
  const BaseZoneComponents ties = build_base_zone_components(Bytes{0, 7, 4, 4}, Bytes{0, 0, 0, 9}, 4, 1, false, 0);
  EXPECT_EQ(ties.cell_nodes, (Ids{1, 0, 2, 3}));
  EXPECT_EQ(ties.largest_node, 1u);
}

}  // namespace
