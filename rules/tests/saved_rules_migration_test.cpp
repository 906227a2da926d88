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

// The two output lists that deserialize_previous_with_removals fills while it reads an older
// layout. Each read below gets an instance of its own, so a count or an index into insertions
// speaks of that one read.
struct OlderRead {
  std::vector<sc::Insertion> insertions;
  std::vector<sc::Removal> removals;
};

// The processed rules of a small rule text with the extensions playing.
ProcessedRulesLayers processed(std::string_view text) {
  using rules::ini_parser::IniFile;
  // Held in a named local so that it lives until the function returns. A temporary would be gone
  // at the semicolon, before process_internal runs.
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(true));
  rules::native_processing::RulesLayerStack stack(IniFile::load_plain(text));
  // The rule text sets neither of these two fields of the stack. They are set by hand here, and
  // this has to come before process_internal reads the stack.
  stack.ships_onyx = true;
  stack.helios_setting = util::extension_setting::ExtensionSetting::On;
  // Art is given for MTNK alone, so the other types named in a test's rule text are processed
  // without an art section.
  const IniFile art = IniFile::load_plain("[MTNK]\nVoxel=yes\n");
  const rules::sound_ini::EvaRegistry eva;
  const auto sounds = rules::sound_ini::SoundRegistry::from_ini_admitting(
      IniFile::load_plain("[SoundList]\n0=Blip\n[Blip]\n"), nullptr);
  auto run =
      stack.process_internal(art, rules::native_processing::registry_state::NativeRulesRegistryState(true),
                             rules::native_processing::LayerRegistryMode::Reset,
                             rules::object_image::ImageTheater::from_name("TEMPERATE"), eva, nullptr, sounds, nullptr);
  // EXPECT records a failed run but lets the function go on, as the fatal ASSERT macros cannot be
  // used in a function that returns a value. The caller then gets empty layers, so look at this
  // failure first when later checks fail too.
  EXPECT_TRUE(run.has_value());
  return run ? std::move(run->layers) : ProcessedRulesLayers();
}

// Writes the layers, reads them back and writes the result again. Comparing the two byte strings
// covers each field the codec writes, so a field added to a record comes under this test without a
// new line here.
TEST(SavedRulesMigration, ProcessedRulesRewriteByteForByte) {
  // The entries refer to one another: E1 names M60, and M60 names the warhead AP and the
  // projectile Invisible. [GAPOWR] gives Name twice, so a repeated key goes through processing and
  // saving too.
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
  // rest is what the read left over. Without this check a read that stopped early could pass
  // unnoticed.
  EXPECT_TRUE(back->rest.empty());
  EXPECT_EQ(saved_test::bytes_of(back->value), once);
  // Decoding and checking are separate steps. Bytes can decode well and still be refused by
  // validate_saved_state, as TargetingModesPastTheTableAreRefused shows, so both results are
  // tested.
  const rules_test::AcceptingChecks checks;
  auto valid = back->value.validate_saved_state(checks);
  EXPECT_TRUE(valid) << valid.error().message();
  // Every cut is refused with the codec's end-of-input error.
  for (std::size_t cut = 0; cut < once.size(); cut += 1 + cut / 5) {
    // The cuts tried are 0, 1, 2, 3, 4, 5, 7, 9, 11, 14 and so on. The step is one plus a fifth of
    // the cut, which tests the first bytes densely and keeps the number of reads small for a long
    // save.
    auto cut_read = sc::deserialize<ProcessedRulesLayers>(std::span(once).first(cut));
    ASSERT_FALSE(cut_read) << cut;
    EXPECT_EQ(cut_read.error().message(), "unexpected end of input") << cut;
  }
}

// The general building types, detail, difficulty, crate, powerup, land and
// prerequisite records of a rule text: each takes the text's values and the whole saved
// rules write back byte for byte.
TEST(SavedRulesMigration, GeneralSectionsOfARuleTextRewriteByteForByte) {
  // Each section from [General] on sets at least one value that the checks below look up. A
  // section that processing skipped would therefore fail there, and not pass as a default that
  // happens to rewrite the same.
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
  // Slot 0 is where Money lands among the powerups. Likewise Easy is difficulty row 0, Clear is
  // land row 0 and PrerequisitePower is prerequisite list 0. A change in the order of these tables
  // has to be followed in the indexes here.
  EXPECT_EQ(registry.rules_powerups.weights[0], 40);
  // The exact comparison holds because 1.25 is 5/4, which a binary floating-point number stores
  // without rounding. A value such as 1.2 would need a tolerance.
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
  // Equal bytes cannot show a field that the codec leaves out of both writes. Comparing the
  // records themselves can, and a failure then names the record that differs.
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

// Onyx super weapons of most kinds, with their techno and house keys, keep
// every record through a save: the second write is the first.
TEST(SavedRulesMigration, OnyxSuperWeaponsRewriteByteForByte) {
  using rules::native_processing::processed_type::RulesTypeFamily;
  // Seven super weapons, each with a Type of its own, so that different launch records are filled.
  // The animations FIRE and fire differ only in case, and Lightning.Clouds names the first
  // spelling.
  const ProcessedRulesLayers layers = processed(
      "[Countries]\n1=Americans\n[Sides]\nAsh=Americans\n[Americans]\nSide=Ash\nVeteranUnits=MTNK\n"
      "VeteranBuildings=GAPOWR\nStartInMultiplayer.Types=E1\n[InfantryTypes]\n1=E1\n[VehicleTypes]\n1=MTNK\n"
      "[AircraftTypes]\n1=PDPLANE\n[BuildingTypes]\n1=GAPOWR\n[Animations]\n1=FIRE\n2=fire\n"
      "[SuperWeaponTypes]\n1=StormSpecial\n2=DropSpecial\n3=DeliverSpecial\n4=ParaSpecial\n5=PulseSpecial\n"
      "6=SpySpecial\n7=ChronoSpecial\n"
      "[StormSpecial]\nType=LightningStorm\nLightning.Duration=300\nLightning.Clouds=FIRE\n"
      "Lightning.RadarOutageAffects=enemies\nSW.Range=2.5,4\nLight.Ambient=80\nSW.AITargeting=lightningstorm\n"
      "[DropSpecial]\nType=DropPod\nDropPod.Types=E1,MTNK\nDropPod.Minimum=2\nDropPod.Veterancy=1.5\n"
      "[DeliverSpecial]\nType=UnitDelivery\nDeliver.Types=MTNK\nDeliver.Owner=neutral\n"
      "[ParaSpecial]\nType=ParaDrop\nParaDrop.Aircraft=PDPLANE\nParaDrop.Types=E1\nParaDrop.Num=3\n"
      "SW.AffectsHouse=team\n"
      "[PulseSpecial]\nType=EMPulse\nEMPulse.Cannons=GAPOWR\nEMPulse.PulseDelay=40\n"
      "[SpySpecial]\nType=SpyPlane\nSpyPlane.Count=2\nSpyPlane.Mission=SpyplaneOverfly\n"
      "[ChronoSpecial]\nType=ChronoSphere\nChronosphere.KillCargo=yes\nSW.Designators=MTNK\n"
      "SW.ChargeToDrainRatio=1.5\nText.Ready=TXT_GO\nEVA.Ready=none\n"
      "[MTNK]\nDesignatorRange=10\nChronoshift.IsVehicle=yes\nFactoryOwners=Americans\nBuiltAt=GAPOWR\n"
      "[GAPOWR]\nFactory.ExplicitOnly=yes\n[General]\nDropPodTypes=E1\nDropPodHeight=1200\n");
  const Bytes once = saved_test::bytes_of(layers);
  auto back = sc::deserialize<ProcessedRulesLayers>(once);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(back->rest.empty());
  EXPECT_EQ(saved_test::bytes_of(back->value), once);
  const rules_test::AcceptingChecks checks;
  auto valid = back->value.validate_saved_state(checks);
  EXPECT_TRUE(valid) << valid.error().message();
  // The JSON form carries the same records.
  const auto json = sc::to_json_text(layers);
  ASSERT_TRUE(json) << json.error().message();
  const auto from_json = sc::from_json_text<ProcessedRulesLayers>(*json);
  ASSERT_TRUE(from_json) << from_json.error().message();
  // The record read from JSON is written in the binary form and held against the first write. The
  // two forms are thus compared by what they carry, whatever the layout of the JSON text.
  EXPECT_EQ(saved_test::bytes_of(*from_json), once);

  // What was read back is what was saved, record by record.
  const auto& saved = layers.registry();
  const auto& read = back->value.registry();
  EXPECT_EQ(read.onyx_global_controls, saved.onyx_global_controls);
  // The loop goes over the saved families, so it would not meet a family that only the read side
  // has. The byte comparison above covers that case.
  for (const auto& [family, list] : saved.families) {
    const auto& other = read.families.at(family);
    // This has to be the fatal ASSERT, since the loop below indexes other with positions taken
    // from list.
    ASSERT_EQ(other.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE(list[i].native_stored_id);
      EXPECT_EQ(other[i].super_weapon_launch, list[i].super_weapon_launch);
      EXPECT_EQ(other[i].super_weapon_targeting, list[i].super_weapon_targeting);
      EXPECT_EQ(other[i].super_weapon_presentation, list[i].super_weapon_presentation);
      EXPECT_EQ(other[i].super_weapon_charge, list[i].super_weapon_charge);
      EXPECT_EQ(other[i].super_weapon_influence, list[i].super_weapon_influence);
      EXPECT_EQ(other[i].super_weapon_techno, list[i].super_weapon_techno);
      EXPECT_EQ(other[i].unit_delivery, list[i].unit_delivery);
      EXPECT_EQ(other[i].factory_owners, list[i].factory_owners);
      EXPECT_EQ(other[i].explicit_factory, list[i].explicit_factory);
      EXPECT_EQ(other[i].country_veterancy, list[i].country_veterancy);
      EXPECT_EQ(other[i].onyx_side, list[i].onyx_side);
      EXPECT_EQ(other[i].anim_references, list[i].anim_references);
    }
  }
  // The fixture reaches the records it means to.
  auto find = [&](RulesTypeFamily family, std::string_view id) -> const ProcessedType& {
    for (const ProcessedType& t : read.families.at(family)) {
      if (t.native_stored_id == id) return t;
    }
    // The failure is recorded but the lambda must still return a reference, so it hands back the
    // family's first type. Further failures after this one may then speak of the wrong type.
    ADD_FAILURE() << id;
    return read.families.at(family).front();
  };
  // The comparisons above would also hold if processing had ignored the text and both sides were
  // defaults. The values from here on are taken from the text, so they show that the keys were
  // read.
  const auto& storm = find(RulesTypeFamily::SuperWeapon, "StormSpecial").super_weapon_launch;
  EXPECT_EQ(storm.lightning.duration, 300);
  // These are the bits of 2.5 as a 32-bit float, the first number of SW.Range=2.5,4. The exponent
  // field is 128, which gives a factor of 2, and the fraction is 0.25, so the value is 1.25 * 2.
  EXPECT_EQ(storm.range_.first.bits(), 0x40200000u);
  EXPECT_EQ(storm.lighting.ambient, 80);
  EXPECT_EQ(find(RulesTypeFamily::SuperWeapon, "DropSpecial").super_weapon_launch.drop_pod.types.size(), 2u);
  EXPECT_TRUE(find(RulesTypeFamily::SuperWeapon, "DeliverSpecial").unit_delivery);
  EXPECT_FALSE(find(RulesTypeFamily::SuperWeapon, "ParaSpecial").super_weapon_launch.paradrop.lists.empty());
  EXPECT_EQ(find(RulesTypeFamily::SuperWeapon, "ChronoSpecial").super_weapon_influence.designators.size(), 1u);
  EXPECT_EQ(find(RulesTypeFamily::Vehicle, "MTNK").super_weapon_techno.designator_range, 10);
  EXPECT_EQ(find(RulesTypeFamily::Country, "Americans").country_veterancy.units, (std::vector<std::string>{"MTNK"}));
  EXPECT_TRUE(find(RulesTypeFamily::Side, "Ash").onyx_side);
}

// Writes a type as an older layout without techno_combat, then reads it with the same table of
// lacking fields. The reader fills the gap and reports in insertions where it did so and with
// which bytes.
TEST(SavedRulesMigration, LackingRecordsReadZeroBytes) {
  // The tables are static because kLacking is constexpr and refers to this array, and a constant
  // may only refer to objects of static storage.
  static constexpr std::string_view kTechno[] = {"techno_combat"};
  static constexpr sc::FieldList kLacking[] = {{"ProcessedType", kTechno}};
  ProcessedType type("MTNK");
  // Set to 5, which is neither zero nor the default 0xFFFFFFFF checked at the end. The result of
  // each read therefore shows whether the field came from the writer, from zeros or from the
  // default.
  type.techno_combat.prerequisites.theaters = 5;
  type.techno_combat.prerequisites.stolen_techs = 3;
  const Bytes current = saved_test::bytes_of(type);
  auto older = sc::serialize_older(type, kLacking);
  ASSERT_TRUE(older);
  OlderRead r;
  auto read = sc::deserialize_previous_with_removals<ProcessedType>(*older, {.lacking_fields = kLacking}, r.insertions,
                                                                    r.removals);
  ASSERT_TRUE(read) << read.error().message();
  // Without default bytes the record decodes from zeros, not from its
  // default: no theater is admitted.
  EXPECT_EQ(read->value.techno_combat.prerequisites.theaters, 0u);
  EXPECT_FALSE(read->value.techno_combat.prerequisites.admits_theater("TEMPERATE"));
  EXPECT_EQ(read->value.techno_combat.prerequisites.stolen_techs, 0u);
  EXPECT_EQ(read->value.native_stored_id, "MTNK");
  ASSERT_EQ(r.insertions.size(), 1u);
  // The addresses are compared, not the contents: the insertion refers to the codec's shared zeros
  // and holds no copy of them.
  EXPECT_EQ(r.insertions[0].bytes.data(), sc::kZeros.data());
  // Putting the insertion in place gives the current layout of what was read.
  const Bytes inserted(r.insertions[0].bytes.begin(), r.insertions[0].bytes.end());
  Bytes rewritten = *older;
  // There is a single insertion, so its position can be used as it stands, with no shift for bytes
  // put in before it.
  rewritten.insert(rewritten.begin() + static_cast<std::ptrdiff_t>(r.insertions[0].position), inserted.begin(),
                   inserted.end());
  EXPECT_EQ(rewritten, saved_test::bytes_of(read->value));
  // Only the size agrees with the first write. The record is as long with zeros as with 5 and 3 in
  // it, but its contents differ.
  EXPECT_EQ(rewritten.size(), current.size());
  // Default bytes given by the migration win.
  const Bytes defaults = saved_test::bytes_of(rules::onyx_techno_type::OnyxTechnoTypeRules{});
  const sc::AbsentBytes given[] = {{"ProcessedType", "techno_combat", defaults}};
  OlderRead g;
  auto defaulted = sc::deserialize_previous_with_removals<ProcessedType>(
      *older, {.lacking_fields = kLacking, .absent_bytes = given}, g.insertions, g.removals);
  ASSERT_TRUE(defaulted) << defaulted.error().message();
  EXPECT_EQ(defaulted->value.techno_combat.prerequisites.theaters, 0xFFFFFFFFu);
}

// A lacking 40-byte field takes the first 40 of its registered bytes; fewer
// than 40 end the read.
TEST(SavedRulesMigration, LackingCoefficientsTakeTheFirstFortyRegisteredBytes) {
  static constexpr std::string_view kCoefficients[] = {"threat_coefficients"};
  static constexpr sc::FieldList kLacking[] = {{"ProcessedType", kCoefficients}};
  const ProcessedType type("MTNK");
  auto older = sc::serialize_older(type, kLacking);
  ASSERT_TRUE(older);
  // The field holds five values of 8 bytes each, and leaving it out shortens the record by exactly
  // these 40 bytes.
  EXPECT_EQ(older->size() + 40, saved_test::bytes_of(type).size());
  static constexpr auto kLonger = [] {
    std::array<std::uint8_t, 48> bytes{};
    // Bytes 0 to 7 are 1, bytes 8 to 15 are 2, and so on up to 6 for bytes 40 to 47. That sixth
    // group lies past the field, so a reader that took the wrong 40 bytes would show it.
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
    // All eight bytes of a value are alike, so the byte order does not matter. For i = 2 the bytes
    // are all 3, which gives 0x0303030303030303.
    EXPECT_EQ(read->value.threat_coefficients.values[i].bits(), 0x0101010101010101ull * (i + 1)) << i;
  }
  ASSERT_EQ(r.insertions.size(), 1u);
  // The insertion reports the 40 bytes that were used, not the 48 that were registered.
  EXPECT_EQ(r.insertions[0].bytes.size(), 40u);

  // Sixteen bytes are enough for two of the five values. The rest is not filled up with zeros: the
  // read fails with the same message as a save that was cut short.
  static constexpr std::uint8_t kShorter[16] = {};
  static constexpr sc::AbsentBytes kTooFew[] = {{"ProcessedType", "threat_coefficients", kShorter}};
  OlderRead few;
  auto refused = sc::deserialize_previous_with_removals<ProcessedType>(
      *older, {.lacking_fields = kLacking, .absent_bytes = kTooFew}, few.insertions, few.removals);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "unexpected end of input");
}

// Leaves three fields out of one record at once. The keys set in helios_inputs are there to be
// lost, and content_hash is there to show that a field which stays is still read from its right
// place.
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
  // No default bytes are given, so the setting is decoded from zeros, and that comes out as Auto.
  // Giving another setting the zero value would change what such older saves read as.
  EXPECT_EQ(read->value.helios_inputs.setting, util::extension_setting::ExtensionSetting::Auto);
  // Each lacking field has an insertion of its own, even though all three belong to the same
  // record.
  EXPECT_EQ(r.insertions.size(), 3u);
}

// previous_layout_errors holds the names in a migration's tables against the description of the
// layout. A misspelled name is reported here by its table, record and field.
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
  // The removed fields are reported ahead of the default bytes, and within a table the order is
  // that of its entries. For an unknown record the message gives the record alone, without the
  // fields listed under it.
  EXPECT_EQ(sc::previous_layout_errors(*description, {.absent_bytes = kBadBytes, .removed_fields = kBadRemoved}),
            (std::vector<std::string>{"removed ProcessedType.default_verses", "removed ProcessedType.no_such_field",
                                      "removed NoSuchRecord", "default bytes Versus.colour"}));
}

TEST(SavedRulesMigration, TargetingModesPastTheTableAreRefused) {
  // The record reads any mode byte back as saved; the saved-rules check of
  // the layers refuses a mode past the table's 21 rows.
  using rules::superweapon_targeting::OnyxSuperWeaponTargetingState;
  const rules::onyx_switch::OnyxWay way(rules::onyx_switch::OnyxWay::mode_of(false));
  ProcessedRulesLayers layers;
  rules::native_processing::processed_type::ConstructionEvents events;
  auto& r = layers.registry();
  // Constructs one super weapon so that the layers hold a type whose targeting record the loop can
  // replace.
  rules::native_processing::processed_type::find_or_construct_type(
      r.families, r.techno_type_order, events, rules::native_processing::processed_type::RulesTypeFamily::SuperWeapon,
      "NukeSpecial");
  const rules_test::AcceptingChecks checks;
  // The table's rows are 0 to 20. So 20 is the last mode accepted, 21 the first refused and 255
  // the highest a byte can hold.
  for (std::uint8_t mode : {std::uint8_t{20}, std::uint8_t{21}, std::uint8_t{255}}) {
    // Converted to int because a std::uint8_t would be printed as a character, not as a number.
    SCOPED_TRACE(int{mode});
    Bytes bytes = saved_test::bytes_of(OnyxSuperWeaponTargetingState{});
    // Byte 1 of the written record is the mode. A field added ahead of it in the saved layout
    // would move it, and this index has to follow.
    bytes[1] = mode;
    auto read = sc::deserialize<OnyxSuperWeaponTargetingState>(bytes);
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(saved_test::bytes_of(read->value), bytes);
    // This picks the first type of the first family, which is the NukeSpecial constructed above.
    // Constructing further types there could change which one is edited.
    r.families.begin()->second[0].super_weapon_targeting = read->value;
    auto loaded = sc::deserialize<ProcessedRulesLayers>(saved_test::bytes_of(layers));
    ASSERT_TRUE(loaded) << loaded.error().message();
    auto checked = loaded->value.validate_saved_state(checks);
    if (mode <= 20) {
      EXPECT_TRUE(checked) << checked.error().message();
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error().message(),
                "Invalid saved Rules state: super weapon targeting mode is outside its table");
    }
  }
}

}  // namespace
