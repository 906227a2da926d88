/*
 * Pins the saved form of the ore growth state and its config. One small state is written to bytes
 * and JSON and read back, written in an older layout that lacks a field, and then damaged to see
 * that both the writer and the reader refuse it. The byte offsets and sizes in the tests follow
 * from the field order, so a change to the record means working them out again.
 */
#include "sim/terrain/ore_growth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using sim::ore_growth::NativeTiberiumClassState;
using sim::ore_growth::NativeTiberiumQueue;
using sim::ore_growth::OreGrowthConfig;
using sim::ore_growth::OreGrowthState;
using Bytes = std::vector<std::uint8_t>;

// A valid state for a map of 4 by 3 cells with one filled class and one default class. The other
// tests start from it and change a single thing.
OreGrowthState small_state() {
  OreGrowthState state;
  state.total_cells = 12;
  state.map_width = 4;
  state.map_height = 3;
  state.native_rect = {4, 3};
  NativeTiberiumClassState cls;
  cls.growth_timer = {10, 20};
  // The priority bits are 1.5, negative zero and a value that is not a number. The last two would
  // slip past or break a comparison of floats, so they show whether the bits themselves survive.
  cls.growth.entries = {{3, 4, 0x3FC00000}, {1, 2, 0x80000000}, {2, 2, 0x7FC00001}};
  // Twice the width times the height plus 4, here 56. The bound must stay above the number of
  // slots in use.
  cls.growth.heap.size = 2 * 4 * (3 + 4);
  // Slots are indexes into entries, so with three entries the highest allowed is 2.
  cls.growth.heap.slots = {1, 0, 2};
  // Inserted out of order; saved ascending.
  cls.growth_bitmap = {{3, 4}, {1, 2}, {2, 2}};
  state.native_tiberium.classes = {cls, NativeTiberiumClassState{}};
  return state;
}

TEST(OreGrowthRecords, LayoutAndBytes) {
  const auto layout = sc::layout::describe<OreGrowthState>();
  ASSERT_TRUE(layout);
  for (const char* line :
       {"OreGrowthState struct{total_cells:u64,map_width:u16,map_height:u16,native_tiberium:NativeTiberiumState,"
        "native_rect:(u16,u16)}\n",
        "NativeTiberiumState struct{classes:seq<NativeTiberiumClassState>}\n",
        "NativeTiberiumClassState struct{growth_timer:CdTimer,spread_timer:CdTimer,growth:NativeTiberiumQueue,"
        "spread:NativeTiberiumQueue,growth_bitmap:seq<(u16,u16)>,spread_bitmap:seq<(u16,u16)>}\n",
        "NativeTiberiumQueue struct{entries:seq<NativeTiberiumQueueEntry>,heap:NativeHeap}\n",
        "NativeTiberiumQueueEntry struct{rx:u16,ry:u16,priority_bits:u32}\n"}) {
    EXPECT_NE(layout->find(line), std::string::npos) << line << *layout;
  }
  EXPECT_EQ(*sc::layout::describe<OreGrowthConfig>(),
            "OreGrowthConfig\nOreGrowthConfig struct{grows:bool,spreads:bool,tiberium_grows_flag:bool}\n");

  OreGrowthState empty;
  empty.map_width = 1;
  // The sides are set to 1 because a map side of 0 is refused when saving.
  empty.map_height = 1;
  // Eight bytes for total_cells, four for the map sides, eight for the class count and four for
  // native_rect make 24.
  EXPECT_EQ(sc::serialize(empty)->size(), 24u);
  EXPECT_EQ(*sc::serialize(OreGrowthConfig{false, true, false}), (Bytes{0, 1, 0}));
  EXPECT_EQ(*sc::serialize(sim::ore_growth::NativeTiberiumQueueEntry{3, 4, 0x3FC00000}),
            (Bytes{3, 0, 4, 0, 0, 0, 0xC0, 0x3F}));
  EXPECT_EQ(sc::deserialize<OreGrowthConfig>(Bytes{1, 0, 1})->value, (OreGrowthConfig{true, false, true}));
  EXPECT_EQ(sc::deserialize<OreGrowthConfig>(Bytes{1, 0, 2}).error().message(), "invalid bool byte 2");
  // An empty class: two timers, then per queue two zero counts and the bound,
  // then two empty sets.
  EXPECT_EQ(sc::serialize(NativeTiberiumClassState{})->size(), 8u + 8u + 24u + 24u + 8u + 8u);
}

TEST(OreGrowthRecords, StateRoundTripsBitForBit) {
  const OreGrowthState state = small_state();
  const auto bytes = sc::serialize(state);
  ASSERT_TRUE(bytes);
  auto read = sc::deserialize<OreGrowthState>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, state);
  // Looks at the raw bits, including the lowest one, which a trip through a float could alter.
  EXPECT_EQ(read->value.native_tiberium.classes[0].growth.entries[2].priority_bits, 0x7FC00001u);
  EXPECT_EQ(*sc::serialize(read->value), *bytes);
  auto json = sc::to_json_text(state);
  ASSERT_TRUE(json);
  EXPECT_EQ(*sc::from_json_text<OreGrowthState>(*json), state);
}

TEST(OreGrowthRecords, OlderLayoutWithoutRectReadsZeros) {
  static constexpr std::string_view kRect[] = {"native_rect"};
  // The same list tells the writer which field to leave out and the reader which one to fill in,
  // so the two agree on the older layout.
  static constexpr sc::FieldList kLacking[] = {{"OreGrowthState", kRect}};
  OreGrowthState state = small_state();
  const auto older = sc::serialize_older(state, kLacking);
  ASSERT_TRUE(older);
  // The missing field is two 16-bit numbers, hence 4 bytes.
  EXPECT_EQ(older->size(), sc::serialize(state)->size() - 4);
  sc::PreviousLayout previous;
  previous.lacking_fields = kLacking;
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
  auto read = sc::deserialize_previous_with_removals<OreGrowthState>(*older, previous, insertions, removals);
  ASSERT_TRUE(read) << read.error().message();
  // The reader fills the gap with zeros, so the expected state has its own rectangle cleared;
  // everything else must match.
  state.native_rect = {0, 0};
  EXPECT_EQ(read->value, state);
  ASSERT_EQ(insertions.size(), 1u);
  EXPECT_EQ(insertions[0].bytes.size(), 4u);
}

// Each case makes the same damage twice: spoil edits the state in memory for the writer, and patch
// overwrites the saved bytes for the reader. The third case patches the second slot, at 76 + 4 =
// 80.
TEST(OreGrowthRecords, CraftedStatesAreRefused) {
  // Offsets in the bytes of small_state(): map_width 8, map_height 10, the
  // first class's growth heap slots at 76 (three u32) and its bound at 88.
  struct Case {
    void (*spoil)(OreGrowthState&);
    std::size_t at;
    Bytes patch;
    std::string error;
  };
  const Case cases[] = {
      {[](OreGrowthState& s) { s.map_width = 0; }, 8, {0, 0}, "the ore growth state is for a map of 0 by 3 cells"},
      {[](OreGrowthState& s) { s.map_height = 0; }, 10, {0, 0}, "the ore growth state is for a map of 4 by 0 cells"},
      {[](OreGrowthState& s) { s.native_tiberium.classes[0].growth.heap.slots[1] = 3; },
       80,
       {3, 0, 0, 0},
       "an ore queue's heap names the entry 3 of 3"},
      {[](OreGrowthState& s) { s.native_tiberium.classes[0].growth.heap.size = 3; },
       88,
       {3, 0, 0, 0, 0, 0, 0, 0},
       "an ore queue's heap holds 3 entries within a bound of 3"},
  };
  const Bytes good = *sc::serialize(small_state());
  for (const Case& c : cases) {
    OreGrowthState state = small_state();
    c.spoil(state);
    // The writer gives the bare message, while the reader may wrap it in more text, so below it is
    // only searched for.
    EXPECT_EQ(sc::serialize(state).error().message(), c.error);
    Bytes spoiled = good;
    std::ranges::copy(c.patch, spoiled.begin() + static_cast<std::ptrdiff_t>(c.at));
    auto read = sc::deserialize<OreGrowthState>(spoiled);
    ASSERT_FALSE(read) << c.error;
    EXPECT_NE(read.error().message().find(c.error), std::string::npos) << read.error().message();
  }
  const Bytes bytes = *sc::serialize(small_state());
  // Cuts 1, 8, 15 and so on bytes from the end, so the input stops at many different places in the
  // record. At least one byte is left each time.
  for (std::size_t cut = 1; cut < bytes.size(); cut += 7) {
    EXPECT_EQ(sc::deserialize<OreGrowthState>(std::span(bytes).first(bytes.size() - cut)).error().message(),
              "unexpected end of input");
  }
}

}  // namespace
