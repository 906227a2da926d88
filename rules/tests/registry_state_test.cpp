/*
 * Checks the registry state that rules passes read and change: its cold values, what a destructive
 * reset keeps, its lookups and the validation of saved states. Types enter through add, which
 * fills the family lists and the techno order together, and the validators then compare these two
 * and the prerequisite references. Failure cases work mostly on a copy of one good state, so a
 * case differs from it by a single change. Types are named by family and position, which makes the
 * order of the add calls part of the expected values.
 */
#include "rules/native_processing/registry_state.h"

#include <gtest/gtest.h>

#include "rules/onyx_switch.h"

namespace {

using namespace rules::native_processing::registry_state;
using rules::native_processing::processed_type::find_or_construct_type;
using rules::native_processing::processed_type::TechnoTypeOrder;
using rules::object_type::ObjectCategory;
using rules::onyx_switch::OnyxWay;
using F64 = util::native_x87::NativeF64Bits;

// Turns success into an empty string, so one EXPECT_EQ can cover both accepted and refused states.
std::string saved_message(const std::expected<void, rules::RulesError>& result) {
  return result ? std::string() : result.error().message();
}

// Finds or appends the type and returns its position in the family. The construction events are
// collected because the call needs a place for them, and are then dropped.
std::size_t add(NativeRulesRegistryState& r, RulesTypeFamily family, std::string_view name) {
  rules::native_processing::processed_type::ConstructionEvents events;
  return find_or_construct_type(r.families, r.techno_type_order, events, family, name);
}

TEST(RegistryState, ColdStart) {
  for (const bool onyx : {false, true}) {
    SCOPED_TRACE(onyx);
    const NativeRulesRegistryState r(onyx);
    EXPECT_EQ(r.reads_onyx_way, onyx);
    EXPECT_EQ(r.compatibility, rules::compatibility::RulesCompatibility::Retail);
    // The two catalogs exist exactly when the state reads the Onyx way. The prerequisite validator
    // relies on this match.
    EXPECT_EQ(r.onyx_prerequisites.has_value(), onyx);
    EXPECT_EQ(r.onyx_armors.has_value(), onyx);
    if (onyx) {
      ASSERT_EQ(r.onyx_prerequisites->groups.size(), 6u);
      EXPECT_EQ(r.onyx_prerequisites->groups[0].name, "POWER");
      EXPECT_EQ(r.onyx_prerequisites->groups[5].name, "PROC");
      ASSERT_EQ(r.onyx_armors->armors.size(), 11u);
      EXPECT_EQ(r.onyx_armors->armors[6].name, "wood");
      EXPECT_EQ(r.onyx_armors->armors[10].name, "special_2");
      // The first armour has no default to fall back on, so the index is an optional and must be
      // tested before use.
      EXPECT_FALSE(r.onyx_armors->armors[0].default_index);
      EXPECT_TRUE(rules::onyx_armor::valid_saved_state(*r.onyx_armors));
    }
    // This registry starts with one entry in both modes, while the other four helios registries
    // checked below start absent.
    ASSERT_TRUE(r.helios_radiation_types);
    EXPECT_EQ(r.helios_radiation_types->types.at(0).name, "Radiation");
    EXPECT_FALSE(r.helios_shield_types || r.helios_insignia_types || r.helios_digital_display_types ||
                 r.helios_attach_effect_types);
  }
  const NativeRulesRegistryState r(false);
  // The values are compared as raw bits, so a difference in the last place counts, which a printed
  // or rounded number could hide. For example, 0x4008000000000000 is exactly 3.0 as an IEEE
  // double.
  struct Bits {
    F64 value;
    std::uint64_t bits;
  };
  for (const Bits& b :
       {Bits{r.rules_ambient_change_rate, 0x3FC999999999999Aull},
        Bits{r.rules_ambient_change_step, 0x3FB999999999999Aull}, Bits{r.rules_unit_repair_rate, 0x3F90624DD2F1A9FCull},
        Bits{r.rules_infantry_repair_rate, 0x3F90624DD2F1A9FCull},
        Bits{r.rules_patrol_scan_minutes, 0x3F90624DD2F1A9FCull},
        Bits{r.rules_charge_to_drain_ratio, 0x4008000000000000ull}, Bits{r.rules_shroud_rate, 0x4010000000000000ull},
        Bits{r.rules_fog_rate, 0x3FA999999999999Aull}, Bits{r.rules_crate.regen, 0x4024000000000000ull}}) {
    EXPECT_EQ(b.value.bits(), b.bits);
  }
  EXPECT_EQ(r.rules_detail, (rules::ruleset::sections::DetailRules{15, 20, 5}));
  EXPECT_EQ(r.rules_prism_support, (rules::ruleset::sections::PrismSupportRules{100, 100, 8, 100, 15}));
  EXPECT_EQ(r.rules_survivor_divisors, (std::array<std::int32_t, 3>{200, 100, 300}));
  EXPECT_EQ(r.rules_gravity, 3);
  EXPECT_EQ(r.rules_tree_strength, 25);
  EXPECT_EQ(r.rules_wind_direction, -1);
  EXPECT_EQ(r.rules_missile_rot_var, 0.25);
  EXPECT_EQ(r.rules_safety_altitude, 500);
  EXPECT_EQ(r.rules_parachute_max_fall_rate, -3);
  EXPECT_EQ(r.rules_no_parachute_max_fall_rate, -100);
  EXPECT_EQ(r.rules_talk_bubble_time, 300);
  EXPECT_EQ(r.rules_drain_money_frame_delay, 100);
  EXPECT_EQ(r.rules_drop_zone_radius, 1024);
  EXPECT_EQ(r.rules_maximum_cheer_rate, 1);
  EXPECT_EQ(r.rules_ion_cannon_damage, 700);
  EXPECT_EQ(r.rules_mind_control_attack_line_frames, 15);
  EXPECT_TRUE(r.rules_comp_easy_bonus);
  EXPECT_EQ(r.rules_powerups.weights[0], 50);
  EXPECT_EQ(r.rules_powerups.weights[18], 1);
  EXPECT_EQ(r.rules_powerups.anim_indices[7], -1);
  EXPECT_EQ(r.rules_crate.silver_crate, 2u);
  EXPECT_EQ(r.rules_crate.maximum, 255);
  // The cold land table has to pass the same check that saved states go through.
  EXPECT_TRUE(rules::terrain_rules::TerrainRules::valid_saved_state(r.rules_land));
  EXPECT_TRUE(r.rules_land.rows[2].ground_blocked && !r.rules_land.rows[5].ground_blocked);
  EXPECT_TRUE(r.families.empty() && r.techno_type_order.empty());
}

TEST(RegistryState, DestructiveResetKeepsRuleValuesAndDropsTypes) {
  // The guard needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // before the types below are added.
  const OnyxWay way(OnyxWay::mode_of(false));
  NativeRulesRegistryState r(true);
  add(r, RulesTypeFamily::Building, "GAPOWR");
  // From here on the state is moved away from its cold values, so that what is kept and what is
  // dropped can be told apart after the reset.
  r.compatibility = rules::compatibility::RulesCompatibility::Onyx;
  r.npatch_side_extensions = true;
  r.colors = {{"Red", "0,255,255"}};
  r.rules_gravity = 7;
  r.rules_ion_blast_anim = "IONBLAST";
  r.rules_crate.heal_crate_sound_binding = "Heal";
  r.rules_crate.unit_crate_type = "MTNK";
  r.rules_crate.crate_img = "CRATE";
  r.rules_missile_spawn.v3.type_name = "V3";
  r.rules_missile_spawn.v3.damage = 9;
  // A twelfth armour, there to show that the catalog is rebuilt and not carried over.
  r.onyx_armors->armors.push_back({"extra", std::nullopt, {}});
  rules::native_processing::processed_type::ProcessedType tiberium("Riparius");
  tiberium.tiberium_debris = {"Debris"};
  tiberium.tiberium_image.base_overlay = 102;
  tiberium.tiberium_image.density_levels = 12;
  r.tiberiums.push_back(tiberium);
  // The reset consumes the state, so r must not be used after this line.
  const NativeRulesRegistryState reset = std::move(r).destructive_reset();
  // The Onyx flag survives, but compatibility falls back to Retail and the npatch flag to false. A
  // caller that wants those two has to set them again.
  EXPECT_TRUE(reset.reads_onyx_way);
  EXPECT_FALSE(reset.npatch_side_extensions);
  EXPECT_EQ(reset.compatibility, rules::compatibility::RulesCompatibility::Retail);
  EXPECT_TRUE(reset.families.empty() && reset.techno_type_order.empty() && reset.colors.empty());
  // Plain numbers stay, while names that refer to types or animations are cleared. In the missile
  // record the two meet: the damage of 9 remains and the type name goes.
  EXPECT_EQ(reset.rules_gravity, 7);
  EXPECT_EQ(reset.rules_ion_blast_anim, "");
  // The crate's sound binding survives, although its unit type and image are dropped.
  EXPECT_EQ(reset.rules_crate.heal_crate_sound_binding, "Heal");
  EXPECT_FALSE(reset.rules_crate.unit_crate_type || reset.rules_crate.crate_img);
  EXPECT_EQ(reset.rules_missile_spawn.v3.type_name, "");
  EXPECT_EQ(reset.rules_missile_spawn.v3.damage, 9);
  EXPECT_EQ(reset.onyx_armors->armors.size(), 11u);  // catalogs start cold
  // The tiberium entry itself stays in the list. It loses its debris and base overlay, but keeps
  // its density level count.
  ASSERT_EQ(reset.tiberiums.size(), 1u);
  EXPECT_TRUE(reset.tiberiums[0].tiberium_debris.empty());
  EXPECT_FALSE(reset.tiberiums[0].tiberium_image.base_overlay);
  EXPECT_EQ(reset.tiberiums[0].tiberium_image.density_levels, 12);
}

TEST(RegistryState, ExactTypeIndex) {
  const OnyxWay way(OnyxWay::mode_of(false));
  NativeRulesRegistryState r(false);
  // Asking for a family that has no entry yet gives no index and is not an error.
  EXPECT_FALSE(r.exact_type_index(RulesTypeFamily::Building, "GAPOWR"));
  add(r, RulesTypeFamily::Building, "GAPOWR");
  add(r, RulesTypeFamily::Building, "GAREFN");
  EXPECT_EQ(r.exact_type_index(RulesTypeFamily::Building, "GAREFN"), 1u);
  // Unlike the registry parser, this lookup is case sensitive.
  EXPECT_FALSE(r.exact_type_index(RulesTypeFamily::Building, "garefn"));
  // Appends directly to the family, because add would find the existing type and make no second
  // one. With two equal names the lookup gives no index instead of choosing one.
  r.families[RulesTypeFamily::Building].emplace_back("GAREFN");
  EXPECT_FALSE(r.exact_type_index(RulesTypeFamily::Building, "GAREFN"));
}

TEST(RegistryState, LoadingTextHsvAndAmbientInputs) {
  NativeRulesRegistryState r(false);
  // Three colours serve the inputs 0 to 5, two inputs for each colour, so 6 is the first one past
  // the end. Input 5 reaches C: 300 wraps to 44 in a byte, 7 stays, and the missing third part
  // becomes 0.
  r.colors = {{"A", "1,2,3"}, {"B", "4,5,6"}, {"C", "300,7"}};
  EXPECT_FALSE(r.loading_text_hsv(-1));
  EXPECT_FALSE(r.loading_text_hsv(6));
  EXPECT_EQ(r.loading_text_hsv(5), (std::array<std::uint8_t, 3>{44, 7, 0}));
  EXPECT_EQ(r.loading_text_hsv(2), r.loading_text_hsv(3));
  const F64 step = F64::from_bits(0x3FE0000000000000ull);
  // An empty optional leaves its field alone, so the rate keeps its cold value and only the step
  // changes.
  r.consume_outgoing_ambient_change_inputs({std::nullopt, step});
  EXPECT_EQ(r.rules_ambient_change_rate.bits(), 0x3FC999999999999Aull);
  EXPECT_EQ(r.rules_ambient_change_step, step);
}

TEST(RegistryState, TraceSplitsIntoItsParts) {
  NativeTypeConstructionTrace trace;
  trace.allocated_super_weapon_type_count = 3;
  trace.construction_events.push_back(
      {"X", rules::native_processing::processed_type::NativeTypeConstructionKind::Side});
  // Taking the parts consumes the trace. They come back in the order events, super weapon count,
  // registry, and a default trace carries a registry that does not read the Onyx way.
  auto [events, count, registry] = std::move(trace).into_parts();
  EXPECT_EQ(events.size(), 1u);
  EXPECT_EQ(count, 3u);
  EXPECT_FALSE(registry.reads_onyx_way);
}

TEST(RegistryChecks, TechnoTypeOrder) {
  const OnyxWay way(OnyxWay::mode_of(false));
  NativeRulesRegistryState r(false);
  // With no types, an empty order is complete and therefore valid.
  EXPECT_TRUE(r.validate_techno_type_order());
  add(r, RulesTypeFamily::Building, "GAPOWR");
  add(r, RulesTypeFamily::Vehicle, "MTNK");
  EXPECT_TRUE(r.validate_techno_type_order());
  const std::string message =
      "Invalid saved Rules state: global TechnoType order does not identify each live type exactly once";
  struct Case {
    const char* what;
    TechnoTypeOrder order;
  };
  // The live types are Building 0 and Vehicle 0, so a valid order names both of them once. The
  // last four cases have the right length of two, so counting entries is not enough: the validator
  // must also check the family, repeats, and that the index exists. Aircraft has no family entry
  // at all, which must be refused without a lookup failure.
  const Case cases[] = {
      {"too few", {{RulesTypeFamily::Building, 0}}},
      {"too many", {{RulesTypeFamily::Building, 0}, {RulesTypeFamily::Vehicle, 0}, {RulesTypeFamily::Vehicle, 0}}},
      {"not techno", {{RulesTypeFamily::Building, 0}, {RulesTypeFamily::Warhead, 0}}},
      {"repeated", {{RulesTypeFamily::Building, 0}, {RulesTypeFamily::Building, 0}}},
      {"past the end", {{RulesTypeFamily::Building, 0}, {RulesTypeFamily::Vehicle, 1}}},
      {"no entry", {{RulesTypeFamily::Building, 0}, {RulesTypeFamily::Aircraft, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NativeRulesRegistryState copy = r;
    copy.techno_type_order = c.order;
    EXPECT_EQ(saved_message(copy.validate_techno_type_order()), message);
  }
  // The states are copied into a vector so they can be indexed. They follow the techno order,
  // which puts the vehicle second because it was added second.
  std::vector<TechnoTypeState> states(r.techno_type_states().begin(), r.techno_type_states().end());
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[1], (TechnoTypeState{"MTNK", ObjectCategory::Vehicle, 255}));
}

TEST(RegistryChecks, Prerequisites) {
  using rules::prerequisite::Prerequisite;
  const OnyxWay way(OnyxWay::mode_of(true));
  NativeRulesRegistryState r(true);
  add(r, RulesTypeFamily::Building, "GAPOWR");
  add(r, RulesTypeFamily::Vehicle, "MTNK");
  EXPECT_TRUE(r.validate_prerequisites());
  // Applies a change to a copy, validates it and returns the message, so r stays valid for the
  // next check.
  auto with = [&](auto&& change) {
    NativeRulesRegistryState copy = r;
    change(copy);
    return saved_message(copy.validate_prerequisites());
  };
  const std::string outside = "Invalid saved Rules state: prerequisite reference is outside its registry";
  const std::string catalog = "Invalid saved Rules state: invalid retained generic prerequisite catalog";
  // An Onyx state without its catalog is refused before any reference can be looked up in it.
  EXPECT_EQ(with([](auto& c) { c.onyx_prerequisites.reset(); }),
            "Invalid saved Rules state: saved prerequisite catalog does not match the saved Onyx mode");
  // There is one building, so index 1 is the first one outside, and the negative index below is
  // just as invalid.
  EXPECT_EQ(
      with([](auto& c) { c.families[RulesTypeFamily::Vehicle][0].prerequisite = {Prerequisite(std::int32_t{1})}; }),
      outside);
  EXPECT_EQ(
      with([](auto& c) { c.families[RulesTypeFamily::Vehicle][0].prerequisite = {Prerequisite(std::int32_t{-1})}; }),
      outside);
  // An unsigned 5 is refused in negatives even though the cold catalog has six groups.
  EXPECT_EQ(with([](auto& c) {
              c.families[RulesTypeFamily::Vehicle][0].techno_combat.prerequisites.negatives = {
                  Prerequisite(std::uint32_t{5})};
            }),
            outside);
  // Pushing a seventh group makes index 6 exist, so the unsigned reference in extra_lists is
  // accepted.
  EXPECT_EQ(with([](auto& c) {
              c.onyx_prerequisites->groups.push_back({"EXTRA", {}, {}});
              c.families[RulesTypeFamily::Vehicle][0].techno_combat.prerequisites.extra_lists = {
                  {Prerequisite(std::uint32_t{6})}};
            }),
            "");
  // The same validator covers other retained techno fields, and a deploy direction of 8 is already
  // too large.
  EXPECT_EQ(with([](auto& c) { c.families[RulesTypeFamily::Vehicle][0].techno_combat.movement.deploy_dir = 8; }),
            "Invalid saved Rules state: invalid retained techno-type extension record");
  // The cold group is named POWER. A change of case alone makes the catalog invalid.
  EXPECT_EQ(with([](auto& c) { c.onyx_prerequisites->groups[0].name = "Power"; }), catalog);
  // GAPOWR exists, but as a building. An alternate has to name the right category as well as the
  // right type, as the accepted case after it shows.
  EXPECT_EQ(with([](auto& c) {
              c.onyx_prerequisites->groups[1].alternates = {{ObjectCategory::Vehicle, "GAPOWR"}};
            }),
            catalog);
  EXPECT_EQ(with([](auto& c) {
              c.onyx_prerequisites->groups[1].alternates = {{ObjectCategory::Building, "GAPOWR"}};
            }),
            "");
}

TEST(RegistryChecks, OutgoingRuntimeFieldsApplyOnlyWhenAllPass) {
  const OnyxWay way(OnyxWay::mode_of(false));
  NativeRulesRegistryState r(false);
  add(r, RulesTypeFamily::Building, "GAPOWR");
  add(r, RulesTypeFamily::Vehicle, "MTNK");
  add(r, RulesTypeFamily::Vehicle, "HTNK");
  add(r, RulesTypeFamily::VoxelAnimation, "VDEBRIS");
  // The reference is taken after the last add, and later renames go through it into r itself, so
  // copies made afterwards see the new name.
  auto& vehicles = r.families[RulesTypeFamily::Vehicle];
  {
    NativeRulesRegistryState copy = r;
    // The tech level entry is valid and the power-up entry is not, since slot 3 does not exist.
    // The tech level must still read 255, which shows that checking is finished before the first
    // write.
    EXPECT_EQ(
        saved_message(copy.consume_outgoing_type_runtime_fields({{ObjectCategory::Vehicle, "MTNK", 3}},
                                                                {{"GAPOWR", 3, "ANIM"}}, {})),
        "Invalid saved Rules state: outgoing PowerUp animation does not identify one exact live BuildingType slot");
    EXPECT_EQ(copy.families[RulesTypeFamily::Vehicle][0].tech_level, 255);
  }
  // MTNK now names two types and HTNK none, so the tech level entry can no longer find a single
  // target.
  vehicles[1].native_stored_id = "MTNK";  // two vehicles share the name
  {
    NativeRulesRegistryState copy = r;
    // This time the tech level entry is the bad one, and the power-up and damage entries must stay
    // unwritten.
    EXPECT_EQ(saved_message(copy.consume_outgoing_type_runtime_fields({{ObjectCategory::Vehicle, "MTNK", 3}},
                                                                      {{"GAPOWR", 1, "ANIM"}}, {{"VDEBRIS", 4}})),
              "Invalid saved Rules state: outgoing TechLevel does not identify one exact live TechnoType");
    EXPECT_EQ(copy.families[RulesTypeFamily::Building][0].building_upgrade.power_up_art[1].normal_name, "");
    EXPECT_EQ(copy.families[RulesTypeFamily::VoxelAnimation][0].voxel_anim_damage, 0);
  }
  // The name has to be put back, because the last call looks for HTNK.
  vehicles[1].native_stored_id = "HTNK";
  // Names are matched with their exact case, so the lower-case spelling finds nothing.
  EXPECT_EQ(saved_message(r.consume_outgoing_type_runtime_fields({}, {}, {{"vdebris", 1}})),
            "Invalid saved Rules state: outgoing VoxelAnim Damage does not identify one exact live VoxelAnimType");
  // A target may appear twice in one list. The entries are applied in order, so VDEBRIS ends with
  // 6 and not 5.
  EXPECT_TRUE(r.consume_outgoing_type_runtime_fields({{ObjectCategory::Vehicle, "HTNK", 4}}, {{"GAPOWR", 2, "POWERUP"}},
                                                     {{"VDEBRIS", 5}, {"VDEBRIS", 6}}));
  EXPECT_EQ(r.families[RulesTypeFamily::Vehicle][1].tech_level, 4);
  EXPECT_EQ(r.families[RulesTypeFamily::Building][0].building_upgrade.power_up_art[2].normal_name, "POWERUP");
  EXPECT_EQ(r.families[RulesTypeFamily::VoxelAnimation][0].voxel_anim_damage, 6);
}

}  // namespace
