/*
 * Checks how the results of the native processing passes, held in the layers' registry, are
 * carried into the records of a rule set. A test fills INI text and processed types, projects them
 * and reads the records; some then change the layers or the rule set and run a single projection
 * block again on the same rule set. Processed types find their records by name, some steps by
 * exact spelling and others with letter case ignored, which is why types are repeated in different
 * spellings. An OnyxWay object selects the stock or the Onyx way for its scope, and the inner
 * blocks in the tests mark how long it holds. Binding of EVA and sound names is a separate step,
 * called after the projection.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accepting_art_checks.h"
#include "processed_type_support.h"
#include "rules/native_processing/processed_layers.h"
#include "rules/onyx_switch.h"
#include "rules/ruleset/projection.h"
#include "rules/ruleset/rule_set.h"

namespace {

using rules::native_processing::processed_layers::ProcessedRulesLayers;
using rules::native_processing::processed_type::ConstructionEvents;
using rules::native_processing::processed_type::ProcessedType;
using rules::native_processing::processed_type::RulesTypeFamily;
using rules::object_type::ObjectType;
using rules::onyx_switch::OnyxWay;
using rules::ruleset::RuleSet;
using rules_test::add_processed_type;
using util::extension_setting::ExtensionSetting;

// Layers with the INI text and the three extension settings off; the registry has no types until a
// test adds them.
ProcessedRulesLayers layers_of(std::string_view text) {
  ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  layers.helios_inputs.setting = ExtensionSetting::Off;
  layers.zavido_inputs.setting = ExtensionSetting::Off;
  layers.npatch_inputs.setting = ExtensionSetting::Off;
  return layers;
}

using rules_test::AcceptingChecks;

// Runs the whole projection. Tests that need a single block call it afterwards on the returned
// rule set.
RuleSet project(const ProcessedRulesLayers& layers) {
  static const AcceptingChecks kAccepting;
  auto rules = RuleSet::project(layers, kAccepting);
  EXPECT_TRUE(rules.has_value()) << rules.error().message();
  return std::move(*rules);
}

const ObjectType& object(const RuleSet& rules, std::string_view name) {
  const ObjectType* found = rules.object(name);
  if (found == nullptr) ADD_FAILURE() << name;
  return *found;
}

TEST(RuleSetProjection, ExactStepsWantTheRecordsSpellingFoldedStepsTakeEveryVisit) {
  ProcessedRulesLayers layers = layers_of("[VehicleTypes]\n1=Tank\n[Tank]\nStrength=1\n");
  add_processed_type(layers, RulesTypeFamily::Vehicle, "Tank");
  add_processed_type(layers, RulesTypeFamily::Vehicle, "TANK");
  ProcessedType& exact = layers.registry().families[RulesTypeFamily::Vehicle][0];
  ProcessedType& folded = layers.registry().families[RulesTypeFamily::Vehicle][1];
  // The two spellings get different values, so that the result tells which of them a step has
  // used.
  exact.radial_fire_segments = 3;
  folded.radial_fire_segments = 9;
  exact.selection_group = "first";
  folded.selection_group = "second";
  exact.weapon_slots.base[0] = "Cannon";
  exact.weapon_slots.turret_count = 2;
  folded.weapon_slots.base[0] = "Wrong";

  RuleSet rules = project(layers);
  const ObjectType& tank = object(rules, "Tank");
  EXPECT_EQ(tank.projected.radial_fire_segments, 3);
  // A folded step runs for both spellings and the later one overwrites the earlier, hence
  // "second"; the exact steps around it skip TANK and keep the values of Tank.
  EXPECT_EQ(tank.bound.selection_group, "second");
  EXPECT_EQ(tank.projected.turret_count, 2);
  EXPECT_EQ(tank.weapon_names[0], "Cannon");

  // Extra slots (only the Onyx way has them) follow the eighteen.
  layers.registry().families[RulesTypeFamily::Vehicle][0].weapon_slots.extra_base = {std::string("Extra")};
  // Runs this block alone on the finished rule set. The tank reference points into that rule set,
  // so the checks below see the new values.
  rules::ruleset::projection::project_first_type_block(rules, layers);
  // Eighteen regular slots and one extra make nineteen, with the extra at index 18. The elite list
  // got no extra and stays at eighteen.
  ASSERT_EQ(tank.weapon_names.size(), 19u);
  EXPECT_EQ(tank.weapon_names[18], "Extra");
  EXPECT_EQ(tank.elite_weapon_names.size(), 18u);
}

TEST(RuleSetProjection, WeaponArrayFlagsNamesProcessedOnceWithAWarheadProcessedOnce) {
  ProcessedRulesLayers layers = layers_of("");
  add_processed_type(layers, RulesTypeFamily::Warhead, "AP");
  add_processed_type(layers, RulesTypeFamily::Warhead, "ap");
  add_processed_type(layers, RulesTypeFamily::Warhead, "HE");
  add_processed_type(layers, RulesTypeFamily::Weapon, "Gun");
  add_processed_type(layers, RulesTypeFamily::Weapon, "GUN");
  // Warheads are given by position: 0 is AP, which was processed twice counting "ap", while 2,
  // used by Ray, is HE, processed once.
  add_processed_type(layers, RulesTypeFamily::Weapon, "Laser").weapon.warhead = 0;
  add_processed_type(layers, RulesTypeFamily::Weapon, "Beam");
  add_processed_type(layers, RulesTypeFamily::Weapon, "Ray").weapon.warhead = 2;

  const RuleSet rules = project(layers);
  using Entry = RuleSet::WeaponArrayEntry;
  // Gun and GUN count as one name processed twice, so both are false. Laser is unique but its
  // warhead is not, so it is false too. Beam has no warhead to fail on and Ray's was processed
  // once, so both are true.
  EXPECT_EQ(rules.weapon_type_array,
            (std::vector<Entry>{{"Gun", false}, {"GUN", false}, {"Laser", false}, {"Beam", true}, {"Ray", true}}));
}

TEST(RuleSetProjection, FactoriesLeaveCloningListsAndPoweredTypesLoseTheirPowerLinks) {
  ProcessedRulesLayers layers = layers_of(
      "[InfantryTypes]\n1=Clone\n[VehicleTypes]\n1=Drone\n[BuildingTypes]\n1=WarFactory\n2=Lab\n"
      "[Clone]\nStrength=1\n[Drone]\nPoweredUnit=yes\n[WarFactory]\nFactory=UnitType\n[Lab]\nStrength=1\n");
  // WarFactory has a Factory entry in the INI and Lab has none. Both spellings of the factory must
  // go from the list, leaving Lab.
  add_processed_type(layers, RulesTypeFamily::Infantry, "Clone").production.cloned_at = {"warfactory", "Lab",
                                                                                         "WARFACTORY"};
  // Both buildings are marked as cloning facilities here, so a cleared flag on WarFactory can come
  // from the projection alone.
  add_processed_type(layers, RulesTypeFamily::Building, "WarFactory").production.cloning_facility = true;
  add_processed_type(layers, RulesTypeFamily::Building, "Lab").production.cloning_facility = true;
  // Being listed as powered by a building is what turns PoweredUnit off again, although the INI
  // says yes.
  add_processed_type(layers, RulesTypeFamily::Vehicle, "Drone").cloak_power.powered_by = {"Lab"};

  RuleSet rules = project(layers);
  EXPECT_EQ(object(rules, "Clone").bound.production.cloned_at, (std::vector<std::string>{"Lab"}));
  EXPECT_FALSE(object(rules, "WarFactory").bound.production.cloning_facility);
  EXPECT_TRUE(object(rules, "Lab").bound.production.cloning_facility);
  EXPECT_FALSE(object(rules, "Drone").combat.powered_unit);

  // The power link is cleared in any letter case.
  const auto lab = *rules.type_handle("Lab");
  // Set by hand after the projection, so the block has to run once more to clear it; the spelling
  // differs from Drone on purpose.
  rules.objects[lab.index].powers_unit = "dRONE";
  rules::ruleset::projection::project_second_type_block(rules, layers);
  EXPECT_EQ(rules.objects[lab.index].powers_unit, std::nullopt);
}

TEST(RuleSetProjection, AnimationRepeatsGetPositionalRuntimeKeys) {
  ProcessedRulesLayers layers = layers_of("");
  // List positions count from 0: Fire 0, FIRE 1, fire 2, Smoke 3. The first three are one name
  // when case is ignored.
  for (const std::string_view name : {"Fire", "FIRE", "fire", "Smoke"})
    add_processed_type(layers, RulesTypeFamily::Animation, name);
  const RuleSet rules = project(layers);
  using namespace std::string_literals;
  // The first type of a name has the upper-case name as its key; a repeat gets a zero byte, ANIM,
  // its list position and the name. The s suffix is needed for these, as a plain literal would end
  // at the leading zero byte.
  EXPECT_EQ(rules.anim_runtime_keys, (std::set<std::string>{"FIRE", "SMOKE", "\0ANIM:1:FIRE"s, "\0ANIM:2:FIRE"s}));

  // Lookups by key in any case and by position in the type list.
  EXPECT_TRUE(rules.has_anim_type("smoke"));
  // The key of the repeat is found in lower case too, so folding applies to the whole key and not
  // just to ordinary names.
  EXPECT_TRUE(rules.has_anim_type("\0anim:2:fire"s));
  EXPECT_FALSE(rules.has_anim_type("Smok"));
  // Returns the spelling in the list, even for a repeat. Position 4 is just past the end; it and a
  // negative position give nothing.
  EXPECT_EQ(rules.anim_type_name_by_index(1), "FIRE");
  EXPECT_EQ(rules.anim_type_name_by_index(4), std::nullopt);
  EXPECT_EQ(rules.anim_type_name_by_index(-1), std::nullopt);
  // Unlike the stored set, this keeps the spelling of the type: position 0 gives Fire, and
  // position 2 a positional key ending in "fire". Since lookups ignore case, such a key can still
  // be found.
  EXPECT_EQ(rules.anim_type_runtime_key_by_index(0), "Fire");
  EXPECT_EQ(rules.anim_type_runtime_key_by_index(2), "\0ANIM:2:fire"s);
  EXPECT_EQ(rules.anim_type_runtime_key_by_index(3), "Smoke");
  EXPECT_EQ(rules.anim_type_runtime_key_by_index(4), std::nullopt);
  EXPECT_EQ(rules.anim_type_runtime_key_by_index(-1), std::nullopt);
}

TEST(RuleSetProjection, AnimationAndShpStatesReachTheArtInstallation) {
  ProcessedRulesLayers layers =
      layers_of("[InfantryTypes]\n1=Scout\n[VehicleTypes]\n1=Tank\n[Scout]\nStrength=1\n[Tank]\nStrength=1\n");
  // Record 0 is the one read back below as the Stand sequence; its first number is the start
  // frame, 7.
  add_processed_type(layers, RulesTypeFamily::Infantry, "Scout").infantry_sequence_bank->records[0] = {7, 1, 1,
                                                                                                       std::nullopt};
  add_processed_type(layers, RulesTypeFamily::Vehicle, "Tank").unit_shp.facings = 16;
  ProcessedType& fire = add_processed_type(layers, RulesTypeFamily::Animation, "Fire");
  // Fire counts as having read its art and Smoke does not. That difference decides which of them
  // gets an unread configuration on installation.
  fire.anim_art_read = true;
  fire.object_image.image = "FLAME";
  ProcessedType& smoke = add_processed_type(layers, RulesTypeFamily::Animation, "Smoke");
  // Written in lower case to show that the installed configuration holds the reference as the
  // upper-case key FIRE.
  smoke.anim_references.next = "fire";
  RuleSet rules = project(layers);

  // The lists keep the order and spelling in which the types were processed, here Fire before
  // Smoke.
  EXPECT_EQ(rules.anim_type_read_states, (std::vector<std::pair<std::string, bool>>{{"Fire", true}, {"Smoke", false}}));
  ASSERT_EQ(rules.anim_type_image_states.size(), 2u);
  EXPECT_EQ(rules.anim_type_image_states[0].second.image, "FLAME");
  ASSERT_EQ(rules.anim_type_references.size(), 2u);
  EXPECT_EQ(rules.anim_type_references[1].first, "Smoke");
  ASSERT_TRUE(rules.unit_shp_read_states.contains("Tank"));
  EXPECT_EQ(rules.unit_shp_read_states.at("Tank").facings, 16);
  // The catalog and the index are built from the projected banks.
  EXPECT_EQ(rules.animation_sequences().at("Scout").get(rules::infantry_sequence::SequenceKind::Stand)->start, 7);
  EXPECT_EQ(rules.animation_sequence("Scout")->get(rules::infantry_sequence::SequenceKind::Stand)->start, 7);

  // Installing the art applies the three lists: the type that reads no art
  // gets an unread configuration with its references, and the image states
  // are kept under the keys.
  EXPECT_TRUE(rules.install_art_data(rules::art_data::ArtRegistry::empty()).has_value());
  const auto* unread = rules.art().anim_runtime_config("Smoke");
  ASSERT_NE(unread, nullptr);
  EXPECT_FALSE(unread->read_from_art);
  EXPECT_EQ(unread->next, "FIRE");
  // Fire is marked as read from art, so no unread configuration is made for it, and the empty
  // registry supplies none either.
  EXPECT_EQ(rules.art().anim_runtime_config("Fire"), nullptr);
  EXPECT_NE(rules.art().anim_image_loads_of("FIRE"), nullptr);
}

TEST(RuleSetProjection, ElectrocutionAnimationTheOnyxWay) {
  struct Case {
    std::vector<std::string_view> anims;
    std::optional<std::string> onyx_key;
    std::optional<std::string> expected;
  };
  // Without a key the animation at position 1 is taken, in the spelling of the first entry of that
  // name: Electro, electro gives Electro. A key replaces it even when no such animation is listed.
  // With fewer than two animations and no key, the old value stays.
  const std::vector<Case> cases = {
      {{"FIRE", "Electro", "ZAP"}, std::nullopt, "Electro"},
      {{"Electro", "electro"}, std::nullopt, "Electro"},
      {{"FIRE", "ZAP"}, std::nullopt, "ZAP"},
      {{"FIRE", "Electro"}, "Spark", "Spark"},
      {{"Only"}, std::nullopt, "Projected"},
      {{}, std::nullopt, "Projected"},
  };
  for (const Case& c : cases) {
    ProcessedRulesLayers layers = layers_of("");
    for (const std::string_view name : c.anims) add_processed_type(layers, RulesTypeFamily::Animation, name);
    layers.registry().onyx_global_controls.general.infantry_electrocuted = c.onyx_key;
    RuleSet rules = project(layers);
    // A reference into the rule set, so it shows the effect of both runs below. The marker value
    // tells a run that wrote nothing from one that did.
    auto& kind5 = rules.general.infantry_death_anims[rules::ruleset::general::kElectrocutedDeathKind];
    kind5 = "Projected";
    rules::ruleset::projection::project_other_families(rules, layers);
    EXPECT_EQ(kind5, "Projected") << "the stock way keeps the value";
    {
      // Holds to the end of the inner block, so the run before it and the projection of the next
      // case use the stock way.
      const OnyxWay way(rules::onyx_switch::kOnyxWay);
      rules::ruleset::projection::project_other_families(rules, layers);
    }
    EXPECT_EQ(kind5, c.expected) << (c.anims.empty() ? "" : c.anims.front());
  }
}

TEST(RuleSetProjection, OnyxStepsRunOnlyTheOnyxWay) {
  ProcessedRulesLayers layers =
      layers_of("[BuildingTypes]\n1=Yard\n[Yard]\nStrength=1\n[SuperWeaponTypes]\n1=Storm\n[Storm]\nRechargeTime=1\n");
  add_processed_type(layers, RulesTypeFamily::Building, "Yard");
  // The lower-case name must find the record Storm. Its weapon is carried over the stock way as
  // well, unlike the Onyx states set below.
  add_processed_type(layers, RulesTypeFamily::SuperWeapon, "storm").super_weapon_weapon = "Bolt";
  RuleSet rules = project(layers);
  EXPECT_EQ(rules.super_weapons.find("Storm")->second.weapon_type, "Bolt");

  // Onyx states as layers read the Onyx way carry them.
  ProcessedType& yard = layers.registry().families[RulesTypeFamily::Building][0];
  rules::native_processing::processed_type::OnyxFactoryOwners owners;
  owners.permanent = true;
  yard.factory_owners = owners;
  yard.additional_super_weapons = {"Storm"};
  yard.building_has_spotlight = true;
  // Repeats the three blocks on the same rule set and layers, so the way in force is the one
  // difference between the two runs.
  const auto run = [&] {
    rules::ruleset::projection::project_second_type_block(rules, layers);
    rules::ruleset::projection::project_third_type_block(rules, layers);
    rules::ruleset::projection::project_other_families(rules, layers);
  };
  const ObjectType& type = object(rules, "Yard");
  {
    // The Onyx states are already in the layers during this run, yet the record must not take
    // them.
    const OnyxWay way(rules::onyx_switch::kStockWay);
    run();
  }
  EXPECT_FALSE(type.factory_owners.permanent);
  EXPECT_TRUE(type.bound.additional_super_weapons.empty());
  {
    const OnyxWay way(rules::onyx_switch::kOnyxWay);
    run();
  }
  EXPECT_TRUE(type.factory_owners.permanent);
  EXPECT_EQ(type.bound.additional_super_weapons, (std::vector<std::string>{"Storm"}));
  EXPECT_TRUE(type.behaviour.has_spotlight);
}

TEST(RuleSetProjection, WarheadAndArmourStatesFindTheirRecords) {
  ProcessedRulesLayers layers =
      layers_of("[Warheads]\n1=Blast\n[Blast]\nCellSpread=1\n[InfantryTypes]\n1=Scout\n[Scout]\nStrength=1\n");
  // Spelled unlike its record, as is the infantry type below; both must be found with case
  // ignored.
  ProcessedType& blast = add_processed_type(layers, RulesTypeFamily::Warhead, "BLAST");
  blast.warhead_anim.anim_list = {"Boom"};
  blast.warhead_particle = "Sparks";
  // Given and compared as raw bits, so a change in even the last bit of the value would be
  // noticed.
  blast.warhead_verses[0] = util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000ull);
  add_processed_type(layers, RulesTypeFamily::Infantry, "scout").armor_id.value = 4;

  const RuleSet rules = project(layers);
  const auto& warhead = rules.warheads[rules.warhead_handle("Blast")->index];
  EXPECT_EQ(warhead.anim_list, (std::vector<std::string>{"Boom"}));
  EXPECT_EQ(warhead.particle, "Sparks");
  EXPECT_EQ(warhead.verses[0].bits(), 0x3FE0000000000000ull);
  EXPECT_EQ(object(rules, "Scout").armor_id().value, 4u);
}

TEST(RuleSetAudioBinding, EvaReferencesTheOnyxWayWithDefaultsTheEvaIniLists) {
  ProcessedRulesLayers layers = layers_of(
      "[VehicleTypes]\n1=Tank\n2=Jeep\n[BuildingTypes]\n1=Silo\n[SuperWeaponTypes]\n1=Storm\n"
      "[Tank]\nEVA.Lost=eva_gone\nEVA.ElitePromoted=none\n[Jeep]\nStrength=1\n[Silo]\nStrength=1\n"
      "[Storm]\nEVA.Impatient=EVA_Gone\n");
  RuleSet rules = project(layers);
  // The EVA list is read the Onyx way whatever way the caller is in; the object goes out of scope
  // on return.
  const auto eva = [](std::string_view list) {
    const OnyxWay way(rules::onyx_switch::kOnyxWay);
    return rules::sound_ini::EvaRegistry::from_ini(
        rules::ini_parser::IniFile::load_plain("[DialogList]\n" + std::string(list)));
  };
  const auto full =
      eva("0=EVA_UnitPromoted\n1=EVA_UnitLost\n2=EVA_Gone\n3=EVA_TechBuildingLost\n4=EVA_InsufficientFunds\n");

  // A first binding the stock way, which must leave the fields alone; the same call is then
  // repeated the Onyx way.
  rules.bind_type_eva_references(layers.ini(), full);
  const auto& unchanged = object(rules, "Tank").projected.eva;
  EXPECT_FALSE(unchanged.lost_bound) << "nothing is bound the stock way";

  {
    const OnyxWay way(rules::onyx_switch::kOnyxWay);
    rules.bind_type_eva_references(layers.ini(), full);
  }
  const auto& tank = object(rules, "Tank").projected.eva;
  // The name comes back as the EVA list spells it, not as the rules do.
  EXPECT_EQ(tank.lost, "EVA_Gone");
  EXPECT_EQ(tank.veteran_promoted, "EVA_UnitPromoted");
  // "none" is an answer of its own: it keeps the default from being filled in, while the missing
  // key for veterans takes EVA_UnitPromoted.
  EXPECT_EQ(tank.elite_promoted, std::nullopt);
  EXPECT_TRUE(tank.lost_bound);
  EXPECT_EQ(object(rules, "Jeep").projected.eva.lost, "EVA_UnitLost");
  const auto& silo = object(rules, "Silo").projected.eva;
  // For a building the default goes to building_lost, and the field used by vehicles stays empty.
  EXPECT_EQ(silo.lost, std::nullopt);
  EXPECT_EQ(silo.building_lost, "EVA_TechBuildingLost");
  const auto& storm = rules.super_weapons.find("Storm")->second;
  EXPECT_EQ(storm.eva_impatient, "EVA_Gone");
  EXPECT_EQ(storm.eva_insufficient_funds, "EVA_InsufficientFunds");
  EXPECT_EQ(storm.eva_select_target, std::nullopt) << "a default the EVA INI lacks gives none";

  {
    const OnyxWay way(rules::onyx_switch::kOnyxWay);
    // Binding again starts afresh: the shorter list lacks EVA_TechBuildingLost, so the name Silo
    // had from the last binding is gone.
    rules.bind_type_eva_references(layers.ini(), eva("0=EVA_UnitLost\n"));
  }
  EXPECT_EQ(object(rules, "Jeep").projected.eva.veteran_promoted, std::nullopt);
  EXPECT_EQ(object(rules, "Silo").projected.eva.building_lost, std::nullopt);
}

// Reads the list the stock way; the switch lasts until the return, so a caller's own way does not
// affect the registry.
rules::sound_ini::SoundRegistry sound_registry(std::string_view list) {
  const OnyxWay stock(rules::onyx_switch::kStockWay);
  return rules::sound_ini::SoundRegistry::from_ini_admitting(
      rules::ini_parser::IniFile::from_str("[SoundList]\n" + std::string(list)).value(), nullptr);
}

TEST(RuleSetAudioBinding, TypeSoundsKeepOnlyRegisteredNamesAndEnterTheTableOnce) {
  // The keys cover a known sound in another spelling, an unknown one, two forms of none, and one
  // key that the stock way does not read.
  ProcessedRulesLayers layers = layers_of(
      "[VehicleTypes]\n1=Tank\n2=Jeep\n[Tank]\nVoiceSelect=TankHi\nVoiceMove=tankhi,Nope\nVoiceAttack=<none>\n"
      "CreateSound=Nope\nCloakSound=none\nVoiceRepair=Fix\n[Jeep]\nVoiceSelect=Beep\nVoiceMove=TankHi\n");
  RuleSet rules = project(layers);
  const auto sounds = sound_registry("0=TankHi\n1=Beep\n2=Fix\n");

  rules.bind_type_sound_references(layers, sounds);
  const auto& tank = object(rules, "Tank").bound.sounds;
  // Nope is not registered and drops out of the list, and tankhi takes the registered spelling.
  EXPECT_EQ(tank.voice_move, (std::vector<std::string>{"TankHi"}));
  EXPECT_TRUE(tank.voice_attack.empty());
  EXPECT_EQ(tank.create_sound, std::nullopt);
  EXPECT_EQ(tank.voice_repair, std::nullopt) << "read only the Onyx way";
  EXPECT_EQ(tank.cloak_sounds[0], std::nullopt);
  // The general rules' names come first; each type name once, in order.
  ASSERT_TRUE(rules.sound_names.has_value());
  // Builds a table from the general rules alone to learn where the type names begin.
  const std::size_t general = rules::ruleset::SoundNames::build(rules.general.sound_names()).size();
  // TankHi is used three times but numbered once, and Beep follows. Fix is missing because
  // VoiceRepair is not read the stock way, and Nope because it is not registered.
  EXPECT_EQ(rules.sound_names->size(), general + 2);
  EXPECT_EQ(rules.sound_names->at(general), "TankHi");
  EXPECT_EQ(rules.sound_names->at(general + 1), "Beep");

  {
    const OnyxWay way(rules::onyx_switch::kOnyxWay);
    rules.bind_type_sound_references(layers, sounds);
  }
  EXPECT_EQ(tank.voice_repair, "Fix");
  using OnyxSound = rules::object_type::OnyxSoundReference;
  // The outer optional tells whether the key was set, the inner one which sound it names. In-place
  // construction gives a set outer value with nothing inside; a bare nullopt would mean not set,
  // as for the next level.
  EXPECT_EQ(tank.cloak_sounds[0], OnyxSound(std::in_place, std::nullopt)) << "none is a sound set to nothing";
  EXPECT_EQ(tank.cloak_sounds[1], std::nullopt) << "a missing key is not set";
}

TEST(RuleSetProjection, GlobalValuesOfThePassesReplaceTheProjectedOnes) {
  // Three of the values are also given in the INI, with other numbers. Gravity must come out as 5
  // and not 9, for instance, which shows that the registry's values are written last.
  ProcessedRulesLayers layers = layers_of("[General]\nGravity=9\nTalkBubbleTime=1\nMaximumCheerRate=4\n");
  auto& state = layers.registry();
  state.rules_gravity = 5;
  state.rules_talk_bubble_time = 77;
  state.rules_ai_hate_delays = {1, 2};
  state.rules_maximum_cheer_rate = 8;
  state.rules_survivor_divisors = {1, 2, 3};
  state.rules_infantry_repair_step = 6;
  state.rules_unit_repair_rate = util::native_x87::NativeF64Bits::from_bits(0x3FF8000000000000ull);
  state.rules_ion_blast_anim = "Blast";
  state.rules_death_weapon = "Doom";
  const RuleSet rules = project(layers);
  const auto& general = rules.general;
  EXPECT_EQ(general.gravity, 5);
  EXPECT_EQ(general.talk_bubble_time, 77);
  EXPECT_EQ(general.ai_hate_delays, (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(general.maximum_cheer_rate, 8);
  EXPECT_EQ(general.survivor_divisors, (std::array<std::int32_t, 3>{1, 2, 3}));
  EXPECT_EQ(general.infantry_repair_step, 6);
  EXPECT_EQ(general.unit_repair_rate.bits(), 0x3FF8000000000000ull);
  EXPECT_EQ(rules.ion_blast_anim, "Blast");
  EXPECT_EQ(rules.combat_damage.death_weapon, "Doom");
}

TEST(RuleSetProjection, BuildingProjectileAndVoxelAnimationStatesReachTheirRecords) {
  ProcessedRulesLayers layers =
      layers_of("[BuildingTypes]\n1=Lab\n[Lab]\nStrength=1\n[Gun]\nDamage=1\nProjectile=Shell\n[Shell]\nArm=1\n");
  add_processed_type(layers, RulesTypeFamily::Building, "Lab");
  add_processed_type(layers, RulesTypeFamily::Building, "LAB");
  // Position 0 in the projectile list, which is Shell, added on the next line.
  add_processed_type(layers, RulesTypeFamily::Weapon, "Gun").weapon.projectile = 0;
  add_processed_type(layers, RulesTypeFamily::Projectile, "Shell");
  add_processed_type(layers, RulesTypeFamily::VoxelAnimation, "debris").voxel_anim_damage = 12;
  auto& buildings = layers.registry().families[RulesTypeFamily::Building];
  buildings[0].building_extra_power.output = 40;
  buildings[0].building_target_coord_offset = {1, 2, 3};
  buildings[1].building_extra_power.output = 99;  // exact steps skip the other spelling
  buildings[1].building_target_coord_offset = {9, 9, 9};
  auto& shell = layers.registry().families[RulesTypeFamily::Projectile][0];
  shell.projectile_art.airburst = true;
  shell.shrapnel_weapon = "Frag";

  RuleSet rules = project(layers);
  const ObjectType& lab = object(rules, "Lab");
  EXPECT_EQ(lab.projected.extra_power.output, 40);
  EXPECT_EQ(lab.projected.target_coord_offset, (std::array<std::int32_t, 3>{1, 2, 3}));
  // Stops the test unless there is exactly one projectile, as the checks below read index 0.
  ASSERT_EQ(rules.projectiles.size(), 1u);
  EXPECT_TRUE(rules.projectiles[0].airburst);
  EXPECT_EQ(rules.projectiles[0].shrapnel_weapon, "Frag");
  // The airburst flag is carried over by itself; no airburst weapon is invented for it.
  EXPECT_EQ(rules.projectiles[0].airburst_weapon, std::nullopt);

  // The first voxel animation of the name, ASCII case ignored.
  rules.voxel_anim_types.push_back(rules::voxel_anim_type::VoxelAnimType::with_defaults("Debris"));
  rules.voxel_anim_types.push_back(rules::voxel_anim_type::VoxelAnimType::with_defaults("DEBRIS"));
  // The two records were added by hand after the projection, so the block must run again for the
  // damage to reach them.
  rules::ruleset::projection::project_other_families(rules, layers);
  EXPECT_EQ(rules.voxel_anim_types[0].damage, 12);
  EXPECT_EQ(rules.voxel_anim_types[1].damage, 0);
}

}  // namespace

namespace {

TEST(RuleSetRegistries, TiberiumsOverlaysAndSmudgesComeFromTheirLists) {
  // The second smudge repeats the first in another spelling and takes no number, so Bib1 becomes
  // 1. Numbers follow the order of kept entries and not the keys in the INI.
  ProcessedRulesLayers layers = layers_of(
      "[SmudgeTypes]\n1=Crater1\n2=crater1\n3=Bib1\n[Bib1]\nBib=yes\nWidth=4\nHeight=2\n"
      "[Fence]\nWall=yes\n");
  // Overlay numbers follow the order in which the types were processed: Gem01 is 0 and Fence is 1.
  add_processed_type(layers, RulesTypeFamily::Overlay, "Gem01");
  add_processed_type(layers, RulesTypeFamily::Overlay, "Fence");
  layers.registry().tiberiums.emplace_back().native_stored_id = "Riparius";
  RuleSet rules = project(layers);

  ASSERT_EQ(rules.tiberiums.len(), 1u);
  // The record can be read by position without an image, but counts as live only once an image is
  // bound.
  EXPECT_EQ(rules.tiberiums.get(0)->name, "Riparius");
  EXPECT_EQ(rules.tiberiums.live(0), nullptr) << "no image was bound";

  ASSERT_NE(rules.overlays, nullptr);
  struct OverlayCase {
    std::string_view name;
    std::optional<std::uint8_t> id;
  };
  for (const OverlayCase& c : std::vector<OverlayCase>{{"Gem01", 0}, {"FENCE", 1}, {"Nope", std::nullopt}}) {
    EXPECT_EQ(rules.overlays->id_for_name(c.name), c.id) << c.name;
  }
  struct SmudgeCase {
    std::string_view name;
    std::optional<std::uint16_t> id;
    std::int32_t width;
  };
  EXPECT_EQ(rules.smudges.len(), 2u) << "a repeated listing keeps the first";
  // Crater1 has no section of its own and so shows the default width of 1; Bib1 takes 4 from the
  // INI.
  for (const SmudgeCase& c : std::vector<SmudgeCase>{{"CRATER1", 0, 1}, {"bib1", 1, 4}}) {
    const auto id = rules.smudges.find_by_name(c.name);
    EXPECT_EQ(id, c.id) << c.name;
    // A missing id has been reported by the check above; the guard keeps it from being
    // dereferenced.
    if (id) {
      EXPECT_EQ(rules.smudges.get(*id)->width, c.width) << c.name;
    }
  }
  EXPECT_EQ(rules.smudges.find_by_name("Nope"), std::nullopt);

  // The overlay names close the sound-name table.
  rules.rebuild_sound_names();
  ASSERT_TRUE(rules.sound_names.has_value());
  const std::size_t size = rules.sound_names->size();
  // The positions below are counted back from the end in unsigned arithmetic, which would wrap for
  // a table with fewer than two names.
  ASSERT_GE(size, 2u);
  EXPECT_EQ(rules.sound_names->at(static_cast<std::uint32_t>(size - 2)), "Gem01");
  EXPECT_EQ(rules.sound_names->at(static_cast<std::uint32_t>(size - 1)), "Fence");
}

TEST(RuleSetProjection, TheLastStepNumbersTheSoundNames) {
  ProcessedRulesLayers layers = layers_of("[General]\n");
  // A global sound from the passes that is absent from the INI. It can get a number only if the
  // table is built after the global values were carried over.
  layers.registry().rules_global_sounds.gui_build = "Click";
  const RuleSet rules = project(layers);
  ASSERT_TRUE(rules.sound_names.has_value());
  const auto click = rules.sound_name("Click");
  // A name in the table is given as a number, which needs the same table to be turned back into
  // text.
  ASSERT_NE(click.as_id(), nullptr);
  EXPECT_EQ(click.resolve(&*rules.sound_names), "Click");
  EXPECT_TRUE(rules.sound_name("click").is_owned());  // compared exactly
  // A rule set that was never projected has no number for the name, so the reference keeps the
  // text itself.
  EXPECT_TRUE(RuleSet().sound_name("Click").is_owned());
}

}  // namespace
