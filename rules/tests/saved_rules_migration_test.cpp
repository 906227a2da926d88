// Older layouts of the saved rules records: a lacking field takes its
// record's default, several added enum variants, and the check of a
// migration's tables against the layout description.

#include <gtest/gtest.h>

#include "accepting_art_checks.h"
#include "rules/ini_parser.h"
#include "rules/native_processing.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/native_processing/processed_layers_saved.h"
#include "rules/onyx_switch.h"
#include "rules/sound_ini.h"
#include "rules/superweapon_targeting.h"
#include "saved_bytes.h"
#include "util/save_codec/layout_tables.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace sc = util::save_codec;
using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::native_processing::processed_type::ProcessedType;
using Bytes = std::vector<std::uint8_t>;

struct OlderRead {
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
};

// The processed rules of a small rule text with the extensions playing.
ProcessedRulesLayers processed(std::string_view text) {
  using rules::ini_parser::IniFile;
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(true));
  rules::native_processing::RulesLayerStack stack(IniFile::load_plain(text));
  stack.ships_onyx = true;
  stack.helios_setting = util::extension_setting::ExtensionSetting::On;
  const IniFile art = IniFile::load_plain("[MTNK]\nVoxel=yes\n");
  const rules::sound_ini::EvaRegistry eva;
  const auto sounds = rules::sound_ini::SoundRegistry::from_ini_admitting(
      IniFile::load_plain("[SoundList]\n0=Blip\n[Blip]\n"), nullptr);
  auto run =
      stack.process_internal(art, rules::native_processing::registry_state::NativeRulesRegistryState(true),
                             rules::native_processing::LayerRegistryMode::Reset,
                             rules::object_image::ImageTheater::from_name("TEMPERATE"), eva, nullptr, sounds, nullptr);
  EXPECT_TRUE(run.has_value());
  return run ? std::move(run->layers) : ProcessedRulesLayers();
}

TEST(SavedRulesMigration, ProcessedRulesRewriteByteForByte) {
  const ProcessedRulesLayers layers = processed(
      "[Countries]\n1=Americans\n[Sides]\nAsh=Americans\n[Americans]\nSide=Ash\nColor=Red\n"
      "[Colors]\nRed=0,255,255\n[InfantryTypes]\n1=E1\n[VehicleTypes]\n1=MTNK\n[BuildingTypes]\n1=GAPOWR\n"
      "[SuperWeaponTypes]\n1=NukeSpecial\n[NukeSpecial]\nType=MultiMissile\nSW.AITargeting=Nuke\n"
      "[Warheads]\n1=AP\n[AP]\nVerses=100%,100%,100%,100%,100%,100%,100%,100%,100%,100%,100%\n"
      "[E1]\nPrerequisite=GAPOWR\nPrimary=M60\n[M60]\nDamage=15\nWarhead=AP\nProjectile=Invisible\n"
      "[Invisible]\nInviso=yes\n[MTNK]\nTurretRecoil=yes\nTurretCompressFrames=0\n"
      "[GAPOWR]\nName=Power\nName=Again\n");
  const Bytes once = saved_test::bytes_of(layers);
  auto back = sc::deserialize<ProcessedRulesLayers>(once);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(back->rest.empty());
  EXPECT_EQ(saved_test::bytes_of(back->value), once);
  const rules_test::AcceptingChecks checks;
  auto valid = back->value.validate_saved_state(checks);
  EXPECT_TRUE(valid) << valid.error().message();
  // Every cut is refused with the codec's end-of-input error.
  for (std::size_t cut = 0; cut < once.size(); cut += 1 + cut / 5) {
    auto cut_read = sc::deserialize<ProcessedRulesLayers>(std::span(once).first(cut));
    ASSERT_FALSE(cut_read) << cut;
    EXPECT_EQ(cut_read.error().message(), "unexpected end of input") << cut;
  }
}

// The general building types, detail, difficulty, crate, powerup, land and
// prerequisite records of a rule text: each takes the text's values and the whole saved
// rules write back byte for byte.
TEST(SavedRulesMigration, GeneralSectionsOfARuleTextRewriteByteForByte) {
  const ProcessedRulesLayers layers = processed(
      "[Countries]\n1=Americans\n[Sides]\nAsh=Americans\n[Americans]\nSide=Ash\nColor=Red\n"
      "[Colors]\nRed=0,255,255\n[BuildingTypes]\n1=GAPOWR\n2=GAGATE\n[GAPOWR]\nName=Power\n[GAGATE]\nName=Gate\n"
      "[General]\nWallTower=GAGATE\nThirdPowerPlant=GAPOWR\nPrerequisitePower=GAPOWR\n"
      "[AudioVisual]\nDetailMinFrameRateNormal=21\n"
      "[CrateRules]\nFreeMCV=yes\nCrateMinimum=3\nCrateRegen=2.5\nSilverCrate=Money\n"
      "[Powerups]\nMoney=40,none,yes,1500\n"
      "[Easy]\nFirePower=1.25\nDestroyWalls=no\n"
      "[Clear]\nFoot=90%\nBuildable=yes\n");
  const auto& registry = layers.registry();
  EXPECT_EQ(registry.rules_building_types.wall_tower, std::optional<std::string>("GAGATE"));
  EXPECT_EQ(registry.rules_detail.min_frame_rate_normal, 21);
  EXPECT_TRUE(registry.rules_crate.free_mcv);
  EXPECT_EQ(registry.rules_crate.minimum, 3);
  EXPECT_EQ(registry.rules_powerups.weights[0], 40);
  EXPECT_EQ(registry.rules_difficulty_rows[0].firepower, 1.25);
  EXPECT_FALSE(registry.rules_difficulty_rows[0].destroy_walls);
  EXPECT_TRUE(registry.rules_land.rows[0].buildable);
  EXPECT_EQ(registry.rules_prerequisite_lists[0].size(), 1u);

  const Bytes once = saved_test::bytes_of(layers);
  auto back = sc::deserialize<ProcessedRulesLayers>(once);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(back->rest.empty());
  EXPECT_EQ(saved_test::bytes_of(back->value), once);
  const auto& read = back->value.registry();
  EXPECT_EQ(read.rules_building_types, registry.rules_building_types);
  EXPECT_EQ(read.rules_spotlight, registry.rules_spotlight);
  EXPECT_EQ(read.rules_crate, registry.rules_crate);
  EXPECT_EQ(read.rules_powerups, registry.rules_powerups);
  EXPECT_EQ(read.rules_land, registry.rules_land);
  EXPECT_EQ(read.rules_prerequisite_lists, registry.rules_prerequisite_lists);
  const rules_test::AcceptingChecks checks;
  auto valid = back->value.validate_saved_state(checks);
  EXPECT_TRUE(valid) << valid.error().message();
}

TEST(SavedRulesMigration, LackingRecordsTakeTheirDefaults) {
  static constexpr std::string_view kTechno[] = {"techno_combat"};
  static constexpr sc::FieldList kLacking[] = {{"ProcessedType", kTechno}};
  ProcessedType type("MTNK");
  type.techno_combat.prerequisites.theaters = 5;
  type.techno_combat.prerequisites.stolen_techs = 3;
  const Bytes current = saved_test::bytes_of(type);
  auto older = sc::serialize_older(type, kLacking);
  ASSERT_TRUE(older);
  OlderRead r;
  auto read = sc::deserialize_previous_with_removals<ProcessedType>(*older, {.lacking_fields = kLacking}, r.insertions,
                                                                    r.removals);
  ASSERT_TRUE(read) << read.error().message();
  // Zero bytes would forbid every theater; the record's default allows all.
  EXPECT_EQ(read->value.techno_combat.prerequisites.theaters, 0xFFFFFFFFu);
  EXPECT_EQ(read->value.techno_combat.prerequisites.stolen_techs, 0u);
  EXPECT_EQ(read->value.native_stored_id, "MTNK");
  ASSERT_EQ(r.insertions.size(), 1u);
  const Bytes inserted(r.insertions[0].bytes.begin(), r.insertions[0].bytes.end());
  EXPECT_EQ(inserted, saved_test::bytes_of(rules::onyx_techno_type::OnyxTechnoTypeRules{}));
  // Putting the insertion in place gives the current layout of what was read.
  Bytes rewritten = *older;
  rewritten.insert(rewritten.begin() + static_cast<std::ptrdiff_t>(r.insertions[0].position), inserted.begin(),
                   inserted.end());
  EXPECT_EQ(rewritten, saved_test::bytes_of(read->value));
  EXPECT_EQ(rewritten.size(), current.size());
  // Default bytes given by the migration still win.
  static constexpr std::uint8_t kAllZero[256] = {};
  static constexpr sc::AbsentBytes kZeroed[] = {{"ProcessedType", "techno_combat", kAllZero}};
  OlderRead z;
  auto zeroed = sc::deserialize_previous_with_removals<ProcessedType>(
      *older, {.lacking_fields = kLacking, .absent_bytes = kZeroed}, z.insertions, z.removals);
  ASSERT_TRUE(zeroed) << zeroed.error().message();
  EXPECT_EQ(zeroed->value.techno_combat.prerequisites.theaters, 0u);
}

// A lacking 40-byte field takes the first 40 of its registered bytes; fewer
// than 40 end the read.
TEST(SavedRulesMigration, LackingCoefficientsTakeTheFirstFortyRegisteredBytes) {
  static constexpr std::string_view kCoefficients[] = {"threat_coefficients"};
  static constexpr sc::FieldList kLacking[] = {{"ProcessedType", kCoefficients}};
  const ProcessedType type("MTNK");
  auto older = sc::serialize_older(type, kLacking);
  ASSERT_TRUE(older);
  EXPECT_EQ(older->size() + 40, saved_test::bytes_of(type).size());
  static constexpr auto kLonger = [] {
    std::array<std::uint8_t, 48> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i / 8 + 1);
    return bytes;
  }();
  static constexpr sc::AbsentBytes kGiven[] = {{"ProcessedType", "threat_coefficients", kLonger}};
  OlderRead r;
  auto read = sc::deserialize_previous_with_removals<ProcessedType>(
      *older, {.lacking_fields = kLacking, .absent_bytes = kGiven}, r.insertions, r.removals);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->rest.empty());
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(read->value.threat_coefficients.values[i].bits(), 0x0101010101010101ull * (i + 1)) << i;
  }
  ASSERT_EQ(r.insertions.size(), 1u);
  EXPECT_EQ(r.insertions[0].bytes.size(), 40u);

  static constexpr std::uint8_t kShorter[16] = {};
  static constexpr sc::AbsentBytes kTooFew[] = {{"ProcessedType", "threat_coefficients", kShorter}};
  OlderRead few;
  auto refused = sc::deserialize_previous_with_removals<ProcessedType>(
      *older, {.lacking_fields = kLacking, .absent_bytes = kTooFew}, few.insertions, few.removals);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "unexpected end of input");
}

TEST(SavedRulesMigration, LayersWithoutLaterInputsReadEmptyAuto) {
  static constexpr std::string_view kInputs[] = {"zavido_inputs", "npatch_inputs", "helios_inputs"};
  static constexpr sc::FieldList kLacking[] = {{"ProcessedRulesLayers", kInputs}};
  ProcessedRulesLayers layers;
  layers.content_hash = 7;
  layers.helios_inputs.keys = {{"General", "Helios"}};
  auto older = sc::serialize_older(layers, kLacking);
  ASSERT_TRUE(older);
  OlderRead r;
  auto read = sc::deserialize_previous_with_removals<ProcessedRulesLayers>(*older, {.lacking_fields = kLacking},
                                                                           r.insertions, r.removals);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_TRUE(read->rest.empty());
  EXPECT_EQ(read->value.content_hash, 7u);
  EXPECT_TRUE(read->value.helios_inputs.keys.empty());
  EXPECT_EQ(read->value.helios_inputs.setting, util::extension_setting::ExtensionSetting::Auto);
  EXPECT_EQ(r.insertions.size(), 3u);
}

TEST(SavedRulesMigration, TablesNameOnlyDescribedFields) {
  auto description = sc::layout::describe<ProcessedRulesLayers>();
  ASSERT_TRUE(description) << description.error().message();
  static constexpr std::string_view kKnown[] = {"du2_base_defense", "techno_combat"};
  static constexpr std::string_view kUnknown[] = {"default_verses", "no_such_field"};
  static constexpr std::string_view kInputs[] = {"helios_inputs"};
  static constexpr sc::FieldList kGood[] = {{"ProcessedType", kKnown}, {"ProcessedRulesLayers", kInputs}};
  static constexpr sc::FieldList kBadRemoved[] = {{"ProcessedType", kUnknown}, {"NoSuchRecord", kInputs}};
  static constexpr std::uint8_t kOne[] = {1};
  static constexpr sc::AbsentBytes kBadBytes[] = {{"Versus", "colour", kOne}};
  EXPECT_TRUE(sc::previous_layout_errors(*description, {.lacking_fields = kGood, .removed_fields = kGood}).empty());
  EXPECT_EQ(sc::previous_layout_errors(*description, {.absent_bytes = kBadBytes, .removed_fields = kBadRemoved}),
            (std::vector<std::string>{"removed ProcessedType.default_verses", "removed ProcessedType.no_such_field",
                                      "removed NoSuchRecord", "default bytes Versus.colour"}));
}

TEST(SavedRulesMigration, TargetingModesPastTheTableAreRefused) {
  rules::superweapon_targeting::OnyxSuperWeaponTargetingState state;
  Bytes bytes = saved_test::bytes_of(state);
  bytes[1] = 20;
  EXPECT_TRUE(sc::deserialize<rules::superweapon_targeting::OnyxSuperWeaponTargetingState>(bytes));
  bytes[1] = 21;
  auto refused = sc::deserialize<rules::superweapon_targeting::OnyxSuperWeaponTargetingState>(bytes);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "invalid saved super weapon targeting value");
}

}  // namespace
