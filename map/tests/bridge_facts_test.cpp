/*
 * Checks how a bridge stamp turns into cells, flag bits and saved bytes. A stamp is made from a
 * coordinate, a direction and a set-or-clear switch; slots() spreads it over up to six cells, and
 * apply_bridge_fact_slot then changes one cell's BridgeCellFacts according to its slot. The tests
 * follow that path with tables of before and after values, then cover the overlay lookup, the
 * near-bridge rule and the codec.
 */
#include "map/bridge_facts.h"

#include <gtest/gtest.h>

#include <vector>

#include "util/save_codec/save_codec.h"
#include "util/tests/save_codec_test_support.h"

namespace {

using namespace map::bridge_facts;
using map::cell_grid::NativeCellIdentity;

using Slots = std::array<std::optional<PackedCell>, 6>;

// The array order is Anchor, Forward1 to Forward3, Opposite, ExtraDir6. Forward slots step along
// the direction and Opposite steps one cell back. Direction 0 lowers y, 6 lowers x and 3 raises
// both, so (5, 5) in direction 3 goes on to (8, 8) and back to (4, 4). Of these three, direction 6
// alone fills the sixth slot, two cells back.
TEST(BridgeFlagStamp, SlotCells) {
  EXPECT_EQ(BridgeFlagStamp::make(10, 20, 0, true).slots(),
            (Slots{PackedCell{10, 20}, PackedCell{10, 19}, PackedCell{10, 18}, PackedCell{10, 17}, PackedCell{10, 21},
                   std::nullopt}));
  EXPECT_EQ(BridgeFlagStamp::make(10, 20, 6, true).slots(),
            (Slots{PackedCell{10, 20}, PackedCell{9, 20}, PackedCell{8, 20}, PackedCell{7, 20}, PackedCell{11, 20},
                   PackedCell{12, 20}}));
  EXPECT_EQ(BridgeFlagStamp::make(5, 5, 3, false).slots(), (Slots{PackedCell{5, 5}, PackedCell{6, 6}, PackedCell{7, 7},
                                                                  PackedCell{8, 8}, PackedCell{4, 4}, std::nullopt}));
  // Sums wrap at 16 bits and read as signed.
  const auto corner = BridgeFlagStamp::make(0, 0, 6, true).slots();
  ASSERT_TRUE(corner);
  EXPECT_EQ((*corner)[1], (PackedCell{-1, 0}));
  EXPECT_EQ((*corner)[3], (PackedCell{-3, 0}));
  // 0xFFFF reads as -1 and 0x8000 as -32768. One step in direction 0 takes 1 from 0x8000, giving
  // 0x7FFF, which reads as 32767.
  const auto far = BridgeFlagStamp::make(0xFFFF, 0x8000, 0, true).slots();
  ASSERT_TRUE(far);
  EXPECT_EQ((*far)[0], (PackedCell{-1, -32768}));
  EXPECT_EQ((*far)[1], (PackedCell{-1, 32767}));
  // A direction above 7 makes the whole result nullopt, not an array of empty slots, so a caller
  // has to test it before indexing.
  EXPECT_EQ(BridgeFlagStamp::make(1, 1, 8, true).slots(), std::nullopt);
  EXPECT_EQ(BridgeFlagStamp::make(1, 1, 255, true).slots(), std::nullopt);
}

TEST(BridgeCellFacts, SlotFlagTables) {
  struct Case {
    BridgeStampSlot slot;
    bool set;
    std::uint8_t direction;
    std::uint32_t before;
    std::uint32_t after;
  };
  // Each row gives the whole word, so it shows what is kept as well as what changes. Setting
  // Anchor in direction 0 adds 0x800, which direction 6 lacks. Clearing it leaves 0x400 behind,
  // plus 0x800 in direction 0: 0x11b80 becomes 0xc00. Setting Forward1 over 0xc00 gives 0x11300,
  // so the leftovers of an earlier clear go away.
  const std::vector<Case> cases = {
      {BridgeStampSlot::Anchor, true, 0, 0, 0x11b80},
      {BridgeStampSlot::Anchor, true, 6, 0, 0x11380},
      {BridgeStampSlot::Anchor, false, 0, 0x11b80, 0xc00},
      {BridgeStampSlot::Anchor, false, 6, 0x11380, 0x400},
      {BridgeStampSlot::Anchor, true, 6, 0xFFFFFFFF, 0xFFFFE3FF | 0x11380},
      {BridgeStampSlot::Forward1, true, 6, 0xc00, 0x11300},
      {BridgeStampSlot::Forward1, true, 0, 0, 0x11b00},
      {BridgeStampSlot::Forward2, true, 6, 0x200, 0x11100},
      {BridgeStampSlot::Forward2, false, 6, 0x11100, 0x400},
      {BridgeStampSlot::Forward3, true, 6, 0x80, 0x1080},
      {BridgeStampSlot::Forward3, false, 0, 0x1080, 0x80},
      // Opposite over a Forward1 cell drops 0x1000, keeps the deck owner.
      {BridgeStampSlot::Opposite, true, 6, 0x11380, 0x10380},
      {BridgeStampSlot::Opposite, false, 0, 0x10380, 0xc80},
      {BridgeStampSlot::ExtraDir6, true, 6, 0x2000, 0x12000},
      {BridgeStampSlot::ExtraDir6, false, 6, 0x12000, 0x2000},
      // Bits outside the bridge's are carried.
      {BridgeStampSlot::Forward1, false, 6, 0x80012000, 0x80002400},
  };
  for (const Case& c : cases) {
    BridgeCellFacts facts;
    facts.raw_flags = c.before;
    apply_bridge_fact_slot(facts, c.slot, BridgeAnchorRelation{{1, 2}, c.slot, BridgeStampFamily::Nesw, c.direction},
                           c.set);
    EXPECT_EQ(facts.raw_flags, c.after) << name(c.slot) << " set " << c.set << " direction " << int{c.direction};
  }
}

// Setting Forward1 copies family, direction and anchor from the relation. A clear wipes these
// three even though `other` names a different stamp, so anchors are not compared first.
// native_anchor and fixed_deck_level survive both, which leaves their upkeep to the caller.
TEST(BridgeCellFacts, SlotsRecordOrForgetTheStamp) {
  const BridgeAnchorRelation relation{{7, 8}, BridgeStampSlot::Forward1, BridgeStampFamily::Nwse, 6};
  const BridgeAnchorRelation other{{3, 3}, BridgeStampSlot::Anchor, BridgeStampFamily::Nesw, 0};
  BridgeCellFacts facts;
  facts.native_anchor = NativeCellIdentity::real(9);
  facts.fixed_deck_level = 4;
  apply_bridge_fact_slot(facts, BridgeStampSlot::Forward1, relation, true);
  EXPECT_EQ(facts.family, BridgeStampFamily::Nwse);
  EXPECT_EQ(facts.direction, 6);
  EXPECT_EQ(facts.anchor, relation);
  // Forward3 never changes the record, set or cleared.
  apply_bridge_fact_slot(facts, BridgeStampSlot::Forward3, other, true);
  apply_bridge_fact_slot(facts, BridgeStampSlot::Forward3, other, false);
  EXPECT_EQ(facts.anchor, relation);
  for (const BridgeStampSlot slot : {BridgeStampSlot::Anchor, BridgeStampSlot::Opposite, BridgeStampSlot::ExtraDir6}) {
    BridgeCellFacts cleared = facts;
    apply_bridge_fact_slot(cleared, slot, other, false);
    EXPECT_EQ(cleared.family, BridgeStampFamily::None) << name(slot);
    EXPECT_EQ(cleared.direction, std::nullopt);
    EXPECT_EQ(cleared.anchor, std::nullopt);
    EXPECT_EQ(cleared.native_anchor, NativeCellIdentity::real(9));
    EXPECT_EQ(cleared.fixed_deck_level, 4);
  }
}

TEST(BridgeFacts, OverlaysAndSetterState) {
  EXPECT_EQ(high_bridge_stamp_for_overlay(24), (std::pair{BridgeStampFamily::Nesw, std::uint8_t{0}}));
  EXPECT_EQ(high_bridge_stamp_for_overlay(25), (std::pair{BridgeStampFamily::Nesw, std::uint8_t{6}}));
  EXPECT_EQ(high_bridge_stamp_for_overlay(237), (std::pair{BridgeStampFamily::Nwse, std::uint8_t{0}}));
  EXPECT_EQ(high_bridge_stamp_for_overlay(238), (std::pair{BridgeStampFamily::Nwse, std::uint8_t{6}}));
  for (const std::uint8_t other : {0, 23, 26, 236, 239, 255})
    EXPECT_EQ(high_bridge_stamp_for_overlay(other), std::nullopt);
  EXPECT_EQ(bridge_setter_state(6), 9);
  EXPECT_EQ(bridge_setter_state(0), 0);
}

// The first two neighbours count when they carry both the mark 0x100 and the axis marker 0x800,
// the last two when they carry the mark without the marker. The cell's own mark is enough by
// itself, and the marker without the mark counts for nothing.
TEST(BridgeFacts, NearBridge) {
  constexpr std::uint32_t kAlong = 0x100 | 0x800;  // marked, axis marker
  constexpr std::uint32_t kAcross = 0x100;         // marked, no axis marker
  struct Case {
    std::uint32_t own;
    NeighbourFlags neighbours;
    bool near;
  };
  const std::vector<Case> cases = {
      {0x100, {}, true},
      {0x800, {}, false},
      {0, {kAlong, std::nullopt, std::nullopt, std::nullopt}, true},
      {0, {std::nullopt, kAlong, std::nullopt, std::nullopt}, true},
      {0, {kAcross, kAcross, std::nullopt, std::nullopt}, false},
      {0, {std::nullopt, std::nullopt, kAcross, std::nullopt}, true},
      {0, {std::nullopt, std::nullopt, std::nullopt, kAcross}, true},
      {0, {std::nullopt, std::nullopt, kAlong, kAlong}, false},
      {0, {0x800, 0x800, 0, 0}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(near_bridge(cases[i].own, cases[i].neighbours, 0x100), cases[i].near) << "case " << i;
  }
}

TEST(BridgeCellFacts, SavedForms) {
  namespace sc = util::save_codec;
  const BridgeCellFacts facts{
      .raw_flags = 0x11b80,
      .family = BridgeStampFamily::Nwse,
      .direction = 0,
      .anchor = BridgeAnchorRelation{{0x102, 3}, BridgeStampSlot::Opposite, BridgeStampFamily::Nwse, 0},
      .native_anchor = NativeCellIdentity::dummy(),
      .fixed_deck_level = -2,
  };
  // Little-endian, in field order: flags, family as a 32-bit index, direction after a presence
  // byte, then the anchor after its own. The cell (0x102, 3) is 02 01 03 00, slot Opposite is
  // index 4, and the deck level -2 ends as 01 fe ff. Reordering fields or enumerators would change
  // these bytes and break existing saves.
  EXPECT_EQ(codec_test::encoded(facts),
            "80 1b 01 00 02 00 00 00 01 00 01 02 01 03 00 04 00 00 00 02 00 00 00 00 01 01 00 00 00 01 fe ff");
  const auto bytes = sc::serialize(facts);
  ASSERT_TRUE(bytes);
  const auto back = sc::deserialize<BridgeCellFacts>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, facts);
  EXPECT_EQ(sc::from_json_text<BridgeCellFacts>(sc::to_json_text(facts).value()), facts);
  EXPECT_EQ(codec_test::read_error<BridgeStampFamily>("03 00 00 00"),
            "invalid value: integer `3`, expected variant index 0 <= i < 3");
  EXPECT_EQ(codec_test::read_error<BridgeStampSlot>("06 00 00 00"),
            "invalid value: integer `6`, expected variant index 0 <= i < 6");
  // The bytes stop right after the presence byte that announces a direction, so the read has to
  // fail instead of filling in a default.
  EXPECT_NE(codec_test::read_error<BridgeCellFacts>("80 1b 01 00 02 00 00 00 01"), "ok");
  EXPECT_EQ(BridgeCellFacts{}.debug(),
            "BridgeCellFacts { raw_flags: 0, family: None, direction: None, anchor: None, native_anchor: None, "
            "fixed_deck_level: None }");
  EXPECT_EQ(facts.anchor->debug(),
            "BridgeAnchorRelation { anchor: (258, 3), slot: Opposite, family: Nwse, direction: 0 }");
}

}  // namespace
