/*
 * Checks the per-cell occupant lists of the grid: where an add places an entry, how one layer is
 * walked, what a removal does to the list and the revision counters, what the membership hash
 * covers, and what comes back from a save. The tests add occupants and compare the lists as entity
 * ids, front to back, because that order feeds both the layer walks and the hash. A loaded grid
 * has its ids and order but no building flags; restore_memberships fills in slots, spots and flags
 * from a lookup by id, or refuses and leaves the lists as they were.
 */
#include "sim/occupancy/occupancy_grid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"
#include "util/state_hasher.h"

namespace {

using sim::occupancy::CellKey;
using sim::occupancy::CellOccupancy;
using sim::occupancy::EntityCategory;
using sim::occupancy::EntitySlot;
using sim::occupancy::MovementLayer;
using sim::occupancy::OccupancyGrid;
using sim::occupancy::OccupantFacts;
using sim::occupancy::OccupantLookup;

constexpr MovementLayer kGround = MovementLayer::Ground;
constexpr MovementLayer kBridge = MovementLayer::Bridge;
constexpr MovementLayer kAir = MovementLayer::Air;

// A cell with no entry gives an empty vector, so a test that must know whether the entry itself is
// gone checks get() for null instead.
std::vector<std::uint64_t> ids(const OccupancyGrid& grid, std::uint16_t x, std::uint16_t y) {
  std::vector<std::uint64_t> out;
  if (const CellOccupancy* cell = grid.get(x, y)) {
    for (const auto& o : cell->occupants()) out.push_back(o.entity_id);
  }
  return out;
}

// The lookup holds a reference to the map, so the map must outlive it; the callers pass a named
// local. An id not in the map gives nullopt, which restore_memberships reports as a missing
// object.
OccupantLookup lookup_of(const std::map<std::uint64_t, OccupantFacts>& known) {
  return [&known](std::uint64_t id) -> std::optional<OccupantFacts> {
    const auto found = known.find(id);
    if (found == known.end()) return std::nullopt;
    return found->second;
  };
}

TEST(OccupancyGridTest, ChainsHoldUnitsNewestFirstThenBuildingsOldestFirst) {
  enum : std::uint64_t { A = 1, B, C, D, E, P };
  // One step of a script; after is the whole list of the cell, front to back, once this step is
  // done.
  struct Add {
    std::uint64_t id;
    MovementLayer layer;
    bool building;
    std::vector<std::uint64_t> after;
  };
  // In the first script E is a ground unit, so it goes before B, the first ground entry, while the
  // building D goes behind C.
  const std::vector<std::vector<Add>> scripts = {
      {{A, kGround, false, {A}},
       {B, kGround, false, {B, A}},
       {C, kGround, true, {B, A, C}},
       {D, kGround, true, {B, A, C, D}},
       {E, kGround, false, {E, B, A, C, D}}},
      // With only a bridge chain, a ground unit goes to the very front and a
      // ground building to the very end.
      {{P, kBridge, false, {P}}, {A, kGround, false, {A, P}}},
      {{P, kBridge, false, {P}}, {C, kGround, true, {P, C}}, {A, kGround, false, {P, A, C}}},
      // Units go before the first of their own layer, not the list's front.
      {{A, kGround, false, {A}}, {P, kBridge, false, {P, A}}, {B, kGround, false, {P, B, A}}},
  };
  for (const auto& script : scripts) {
    OccupancyGrid grid;
    for (const Add& add : script) {
      grid.add(3, 4, add.id, add.layer, std::nullopt, add.building);
      // Comparing after each add, not just at the end, pins a wrong insertion to the step that
      // made it.
      EXPECT_EQ(ids(grid, 3, 4), add.after) << "after adding " << add.id;
    }
  }
}

TEST(OccupancyGridTest, LayerWalksFollowTheChainOfOneLayer) {
  // The list B, A, P (bridge), C (ground building).
  const CellOccupancy list({{20, std::nullopt, kGround, std::nullopt, false},
                            {10, std::nullopt, kGround, std::nullopt, false},
                            {30, std::nullopt, kBridge, std::nullopt, false},
                            {40, std::nullopt, kGround, std::nullopt, true}});
  EXPECT_EQ(list.first_on_layer(kGround), std::optional<std::uint64_t>(20));
  EXPECT_EQ(list.first_on_layer(kBridge), std::optional<std::uint64_t>(30));
  // The walk from 10 passes over the bridge occupant 30 and lands on the building 40.
  EXPECT_EQ(list.next_on_layer(kGround, 10), std::optional<std::uint64_t>(40));
  // 30 stands in the list but on the other layer, so it has no ground successor even though 40
  // follows it.
  EXPECT_EQ(list.next_on_layer(kGround, 30), std::nullopt);
  EXPECT_EQ(list.next_on_layer(kGround, 40), std::nullopt);
  EXPECT_EQ(list.next_on_layer(kBridge, 30), std::nullopt);
  EXPECT_EQ(list.snapshot_layer(kGround), (std::vector<std::uint64_t>{20, 10, 40}));
  ASSERT_EQ(list.iter_layer(kBridge).size(), 1u);
  EXPECT_EQ(list.iter_layer(kBridge).front()->entity_id, 30u);

  // The same occupants added to a grid: the bridge unit comes first.
  OccupancyGrid grid;
  grid.add(1, 1, 10, kGround, std::nullopt, false);
  grid.add(1, 1, 20, kGround, std::nullopt, false);
  grid.add(1, 1, 40, kGround, std::nullopt, true);
  grid.add(1, 1, 30, kBridge, std::nullopt, false);
  ASSERT_EQ(ids(grid, 1, 1), (std::vector<std::uint64_t>{30, 20, 10, 40}));
  EXPECT_EQ(grid.count_on_layer(1, 1, kGround), 3u);
  EXPECT_EQ(grid.count_on_layer(1, 1, kBridge), 1u);
  // Cell (2, 2) was never added to; its count is zero and not an error.
  EXPECT_EQ(grid.count_on_layer(2, 2, kGround), 0u);
  EXPECT_EQ(grid.first_building_on_layer(1, 1, kGround), std::optional<std::uint64_t>(40));
  EXPECT_EQ(grid.first_building_on_layer(1, 1, kBridge), std::nullopt);
  EXPECT_TRUE(grid.contains_entity(1, 1, 30));
  EXPECT_FALSE(grid.contains_entity(1, 1, 50));

  // Ids 20 and 30 are left out on purpose. The ground walk meets 20 first, gets no facts for it
  // and goes on to 10.
  const std::map<std::uint64_t, OccupantFacts> known = {{10, {{1, 1}, EntityCategory::Infantry, 2}},
                                                        {40, {{1, 4}, EntityCategory::Structure, 0}}};
  EXPECT_EQ(grid.first_category_on_layer(1, 1, kGround, EntityCategory::Infantry, lookup_of(known)),
            std::optional<std::uint64_t>(10));
  EXPECT_EQ(grid.first_category_on_layer(1, 1, kGround, EntityCategory::Unit, lookup_of(known)), std::nullopt);
  // The one structure, 40, is on the ground layer, so the bridge search must not find it.
  EXPECT_EQ(grid.first_category_on_layer(1, 1, kBridge, EntityCategory::Structure, lookup_of(known)), std::nullopt);
}

TEST(OccupancyGridTest, RemovalKeepsOrderCountsRevisionsAndDropsEmptyCells) {
  OccupancyGrid grid;
  OccupancyGrid copy;
  grid.add(5, 5, 1, kGround, std::nullopt, false);
  grid.add(5, 5, 2, kGround, std::nullopt, true);
  grid.add_with_slot(5, 5, 3, EntitySlot{1, 7}, kGround, 2, false);
  EXPECT_EQ(grid.revision(), 3u);
  EXPECT_EQ(grid.building_adds(), 1u);
  EXPECT_EQ(grid.building_revision(), 1u);
  // The copy is taken while the cell holds three occupants, so the second sync has to erase an
  // entry and not merely overwrite one.
  grid.sync_into(copy);

  grid.remove_on_layer(5, 5, 1, kBridge);  // the other layer: nothing removed
  EXPECT_EQ(ids(grid, 5, 5), (std::vector<std::uint64_t>{3, 1, 2}));
  // A removal that finds nothing still raises the revision, here from 3 to 4, and so does one on a
  // cell without an entry below.
  EXPECT_EQ(grid.revision(), 4u);
  grid.remove_on_layer(9, 9, 1, kGround);  // no entry
  EXPECT_EQ(grid.revision(), 5u);
  grid.remove_on_layer(5, 5, 2, kGround);
  // Taking a building out raises building_revision from 1 to 2, while building_adds counts
  // additions alone and stays at 1. Removing units later leaves both as they are.
  EXPECT_EQ(grid.building_revision(), 2u);
  EXPECT_EQ(grid.building_adds(), 1u);
  EXPECT_EQ(ids(grid, 5, 5), (std::vector<std::uint64_t>{3, 1}));
  grid.remove_on_layer(5, 5, 3, kGround);
  ASSERT_EQ(ids(grid, 5, 5), (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(grid.get(5, 5)->occupants().front().entity_id, 1u);
  grid.remove_on_layer(5, 5, 1, kGround);
  // Removing the last occupant drops the entry, so get gives null and not an empty list.
  EXPECT_EQ(grid.get(5, 5), nullptr);
  EXPECT_EQ(grid.building_revision(), 2u);

  // The emptied element reaches the copy with the revision.
  ASSERT_NE(copy.get(5, 5), nullptr);
  grid.sync_into(copy);
  EXPECT_EQ(copy.get(5, 5), nullptr);
  EXPECT_EQ(copy.revision(), grid.revision());
  // The source has counted one building add, but a sync does not carry that counter over.
  EXPECT_EQ(copy.building_adds(), 0u);

  // A repeated id on one layer is added twice and removed at once.
  grid.add(6, 6, 9, kGround, std::nullopt, false);
  grid.add(6, 6, 9, kGround, std::nullopt, false);
  grid.add(6, 6, 8, kBridge, std::nullopt, false);
  grid.remove_on_layer(6, 6, 9, kGround);
  EXPECT_EQ(ids(grid, 6, 6), (std::vector<std::uint64_t>{8}));
}

TEST(OccupancyGridTest, TheHashFoldsGroundThenBridgeGroupsInKeyOrder) {
  OccupancyGrid grid;
  grid.add(2, 3, 11, kGround, std::nullopt, false);
  grid.add(2, 3, 12, kBridge, std::nullopt, false);
  grid.add(2, 3, 13, kGround, std::nullopt, false);
  grid.add(1, 9, 14, kGround, std::nullopt, false);
  grid.add(1, 9, 15, kAir, std::nullopt, false);

  util::state_hasher::StateHasher expected;
  const std::string tag = "cell-membership-v1";
  // The tag is written as its length, 18 bytes, and then its characters.
  expected.write_u64(18);
  expected.write(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
  // Three groups: ground at (1, 9), then ground and bridge at (2, 3). The air occupant 15 forms
  // none.
  expected.write_u64(3);
  // Each group is x, y, 0 for ground or 1 for bridge, the number of ids, then the ids in list
  // order. Cells sort by x before y, so (1, 9) precedes (2, 3) although it was added later.
  for (const std::uint64_t v : {1, 9, 0, 1, 14}) expected.write_u64(v);
  // 13 was added after 11 and so stands before it; the hash depends on list order, not on id
  // order.
  for (const std::uint64_t v : {2, 3, 0, 2, 13, 11}) expected.write_u64(v);
  for (const std::uint64_t v : {2, 3, 1, 1, 12}) expected.write_u64(v);

  util::state_hasher::StateHasher actual;
  grid.hash_memberships(actual);
  EXPECT_EQ(actual.finish(), expected.finish());

  // Slots, spots and building flags are not hashed.
  OccupancyGrid other;
  other.add_with_slot(2, 3, 11, EntitySlot{3, 3}, kGround, 1, false);
  other.add(2, 3, 12, kBridge, std::nullopt, true);
  other.add(2, 3, 13, kGround, 4, false);
  // Occupant 15 is not added to this grid, so the equal hash also shows that the air layer is left
  // out.
  other.add(1, 9, 14, kGround, std::nullopt, false);
  util::state_hasher::StateHasher second;
  other.hash_memberships(second);
  EXPECT_EQ(second.finish(), actual.finish());
}

TEST(OccupancyGridTest, ACellsJsonFormReadsBackItsOccupantsInEitherForm) {
  namespace sc = util::save_codec;
  // Covers a lone occupant and a list of three. The text is shown only on failure, so its shape
  // may change as long as it reads back equal.
  for (const std::size_t count : {1u, 3u}) {
    std::vector<sim::occupancy::CellOccupant> occupants;
    for (std::size_t i = 0; i < count; ++i) occupants.push_back({7 + i, std::nullopt, kGround, std::nullopt, false});
    const CellOccupancy cell(occupants);
    const auto text = sc::to_json_text(cell);
    ASSERT_TRUE(text);
    const auto back = sc::from_json_text<CellOccupancy>(*text);
    ASSERT_TRUE(back) << *text;
    EXPECT_EQ(*back, cell) << *text;
    EXPECT_EQ(back->size(), count);
  }
}

TEST(OccupancyGridTest, ALoadedGridIsRestoredFromTheStore) {
  OccupancyGrid grid;
  grid.add(4, 4, 1, kGround, std::nullopt, false);
  grid.add(4, 4, 2, kGround, std::nullopt, true);
  grid.add(4, 4, 3, kBridge, std::nullopt, false);
  grid.add(2000, 4, 4, kGround, std::nullopt, false);
  auto bytes = util::save_codec::serialize(grid);
  ASSERT_TRUE(bytes.has_value());
  auto loaded = util::save_codec::deserialize<OccupancyGrid>(*bytes);
  ASSERT_TRUE(loaded.has_value());
  OccupancyGrid& restored = loaded->value;
  EXPECT_EQ(ids(restored, 4, 4), (std::vector<std::uint64_t>{3, 1, 2}));
  // The four adds had brought the revision to 4; it is not saved, and a loaded grid starts again
  // at 0.
  EXPECT_EQ(restored.revision(), 0u);
  // Object 2 was added as a building, yet its flag is false until the restore looks up its
  // category.
  EXPECT_FALSE(restored.get(4, 4)->occupants()[2].is_building);

  const std::map<std::uint64_t, OccupantFacts> known = {{1, {{1, 10}, EntityCategory::Infantry, 3}},
                                                        {2, {{1, 20}, EntityCategory::Structure, 0}},
                                                        {3, {{2, 30}, EntityCategory::Unit, 4}},
                                                        {4, {{1, 40}, EntityCategory::Infantry, 1}}};
  ASSERT_TRUE(restored.restore_memberships(lookup_of(known)).has_value());
  const auto cell = restored.get(4, 4)->occupants();
  EXPECT_EQ(cell[1].slot, (EntitySlot{1, 10}));
  EXPECT_EQ(cell[1].spot, std::optional<std::uint8_t>(3));
  EXPECT_TRUE(cell[2].is_building);
  EXPECT_FALSE(cell[0].is_building);
  // The facts give object 3 a spot of 4, but it is a Unit and gets none; the infantry object 1
  // does get its spot.
  EXPECT_EQ(cell[0].spot, std::nullopt);
  EXPECT_EQ(restored.get(2000, 4)->occupants()[0].slot, (EntitySlot{1, 40}));
  EXPECT_EQ(restored.first_building_on_layer(4, 4, kGround), std::optional<std::uint64_t>(2));
  EXPECT_TRUE(restored.cells().needs_resync());
}

TEST(OccupancyGridTest, RestoreRefusesBadListsAndKeepsThemAsLoaded) {
  struct Case {
    std::vector<std::pair<std::uint64_t, MovementLayer>> occupants;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{{1, kGround}, {2, MovementLayer::Air}}, "cell (3, 17) has unsupported list Air"},
      {{{1, MovementLayer::Underground}}, "cell (3, 17) has unsupported list Underground"},
      {{{1, kBridge}, {2, kGround}, {1, kBridge}}, "cell (3, 17) repeats object 1 on Bridge"},
      {{{1, kGround}, {99, kGround}}, "cell (3, 17) references missing object 99"},
  };
  // Object 1 is a Structure, so a refused restore that had already written some entries would show
  // up as a building flag. 99 is absent to cause the missing-object error.
  const std::map<std::uint64_t, OccupantFacts> known = {{1, {{1, 1}, EntityCategory::Structure, 0}},
                                                        {2, {{1, 2}, EntityCategory::Unit, 0}}};
  for (const Case& c : cases) {
    OccupancyGrid grid;
    // Everything goes in as a non-building, so a true flag afterwards could come only from the
    // restore. The repeat case ends up as 2, 1, 1, with a valid entry for 1 ahead of its
    // duplicate.
    for (const auto& [id, layer] : c.occupants) grid.add(3, 17, id, layer, std::nullopt, false);
    const auto before = ids(grid, 3, 17);
    const auto result = grid.restore_memberships(lookup_of(known));
    ASSERT_FALSE(result.has_value()) << c.message;
    EXPECT_EQ(result.error().message(), c.message);
    EXPECT_EQ(ids(grid, 3, 17), before);
    for (const auto& o : grid.get(3, 17)->occupants()) EXPECT_FALSE(o.is_building);
  }
}

}  // namespace
