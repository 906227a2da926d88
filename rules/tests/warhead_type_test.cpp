// Warhead types: Verses, the spread and debris values, the retail defaults
// and quirks, the warhead against an armour and the web settings.

#include "rules/warhead_type.h"

#include <gtest/gtest.h>

#include <string>

#include "layered_section.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

using rules::armor::ArmorId;
using rules::ini_parser::IniFile;
using rules::locomotor_type::LocomotorKind;
using rules::onyx_switch::OnyxWay;
using rules::onyx_switch::ReadKind;
using rules::warhead_type::WarheadType;
using rules::warhead_type::WarheadWeb;
using util::native_x87::NativeF64Bits;

// Bit patterns of the doubles 1.0 and 0.5. Values are compared as bits so that a rounding
// difference or the sign of a zero cannot pass unnoticed.
constexpr std::uint64_t kOne = 0x3FF0000000000000ull;
constexpr std::uint64_t kHalf = 0x3FE0000000000000ull;

// The header is added here, so a body holds only key lines. An empty body still gives a usable
// section, which the default tests depend on.
rules::ini_parser::IniSection section(std::string_view body) {
  return IniFile::load_plain("[HE]\n" + std::string(body)).section_or_empty("HE");
}

// from_ini_section takes no mode argument; it follows the OnyxWay object alive around the call.
// That object must therefore be named and built first, as a temporary would be gone before the
// read.
WarheadType read(std::string_view body, bool onyx = false) {
  OnyxWay way(OnyxWay::mode_of(onyx));
  return WarheadType::from_ini_section("HE", section(body));
}

std::uint64_t bits_of(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(WarheadType, EmptySectionGivesRetailDefaults) {
  const WarheadType w = read("");
  EXPECT_EQ(w.name, "HE");
  for (NativeF64Bits v : w.verses) EXPECT_EQ(v.bits(), kOne);
  EXPECT_FALSE(w.onyx_verses);
  EXPECT_EQ(w.cell_spread.bits(), 0u);
  EXPECT_EQ(w.cell_inset.bits(), 0u);
  EXPECT_EQ(w.percent_at_max.bits(), kOne);
  EXPECT_EQ(w.delay_kill_at_max.bits(), kOne);
  EXPECT_EQ(w.prone_damage.bits(), kOne);
  EXPECT_EQ(w.delay_kill_frames, 5);
  EXPECT_EQ(w.deform_depth, 1);
  EXPECT_TRUE(w.affects_allies && w.affects_enemies && w.affects_neutral);
  // The field is an optional, so this checks that it is unset, not that it holds false. A key that
  // is present but unreadable gives a held false instead.
  EXPECT_FALSE(w.affects_owner);
  EXPECT_FALSE(w.decloak_damaged_targets);
  EXPECT_EQ(w.locomotor, LocomotorKind::Teleport);
  EXPECT_EQ(w.airstrike_targets.bits, rules::airstrike_targets::AirstrikeTargets::kBuildings);
  EXPECT_TRUE(w.debris_maximums.empty());
  EXPECT_FALSE(w.web || w.webby() || w.onyx_combat());
  EXPECT_FALSE(w.uses_medium_wood_target_mask());
}

TEST(WarheadType, SectionSettingSomeKeys) {
  const WarheadType w = read(
      "CellSpread=0.3\nCellInset=0.3\nPercentAtMax=.5\nDeform=0.3\nInfDeath=4\nWall=yes\nAffectsAllies=no\n"
      "Locomotor={4A582746-9839-11D1-B709-00A024DDAFD1}\nLimpetFactor=2.9\nDebrisMaximums=1,,2,x\n"
      "AirstrikeTargets=infantry,units\nShowMeTheMoney=50\nDecloakDamagedTargets=yes\n");
  // The reader's 0.3 is the nearest 32-bit float, widened.
  EXPECT_EQ(w.cell_spread.bits(), 0x3FD3333340000000ull);
  // The same 0.3 as CellSpread, but kept in 32 bits, so the pattern is the float's own and not the
  // widened one.
  EXPECT_EQ(w.cell_inset.bits(), 0x3E99999Au);
  EXPECT_EQ(w.percent_at_max.bits(), kHalf);
  EXPECT_EQ(w.deform.bits(), 0x3FD3333340000000ull);
  // 33% is the double 0.33, kept as a float rounded toward zero.
  const WarheadType percent = read("CellInset=33%\nDelayKillAtMax=33%\nCombatLightSize=33%\n");
  // 0.33 lies closer to the float 0x3EA8F5C3, so rounding to nearest would end in C3. The C2 here,
  // and the same value widened on the next line, pin the rounding toward zero.
  EXPECT_EQ(percent.cell_inset.bits(), 0x3EA8F5C2u);
  EXPECT_EQ(percent.delay_kill_at_max.bits(), 0x3FD51EB840000000ull);
  // The same text under CombatLightSize must not end in the truncated value, so the rounding
  // toward zero cannot be applied to every percentage alike.
  EXPECT_NE(percent.combat_light_size.bits(), 0x3FD51EB840000000ull);
  EXPECT_EQ(w.inf_death, 4);
  EXPECT_TRUE(w.wall);
  EXPECT_FALSE(w.affects_allies);
  EXPECT_EQ(w.locomotor, LocomotorKind::Fly);
  // The fraction is dropped, not rounded: 2.9 gives 2.
  EXPECT_EQ(w.limpet_factor, 2);
  // An empty entry is skipped and takes no place, while one that is not a number stays as 0, so
  // "1,,2,x" gives three entries.
  EXPECT_EQ(w.debris_maximums, (std::vector<std::int32_t>{1, 2, 0}));
  // The sets combine as bits, 8 for infantry and 16 for units.
  EXPECT_EQ(w.airstrike_targets.bits, 8 | 16);
  EXPECT_EQ(w.show_me_the_money, 50);
  EXPECT_EQ(w.decloak_damaged_targets, true);
}

TEST(WarheadType, VersesLists) {
  struct Case {
    std::string_view value;
    std::array<std::uint64_t, 11> expected;
  };
  const std::uint64_t k = kOne;
  // Entries fill the armours from the left and the rest keep 1.0. An empty entry takes no place,
  // so in "0.5,,0" the zero lands on armour 1, and a twelfth entry is dropped. A percentage is
  // read as a whole number: 12.5% becomes 0.12, not 0.125. A bare "%" and "x" both give 0.
  for (const Case& c : {
           Case{"1,1,1,1,50%,1,1,1,1,1,1", {k, k, k, k, kHalf, k, k, k, k, k, k}},
           Case{"0.5,,0", {kHalf, 0, k, k, k, k, k, k, k, k, k}},
           Case{"1,1,1,1,1,1,1,1,1,1,1,0", {k, k, k, k, k, k, k, k, k, k, k}},
           Case{"%,-25%,12.5%,x", {0, bits_of(-0.25), 0x3FBEB851EB851EB8ull, 0, k, k, k, k, k, k, k}},
       }) {
    const WarheadType w = read("Verses=" + std::string(c.value) + "\n");
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(w.verses[i].bits(), c.expected[i]) << c.value << " armour " << i;
  }
}

TEST(WarheadType, DebrisClamps) {
  struct Case {
    std::string_view body;
    std::int32_t min;
    std::int32_t max;
  };
  // The minimum is held to 0..256 first, then the maximum to the range from that minimum to 256.
  // So 7 and 2 give 7 and 7, and 300 and -5 give 256 and 256.
  for (const Case& c : {Case{"MinDebris=-3\nMaxDebris=1000\n", 0, 256}, Case{"MinDebris=7\nMaxDebris=2\n", 7, 7},
                        Case{"MinDebris=300\nMaxDebris=-5\n", 256, 256}, Case{"MaxDebris=-5\n", 0, 0}}) {
    const WarheadType w = read(c.body);
    EXPECT_EQ(w.min_debris, c.min) << c.body;
    EXPECT_EQ(w.max_debris, c.max) << c.body;
  }
}

TEST(WarheadType, OptionalAndFallbackReads) {
  struct Case {
    std::string_view body;
    std::optional<bool> affects_owner;
    LocomotorKind locomotor;
    std::uint8_t airstrike_targets;
  };
  constexpr std::uint8_t kBuildings = rules::airstrike_targets::AirstrikeTargets::kBuildings;
  // Unreadable values fall back in different ways. A bad AffectsOwner becomes false, not unset. A
  // locomotor id may be in lower case and without braces, but an opening brace without its closing
  // one gives Teleport. One unknown word in AirstrikeTargets discards the whole list, units
  // included.
  for (const Case& c : {
           Case{"AffectsOwner=yes\n", true, LocomotorKind::Teleport, kBuildings},
           Case{"AffectsOwner=perhaps\nLocomotor=Jumpy\n", false, LocomotorKind::Teleport, kBuildings},
           Case{"Locomotor=92612c46-f71f-11d1-ac9f-006008055bb5\nAirstrikeTargets=units,bogus\n", std::nullopt,
                LocomotorKind::Jumpjet, kBuildings},
           Case{"Locomotor={92612C46-F71F-11D1-AC9F-006008055BB5\nAirstrikeTargets=\n", std::nullopt,
                LocomotorKind::Teleport, kBuildings},
       }) {
    const WarheadType w = read(c.body);
    EXPECT_EQ(w.affects_owner, c.affects_owner) << c.body;
    EXPECT_EQ(w.locomotor, c.locomotor) << c.body;
    EXPECT_EQ(w.airstrike_targets.bits, c.airstrike_targets) << c.body;
  }
}

TEST(WarheadType, AirstrikeTargetsTakeTheLastPassOrBuildings) {
  // A later pass that does not parse, the empty text included, gives
  // buildings rather than an earlier pass's set.
  constexpr std::uint8_t kBuildings = rules::airstrike_targets::AirstrikeTargets::kBuildings;
  struct Case {
    std::vector<std::string> passes;
    std::uint8_t expected;
  };
  // The passes do not add up: infantry then units gives 16, not 24.
  for (const Case& c : {Case{{"infantry", "units"}, 16}, Case{{"infantry", "bogus"}, kBuildings},
                        Case{{"infantry", ""}, kBuildings}, Case{{"infantry"}, 8}}) {
    OnyxWay way(OnyxWay::mode_of(false));
    const WarheadType w = WarheadType::from_ini_section("S", ini_test::layered("AirstrikeTargets", c.passes));
    EXPECT_EQ(w.airstrike_targets.bits, c.expected) << c.passes.back();
  }
}

// Converting NaN to an integer is undefined in C++, so it has to be caught before the cast and
// gives 0. Other values are cut toward zero, -3.7 to -3.
TEST(WarheadType, LimpetFactorNeverCastsNaN) {
  EXPECT_EQ(read("LimpetFactor=nan\n").limpet_factor, 0);
  EXPECT_EQ(read("LimpetFactor=-3.7\n").limpet_factor, -3);
}

TEST(WarheadType, ExtensionReadsTheOnyxWay) {
  const auto body = section("DebrisMaximums=3,4\nShowMeTheMoney=1\nDecloakDamagedTargets=no\nAirstrikeTargets=all\n");
  OnyxWay way(OnyxWay::mode_of(true));
  // record runs the read and returns its result together with the keys read and the kind of each
  // read, so the test can check both the value and the way it was obtained.
  const auto [w, reads] = rules::onyx_switch::record([&] { return WarheadType::from_ini_section("HE", body); });
  ASSERT_TRUE(w.onyx_verses);
  EXPECT_EQ(w.onyx_verses->entries.size(), 11u);
  EXPECT_EQ(w.debris_maximums, (std::vector<std::int32_t>{3, 4}));
  // The list above was still read in this mode; it just must not be noted as an Onyx read.
  EXPECT_FALSE(reads.contains(ReadKind::Onyx, "HE", "DebrisMaximums"));
  EXPECT_TRUE(reads.contains(ReadKind::Zavido, "HE", "ShowMeTheMoney"));
  EXPECT_TRUE(reads.contains(ReadKind::Helios, "HE", "DecloakDamagedTargets"));
  EXPECT_TRUE(reads.contains(ReadKind::Helios, "HE", "AirstrikeTargets"));
  EXPECT_EQ(w.decloak_damaged_targets, false);
  EXPECT_FALSE(w.uses_medium_wood_target_mask());
}

TEST(WarheadType, ShieldKeysAreHeliosReadsOfEveryWarhead) {
  const auto body = section("Shield.Penetrate=yes\nShield.AffectTypes=Dome\nShield.ReceivedDamage.Minimum=5\n");
  // Both modes must give the same shield rules and the same kind of read, so these keys may not
  // depend on the switch.
  for (bool onyx : {false, true}) {
    OnyxWay way(OnyxWay::mode_of(onyx));
    const auto [w, reads] = rules::onyx_switch::record([&] { return WarheadType::from_ini_section("HE", body); });
    EXPECT_TRUE(w.shield_rules.penetrate) << onyx;
    EXPECT_EQ(w.shield_rules.affect_types, std::vector<std::string>{"Dome"}) << onyx;
    EXPECT_EQ(w.shield_rules.received_damage_minimum, 5) << onyx;
    EXPECT_TRUE(reads.contains(ReadKind::Helios, "HE", "Shield.Penetrate")) << onyx;
  }
  EXPECT_EQ(read("").shield_rules, rules::helios_shields::ShieldWarheadRules{});
}

TEST(WarheadType, InteractionWithStockVerses) {
  struct Case {
    std::string_view verse;
    bool can_fire;
    bool can_retaliate;
    bool can_passively_acquire;
  };
  // Firing needs a verse other than zero, so -0.5 allows it, while retaliating needs a positive
  // one. Passive acquisition asks for more: 0.01 is too little and 0.03 is enough. NaN must refuse
  // all three, although it compares unequal to zero.
  for (const Case& c :
       {Case{"0.01", true, true, false}, Case{"0", false, false, false}, Case{"-0.5", true, false, false},
        Case{"0.03", true, true, true}, Case{"nan", false, false, false}}) {
    // The two leading entries put the tested verse at index 2, the armour asked for below.
    const WarheadType w = read("Verses=1,1," + std::string(c.verse) + "\n");
    const auto hit = w.interaction(ArmorId{2});
    EXPECT_EQ(hit.multiplier, w.verses[2]);
    EXPECT_EQ(hit.can_fire, c.can_fire) << c.verse;
    EXPECT_EQ(hit.can_retaliate, c.can_retaliate) << c.verse;
    EXPECT_EQ(hit.can_passively_acquire, c.can_passively_acquire) << c.verse;
  }
}

TEST(WarheadType, InteractionWithExtensionVerses) {
  WarheadType w = read("", true);
  ASSERT_TRUE(w.onyx_verses);
  // A read gives 11 entries, so index 11 exists only after this resize.
  w.onyx_verses->entries.resize(12);
  // Bit 63 alone is negative zero, which counts as zero and so allows no firing by itself.
  // Retaliation is still allowed, through the entry's flags, where a stock verse of zero would
  // refuse it.
  w.onyx_verses->entries[11] = {NativeF64Bits::from_bits(1ull << 63), false, true, false};
  const auto negative_zero = w.interaction(ArmorId{11});
  EXPECT_FALSE(negative_zero.can_fire);
  EXPECT_TRUE(negative_zero.can_retaliate);
  EXPECT_FALSE(negative_zero.can_passively_acquire);
  // Changing this flag alone turns firing on, with the multiplier still zero.
  w.onyx_verses->entries[11].force_fire = true;
  EXPECT_TRUE(w.interaction(ArmorId{11}).can_fire);
  EXPECT_TRUE(w.interaction(ArmorId{0}).can_fire);
}

// Index 11 is one past the last armour in both modes. Each mode stops with its own message, which
// shows that the two paths check the bound separately.
TEST(WarheadTypeDeathTest, InteractionBeyondTheArmours) {
  const WarheadType stock = read("");
  EXPECT_DEATH(static_cast<void>(stock.interaction(ArmorId{11})), "stock armours");
  const WarheadType onyx = read("", true);
  EXPECT_DEATH(static_cast<void>(onyx.interaction(ArmorId{11})), "armor interaction requires a reached Warhead read");
}

TEST(WarheadType, MediumWoodTargetMask) {
  // The mask needs zero at both index 4 and index 6, and negative zero counts. With 0.001 at index
  // 6 it is off, and in Onyx mode it stays off even with two zeros.
  EXPECT_TRUE(read("Verses=1,1,1,1,0%,1,-0\n").uses_medium_wood_target_mask());
  EXPECT_FALSE(read("Verses=1,1,1,1,0,1,0.001\n").uses_medium_wood_target_mask());
  EXPECT_FALSE(read("Verses=1,1,1,1,0,1,0\n", true).uses_medium_wood_target_mask());
}

// Each pass starts from the result of the one before, so keys it does not mention carry over:
// WebRadius=5 alone keeps the web switched on.
TEST(WarheadWeb, PassesAndTheFlaggedView) {
  const auto first = WarheadWeb::read_pass(std::nullopt, section("Webby=yes\n"));
  EXPECT_EQ(first, (WarheadWeb{true, 300, 25, 2}));
  // Switching off a web that otherwise holds just what a bare Webby=yes gives leaves no record.
  // With the radius changed to 5, as below, the record stays with its flag off.
  EXPECT_EQ(WarheadWeb::read_pass(first, section("Webby=no\n")), std::nullopt);
  const auto wide = WarheadWeb::read_pass(first, section("WebRadius=5\n"));
  EXPECT_EQ(wide, (WarheadWeb{true, 300, 25, 5}));
  const auto off = WarheadWeb::read_pass(wide, section("Webby=no\n"));
  EXPECT_EQ(off, (WarheadWeb{false, 300, 25, 5}));

  WarheadType w = read("");
  w.web = off;
  // webby() gives null for a web that is stored but switched off, so callers must test the pointer
  // and not rely on web being set.
  EXPECT_EQ(w.webby(), nullptr);
  w.web = wide;
  ASSERT_NE(w.webby(), nullptr);
  EXPECT_EQ(w.webby()->radius, 5);
}

TEST(WarheadWeb, SavedFormRoundTripsAndRefusesShortInput) {
  const WarheadWeb web{true, 120, -4, 3};
  const auto bytes = saved_test::bytes_of(web);
  auto back = util::save_codec::deserialize<WarheadWeb>(bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->value, web);
  // With the last byte missing the read must fail as a whole and not return a partly filled web.
  EXPECT_FALSE(util::save_codec::deserialize<WarheadWeb>(std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1)));
}

TEST(Armor, NamesAndIndices) {
  struct Case {
    std::string_view name;
    std::uint32_t index;
  };
  // Names match without regard to case but otherwise exactly: a space is not an underscore and a
  // leading space is not trimmed. Unknown names give 0, the same as "none", so the index alone
  // cannot tell them apart.
  for (const Case& c : {Case{"none", 0}, Case{"Concrete", 8}, Case{"FLAK", 1}, Case{"special_2", 10},
                        Case{"special 1", 0}, Case{" steel", 0}, Case{"", 0}}) {
    EXPECT_EQ(rules::armor::armor_index(c.name), c.index) << c.name;
  }
  EXPECT_EQ(ArmorId::from_index(0xFFFFFFFFull).index(), 0xFFFFFFFFu);
  // One more than the largest 32-bit index. Cut to 32 bits it would become 0 and pass for "none",
  // so it has to stop the program instead.
  EXPECT_DEATH(static_cast<void>(ArmorId::from_index(0x100000000ull)),
               "armor registry exceeds the native index domain");
}

}  // namespace
