/*
 * Checks the extra settings of a building type, from reading to saving. A pass combines the rules
 * section, the art section and a ResolvedBuildingKeys holding values that refer to other objects.
 * Two later steps work on the finished record: complete_initialization drops rubble links whose
 * foundation does not fit, and bind_sound_references sets the gate sounds from a sound registry.
 * Most tests compare whole records, so a field that changes without being listed fails too.
 */
#include "rules/onyx_building_type.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "log_capture.h"
#include "rules/ini_parser.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "saved_bytes.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::onyx_building_type::BuildingTypeExtRules;
using rules::onyx_building_type::Real64;
using rules::onyx_building_type::ResolvedBuildingKeys;
using rules::onyx_warhead::HouseSelector;

IniSection section(std::string_view body) {
  return IniFile::load_plain("[S]\n" + std::string(body)).section_or_empty("S");
}
Real64 f64(double value) { return Real64::from_bits(std::bit_cast<std::uint64_t>(value)); }

void read(BuildingTypeExtRules& ext, std::string_view rules, std::string_view art = "",
          const ResolvedBuildingKeys& resolved = {}) {
  // The art text and the resolved keys have defaults, so a test states just the source it is
  // about.
  BuildingTypeExtRules::read_pass(ext, section(rules), section(art), resolved);
}

// Non-finite reals read back bit for bit: the bytes written again are the
// bytes read.
template <class T>
void expect_kept(const T& value) {
  const auto bytes = saved_test::bytes_of(value);
  auto read = sc::deserialize<T>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(saved_test::bytes_of(read->value), bytes);
}

TEST(BuildingTypeExtRules, AFreshRecord) {
  const BuildingTypeExtRules ext;
  EXPECT_EQ(ext.rubble_destroyed.strength, 0);
  EXPECT_EQ(ext.rubble_intact.strength, -1);
  // No target, no removal and a strength of 0: nothing here gives the rubble step anything to do.
  EXPECT_FALSE(ext.rubble_destroyed.applies());
  // The default facing is 8 and one facing step is 2048 units of direction: 8 x 2048 = 16384.
  EXPECT_EQ(ext.dock_unload_direction(), 16384);
  // An empty list of occupiers means no restriction, not that nobody may enter.
  EXPECT_TRUE(ext.can_be_occupied_by("ANYONE"));
  // The three kinds are gate down, gate up and slam, in that order. An empty outer optional means
  // that nothing was bound.
  for (std::size_t kind = 0; kind < 3; ++kind) EXPECT_FALSE(ext.gate_sound(kind));
  EXPECT_EQ(ext.solid_level, 1);
  EXPECT_EQ(ext.uc_damage_multiplier, f64(1.0));
  EXPECT_TRUE(ext.returnable(true));
  EXPECT_FALSE(ext.is_linkable());

  // Nothing in a pass changes nothing.
  BuildingTypeExtRules read_empty;
  read(read_empty, "");
  EXPECT_EQ(read_empty, ext);
}

TEST(BuildingTypeExtRules, ArtKeysKeepTheOldValueOnBadInput) {
  struct Case {
    std::string_view art;
    std::array<std::int32_t, 2> cell;
    std::int32_t facing;
  };
  // A cell needs two readable numbers, so "5" and "x,y" both leave the default {3, 1}. A facing is
  // accepted up to 31; 32 and -1 keep the default of 8.
  for (const Case& c : std::vector<Case>{{"DockUnloadCell=5\n", {3, 1}, 8},
                                         {"DockUnloadCell=2,4\n", {2, 4}, 8},
                                         {"DockUnloadCell=x,y\n", {3, 1}, 8},
                                         {"DockUnloadFacing=32\n", {3, 1}, 8},
                                         {"DockUnloadFacing=-1\n", {3, 1}, 8},
                                         {"DockUnloadFacing=31\n", {3, 1}, 31}}) {
    BuildingTypeExtRules ext;
    read(ext, "", c.art);
    EXPECT_EQ(ext.dock_unload_cell, c.cell) << c.art;
    EXPECT_EQ(ext.dock_unload_facing, c.facing) << c.art;
  }
  BuildingTypeExtRules ext;
  read(ext, "", "DockUnloadFacing=31\n");
  // The highest facing, 31 x 2048 = 63488, still fits in 16 bits; 32 would give 65536 and not fit.
  EXPECT_EQ(ext.dock_unload_direction(), 63488);

  // The rules section's solid height wins over the art's.
  read(ext, "SolidHeight=7\n", "SolidHeight=3\n");
  EXPECT_EQ(ext.solid_height, 7);
  // The rules section wins just within one pass. When a later pass has the key in the art alone,
  // the 3 replaces the earlier 7.
  read(ext, "", "SolidHeight=3\n");
  EXPECT_EQ(ext.solid_height, 3);
}

TEST(BuildingTypeExtRules, APassOverEarlierValues) {
  BuildingTypeExtRules ext;
  // These fields have two levels. The outer optional says whether the key was given at all, and if
  // not, the pass keeps the old value; the inner one says whether it names something.
  ResolvedBuildingKeys resolved;
  resolved.rubble_destroyed = std::optional<std::string>("RUINS");
  resolved.rubble_intact_anim = std::optional<std::string>("DUST");
  resolved.allowed_occupiers = std::vector<std::string>{"GI"};
  resolved.tunnel = std::optional<std::int32_t>(2);
  resolved.secret_lab_possible_boons =
      std::vector<rules::superweapon_type::TechnoTypeReference>{{rules::object_type::ObjectCategory::Infantry, "GI"}};
  const auto reads = rules::onyx_switch::record([&] {
    read(ext,
         "UC.PassThrough=50%\nUC.FatalRate=0.25\nBunker.Raidable=yes\nIsTrench=Wood\nLightningRod=Yes please\n"
         "Rubble.Destroyed.Owner=KILLER\nRubble.Intact.Strength=200\nRubble.Intact.Remove=yes\n"
         "Returnable=no\nMessage.Capture=" +
             std::string(40, 'M') +
             "\nDegrade.Amount=4\nFirestorm.Wall=yes\nAIBuildCounts=1,2,3\nBuildupTime=1.5\n"
             "MassSelectable=no\nUnitSell=yes\nAIInnerBase=yes\nSecretLab.GenerateOnCapture=yes\n",
         "", resolved);
  });
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "LightningRod"));
  EXPECT_TRUE(reads.contains(rules::onyx_switch::ReadKind::Onyx, "S", "UC.FatalRate"));

  // Built from a fresh record, so each field the pass may change has to be listed below.
  BuildingTypeExtRules expected;
  expected.uc_pass_through = f64(0.5);
  expected.uc_fatal_rate = f64(0.25);
  expected.bunker_raidable = true;
  expected.is_trench = "Wood";
  expected.lightning_rod = true;
  expected.rubble_destroyed.building_type = "RUINS";
  expected.rubble_destroyed.owner = HouseSelector::Killer;
  expected.rubble_intact.anim = "DUST";
  expected.rubble_intact.strength = 200;
  expected.rubble_intact.remove = true;
  expected.allowed_occupiers = {"GI"};
  expected.returnable_ = false;
  // The message label is cut from 40 to 31 characters.
  expected.message_capture = std::string(31, 'M');
  expected.degrade_amount = 4;
  expected.firestorm_wall = true;
  expected.ai_build_counts = {1, 2, 3};
  expected.buildup_time = f64(1.5);
  expected.mass_selectable = false;
  expected.residual.unit_sell = true;
  expected.residual.ai_inner_base = true;
  expected.residual.secret_lab_generate_on_capture = true;
  expected.residual.secret_lab_possible_boons = resolved.secret_lab_possible_boons->value();
  expected.tunnel = 2;
  EXPECT_EQ(ext, expected);
  EXPECT_TRUE(ext.can_be_occupied_by("gi"));
  EXPECT_FALSE(ext.can_be_occupied_by("DOG"));

  // A later pass: "none" unsets the target, an unknown tunnel unsets the
  // tunnel, unrecognised words keep the selector and the returnable flag,
  // an empty occupier list admits everyone again.
  ResolvedBuildingKeys later;
  later.rubble_destroyed = std::optional<std::string>();
  later.tunnel = std::optional<std::int32_t>();
  later.allowed_occupiers = std::vector<std::string>{};
  // The blank IsTrench does not clear the kind: expected still holds "Wood" in the comparison
  // below.
  read(ext, "Returnable=Maybe\nRubble.Destroyed.Owner=somebody\nLightningRod=sure\nIsTrench=\nAIExtraCounts=\n", "",
       later);
  expected.rubble_destroyed.building_type.reset();
  expected.tunnel.reset();
  expected.allowed_occupiers.clear();
  EXPECT_EQ(ext, expected);
  // The owner is still Killer from the first pass, so an owner without a target, strength or
  // removal does not make the rubble apply.
  EXPECT_FALSE(ext.rubble_destroyed.applies());
  EXPECT_TRUE(ext.rubble_intact.applies());  // by its removal alone
  EXPECT_FALSE(ext.returnable(true));
  EXPECT_TRUE(ext.can_be_occupied_by("DOG"));

  BuildingTypeExtRules unset;
  read(unset, "Returnable=Maybe\n");
  // Asks whether the optional holds a value, not whether that value is false: an unrecognised word
  // on a fresh record leaves the flag unstated.
  EXPECT_FALSE(unset.returnable_);
}

TEST(BuildingTypeExtRules, TrenchesLinkByEqualKinds) {
  BuildingTypeExtRules a, b, wall;
  read(a, "IsTrench=Wood\n");
  read(b, "IsTrench=wood\n");
  read(wall, "Firestorm.Wall=yes\n");
  // Either setting is enough to be linkable: a trench kind or the firestorm wall flag.
  EXPECT_TRUE(a.is_linkable() && wall.is_linkable());
  EXPECT_TRUE(a.same_trench(a));
  EXPECT_FALSE(a.same_trench(b));  // byte for byte
  // Two empty kinds do not count as equal, so a wall without a trench kind does not match even
  // itself.
  EXPECT_FALSE(wall.same_trench(wall));
}

TEST(BuildingTypeExtRules, SavedFormRoundTripsEveryReal) {
  BuildingTypeExtRules ext;
  read(ext, "Degrade.Percentage=0.3\nSellTime=2\nIsTrench=Wood\nRubble.Intact.Owner=random\n");
  // Together the three sounds cover the three states the saved form must keep apart: slot 0 unset,
  // slot 1 a name, and slot 2 set but naming no sound.
  ext.sounds[1] = std::optional<std::string>("GATEUP");
  ext.sounds[2] = std::optional<std::string>();
  // Creates a list that is present but empty, which has to come back as that and not as a missing
  // list.
  ext.residual.secret_lab_possible_boons.emplace();
  auto restored = sc::deserialize<BuildingTypeExtRules>(saved_test::bytes_of(ext));
  ASSERT_TRUE(restored) << restored.error().message();
  EXPECT_EQ(restored->value, ext);

  BuildingTypeExtRules bad = ext;
  bad.sell_time = Real64::from_bits(0x7FF8000000000001ull);
  expect_kept<BuildingTypeExtRules>(bad);
  // Restored first, so each record holds one NaN; this one also has its sign bit set.
  bad = ext;
  bad.lightning_rod_modifier = Real64::from_bits(0xFFF0000000000002ull);
  expect_kept<BuildingTypeExtRules>(bad);
}

TEST(BuildingTypeExtRules, RubbleLinksNeedTheSameFoundation) {
  namespace fd = rules::foundation;
  const fd::Foundation two_by_two = std::uint8_t{3};    // 2x2
  const fd::Foundation two_by_three = std::uint8_t{4};  // 2x3
  // The lookup knows upper-case names, so "ruins" and "Hut" can be found just because
  // complete_initialization converts the name before asking. A null result stands for an unknown
  // building type.
  const auto lookup = [&](std::string_view upper) -> const fd::Foundation* {
    if (upper == "RUINS") return &two_by_two;
    if (upper == "HUT") return &two_by_three;
    return nullptr;
  };
  struct Case {
    std::string_view target;
    bool kept;
  };
  // One target with the same 2x2 foundation, one of 2x3, and one that does not exist. The last is
  // handled like a mismatch: the link goes and the same error is logged.
  for (const Case& c : std::vector<Case>{{"ruins", true}, {"Hut", false}, {"Gone", false}}) {
    // Clears lines from the previous round, so the count below belongs to this case.
    rules_test::capture_logs().take();
    BuildingTypeExtRules ext;
    ext.rubble_destroyed.building_type = std::string(c.target);
    // Set so that the rubble still has an effect after its link is dropped; this shows that the
    // target alone is removed and not the whole rubble entry.
    ext.rubble_destroyed.remove = true;
    ext.complete_initialization("TOWER", two_by_two, lookup);
    EXPECT_EQ(ext.rubble_destroyed.building_type.has_value(), c.kept) << c.target;
    EXPECT_TRUE(ext.rubble_destroyed.applies());  // by its removal alone when dropped
    const auto lines = rules_test::capture_logs().take();
    if (c.kept) {
      EXPECT_TRUE(lines.empty());
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, util::log::Level::Error);
    EXPECT_EQ(lines[0].target, "rules::onyx_building_type");
    // The message names the target as it was written, not in the upper case used for the lookup.
    EXPECT_EQ(lines[0].message, "BuildingType TOWER and its Rubble.Destroyed " + std::string(c.target) +
                                    " don't have the same foundation (Onyx stops the game here); the "
                                    "Rubble.Destroyed link is dropped");
  }
}

TEST(BuildingTypeExtRules, GateSoundsAreBoundAfresh) {
  const auto sounds = rules::sound_ini::SoundRegistry::from_ini_admitting(
      IniFile::load_plain("[SoundList]\n0=GateOpen\n[GateOpen]\n"), nullptr);
  BuildingTypeExtRules ext;
  // One key for each outcome: a name that differs from the registry in case and comes back with
  // the registry's spelling, "none", which is stored as set but silent, and an unknown sound,
  // which leaves its kind unset.
  const IniSection rules = section("GateDownSound=gateopen\nGateUpSound=none\nSlamSound=Unknown\n");
  ext.bind_sound_references(&rules, sounds);
  EXPECT_EQ(ext.gate_sound(0), std::optional<std::optional<std::string>>("GateOpen"));
  EXPECT_EQ(ext.gate_sound(1), std::optional<std::optional<std::string>>(std::optional<std::string>()));
  EXPECT_FALSE(ext.gate_sound(2));
  // Binding without a section clears what the first call bound, so nothing from an earlier binding
  // is left over.
  ext.bind_sound_references(nullptr, sounds);
  for (std::size_t kind = 0; kind < 3; ++kind) EXPECT_FALSE(ext.gate_sound(kind));
}

}  // namespace
