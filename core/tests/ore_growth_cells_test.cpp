/*
 * Checks how ore cells get into the growth queues of their tiberium type, on a small hand-made 4
 * by 4 grid. A rebuild goes over a candidate list and keeps the cells of one type that can still
 * thicken, while a single add draws a random priority and may trigger a rebuild first. Both keep a
 * heap of queued cells and a set of their positions, and the tests compare the two, since the heap
 * may hold a cell twice and the set cannot. The classes must be reset before either call, as the
 * fixture does.
 */
#include "sim/terrain/ore_growth_cells.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "rules/native_processing/processed_layers.h"
#include "sim/terrain/ore_growth_queues.h"

namespace {

using namespace sim::ore_growth;
using rules::tiberium_type::TiberiumImageError;
using rules::tiberium_type::TiberiumTypeId;

constexpr std::uint8_t kOre = 102;    // type 0's overlay
constexpr std::uint8_t kGem = 200;    // type 1's overlay
constexpr std::uint8_t kRock = 50;    // no tiberium
constexpr std::uint8_t kUnbound = 7;  // its type's image is not bound

// Growth percentages come from the ini text, matched by section name to the types pushed below.
// Their order fixes the type indices: Riparius is 0 and Vinifera 1.
rules::tiberium_type_registry::TiberiumTypeRegistry two_types() {
  rules::native_processing::processed_layers::ProcessedRulesLayers layers;
  // The second type grows too slowly to be queued.
  layers.ini_ = rules::ini_parser::IniFile::from_str(
                    "[Riparius]\nGrowthPercentage=0.5\n[Vinifera]\n"
                    "GrowthPercentage=0.000001\n")
                    .value();
  for (const std::string_view name : {"Riparius", "Vinifera"}) {
    auto& type = layers.registry().tiberiums.emplace_back();
    type.native_stored_id = std::string(name);
    type.tiberium_image = rules::tiberium_type::TiberiumImageState{102, 12, 12, 8};
  }
  return rules::tiberium_type_registry::TiberiumTypeRegistry::from_processed_rules(layers);
}

struct Fixture {
  sim::overlay_grid::OverlayGrid grid;
  rules::tiberium_type_registry::TiberiumTypeRegistry types = two_types();
  // Stands in for the real overlay lookup and gives its three outcomes: a type index, no tiberium,
  // or an error that callers must pass on.
  TiberiumOfOverlay tiberium_of = [](std::uint8_t overlay) -> GrowthResult<std::optional<std::uint8_t>> {
    if (overlay == kOre) return std::uint8_t{0};
    if (overlay == kGem) return std::uint8_t{1};
    if (overlay == kUnbound)
      return std::unexpected(TiberiumImageError(TiberiumImageError::UnboundImage{TiberiumTypeId{3}}));
    return std::nullopt;
  };
  OreGrowthState state;
  sim::rng::SimRng rng{5};

  Fixture() {
    grid.width = 4;
    grid.height = 4;
    grid.cells = util::synced::ChunkedVec<sim::overlay_grid::OverlayCell>::filled({}, 16);
    grid.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>::filled(0, 16);
    put(0, 0, kOre, 3);
    put(1, 0, kOre, 11);  // the image's last density level
    put(2, 0, kGem, 0);
    put(3, 0, kRock, 0);
    put(0, 1, kOre, 0);
    // Makes classes for types 0 and 1 only, so indices such as 5 and 9 in the tests have none.
    reset_native_tiberium_classes(state, 0, {4, 4}, 2);
  }
  // Cells lie row by row, so (0, 1) is index 4.
  void put(std::uint16_t x, std::uint16_t y, std::uint8_t overlay, std::uint8_t data) {
    grid.cells.write(std::size_t{y} * 4 + x) = {overlay, data, std::nullopt, std::nullopt};
  }
  GrowthWorld world() const { return {grid, types, tiberium_of, nullptr}; }
};

// A mix of growing, full, foreign and non-ore cells. (3, 3) is not filled by the fixture, so a
// test can put a failing overlay there.
const std::vector<Cell> kCandidates = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {3, 3}};

TEST(OreGrowthCells, RebuildQueuesTheTypesCellsThatCanStillThicken) {
  Fixture f;
  // The two are (0, 0) and (0, 1); (1, 0) is ore too, but already at its last density level.
  ASSERT_EQ(rebuild_growth_queue_for_type(f.state, 0, true, kCandidates, f.world()), 2u);
  const auto& ore = f.state.native_tiberium.classes[0];
  EXPECT_EQ(ore.growth_bitmap, (std::set<Cell>{{0, 0}, {0, 1}}));
  EXPECT_EQ(ore.growth.heap.size, native_queue_capacity({4, 4}));
  // A percentage below 0.00001 and a switched-off growth queue nothing.
  EXPECT_EQ(rebuild_growth_queue_for_type(f.state, 1, true, kCandidates, f.world()), 0u);
  EXPECT_EQ(rebuild_growth_queue_for_type(f.state, 0, false, kCandidates, f.world()), 0u);
  EXPECT_TRUE(f.state.native_tiberium.classes[0].growth_bitmap.empty());
  // A type without a class is answered with 0, not with an error.
  EXPECT_EQ(rebuild_growth_queue_for_type(f.state, 9, true, kCandidates, f.world()), 0u);

  // The overlay lookup's error ends the rebuild, even with growth off.
  f.put(3, 3, kUnbound, 0);
  const auto failed = rebuild_growth_queue_for_type(f.state, 0, false, kCandidates, f.world());
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), TiberiumImageError(TiberiumImageError::UnboundImage{TiberiumTypeId{3}}));
}

TEST(OreGrowthCells, NewOreIsQueuedAtADrawnPriorityAndANearlyFullQueueIsRebuiltFirst) {
  Fixture f;
  // Dense ore and a type without a class are not queued, and draw nothing.
  const auto before = f.rng.state();
  EXPECT_EQ(*add_native_growth_queue_cell(f.state, 0, 1, 0, 30, true, kCandidates, f.world(), f.rng), std::nullopt);
  EXPECT_EQ(*add_native_growth_queue_cell(f.state, 5, 0, 0, 30, true, kCandidates, f.world(), f.rng), std::nullopt);
  EXPECT_EQ(f.rng.state(), before);

  // Drawing from a copy foretells the number the add will take from f.rng without using it up. The
  // draw is reinterpreted as signed before it is combined with the frame, 30, into the priority.
  sim::rng::SimRng copy = f.rng;
  const auto r = static_cast<std::int32_t>(copy.next_u32());
  const auto added = add_native_growth_queue_cell(f.state, 0, 0, 0, 30, true, kCandidates, f.world(), f.rng);
  ASSERT_TRUE(added.has_value() && added->has_value());
  EXPECT_EQ(**added, (QueuedCell{native_priority_bits(30, r), {0, 0}}));
  // Queued again even though the set holds it.
  ASSERT_TRUE(add_native_growth_queue_cell(f.state, 0, 0, 0, 31, true, kCandidates, f.world(), f.rng).has_value());
  EXPECT_EQ(f.state.native_tiberium.classes[0].growth.entries.size(), 2u);
  EXPECT_EQ(f.state.native_tiberium.classes[0].growth_bitmap.size(), 1u);

  // A rectangle of 1 × 1 gives queues of 10: the second add finds the
  // queue past capacity - 10 and rebuilds it over the candidates first.
  reset_native_tiberium_classes(f.state, 0, {1, 1}, 2);
  // The limit is 10 - 10 = 0 entries, so the first add finds an empty queue and just appends. The
  // second finds one entry and rebuilds; (2, 1) is not a candidate, so its old entry is dropped
  // before the new one goes in.
  ASSERT_TRUE(add_native_growth_queue_cell(f.state, 0, 2, 1, 30, true, kCandidates, f.world(), f.rng).has_value());
  ASSERT_TRUE(add_native_growth_queue_cell(f.state, 0, 2, 1, 30, true, kCandidates, f.world(), f.rng).has_value());
  const auto& ore = f.state.native_tiberium.classes[0];
  EXPECT_EQ(ore.growth.entries.size(), 3u);  // two rebuilt cells, then the new one
  EXPECT_EQ(ore.growth_bitmap, (std::set<Cell>{{0, 0}, {0, 1}, {2, 1}}));
}

}  // namespace
