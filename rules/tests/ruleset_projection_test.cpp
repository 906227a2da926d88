#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
using util::extension_setting::ExtensionSetting;

ProcessedRulesLayers layers_of(std::string_view text) {
  ProcessedRulesLayers layers;
  layers.ini_ = rules::ini_parser::IniFile::from_str(text).value();
  layers.helios_inputs.setting = ExtensionSetting::Off;
  layers.zavido_inputs.setting = ExtensionSetting::Off;
  layers.npatch_inputs.setting = ExtensionSetting::Off;
  return layers;
}

// A new processed type, even when one of the name in other letter case
// exists.
ProcessedType& add(ProcessedRulesLayers& layers, RulesTypeFamily family, std::string_view name) {
  ConstructionEvents events;
  auto& r = layers.registry();
  const std::size_t index = rules::native_processing::processed_type::construct_type(
      r.families, r.techno_type_order, events, family, name);
  return r.families[family][index];
}

class AcceptingChecks final : public rules::native_processing::processed_layers::ArtStateChecks {
 public:
  bool model_plan_valid(const rules::voxel_model_plan::VoxelModelPlan&) const override { return true; }
  bool model_slots_valid(const rules::voxel_model_plan::VoxelModelPlan&,
                         const rules::object_image::ModelSlots&) const override {
    return true;
  }
  std::optional<rules::RulesError> object_image_error(const rules::object_image::ObjectImageState&) const override {
    return std::nullopt;
  }
  bool tiberium_image_valid(const rules::tiberium_type::TiberiumImageState&, std::size_t) const override {
    return true;
  }
};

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
  add(layers, RulesTypeFamily::Vehicle, "Tank");
  add(layers, RulesTypeFamily::Vehicle, "TANK");
  ProcessedType& exact = layers.registry().families[RulesTypeFamily::Vehicle][0];
  ProcessedType& folded = layers.registry().families[RulesTypeFamily::Vehicle][1];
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
  EXPECT_EQ(tank.projected.selection_group, "second");
  EXPECT_EQ(tank.projected.turret_count, 2);
  EXPECT_EQ(tank.weapon_names[0], "Cannon");

  // Extra slots (only the Onyx way has them) follow the eighteen.
  layers.registry().families[RulesTypeFamily::Vehicle][0].weapon_slots.extra_base = {std::string("Extra")};
  rules::ruleset::projection::project_first_type_block(rules, layers);
  ASSERT_EQ(tank.weapon_names.size(), 19u);
  EXPECT_EQ(tank.weapon_names[18], "Extra");
  EXPECT_EQ(tank.elite_weapon_names.size(), 18u);
}

TEST(RuleSetProjection, WeaponArrayFlagsNamesProcessedOnceWithAWarheadProcessedOnce) {
  ProcessedRulesLayers layers = layers_of("");
  add(layers, RulesTypeFamily::Warhead, "AP");
  add(layers, RulesTypeFamily::Warhead, "ap");
  add(layers, RulesTypeFamily::Warhead, "HE");
  add(layers, RulesTypeFamily::Weapon, "Gun");
  add(layers, RulesTypeFamily::Weapon, "GUN");
  add(layers, RulesTypeFamily::Weapon, "Laser").weapon.warhead = 0;
  add(layers, RulesTypeFamily::Weapon, "Beam");
  add(layers, RulesTypeFamily::Weapon, "Ray").weapon.warhead = 2;

  const RuleSet rules = project(layers);
  using Entry = RuleSet::WeaponArrayEntry;
  EXPECT_EQ(rules.weapon_type_array,
            (std::vector<Entry>{{"Gun", false}, {"GUN", false}, {"Laser", false}, {"Beam", true}, {"Ray", true}}));
}

TEST(RuleSetProjection, FactoriesLeaveCloningListsAndPoweredTypesLoseTheirPowerLinks) {
  ProcessedRulesLayers layers = layers_of(
      "[InfantryTypes]\n1=Clone\n[VehicleTypes]\n1=Drone\n[BuildingTypes]\n1=WarFactory\n2=Lab\n"
      "[Clone]\nStrength=1\n[Drone]\nPoweredUnit=yes\n[WarFactory]\nFactory=UnitType\n[Lab]\nStrength=1\n");
  add(layers, RulesTypeFamily::Infantry, "Clone").production.cloned_at = {"warfactory", "Lab", "WARFACTORY"};
  add(layers, RulesTypeFamily::Building, "WarFactory").production.cloning_facility = true;
  add(layers, RulesTypeFamily::Building, "Lab").production.cloning_facility = true;
  add(layers, RulesTypeFamily::Vehicle, "Drone").cloak_power.powered_by = {"Lab"};

  RuleSet rules = project(layers);
  EXPECT_EQ(object(rules, "Clone").projected.production.cloned_at, (std::vector<std::string>{"Lab"}));
  EXPECT_FALSE(object(rules, "WarFactory").projected.production.cloning_facility);
  EXPECT_TRUE(object(rules, "Lab").projected.production.cloning_facility);
  EXPECT_FALSE(object(rules, "Drone").combat.powered_unit);

  // The power link is cleared in any letter case.
  const auto lab = *rules.type_handle("Lab");
  rules.objects[lab.index].powers_unit = "dRONE";
  rules::ruleset::projection::project_second_type_block(rules, layers);
  EXPECT_EQ(rules.objects[lab.index].powers_unit, std::nullopt);
}

TEST(RuleSetProjection, AnimationRepeatsGetPositionalRuntimeKeys) {
  ProcessedRulesLayers layers = layers_of("");
  for (const std::string_view name : {"Fire", "FIRE", "fire", "Smoke"}) add(layers, RulesTypeFamily::Animation, name);
  const RuleSet rules = project(layers);
  using namespace std::string_literals;
  EXPECT_EQ(rules.anim_runtime_keys,
            (std::set<std::string>{"FIRE", "SMOKE", "\0ANIM:1:FIRE"s, "\0ANIM:2:FIRE"s}));
}

TEST(RuleSetProjection, ElectrocutionAnimationTheOnyxWay) {
  struct Case {
    std::vector<std::string_view> anims;
    std::optional<std::string> onyx_key;
    std::optional<std::string> expected;
  };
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
    for (const std::string_view name : c.anims) add(layers, RulesTypeFamily::Animation, name);
    layers.registry().onyx_global_controls.general.infantry_electrocuted = c.onyx_key;
    RuleSet rules = project(layers);
    auto& kind5 = rules.general.infantry_death_anims[rules::ruleset::general::kElectrocutedDeathKind];
    kind5 = "Projected";
    rules::ruleset::projection::project_other_families(rules, layers);
    EXPECT_EQ(kind5, "Projected") << "the stock way keeps the value";
    {
      const OnyxWay way(rules::onyx_switch::kOnyxWay);
      rules::ruleset::projection::project_other_families(rules, layers);
    }
    EXPECT_EQ(kind5, c.expected) << (c.anims.empty() ? "" : c.anims.front());
  }
}

TEST(RuleSetProjection, OnyxStepsRunOnlyTheOnyxWay) {
  ProcessedRulesLayers layers =
      layers_of("[BuildingTypes]\n1=Yard\n[Yard]\nStrength=1\n[SuperWeaponTypes]\n1=Storm\n[Storm]\nRechargeTime=1\n");
  add(layers, RulesTypeFamily::Building, "Yard");
  add(layers, RulesTypeFamily::SuperWeapon, "storm").super_weapon_weapon = "Bolt";
  RuleSet rules = project(layers);
  EXPECT_EQ(rules.super_weapons.find("Storm")->second.weapon_type, "Bolt");

  // Onyx states as layers read the Onyx way carry them.
  ProcessedType& yard = layers.registry().families[RulesTypeFamily::Building][0];
  rules::native_processing::processed_type::OnyxFactoryOwners owners;
  owners.permanent = true;
  yard.factory_owners = owners;
  yard.additional_super_weapons = {"Storm"};
  yard.building_has_spotlight = true;
  const auto run = [&] {
    rules::ruleset::projection::project_second_type_block(rules, layers);
    rules::ruleset::projection::project_third_type_block(rules, layers);
    rules::ruleset::projection::project_other_families(rules, layers);
  };
  const ObjectType& type = object(rules, "Yard");
  {
    const OnyxWay way(rules::onyx_switch::kStockWay);
    run();
  }
  EXPECT_FALSE(type.factory_owners.permanent);
  EXPECT_TRUE(type.projected.additional_super_weapons.empty());
  {
    const OnyxWay way(rules::onyx_switch::kOnyxWay);
    run();
  }
  EXPECT_TRUE(type.factory_owners.permanent);
  EXPECT_EQ(type.projected.additional_super_weapons, (std::vector<std::string>{"Storm"}));
  EXPECT_TRUE(type.behaviour.has_spotlight);
}

TEST(RuleSetProjection, WarheadAndArmourStatesFindTheirRecords) {
  ProcessedRulesLayers layers =
      layers_of("[Warheads]\n1=Blast\n[Blast]\nCellSpread=1\n[InfantryTypes]\n1=Scout\n[Scout]\nStrength=1\n");
  ProcessedType& blast = add(layers, RulesTypeFamily::Warhead, "BLAST");
  blast.warhead_anim.anim_list = {"Boom"};
  blast.warhead_particle = "Sparks";
  blast.warhead_verses[0] = util::native_x87::NativeF64Bits::from_bits(0x3FE0000000000000ull);
  add(layers, RulesTypeFamily::Infantry, "scout").armor_id.value = 4;

  const RuleSet rules = project(layers);
  const auto& warhead = rules.warheads[rules.warhead_handle("Blast")->index];
  EXPECT_EQ(warhead.anim_list, (std::vector<std::string>{"Boom"}));
  EXPECT_EQ(warhead.particle, "Sparks");
  EXPECT_EQ(warhead.verses[0].bits(), 0x3FE0000000000000ull);
  EXPECT_EQ(object(rules, "Scout").armor_id().value, 4u);
}

}  // namespace
