/*
 * Builds small rule sets by hand and checks what RuleSet answers about prices, super weapons,
 * records, lookups, extension switches, particles and AI lists. priced_rules and
 * super_weapon_rules supply the data for their groups, while the other tests fill a bare RuleSet
 * themselves. Many lookups use a different letter case from the stored name and must still
 * succeed. Tests that flip onyx_plays, npatch_declared or helios_plays keep working on one rule
 * set, so an expectation depends on the switches set above it and the order of the steps matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rule_set_types.h"
#include "rules/country_rules.h"
#include "rules/rules_type_references.h"
#include "rules/ruleset/rule_set.h"

namespace {

using rules::country_rules::HouseCostFactors;
using rules::object_type::BuildCategory;
using rules::object_type::ObjectCategory;
using rules::object_type::ObjectType;
using rules::ruleset::RuleSet;
using rules::ruleset::WarheadHandle;
using rules::ruleset::WeaponHandle;
using rules::superweapon_targeting::TargetingMode;
using rules::superweapon_type::SuperWeaponKind;
using rules::superweapon_type::SuperWeaponType;
using rules_test::add_type;
using rules_test::kAircraft;
using rules_test::kBuilding;
using rules_test::kVehicle;
using util::native_x87::NativeF32Bits;

ObjectType type_of(std::string_view id, ObjectCategory category, std::int32_t cost) {
  ObjectType type;
  type.id = std::string(id);
  type.category = category;
  type.ownership.cost = cost;
  return type;
}

// Pad aircraft Jet (501, docks at Pad) and Jet2 (300); Pad 2000, Depot 1000
// with the free unit Hauler (1500, an organic vehicle), Tower 100 a defence,
// Lost -5 with a free unit that does not resolve.
RuleSet priced_rules() {
  RuleSet rules;
  ObjectType jet = type_of("Jet", ObjectCategory::Aircraft, 501);
  // Lower case here, upper case in the PadAircraft list below: the pair is found only if
  // references match names regardless of case.
  jet.docks = {"pad"};
  add_type(rules, kAircraft, "Jet", jet);
  add_type(rules, kAircraft, "Jet2", type_of("Jet2", ObjectCategory::Aircraft, 300));
  add_type(rules, kBuilding, "Pad", type_of("Pad", ObjectCategory::Building, 2000));
  ObjectType depot = type_of("Depot", ObjectCategory::Building, 1000);
  depot.free_unit = "hauler";
  add_type(rules, kBuilding, "Depot", depot);
  ObjectType hauler = type_of("Hauler", ObjectCategory::Vehicle, 1500);
  hauler.role.organic = true;
  add_type(rules, kVehicle, "Hauler", hauler);
  ObjectType tower = type_of("Tower", ObjectCategory::Building, 100);
  tower.ownership.build_cat = BuildCategory::Combat;
  add_type(rules, kBuilding, "Tower", tower);
  ObjectType lost = type_of("Lost", ObjectCategory::Building, -5);
  lost.free_unit = "Nobody";
  add_type(rules, kBuilding, "Lost", lost);
  rules::rules_type_references::RulesTypeReferences references;
  references.lists["PadAircraft"] = {"JET", "JET2"};
  references.apply_to(rules);
  return rules;
}

TEST(RuleSetPrices, PadAircraftAndFreeUnits) {
  RuleSet rules = priced_rules();
  const auto pads = rules.bundled_pad_aircraft("PAD");
  ASSERT_TRUE(pads.has_value());
  // The order follows the PadAircraft list. Jet2 has no dock set here, yet it fills the second
  // place.
  EXPECT_EQ(pads->first.id, "Jet");
  EXPECT_EQ(pads->second.id, "Jet2");
  EXPECT_FALSE(rules.bundled_pad_aircraft("Depot"));

  struct Case {
    std::string_view name;
    std::int32_t type_cost, cost_of;
  };
  const Case cases[] = {
      {"Pad", 2000 - 400, 1600 + 400},  // half of 801 rounds toward zero
      {"Depot", 0, 1500},               // the free unit costs more: clamped
      {"Lost", 0, 0},                   // an unresolved free unit counts 0, then the clamp
      {"Hauler", 1500, 1500},
  };
  // type_cost takes the bundle out of a building's price and cost_of adds its value back. Pad: 501
  // + 300 = 801, half is 400, so 2000 - 400 = 1600, and 1600 + 400 = 2000 again. Depot: 1000 -
  // 1500 is clamped to 0, then the Hauler's 1500 is added, so the total ends above the listed
  // 1000.
  for (const Case& c : cases) {
    const ObjectType& type = *rules.object(c.name);
    EXPECT_EQ(rules.type_cost(type), c.type_cost) << c.name;
    EXPECT_EQ(rules.cost_of(type, nullptr), c.cost_of) << c.name;
  }
  // The free unit comes back in its stored spelling, not the one Depot was given.
  EXPECT_EQ(rules.building_free_unit("depot"), "Hauler");
  EXPECT_EQ(rules.building_free_unit("lost"), std::nullopt);

  rules.general.separate_aircraft = true;
  EXPECT_FALSE(rules.bundled_pad_aircraft("Pad"));
  EXPECT_EQ(rules.type_cost(*rules.object("Pad")), 2000);
}

TEST(RuleSetPrices, NegativeCostsWrapAndClampOnlyWithAFreeUnit) {
  const RuleSet rules = priced_rules();
  // Records of Pad's name get Pad's pads.
  ObjectType cheap_pad = type_of("Pad", ObjectCategory::Building, 100);
  // The negative result stays at -300: this record has no free unit, and the clamp belongs to that
  // case.
  EXPECT_EQ(rules.type_cost(cheap_pad), 100 - 400);
  // building_actual_cost goes by the name and deducts the pair even from a vehicle record;
  // type_cost takes the category into account and leaves the 100 untouched.
  EXPECT_EQ(rules.building_actual_cost(type_of("Pad", ObjectCategory::Vehicle, 100)), -300);
  EXPECT_EQ(rules.type_cost(type_of("Pad", ObjectCategory::Vehicle, 100)), 100);
  // The subtraction wraps: one step below INT32_MIN is INT32_MAX, so 400 steps end at INT32_MAX -
  // 399. Plain signed subtraction would be undefined behaviour here.
  EXPECT_EQ(rules.type_cost(type_of("Pad", ObjectCategory::Building, INT32_MIN)), INT32_MAX - 399);
}

TEST(RuleSetPrices, HouseFactorsByCostKind) {
  RuleSet rules = priced_rules();
  HouseCostFactors factors;
  // One multiplier per cost kind. Below, Hauler takes slot 1 (0.75), Pad slot 3 (0.5) and Tower
  // slot 4 (2), so a wrong slot gives a different price.
  factors.cost_mult = {NativeF32Bits::from_bits(0x3F800000u), NativeF32Bits::from_bits(0x3F400000u),
                       NativeF32Bits::from_bits(0x3F800000u), NativeF32Bits::from_bits(0x3F000000u),
                       NativeF32Bits::from_bits(0x40000000u)};       // 1, 0.75, 1, 0.5, 2
  factors.factory_plant[1] = NativeF32Bits::from_bits(0x3F000000u);  // 0.5
  const ObjectType& hauler = *rules.object("Hauler");
  EXPECT_EQ(rules.adjusted_cost(*rules.object("Tower"), &factors), 200);  // a defence takes kind 4
  // The factor applies to the price without the aircraft: 1600 x 0.5 = 800. Their share is not
  // added back here, unlike in cost_of.
  EXPECT_EQ(rules.adjusted_cost(*rules.object("Pad"), &factors), 800);
  EXPECT_EQ(rules.adjusted_cost(hauler, &factors), 562);  // 1500 x 0.5 x 0.75, truncated
  // Depot's own part is 0 after the clamp, so what remains is the free unit at the house's price,
  // not its plain 1500.
  EXPECT_EQ(rules.cost_of(*rules.object("Depot"), &factors), 562);
  // An organic vehicle under NPatch: the cost multiplier alone.
  rules.npatch_declared = true;
  // 1500 x 0.75 = 1125, with the plant's 0.5 left out. Without a house, as in the next call, no
  // factor applies.
  EXPECT_EQ(rules.adjusted_cost(hauler, &factors), 1125);
  EXPECT_EQ(rules.adjusted_cost(hauler, nullptr), 1500);
  rules.npatch_declared = false;
  // Onyx with a zero plant multiplier: the plant factor becomes 1.
  rules.onyx_plays = true;
  // NPatch is off again by now, which matters because both rules lead to 1125: with it on, the
  // organic exemption would hide whether the zero multiplier has its effect.
  rules.objects[rules.type_handle("Hauler")->index].bound.production.factory_plant_multiplier =
      rules::saved_real::Real64::from_bits(0);
  EXPECT_EQ(rules.adjusted_cost(*rules.object("Hauler"), &factors), 1125);
}

// PodDrop has metadata and cursors, Shield has metadata alone, and Special has an action but no
// entry in either of those maps. Records are keyed by the listed spelling, metadata and cursors by
// the upper-case name, so a lookup has to use the right form for each map.
RuleSet super_weapon_rules() {
  RuleSet rules;
  const auto add = [&](std::string listed, SuperWeaponKind kind, std::optional<std::string> action) {
    SuperWeaponType record;
    record.name = listed;
    record.kind = kind;
    record.action = std::move(action);
    rules.super_weapon_names.push_back(listed);
    // listed is moved only here, after the record and the name list have taken their copies;
    // moving it earlier could leave them without the name.
    rules.super_weapons.insert_or_assign(std::move(listed), std::move(record));
  };
  add("PodDrop", SuperWeaponKind::DropPod, std::nullopt);
  add("Shield", SuperWeaponKind::ForceShield, std::nullopt);
  add("Special", SuperWeaponKind::ForceShield, "custom");
  rules::superweapon_targeting::OnyxSuperWeaponTargetingState targeting;
  targeting.mode = TargetingMode::DropPod;
  targeting.use_ai_targeting = true;
  // Both get the same targeting, so a difference in the policy answers comes from the kind's
  // handler.
  for (const char* name : {"PODDROP", "SHIELD"}) {
    rules.super_weapon_metadata.insert_or_assign(
        name, rules::superweapon_type::OnyxSuperWeaponMetadata({}, {}, {}, {}, {}, targeting, {}));
  }
  rules.super_weapon_cursors.insert_or_assign("PODDROP", rules::onyx_mouse_cursor::SuperWeaponCursors{5, 6});
  return rules;
}

TEST(RuleSetSuperWeapons, FindsPoliciesAndCursors) {
  // The policy checks below rest on this contrast, so it is asserted first; if a kind gained or
  // lost its handler, the test would stop here.
  ASSERT_TRUE(rules::superweapon_type::kind::has_onyx_handler(SuperWeaponKind::DropPod));
  ASSERT_FALSE(rules::superweapon_type::kind::has_onyx_handler(SuperWeaponKind::ForceShield));
  RuleSet rules = super_weapon_rules();
  EXPECT_EQ(rules.super_weapon("poddrop"), &rules.super_weapons.at("PodDrop"));
  EXPECT_EQ(rules.super_weapon("PodDro"), nullptr);
  EXPECT_EQ(rules.super_weapon_index("SPECIAL"), 2u);
  EXPECT_EQ(rules.super_weapon_index("Nothing"), std::nullopt);

  EXPECT_EQ(rules.super_weapon_target_policy("poddrop"), TargetingMode::DropPod);
  // Metadata without an Onyx handler gives no policy.
  EXPECT_EQ(rules.super_weapon_target_policy("Shield"), TargetingMode::None);
  EXPECT_FALSE(rules.super_weapon_uses_ai_targeting("PodDrop"));  // only while Onyx plays
  rules.onyx_plays = true;
  EXPECT_TRUE(rules.super_weapon_uses_ai_targeting("PodDrop"));
  // Shield's metadata asks for AI targeting too, but without a handler the setting has no effect
  // even while Onyx plays.
  EXPECT_FALSE(rules.super_weapon_uses_ai_targeting("Shield"));

  EXPECT_EQ(rules.onyx_super_weapon_cursors("PodDrop"), (rules::onyx_mouse_cursor::SuperWeaponCursors{5, 6}));
  // Special has no stored cursors, and 20 and 60 appear nowhere in the test data: they are the
  // fallback for a super weapon with an action. Shield has neither cursors nor action and gets
  // nothing.
  EXPECT_EQ(rules.onyx_super_weapon_cursors("special"), (rules::onyx_mouse_cursor::SuperWeaponCursors{20, 60}));
  EXPECT_EQ(rules.onyx_super_weapon_cursors("Shield"), std::nullopt);
  EXPECT_EQ(rules.onyx_super_weapon_cursors("Nothing"), std::nullopt);
}

TEST(RuleSetRecords, ByNamePositionAndArrayIndex) {
  RuleSet rules;
  for (const char* name : {"Cannon", "Laser"}) {
    rules::weapon_type::WeaponType weapon;
    weapon.name = name;
    // The size before the push is the position the weapon is about to take. Issuing the handle
    // after the push would point each name one place too far.
    rules.weapon_names.insert_or_assign(name,
                                        rules.issue<WeaponHandle>(static_cast<std::uint32_t>(rules.weapons.size())));
    rules.weapons.push_back(weapon);
  }
  // This array has its own order, so position 0 here is weapons[1]. The flag says whether an entry
  // may be used: Cannon exists but is refused, while Missing is allowed but names no weapon.
  rules.weapon_type_array = {{"laser", true}, {"Cannon", false}, {"Missing", true}};
  EXPECT_EQ(rules.weapon("cannon"), &rules.weapons[0]);
  EXPECT_EQ(rules.weapon_at(1), &rules.weapons[1]);
  EXPECT_EQ(rules.weapon_at(2), nullptr);
  EXPECT_EQ(rules.warhead_at(0), nullptr);
  EXPECT_EQ(rules.weapon_by_array_index(0), &rules.weapons[1]);
  EXPECT_EQ(rules.weapon_by_array_index(1), nullptr);  // not usable
  EXPECT_EQ(rules.weapon_by_array_index(2), nullptr);
  EXPECT_EQ(rules.weapon_by_array_index(-1), nullptr);
  EXPECT_EQ(rules.weapon_by_array_index(3), nullptr);
}

// The handles come from the same rule set, so what is wrong is their index into an empty list.
// Access by handle ends the process instead of returning null; EXPECT_DEATH runs the call in a
// child process and matches its message.
TEST(RuleSetRecordsDeathTest, HandlesOutsideTheirListStop) {
  const RuleSet rules;
  EXPECT_DEATH((void)rules.warhead_by_handle(rules.issue<WarheadHandle>(0)), "indexes its rule set's list");
  EXPECT_DEATH((void)rules.projectile_by_handle(rules.issue<rules::ruleset::ProjectileHandle>(3)),
               "indexes its rule set's list");
}

TEST(RuleSetLookups, OverlaysPrismPrerequisitesAndSelection) {
  RuleSet rules;
  ObjectType wall = type_of("Wall", ObjectCategory::Building, 0);
  wall.to_overlay = "brick";
  add_type(rules, kBuilding, "Wall", wall);
  ObjectType fence = type_of("Fence", ObjectCategory::Building, 0);
  fence.to_overlay = "Wire";
  fence.bound.selection_group = "Barrier";
  add_type(rules, kBuilding, "Fence", fence);
  const std::vector<std::string> overlays = {"Sand", "BRICK", "wire", "Brick"};
  EXPECT_EQ(rules.first_building_type_for_overlay(1, overlays), rules.object("Wall"));
  EXPECT_EQ(rules.first_building_type_for_overlay(2, overlays), rules.object("Fence"));
  EXPECT_EQ(rules.first_building_type_for_overlay(3, overlays), nullptr);  // only the first equal entry counts

  rules.prism_type = "fence";
  EXPECT_TRUE(rules.is_prism_type(*rules.object("Fence")));
  EXPECT_FALSE(rules.is_prism_type(*rules.object("Wall")));

  EXPECT_EQ(rules.type_selection_key(kBuilding, "fence"), "fence");
  rules.onyx_plays = true;
  EXPECT_EQ(rules.type_selection_key(kBuilding, "fence"), "Barrier");
  // Under Onyx a type without a group answers with its stored spelling, Wall. No vehicle has that
  // name, so the next call returns the text as it was passed in.
  EXPECT_EQ(rules.type_selection_key(kBuilding, "wall"), "Wall");
  EXPECT_EQ(rules.type_selection_key(kVehicle, "wall"), "wall");

  using rules::prerequisite::PrerequisiteGroup;
  EXPECT_EQ(rules.onyx_prerequisite_group(PrerequisiteGroup::Radar), nullptr);
  rules.onyx_prerequisites.emplace();
  // Four groups make Radar, at index 3, the last valid one and 4 the first out of range.
  rules.onyx_prerequisites->groups.resize(4);
  EXPECT_EQ(rules.onyx_prerequisite_group(PrerequisiteGroup::Radar), &rules.onyx_prerequisites->groups[3]);
  // The argument's type decides its meaning: an unsigned number selects a group, while a signed
  // one stands for a building and gives null even at 0, where a group exists.
  EXPECT_EQ(rules.onyx_prerequisite_group(std::uint32_t{1}), &rules.onyx_prerequisites->groups[1]);
  EXPECT_EQ(rules.onyx_prerequisite_group(std::uint32_t{4}), nullptr);
  EXPECT_EQ(rules.onyx_prerequisite_group(std::int32_t{0}), nullptr);  // a building

  // Holds a position, not a name: Wall was added first and is 0, so 1 is Fence.
  rules.onyx_prerequisite_alternates = {1};
  EXPECT_TRUE(rules.is_onyx_prerequisite_alternate(kBuilding, "FENCE"));
  EXPECT_FALSE(rules.is_onyx_prerequisite_alternate(kBuilding, "Wall"));
}

TEST(RuleSetExtensionAccessors, FollowTheSwitches) {
  RuleSet rules;
  rules.onyx_globals.emp_ai_recover_mission = rules::mission_data::MissionType::Guard;
  rules.onyx_globals.allow_bypass_build_limit = {false, true, false};
  rules.onyx_globals.type_select_use_deploy = false;
  rules.prism_support.modifier = 150;
  rules.prism_support.npatch_modifier = 200;

  // No switch is on yet, so the stored Onyx and NPatch settings are ignored and the accessors give
  // their neutral answers: -1, false, true and the plain modifier.
  EXPECT_EQ(rules.onyx_emp_ai_recover_mission(), -1);
  EXPECT_FALSE(rules.onyx_ai_bypasses_build_limit(1));
  EXPECT_TRUE(rules.type_select_uses_deploy());
  EXPECT_EQ(rules.prism_support_modifier(), 150);
  EXPECT_FALSE(rules.serial_ai_queues_act());
  EXPECT_FALSE(rules.parallel_ai_queues_act());
  // NPatch alone is enough for type_select_use_deploy to be read and for npatch_modifier to
  // replace modifier.
  rules.npatch_declared = true;
  EXPECT_FALSE(rules.type_select_uses_deploy());
  EXPECT_EQ(rules.prism_support_modifier(), 200);

  rules.onyx_plays = true;
  rules.helios_plays = true;
  EXPECT_EQ(rules.onyx_emp_ai_recover_mission(), static_cast<std::int32_t>(rules::mission_data::MissionType::Guard));
  EXPECT_TRUE(rules.onyx_ai_bypasses_build_limit(1));
  // The list has three entries, so index 3 lies past its end and counts as not allowed.
  EXPECT_FALSE(rules.onyx_ai_bypasses_build_limit(3));
  EXPECT_FALSE(rules.type_select_uses_deploy());
  EXPECT_TRUE(rules.parallel_ai_queues_act());
  // While Helios plays the two modes are alternatives: withdrawing the parallel permission turns
  // the serial one on. With Helios off, neither acted.
  rules.parallel_ai_queues.allow = false;
  EXPECT_TRUE(rules.serial_ai_queues_act());
  EXPECT_FALSE(rules.parallel_ai_queues_act());
  // An unset mission also gives -1, so the result alone does not tell it apart from Onyx being
  // off.
  rules.onyx_globals.emp_ai_recover_mission.reset();
  EXPECT_EQ(rules.onyx_emp_ai_recover_mission(), -1);

  ObjectType scout = type_of("Scout", ObjectCategory::Infantry, 0);
  rules.digital_display_globals.infantry_defaults = {"Health"};
  rules.digital_display_globals.building_defaults = {"Power"};
  EXPECT_EQ(rules.digital_display_indices(scout), std::vector<std::string>{"Health"});
  EXPECT_EQ(rules.digital_display_indices(type_of("Hut", ObjectCategory::Building, 0)),
            std::vector<std::string>{"Power"});
  // A type's own list replaces its category's defaults instead of adding to them.
  scout.behaviour.digital_display_types = {"Ammo"};
  EXPECT_EQ(rules.digital_display_indices(scout), std::vector<std::string>{"Ammo"});

  EXPECT_EQ(rules.retain_overlay_registry(), rules.overlays);
}

TEST(RuleSetParticles, ByIndexAndName) {
  RuleSet rules;
  for (const char* name : {"Spark", "SPARK", "Smoke"}) {
    rules::particle_type::ParticleType particle;
    particle.name = name;
    rules.particle_types.push_back(particle);
  }
  rules::particle_system_type::ParticleSystemType system;
  system.name = "Fumes";
  rules.particle_systems.push_back(system);
  // Systems are looked up through this map of upper-case names, so the test fills it alongside the
  // list. The particles above get no such map and are still found by name.
  rules.particle_system_names.try_emplace("FUMES", 0u);

  EXPECT_EQ(rules.p_type_id_by_name("spark"), 0u);  // the first in index order
  EXPECT_EQ(rules.p_type_id_by_name("smoke"), 2u);
  EXPECT_EQ(rules.p_type_id_by_name("Smok"), std::nullopt);
  EXPECT_EQ(rules.ps_type_id_by_name("fumes"), 0u);
  EXPECT_EQ(rules.ps_type_id_by_name("Fume"), std::nullopt);
  // These lookups take a raw number and give nothing when it is out of range, whereas
  // particle_type and particle_system_type below demand a valid index and end the process
  // otherwise.
  EXPECT_TRUE(rules.particle_system_type_id_by_index(0));
  EXPECT_FALSE(rules.particle_system_type_id_by_index(1));
  EXPECT_FALSE(rules.particle_system_type_id_by_index(-1));
  EXPECT_EQ(rules.particle_type(2).name, "Smoke");
  EXPECT_EQ(rules.particle_system_type(0).name, "Fumes");
  EXPECT_DEATH((void)rules.particle_type(3), "below the number of types");
  EXPECT_DEATH((void)rules.particle_system_type(1), "below the number of types");
}

TEST(RuleSetParticles, NoSystemIsTakenForPresentationOnlyWhileATestCannotBeEvaluated) {
  // A smoke system holding one harmless smoke particle would qualify, but
  // the unnamed 64-bit fields cannot be tested, so the answer stays false.
  RuleSet rules;
  rules::particle_type::ParticleType smoke;
  smoke.behaves_like = rules::particle_type::ParticleBehavesLike::Smoke;
  rules.particle_types.push_back(smoke);
  rules::particle_system_type::ParticleSystemType system;
  system.behaves_like = rules::particle_system_type::ParticleSystemBehavesLike::Smoke;
  system.holds_what = rules::particle_type::ParticleTypeId{0};
  rules.particle_systems.push_back(system);
  EXPECT_FALSE(rules.particle_system_presentation_only(0));
  // There is no system 1; the answer is false here, where particle_system_type would stop.
  EXPECT_FALSE(rules.particle_system_presentation_only(1));
}

TEST(RuleSetAiRules, TheCommanderReplacesOnlyItsOwnLists) {
  RuleSet rules;
  rules.ai_lists.team_delays = {3, 2, 1};
  rules.tilm_ai.team_delays = std::vector<std::int32_t>{9, 9, 9};
  // begin and end come from separate calls, which works only if both views look into the same list
  // held by rules.
  EXPECT_EQ(
      std::vector<std::int32_t>(rules.ai_rules(false).team_delays().begin(), rules.ai_rules(false).team_delays().end()),
      (std::vector<std::int32_t>{3, 2, 1}));
  const auto commander = rules.ai_rules(true).team_delays();
  // All three values come from the commander's list, so it replaces the one in ai_lists as a
  // whole.
  EXPECT_EQ(std::vector<std::int32_t>(commander.begin(), commander.end()), (std::vector<std::int32_t>{9, 9, 9}));
}

}  // namespace
