/*
 * Checks how the three-level zone hierarchy is built over a base zone topology, patched after a
 * cell changes, saved, restored and addressed in native coordinates. Most maps are small text
 * grids turned into terrain, from which first the topology and then the hierarchy is made, so a
 * terrain edit has to come before both. Expected ids rest on the open map's numbering: zones are
 * appended in row-major block order, slot 0 stays blank and a cell without a zone reads 0. Later
 * tests set topologies, graphs or record counts by hand to reach the 16-bit id limits cheaply.
 */
#include "sim/pathfinding/zone_hierarchy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "path_grid_support.h"
#include "sim/pathfinding/zone_hierarchy_build.h"
#include "util/save_codec/entry_points.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using sim::pathfinding::bridge_records::BridgeEndpointRecord;
using sim::pathfinding::bridge_records::BridgeRecordKind;
using sim::pathfinding::core::PathGrid;
using sim::pathfinding::zone_build::BaseZoneTopology;
using namespace sim::pathfinding::zone_hierarchy;
using namespace sim::pathfinding::zone_build::hierarchy;

// A failed build is reported without ending the test, and an empty topology is handed back, so a
// failing caller goes on and may show further failures after the first message.
BaseZoneTopology topology_for(const ResolvedTerrainGrid& terrain, std::vector<BridgeEndpointRecord> bridges = {}) {
  const auto grid = PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  auto topology = sim::pathfinding::zone_build::build_base_zone_topology(grid, terrain, bridges, terrain.width,
                                                                         terrain.height, std::nullopt);
  if (!topology) ADD_FAILURE() << topology.error().message();
  return topology ? std::move(*topology) : BaseZoneTopology{};
}

// Terrain and topology are kept beside the hierarchy because the patch takes all three again.
struct Built {
  ResolvedTerrainGrid terrain;
  BaseZoneTopology topology;
  ZoneHierarchy hierarchy;
};

Built build(const std::vector<std::string_view>& rows, std::vector<BridgeEndpointRecord> bridges = {},
            const CellFilter& filter = {}) {
  Built built{path_grid_support::grid_from_rows(rows), {}, {}};
  // The same bridge list goes to the topology and to the hierarchy, so both stages describe the
  // same crossings.
  built.topology = topology_for(built.terrain, bridges);
  auto hierarchy = build_zone_hierarchy_with_query(built.topology, &built.terrain, bridges, built.terrain.width,
                                                   built.terrain.height, filter);
  if (!hierarchy) ADD_FAILURE() << hierarchy.error().message();
  if (hierarchy) built.hierarchy = std::move(*hierarchy);
  return built;
}

// Makes a square map of at most 64 cells a side: the views point into one static row, which keeps
// them valid after the return, and a larger size would still give rows of only 64 characters.
std::vector<std::string_view> open_rows(std::size_t size) {
  static const std::string row(64, '.');
  return std::vector<std::string_view>(size, std::string_view(row).substr(0, size));
}

std::uint32_t zone_at(const ZoneLevelGraph& graph, std::uint16_t x, std::uint16_t y) {
  // The bounds check covers the whole array, not the row: on a map 16 wide, x = 16 in row 0 would
  // read the first cell of row 1.
  return graph.cell_zone_ids.at(std::size_t{y} * graph.width + x);
}

std::vector<ZoneEdgeRecord> sorted_edges(const ZoneLevelGraph& graph, std::uint32_t zone) {
  // Sorts a copy, since the tests compare which neighbours a zone has and not the order in which
  // contacts were stored.
  auto edges = graph.edges.at(zone);
  std::ranges::sort(edges, {}, &ZoneEdgeRecord::neighbor);
  return edges;
}

TEST(ZoneHierarchyBuild, OpenMapBlocksParentsAndContacts) {
  const auto built = build(open_rows(16));
  const auto& levels = built.hierarchy.levels();
  // Blocks per row on a map 16 wide, so the block sides are 2, 4 and 8 and the levels hold 64, 16
  // and 4 zones, each plus the blank slot 0.
  const std::size_t blocks[] = {8, 4, 2};
  for (std::size_t l = 0; l < kLevelCount; ++l) {
    const auto& graph = levels[l];
    const std::size_t per_row = blocks[l];
    ASSERT_EQ(graph.records.size(), per_row * per_row + 1) << l;
    EXPECT_EQ(graph.records[0], ZoneRecord{}) << l;
    const auto side = static_cast<std::uint16_t>(block_side(l));
    for (std::uint16_t y = 0; y < 16; ++y) {
      for (std::uint16_t x = 0; x < 16; ++x) {
        // Ids run 1, 2, ... in row-major order of the blocks.
        const auto expected = static_cast<std::uint32_t>((y / side) * per_row + x / side + 1);
        ASSERT_EQ(zone_at(graph, x, y), expected) << l << " " << x << "," << y;
        const auto* record = graph.record(expected);
        ASSERT_NE(record, nullptr);
        // A zone's parent is the zone one level up that covers the same cells, and the top level
        // has parent 0. Cell (6, 6) lies in zone 28, whose parent is 3 / 2 * 4 + 3 / 2 + 1 = 6,
        // whose own parent is 1.
        const std::uint32_t parent = l + 1 < kLevelCount ? zone_at(levels[l + 1], x, y) : 0;
        EXPECT_EQ(record->parent, parent);
      }
    }
  }
  // The seed of level-0 zone 1 is (0, 0): region 512/4 + 3.
  EXPECT_EQ(levels[0].records[1]->native_threat_index, 131);
  EXPECT_EQ(levels[0].records[1]->zone_type, 0);

  // Zone 28 is the 2 x 2 block at (6, 6): its eight neighbours, the corner
  // ones through cells beyond its columns carrying flag 1.
  const std::uint32_t middle = zone_at(levels[0], 6, 6);
  ASSERT_EQ(middle, 28u);
  // With 8 blocks to a row, the blocks above and below differ from 28 by 8 and those at the sides
  // by 1; the corners are 28 - 9, 28 - 7, 28 + 7 and 28 + 9.
  const std::vector<ZoneEdgeRecord> expected = {{19, 1}, {20, 0}, {21, 1}, {27, 0}, {29, 0}, {35, 1}, {36, 0}, {37, 1}};
  EXPECT_EQ(sorted_edges(levels[0], middle), expected);
}

TEST(ZoneHierarchyBuild, HeightStepsSplitABlock) {
  struct Case {
    std::vector<std::string_view> rows;
    std::size_t zones;  // level-0 zones of the 2 x 2 block
  };
  // Cells of a block share a zone only if steps of at most 1 link them. In 02 over 11 the path 0,
  // 1, 1, 2 goes round the step of 2 in the upper row.
  const std::vector<Case> cases = {
      {{"02", "##"}, 2},                     // one base node, a step of 2 inside it
      {{"02", "11"}, 1},                     // joined through the row below by steps of 1
      {{"02", "12"}, 1}, {{"03", "11"}, 3},  // the lower row is a base node of its own
      {{"..", ".."}, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> rows;
    for (auto row : c.rows) {
      std::string text(row);
      // The tables write level ground as 0 to line up with the other heights, while the map helper
      // is given a dot for it.
      std::ranges::replace(text, '0', '.');
      rows.push_back(text);
    }
    const auto built = build({rows[0], rows[1]});
    // One more than the zone count, for the blank slot 0.
    EXPECT_EQ(built.hierarchy.level(0).records.size(), c.zones + 1) << c.rows[0] << "/" << c.rows[1];
  }
}

TEST(ZoneHierarchyBuild, ContactFilterAndWallBlocks) {
  // A wall column at x = 2 parts the 4 x 4 map: no contact crosses it.
  const auto built = build({"..#.", "..#.", "..#.", "..#."});
  const auto& l0 = built.hierarchy.level(0);
  const std::uint32_t left = zone_at(l0, 1, 0);
  const std::uint32_t right = zone_at(l0, 3, 0);
  // The two cells lie in different 2 x 2 blocks, so their zones differ in any case; what the wall
  // decides is the missing edge between them.
  ASSERT_NE(left, right);
  for (const auto& edge : l0.edges[left]) EXPECT_NE(edge.neighbor, right);
  EXPECT_EQ(zone_at(l0, 2, 0), 0u);

  // A filter refusing every cell keeps the zones and drops all contacts.
  const auto filtered = build(open_rows(8), {}, [](std::int16_t, std::int16_t) { return false; });
  // An 8 x 8 map has 4 x 4 level-0 blocks, hence 16 zones and slot 0. The filter therefore acts on
  // contacts between zones and not on the filling of blocks.
  EXPECT_EQ(filtered.hierarchy.level(0).records.size(), 17u);
  for (const auto& list : filtered.hierarchy.level(0).edges) EXPECT_TRUE(list.empty());
}

TEST(ZoneHierarchyBuild, BridgeRecordJoinsBothEnds) {
  // A full-width wall row: the bridge is the only contact across it.
  auto terrain = path_grid_support::grid_from_rows({"........", "########", "........", "........"});
  // The bridge direction comes from the tile index counted from the start of the bridge set, here
  // 100 - 100 = 0. Both values have to be set before the topology and the hierarchy are built.
  terrain.bridge_set_start = 100;
  terrain.cell_mut(1, 0)->final_tile_index = 100;  // offset 0: side direction N, opposite S
  // Both records span the wall row in the same way, from y = 0 to y = 2; the second is marked
  // inactive and lies far enough away to touch other zones.
  const std::vector<BridgeEndpointRecord> bridges = {{{1, 0}, {1, 2}, true, BridgeRecordKind::High},
                                                     {{5, 0}, {5, 2}, false, BridgeRecordKind::High}};
  const auto topology = topology_for(terrain, bridges);
  const auto hierarchy = build_zone_hierarchy_with_query(topology, &terrain, bridges, 8, 4, {});
  ASSERT_TRUE(hierarchy.has_value());
  const auto& l0 = hierarchy->level(0);
  const std::uint32_t north = zone_at(l0, 1, 0);
  const std::uint32_t south = zone_at(l0, 1, 2);
  const auto joins = [&](std::uint32_t a, std::uint32_t b) {
    // The flag must be 0 as well, the value that side neighbours carry on the open map, so a
    // contact stored as a corner one would not pass.
    return std::ranges::any_of(l0.edges[a], [&](const auto& e) { return e.neighbor == b && e.flag == 0; });
  };
  EXPECT_TRUE(joins(north, south));
  EXPECT_TRUE(joins(south, north));
  // The inactive record joins nothing.
  EXPECT_FALSE(joins(zone_at(l0, 5, 0), zone_at(l0, 5, 2)));
  // Without a terrain grid bridges are not read.
  const auto bare = build_zone_hierarchy_with_query(topology, nullptr, bridges, 8, 4, {});
  // Topology and bridge list are the same as above, so only the null terrain can account for the
  // lost contact.
  ASSERT_TRUE(bare.has_value());
  EXPECT_TRUE(std::ranges::none_of(bare->level(0).edges[north], [&](const auto& e) { return e.neighbor == south; }));
}

TEST(ZoneHierarchyBuild, StandardGridIdCuts) {
  // Native pairs: the second zone's bit 15 turns the first into 65535.
  struct Case {
    std::uint32_t a, b;
    bool extended;
    HierarchyTempEdge stored;
    std::size_t bucket;
  };
  // The bucket is (a % 16) * 16 + b % 16, taken from the ids before they are cut. For 5 and 32768
  // that is 5 * 16 + 0 = 80, while the stored 65535 would have given row 15. For 70001 the stored
  // id is 70001 - 65536 = 4465 and the bucket is 1 * 16 + 3 = 19.
  const std::vector<Case> cases = {
      {5, 32768, false, {65535, 32768, 0}, 5 * 16},
      {70001, 3, false, {70001 & 0xFFFF, 3, 0}, (70001 % 16) * 16 + 3},
      {5, 32768, true, {5, 32768, 0}, 5 * 16},
  };
  for (const auto& c : cases) {
    HierarchyEdgeBuckets buckets;
    register_native_hierarchy_pair(buckets, c.a, c.b, 0, CellGrid(c.extended));
    // The second, equal call must add nothing. Repeats have to be recognised in their stored form
    // too, as the first two cases keep a changed first id.
    register_native_hierarchy_pair(buckets, c.a, c.b, 0, CellGrid(c.extended));
    EXPECT_EQ(buckets.bucket(c.bucket), std::vector<HierarchyTempEdge>{c.stored}) << c.a << " " << c.b;
  }

  // A left or right contact with a zone of 32768 or more counts only on an
  // extended grid; contacts above and below a run always count.
  for (const std::uint16_t width : {std::uint16_t{8}, std::uint16_t{600}}) {
    // Every cell has the same class, level and base node, so nothing but the size of the zone id
    // can stop the contact.
    BaseZoneTopology topology;
    topology.movement_classes.assign(width, 0);
    topology.levels.assign(width, 0);
    topology.zone_ids.assign(width, 1);
    const HierarchyCells cells(topology, width, 1, false);
    auto graph = ZoneLevelGraph::empty(width, 1);
    // 40000 is above 32767, so it has bit 15 set. The row of 8 cells is a standard grid, and the
    // row of 600 is past the 512 limit and counts as extended.
    graph.cell_zone_ids[0] = 40000;
    HierarchyEdgeBuckets buckets;
    LastContact last;
    register_hierarchy_horizontal_edge(0, 0, 1, 0, 7, cells, graph, buckets, {}, last);
    const bool recorded = !buckets.bucket(HierarchyEdgeBuckets::bucket_of(40000, 7)).empty();
    EXPECT_EQ(recorded, width > 512) << width;
    // The last contact is remembered only if it was recorded; a refused one must not pass for a
    // contact already made.
    EXPECT_EQ(last.set, width > 512);
  }
}

TEST(ZoneHierarchyBuild, StandardGridRunsOutOfIds) {
  ZoneLevelGraph graph = ZoneLevelGraph::empty(512, 512);
  // Slots 0 to 65535 are taken, so the next id is 65536, the first that does not fit in 16 bits.
  // The edge lists grow along with the records because the two are kept the same length.
  graph.records.resize(65536);
  graph.edges.resize(65536);
  EXPECT_FALSE(graph.append_record(ZoneRecord{65536, 0, 0, 0}));
  // Width 513 alone turns the grid into an extended one, which lifts the id limit. Ids still have
  // to be dense, so 7 is refused and 65536, the present record count, is taken.
  graph.width = 513;
  EXPECT_FALSE(graph.append_record(ZoneRecord{7, 0, 0, 0}));  // the id must be the count
  EXPECT_TRUE(graph.append_record(ZoneRecord{65536, 0, 0, 0}));

  // Every cell its own base node: 65536 zones at level 2 already, one too many.
  const auto terrain = ResolvedTerrainGrid::from_cells(256, 256, path_grid_support::open_cells(256, 256));
  BaseZoneTopology topology;
  topology.movement_classes.assign(256 * 256, 0);
  topology.levels.assign(256 * 256, 0);
  topology.zone_ids.resize(256 * 256);
  // Ids start at 1 because 0 means no zone. With every cell a node of its own no block can merge
  // cells: even the 8 x 8 blocks of level 2 need 65536 zones where a uniform map would need 1024.
  for (std::size_t i = 0; i < topology.zone_ids.size(); ++i) topology.zone_ids[i] = static_cast<std::uint32_t>(i + 1);
  const auto built = build_zone_hierarchy_with_query(topology, &terrain, {}, 256, 256, {});
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().message(), "zone hierarchy level 2 exceeds ZoneId capacity at real zone 65536");
}

TEST(ZoneHierarchyPatch, RebuildsOneBlockPerLevel) {
  auto built = build(open_rows(16));
  // A playfield far larger than the map.
  const std::optional<map::playfield::PlayfieldBounds> everywhere =
      map::playfield::PlayfieldBounds{0, -100, -1, 1000, 1000};
  const auto all = [](std::int16_t, std::int16_t) { return true; };
  // The patch changes the hierarchy in place, so the state before it is copied for the comparisons
  // below.
  const auto before = built.hierarchy;
  // With a filter that refuses every cell the patch stops early and leaves the memo generation as
  // the build set it, at 1.
  const auto outside = patch_zone_hierarchy_with_query(built.hierarchy, built.topology, built.terrain, {}, 5, 5, 16, 16,
                                                       everywhere, [](std::int16_t, std::int16_t) { return false; });
  EXPECT_EQ(outside, PatchOutcome::OutsidePlayfield);
  EXPECT_EQ(built.hierarchy.memo_generation(), 1u);

  // Wall off (5, 5) and patch around it.
  built.topology.movement_classes[5 * 16 + 5] = 7;
  // Only the topology is edited, class and base node together, and the terrain still shows open
  // ground; the patch must take the cell's state from the topology.
  built.topology.zone_ids[5 * 16 + 5] = 0;
  // The blocks holding (5, 5) cover 4 to 5, 4 to 7 and 0 to 7 on the three levels, so (4, 4) lies
  // in each of them and (7, 7) is the last cell of the two larger ones.
  const bool seeded_everywhere =
      cell_in_playfield(everywhere, built.terrain, 4, 4) && cell_in_playfield(everywhere, built.terrain, 7, 7);
  ASSERT_TRUE(seeded_everywhere) << "the test's playfield must hold the patched blocks";
  const auto outcome = patch_zone_hierarchy_with_query(built.hierarchy, built.topology, built.terrain, {}, 5, 5, 16, 16,
                                                       everywhere, all);
  EXPECT_EQ(outcome, PatchOutcome::Patched);
  EXPECT_EQ(built.hierarchy.memo_generation(), 5u);  // once per level and once at the end

  const auto& old_levels = before.levels();
  const auto& new_levels = built.hierarchy.levels();
  for (std::size_t l = 0; l < kLevelCount; ++l) {
    const auto side = block_side(l);
    // The count before the patch is also the id of the zone it appends. Level 0 had 65 records, 0
    // to 64, so the new zone is 65; on levels 1 and 2 it is 17 and 5.
    const auto old_count = static_cast<std::uint32_t>(old_levels[l].records.size());
    // One new zone for the block; the old one stays, detached.
    ASSERT_EQ(new_levels[l].records.size(), old_count + 1) << l;
    for (std::uint16_t y = 0; y < 16; ++y) {
      for (std::uint16_t x = 0; x < 16; ++x) {
        const bool in_block = x / side == 5 / side && y / side == 5 / side;
        const std::uint32_t zone = zone_at(new_levels[l], x, y);
        if (x == 5 && y == 5) {
          EXPECT_EQ(zone, 0u);
        } else if (in_block) {
          EXPECT_EQ(zone, old_count) << l;
        } else {
          EXPECT_EQ(zone, zone_at(old_levels[l], x, y)) << l;
        }
      }
    }
    const std::uint32_t old_zone = zone_at(old_levels[l], 5, 5);
    // The old zone keeps its slot so that later ids do not shift, but it must lose its contacts in
    // both directions: its own list and each entry that names it.
    EXPECT_TRUE(new_levels[l].edges[old_zone].empty());
    for (const auto& list : new_levels[l].edges) {
      for (const auto& edge : list) EXPECT_NE(edge.neighbor, old_zone) << l;
    }
    // The new zone has the old one's neighbours, but for the level-0 block
    // at (6, 6), met only through the walled cell's corner.
    std::vector<std::uint32_t> expected;
    for (const auto& edge : sorted_edges(old_levels[l], old_zone)) {
      // At level 0 the old zone is 19 and (6, 6) is in zone 28. Their blocks touch only at the
      // corner of (5, 5), now a wall. On the larger levels other cells still make the contacts.
      if (l != 0 || edge.neighbor != zone_at(old_levels[0], 6, 6)) expected.push_back(edge.neighbor);
    }
    std::vector<std::uint32_t> fresh;
    // Neighbours are compared without their flags.
    for (const auto& edge : sorted_edges(new_levels[l], old_count)) fresh.push_back(edge.neighbor);
    EXPECT_EQ(fresh, expected) << l;
    // A contact is stored with both zones, so the patch also has to add the new id to the lists of
    // neighbours it did not rebuild.
    for (const std::uint32_t neighbour : fresh) {
      EXPECT_TRUE(
          std::ranges::any_of(new_levels[l].edges[neighbour], [&](const auto& e) { return e.neighbor == old_count; }));
    }
  }
  // Parents re-linked to the new zones.
  EXPECT_EQ(new_levels[0].record(zone_at(new_levels[0], 4, 4))->parent, zone_at(new_levels[1], 4, 4));
  // The links run 65 to 17 to 5. Cell (4, 4) is read because the walled (5, 5) has no zone on any
  // level.
  EXPECT_EQ(new_levels[1].record(zone_at(new_levels[1], 4, 4))->parent, zone_at(new_levels[2], 4, 4));

  // A level-0 id space already full: the patch asks for a rebuild.
  auto& level0 = built.hierarchy.levels_mut()[0];
  // The next id would be 65536, too large for a grid 16 wide. The patch answers with an outcome
  // that asks for a full build and does not hand out a cut id.
  level0.records.resize(65536);
  level0.edges.resize(65536);
  EXPECT_EQ(patch_zone_hierarchy_with_query(built.hierarchy, built.topology, built.terrain, {}, 12, 12, 16, 16,
                                            everywhere, all),
            PatchOutcome::Rebuild);
}

TEST(ZoneHierarchyState, SaveHashAndRestoreChecks) {
  const auto built = build({"....#...", "....#...", "..1.....", "........"});
  const auto& levels = built.hierarchy.levels();
  const auto bytes = util::save_codec::serialize(levels[0]);
  ASSERT_TRUE(bytes.has_value());
  const auto restored = util::save_codec::deserialize<ZoneLevelGraph>(*bytes);
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->value, levels[0]);

  // Hashes a hierarchy with a fresh hasher, so two results differ only if the folded state
  // differs.
  const auto hash_of = [](const ZoneHierarchy& h) {
    util::state_hasher::StateHasher hasher;
    h.fold_history_hash(hasher);
    return hasher.finish();
  };
  // Restoring from the levels alone must give the same hash and a memo generation of 1, the same
  // as a new build.
  const auto again = ZoneHierarchy::from_saved_levels(levels, 8, 4, std::nullopt);
  ASSERT_TRUE(again.has_value()) << again.error().message();
  EXPECT_EQ(hash_of(*again), hash_of(built.hierarchy));
  EXPECT_EQ(again->memo_generation(), 1u);

  const std::string differ = "saved zone level dimensions or record slots differ";
  const std::string invalid = "saved zone level references an invalid slot";
  struct Case {
    std::string name;
    // A plain function pointer is enough, as the edits capture nothing.
    void (*edit)(ZoneLevels&);
    std::string error;  // empty: accepted, but hashed differently
  };
  // The first error covers sizes that disagree, the second ids and values out of range. The map
  // has 8 * 4 = 32 cells, so margin key 32 is one past the last index. A record's id must equal
  // its slot, and the top level may not name a parent. The last three edits stay valid, but flags,
  // empty slots and missing threat indices must all count in the hash.
  const std::vector<Case> cases = {
      {"no records", [](ZoneLevels& l) { l[0].records.clear(); }, differ},
      {"short cells", [](ZoneLevels& l) { l[0].cell_zone_ids.pop_back(); }, differ},
      {"edge lists", [](ZoneLevels& l) { l[0].edges.emplace_back(); }, differ},
      {"width", [](ZoneLevels& l) { l[2].width = 9; }, differ},
      {"top parent", [](ZoneLevels& l) { l[2].records[1]->parent = 1; }, invalid},
      {"parent past", [](ZoneLevels& l) { l[0].records[1]->parent = 99; }, invalid},
      {"zone id", [](ZoneLevels& l) { l[0].records[1]->zone_id = 2; }, invalid},
      {"class", [](ZoneLevels& l) { l[1].records[1]->zone_type = 8; }, invalid},
      {"edge",
       [](ZoneLevels& l) {
         l[0].edges[1].push_back({500, 0});
       },
       invalid},
      {"cell", [](ZoneLevels& l) { l[0].cell_zone_ids[3] = 500; }, invalid},
      {"margin key", [](ZoneLevels& l) { l[0].native_padding_zone_ids[32] = 1; }, invalid},
      {"margin zero", [](ZoneLevels& l) { l[0].native_padding_zone_ids[1] = 0; }, invalid},
      {"flag", [](ZoneLevels& l) { l[0].edges[1][0].flag ^= 1; }, ""},
      {"empty slot", [](ZoneLevels& l) { l[0].records[2].reset(); }, ""},
      {"threat", [](ZoneLevels& l) { l[0].records[2]->native_threat_index.reset(); }, ""},
  };
  for (const auto& c : cases) {
    // Each case starts from its own copy, so the edits do not add up.
    auto edited = levels;
    c.edit(edited);
    const auto result = ZoneHierarchy::from_saved_levels(edited, 8, 4, std::nullopt);
    if (c.error.empty()) {
      ASSERT_TRUE(result.has_value()) << c.name;
      EXPECT_NE(hash_of(*result), hash_of(built.hierarchy)) << c.name;
    } else {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error().message(), c.error) << c.name;
    }
  }
}

TEST(ZoneHierarchyState, NativeZoneAddressing) {
  auto graph = ZoneLevelGraph::empty(4, 2);
  const sim::pathfinding::zone_build::NativeSourceSize native = std::pair{3, 4};  // D = 8
  struct Case {
    std::int16_t x, y;
    sim::pathfinding::zone_build::NativeSourceSize size;
    bool addressable;
    std::optional<std::uint32_t> read;  // after writing 9
  };
  // The cases share one graph and run in order. Without a native size (4, 0) gives index 4, the
  // start of row 1, which still reads 0 since only (1, 1) was written. With D = 8, (2, 1) gives 1
  // * 8 + 2 = 10, and (-5, -5) gives -45, which is clamped to 0.
  const std::vector<Case> cases = {
      {1, 1, std::nullopt, true, 9},
      {4, 0, std::nullopt, false, 0},  // past the width: row 1, column 0 reads, never written
      {9, 9, std::nullopt, false, std::nullopt},
      {2, 1, native, true, 9},    // native 10: column 2, row 1
      {6, 0, native, true, 9},    // a margin cell
      {-5, -5, native, true, 9},  // clamped to native 0: the grid cell (0, 0)
      {1, 1, std::pair{INT32_MAX, 1}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(graph.set_native_zone_at(c.x, c.y, c.size, 9), c.addressable) << c.x << "," << c.y;
    EXPECT_EQ(graph.native_zone_at(c.x, c.y, c.size), c.read) << c.x << "," << c.y;
  }
  // Only (6, 0) fell outside the 4 columns and so went to the margin map, under its native index 0
  // * 8 + 6; the other writes went to the grid cells.
  EXPECT_EQ(graph.native_padding_zone_ids, (std::map<std::uint64_t, std::uint32_t>{{6, 9}}));
  // Writing 0 erases the margin entry, which is why a saved margin entry of 0 is refused on
  // restore.
  EXPECT_TRUE(graph.set_native_zone_at(6, 0, native, 0));
  EXPECT_TRUE(graph.native_padding_zone_ids.empty());
}

}  // namespace
