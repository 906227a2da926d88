// The binding steps of object types: records copied in, infiltration flags,
// the weapon fire geometry accessors and the sound binding.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "object_type_groups_support.h"
#include "object_type_sections.h"
#include "rules/ini_parser.h"
#include "rules/object_type.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"

namespace {

using namespace object_type_test;
using namespace rules::object_type;
using rules::ini_parser::IniFile;
using rules::ini_parser::IniSection;
using rules::onyx_switch::OnyxWay;
using rules::sound_ini::SoundRegistry;
using rules::weapon_offsets::Coordinate;
using rules::weapon_offsets::WeaponOffsets;

// Builds the registry shared by the sound tests. The spelling in this list is what bound names
// come back with, so a reference written as tankmove is expected as TankMove. The numbering
// matters too: the sequence sound test refers to Boom by its index 2, so reordering the list would
// break it.
SoundRegistry registry() {
  return SoundRegistry::from_ini_admitting(
      IniFile::load_plain("[SoundList]\n0=TankMove\n1=TankGo\n2=Boom\n3=Shh\n4=Hiss\n"
                          "[TankMove]\n[TankGo]\n[Boom]\n[Shh]\n[Hiss]\n"),
      nullptr);
}

// Slots 0 to 17 are read from the fixed base and elite arrays, and slots from 18 on index the
// extra lists at slot minus 18. The elite flag picks the list, and each list ends at its own
// length.
TEST(ObjectTypeBinding, WeaponFlhBySlotAndSet) {
  WeaponOffsets offsets;
  offsets.base[0].flh = {10, 20, 30};
  offsets.elite[0].flh = {11, 21, 31};
  offsets.base[17].flh = {17, 0, 0};
  // The lists differ in length on purpose. Slot 19 means index 1, which exists only in the elite
  // list, so the elite lookup gives 191, 1, 2 while the normal one gives zero. It does not borrow
  // from the other list.
  offsets.extra_base = {{{180, 1, 2}, 5, 6}};
  offsets.extra_elite = {{{181, 1, 2}, 5, 6}, {{191, 1, 2}, 0, 0}};
  ObjectType type = read("");
  ObjectType::bind_weapon_offsets(type, offsets);

  struct Case {
    std::int32_t slot;
    bool elite;
    Coordinate flh;
  };
  // Slots outside the stored data, such as -1 and 1000, must give the zero triple, so a caller can
  // pass a slot number without checking its range first.
  const Case cases[] = {
      {-1, false, {}},          {0, false, {10, 20, 30}}, {0, true, {11, 21, 31}}, {17, false, {17, 0, 0}},
      {18, false, {180, 1, 2}}, {19, false, {}},          {19, true, {191, 1, 2}}, {1000, true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(type.weapon_flh(c.slot, c.elite), c.flh) << c.slot << (c.elite ? " elite" : "");
  }
  // A type bound with no extra list gives the zero triple at slot 18.
  EXPECT_EQ(read("").weapon_flh(18, false), Coordinate{});
}

// Alternate offsets are looked up by position, with an optional sixth one kept apart from the
// fixed five. Extra turret offsets are looked up by the number stored with each entry.
TEST(ObjectTypeBinding, AlternateAndExtraTurretOffsets) {
  WeaponOffsets offsets;
  offsets.alternate = {Coordinate{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}};
  // The numbers 1, 4 and 9 leave gaps, which tells a lookup by number from one by position: asking
  // for 4 must find the second entry, 8, 8, 8.
  offsets.extra_turret_offsets = {{1, {7, 7, 7}}, {4, {8, 8, 8}}, {9, {9, 9, 9}}};
  offsets.extra_turret_count = 3;
  offsets.burst_per_turret = 2;
  ObjectType type = read("");
  ObjectType::bind_weapon_offsets(type, offsets);
  EXPECT_EQ(type.alternate_fire_flh(4), (Coordinate{5, 0, 0}));
  EXPECT_EQ(type.alternate_fire_flh(5), Coordinate{});
  EXPECT_EQ(type.alternate_fire_flh(-1), Coordinate{});
  offsets.alternate5 = Coordinate{6, 0, 0};
  // Binding again brings the sixth offset into the type. Index 5, which gave zero after the first
  // binding, now gives 6, 0, 0, and index 6 becomes the first one past the end.
  ObjectType::bind_weapon_offsets(type, offsets);
  EXPECT_EQ(type.alternate_fire_flh(5), (Coordinate{6, 0, 0}));
  EXPECT_EQ(type.alternate_fire_flh(6), Coordinate{});

  EXPECT_EQ(type.extra_turret_offset(4), (Coordinate{8, 8, 8}));
  EXPECT_EQ(type.extra_turret_offset(9), (Coordinate{9, 9, 9}));
  // A missing turret number gives no value, where a missing alternate offset gives the zero
  // triple. The caller can therefore tell an absent entry from a real offset of zero.
  EXPECT_EQ(type.extra_turret_offset(0), std::nullopt);
  EXPECT_EQ(type.extra_turret_offset(5), std::nullopt);
  EXPECT_EQ(type.extra_turret_offset(10), std::nullopt);
  EXPECT_EQ(type.extra_turret_count(), 3);
  EXPECT_EQ(type.burst_per_turret(), 2);
}

// Both accessors take a fallback as their argument and return it only while the type has no value
// of its own.
TEST(ObjectTypeBinding, FlightLevelAndCloakingStagesFallBack) {
  EXPECT_EQ(read("").flight_level(1500), 1500);
  EXPECT_EQ(read("FlightLevel=600\n", ObjectCategory::Aircraft).flight_level(1500), 600);

  ObjectType type = read("");
  EXPECT_EQ(type.cloaking_stages(5), 5);
  rules::onyx_cloak_power::CloakPowerTypeRules cloak;
  cloak.cloak_stages = 9;
  ObjectType::bind_cloak_power_rules(type, cloak);
  // The bound record's 9 wins over the fallback 5, which the same call returned before the
  // binding.
  EXPECT_EQ(type.cloaking_stages(5), 9);
}

// The same arguments are bound in both modes. With the Onyx way off, the type must keep its own
// values, for example a secondary turn rate of 4 from ROT instead of the 12 passed in.
TEST(ObjectTypeBinding, OnyxTechnoRulesBindOnlyTheEmpOutsideTheOnyxWay) {
  rules::onyx_abilities::PromotionAbilities promotion;
  // Zero bits differ from the modifier a type holds before binding, which is the double 1.0, so
  // the last check of the loop can tell whether these values were copied.
  const std::array<util::native_x87::NativeF64Bits, 2> modifiers = {util::native_x87::NativeF64Bits::from_bits(0),
                                                                    util::native_x87::NativeF64Bits::from_bits(0)};
  for (const bool onyx : {false, true}) {
    // Declared before the read and the binding and scoped to the loop body, so both steps run in
    // the mode of this pass.
    OnyxWay way(OnyxWay::mode_of(onyx));
    ObjectType type = read("ROT=4\n");
    ObjectType::bind_onyx_techno_rules(type, std::nullopt, promotion, std::nullopt, false, 12, true, modifiers);
    // This has to be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(type.emp_rules().has_value());
    EXPECT_EQ(*type.emp_rules(), rules::onyx_emp::EmpTypeRules{});
    EXPECT_EQ(type.promotion_abilities().has_value(), onyx);
    EXPECT_EQ(type.self_attach_effect().has_value(), onyx);
    EXPECT_EQ(type.cloak_allowed(), !onyx);
    EXPECT_EQ(type.secondary_turn_rate(), onyx ? 12 : 4);
    EXPECT_EQ(type.aircraft_crashable_override(), onyx ? std::optional<bool>(true) : std::nullopt);
    EXPECT_EQ(type.onyx_curtain_modifiers()[0].bits(), onyx ? 0u : 0x3FF0000000000000ull);
  }
}

// The two thief flags of the record are optional. An unset flag keeps what the type read from its
// section, and a set one replaces it, even with false.
TEST(ObjectTypeBinding, InfiltrationThiefFlagsReplaceOnlyWhenSet) {
  ObjectType type = read("Thief=yes\n", ObjectCategory::Infantry);
  ASSERT_TRUE(type.transport.thief);
  InfantryInfiltration flags;
  flags.c4 = true;
  flags.agent = true;
  flags.vehicle_thief = true;
  ObjectType::project_infantry_infiltration(type, flags);
  // The record leaves thief unset here, so the yes read from the section survives the projection.
  EXPECT_TRUE(type.transport.thief);
  EXPECT_TRUE(type.transport.vehicle_thief);
  EXPECT_TRUE(type.infantry_infiltration.c4);
  EXPECT_TRUE(type.infantry_infiltration.agent);
  EXPECT_FALSE(type.infantry_infiltration.engineer);
  // The record carries the flags the type ends with, set or kept.
  EXPECT_EQ(type.infantry_infiltration.thief, std::optional<bool>(true));
  EXPECT_EQ(type.infantry_infiltration.vehicle_thief, std::optional<bool>(true));
  // A flag set to false is not the same as an unset one: this second projection must clear the
  // thief flag that the first one kept.
  flags.thief = false;
  ObjectType::project_infantry_infiltration(type, flags);
  EXPECT_FALSE(type.transport.thief);
  EXPECT_EQ(type.infantry_infiltration.thief, std::optional<bool>(false));
}

// With no image key the type uses its section name, Thing. Projecting the state replaces that name
// and also carries over the SHP and voxel loads.
TEST(ObjectTypeBinding, ImageStateReplacesTheImageName) {
  ObjectType type = read("");
  EXPECT_EQ(type.image, "Thing");
  rules::object_image::ObjectImageState state;
  state.image = "HULL";
  state.shp_loads = {{"HULL", true, false, false}};
  state.voxel_load = "HULL";
  ObjectType::project_image_state(type, state);
  EXPECT_EQ(type.image, "HULL");
  EXPECT_EQ(type.shp_image_loads(), state.shp_loads);
  EXPECT_EQ(type.voxel_image_load(), "HULL");
}

// Names match without regard to case. Unknown and empty entries are dropped while order and
// duplicates stay, so five entries become three. A single reference with an unknown name gives no
// value.
TEST(ObjectTypeBinding, SoundListsKeepKnownNamesInOrder) {
  const SoundRegistry sounds = registry();
  const IniSection s = section("VoiceMove=tankmove,Nope,,TANKGO,tankmove\nVoiceAttack=<none>\nVoiceEnter=nope\n");
  ObjectType type = read("");
  ObjectType::bind_order_voice_references(type, &s, sounds);
  EXPECT_EQ(type.voice_move(), (std::vector<std::string>{"TankMove", "TankGo", "TankMove"}));
  EXPECT_TRUE(type.voice_attack().empty());
  EXPECT_EQ(type.voice_enter(), std::nullopt);

  // A null section is accepted and empties the list, so names from the earlier binding do not
  // linger.
  ObjectType::bind_order_voice_references(type, nullptr, sounds);
  EXPECT_TRUE(type.voice_move().empty());
}

// The first argument is the weapon index and the second selects the elite voice. Index 7 gives the
// same voices as index 1, the secondary ones.
TEST(ObjectTypeBinding, AttackVoicesByWeaponAndElite) {
  const SoundRegistry sounds = registry();
  const IniSection s = section(
      "VoicePrimaryWeaponAttack=Boom\nVoicePrimaryEliteWeaponAttack=Shh\n"
      "VoiceSecondaryWeaponAttack=Hiss\nVoiceSecondaryEliteWeaponAttack=TankGo\n");
  ObjectType type = read("");
  ObjectType::bind_order_voice_references(type, &s, sounds);
  EXPECT_EQ(type.voice_attack_override(0, 0), "Boom");
  EXPECT_EQ(type.voice_attack_override(0, 1), "Shh");
  EXPECT_EQ(type.voice_attack_override(1, 0), "Hiss");
  EXPECT_EQ(type.voice_attack_override(7, 1), "TankGo");
}

// The two layers set the same key. The name in the later layer is not in the registry, so it is
// skipped and does not erase the sound found earlier.
TEST(ObjectTypeBinding, UnknownNameInALaterLayerKeepsTheEarlierOne) {
  const SoundRegistry sounds = registry();
  const IniSection s = group_test::layered_of({{{"CreateSound", "boom"}}, {{"CreateSound", "Missing"}}});
  ObjectType type = read("");
  ObjectType::bind_scalar_sound_references(type, &s, sounds);
  EXPECT_EQ(type.create_sound(), "Boom");
}

TEST(ObjectTypeBinding, OnyxSoundKeysAreThreeStateAndReadOnlyTheOnyxWay) {
  const SoundRegistry sounds = registry();
  const IniSection s = section(
      "CloakSound=none\nPromote.EliteSound=hiss\nVehicleThief.EnterSound=none\nVehicleThief.LeaveSound=Shh\n"
      "VoiceRepair=Boom\n");
  {
    OnyxWay way(OnyxWay::mode_of(true));
    ObjectType type = read("");
    ObjectType::bind_scalar_sound_references(type, &s, sounds);
    ObjectType::bind_order_voice_references(type, &s, sounds);
    // The outer optional says whether the key was given and the inner one holds the sound. The
    // in_place form builds a present outer value with an empty inner one, meaning silence was
    // asked for; a bare nullopt would mean no key.
    EXPECT_EQ(type.cloak_sound_override(0), OnyxSoundReference(std::in_place, std::nullopt));
    EXPECT_EQ(type.cloak_sound_override(1), std::nullopt);
    EXPECT_EQ(type.promotion_sound_override(0), std::nullopt);
    EXPECT_EQ(type.promotion_sound_override(1), OnyxSoundReference(std::in_place, "Hiss"));
    // Here none simply gives no value, unlike CloakSound, where it stays distinct from a missing
    // key.
    EXPECT_EQ(type.vehicle_thief_sound(0), std::nullopt);
    EXPECT_EQ(type.vehicle_thief_sound(1), "Shh");
    EXPECT_EQ(type.onyx_voice_repair(), "Boom");
  }
  // The braces above end the Onyx mode before this one begins. The same section is then bound
  // again, and its Onyx keys must leave no trace.
  OnyxWay way(OnyxWay::mode_of(false));
  ObjectType type = read("");
  ObjectType::bind_scalar_sound_references(type, &s, sounds);
  ObjectType::bind_order_voice_references(type, &s, sounds);
  EXPECT_EQ(type.cloak_sound_override(0), std::nullopt);
  EXPECT_EQ(type.promotion_sound_override(1), std::nullopt);
  EXPECT_EQ(type.vehicle_thief_sound(1), std::nullopt);
  EXPECT_EQ(type.onyx_voice_repair(), std::nullopt);
}

TEST(ObjectTypeBinding, SequenceSoundsComeFromTheBank) {
  const SoundRegistry sounds = registry();
  ObjectType type = read("", ObjectCategory::Infantry);
  // Binding works from the bank held by the type, so before a bank is projected it yields an empty
  // list. The bank has to be projected first and the sounds bound afterwards.
  ObjectType::bind_sequence_sounds(type, sounds);
  EXPECT_TRUE(type.sequence_sounds().empty());
  rules::infantry_sequence::InfantrySequenceBank bank;
  // The second number, 2, is the index of Boom in the registry's list, and the 3 is carried
  // unchanged into the bound sound.
  bank.sounds[0] = {{3, 2}};
  ObjectType::project_infantry_sequence_bank(type, bank);
  ObjectType::bind_sequence_sounds(type, sounds);
  EXPECT_EQ(type.sequence_sounds(), (std::vector<rules::infantry_sequence::SequenceSound>{{"Boom", 3, 0}}));
}

}  // namespace
