// The per-type steps of building a rule set. Each step visits processed
// types in one of three walks (the retail techno order, the four techno
// families, one family) and finds the record of each through the category
// index; an "exact" step also wants the record's name written byte for byte
// as the processed type's. A type without a record is skipped. When two
// types reach one record in a step, the later visit wins.

#include "rules/ruleset/projection.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "rules/native_processing/type_projections.h"
#include "rules/onyx_switch.h"
#include "rules/rules_type_references.h"
#include "util/ascii.h"
#include "util/du2_launch.h"
#include "util/panic.h"

namespace rules::ruleset::projection {

namespace {

using native_processing::processed_layers::ProcessedRulesLayers;
using native_processing::processed_type::family_list;
using native_processing::processed_type::object_category_of;
using native_processing::processed_type::ProcessedType;
using native_processing::processed_type::RulesTypeFamily;
using object_type::ObjectCategory;
using object_type::ObjectType;

// How strictly a found record's spelling is checked. Folded takes whatever record the category
// index returns; Exact also compares the ids byte for byte. If the index answers "tank" with the
// record "TANK", a Folded step applies to it and an Exact step skips it.
enum class Match : std::uint8_t { Exact, Folded };

// The visiting order of techno_walk. Each entry goes through category_of, so a family added here
// must have an object category or the first walk ends in a failed invariant.
constexpr std::array<RulesTypeFamily, 4> kTechnoFamilies = {RulesTypeFamily::Building, RulesTypeFamily::Vehicle,
                                                            RulesTypeFamily::Aircraft, RulesTypeFamily::Infantry};

// The types of one family, or a shared empty list when the registry has none, so callers can loop
// without a null test. The empty vector is static because the returned reference has to outlive
// the call.
const std::vector<ProcessedType>& family(const ProcessedRulesLayers& layers, RulesTypeFamily which) {
  static const std::vector<ProcessedType> kNone;
  const auto* list = family_list(layers.registry().families, which);
  return list == nullptr ? kNone : *list;
}

// Finds a processed type's record by category and stored name. No handle, or a different spelling
// under Exact, is an ordinary miss and gives null. A handle past the end of the objects means the
// index and the table are out of step, which stops the build instead. The pointer leads into
// rules.objects, so a callback that receives it must not add or remove objects.
ObjectType* record(RuleSet& rules, ObjectCategory category, const ProcessedType& type, Match match) {
  const auto handle = rules.category_index.get(static_cast<std::uint32_t>(category), type.native_stored_id);
  if (!handle) return nullptr;
  if (handle->index >= rules.objects.size())
    util::invariant_failed("a type handle indexes the rule set's object types");
  ObjectType& found = rules.objects[handle->index];
  if (match == Match::Exact && found.id != type.native_stored_id) return nullptr;
  return &found;
}

// For callers that already know the family is a techno family; one without an object category is a
// programming error here. A walk over all families, such as the armour step, has to test
// object_category_of itself.
ObjectCategory category_of(RulesTypeFamily which) {
  const auto category = object_category_of(which);
  if (!category) util::invariant_failed("TechnoType family");
  return *category;
}

// One family's types in list order.
template <class F>
void family_walk(RuleSet& rules, const ProcessedRulesLayers& layers, RulesTypeFamily which, Match match, F&& apply) {
  // Resolved before the loop, so a wrong family fails even when its list is empty.
  const ObjectCategory category = category_of(which);
  for (const ProcessedType& type : family(layers, which)) {
    if (ObjectType* found = record(rules, category, type, match)) apply(*found, type);
  }
}

// The four techno families, each in list order.
template <class F>
void techno_walk(RuleSet& rules, const ProcessedRulesLayers& layers, Match match, F&& apply) {
  // The callable is passed on as an lvalue, not forwarded, because the same one serves all four
  // families and must not be moved from after the first.
  for (const RulesTypeFamily which : kTechnoFamilies) family_walk(rules, layers, which, match, apply);
}

// The retail techno order.
template <class F>
void order_walk(RuleSet& rules, const ProcessedRulesLayers& layers, Match match, F&& apply) {
  // Each order entry is a family and an index into that family's list, so the families can
  // interleave: (Infantry, 0) followed by (Building, 2) visits the first infantry type and then
  // the third building. An entry without an object category or with an index past its list is a
  // broken registry and fails, while a valid type that merely lacks a record is skipped.
  const auto& state = layers.registry();
  for (const auto& [which, index] : state.techno_type_order) {
    const std::optional<ObjectCategory> category = object_category_of(which);
    if (!category) util::invariant_failed("global member is a TechnoType");
    const auto* list = family_list(state.families, which);
    if (list == nullptr || index >= list->size()) {
      util::invariant_failed("a techno order entry names an allocated type of its family");
    }
    const ProcessedType& type = (*list)[index];
    if (ObjectType* found = record(rules, *category, type, match)) apply(*found, type);
  }
}

// The warhead counterpart of record(), with two differences: a handle past the end counts as no
// record instead of a failed invariant, and the spelling is not compared, so a caller that needs
// an exact name must check it.
warhead_type::WarheadType* warhead_record(RuleSet& rules, std::string_view name) {
  const auto handle = rules.warhead_handle(name);
  if (!handle || handle->index >= rules.warheads.size()) return nullptr;
  return &rules.warheads[handle->index];
}

// Joins the fixed slots and the extra ones into one list. Empty slots are kept as empty optionals,
// because a weapon's position is its slot number: the first extra weapon lands at index
// kWeaponSlotCount even when the slots before it are unset.
std::vector<std::optional<std::string>> slot_list(
    const std::array<std::optional<std::string>, native_processing::processed_type::kWeaponSlotCount>& slots,
    const std::vector<std::optional<std::string>>& extra) {
  std::vector<std::optional<std::string>> out(slots.begin(), slots.end());
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

// The factory kinds that build buildings, infantry, vehicles and aircraft.
bool is_factory_building(const ObjectType& type) {
  // The factory number is read for buildings alone; on a record of another category it has no say.
  if (type.category != ObjectCategory::Building) return false;
  const std::int32_t factory = type.building_services.factory;
  return factory == 3 || factory == 7 || factory == 16 || factory == 40;
}

}  // namespace

}  // namespace rules::ruleset::projection

namespace rules::ruleset {

// Replaces the construction yard list and brings the flag of every object in line with it. Names
// are compared without regard to letter case, so "Yard" marks the object "YARD". The flag is
// assigned and not just set, so an object absent from the new list loses a flag it had before.
// Changing build_const directly would leave the flags stale.
void RuleSet::set_build_const_types(std::vector<std::string> names) {
  std::unordered_set<std::string> upper;
  for (const std::string& name : names) upper.insert(util::ascii::uppercase(name));
  for (object_type::ObjectType& type : objects) {
    type.building_services.construction_yard = upper.contains(util::ascii::uppercase(type.id));
  }
  // Moved last, since the names are still read above. The stored list keeps the given spelling,
  // order and duplicates; the folded set serves the comparison alone.
  build_const = std::move(names);
}

}  // namespace rules::ruleset

namespace rules::ruleset::projection {

// Threat coefficients, weapon slots and insignia, applied to records of the exact name. The two
// lists of weapon names are replaced as a whole, so nothing from an earlier reading of the slots
// remains in them.
void project_first_type_block(RuleSet& rules, const ProcessedRulesLayers& layers) {
  order_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.threat_coefficients = processed.threat_coefficients;
  });
  techno_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    const auto& slots = processed.weapon_slots;
    type.projected.turret_count = slots.turret_count;
    type.projected.weapon_count = slots.weapon_count;
    // Both lists are built the same way, so one slot number addresses the normal weapon and its
    // elite counterpart.
    type.weapon_names = slot_list(slots.base, slots.extra_base);
    type.elite_weapon_names = slot_list(slots.elite, slots.extra_elite);
    ObjectType::bind_weapon_offsets(type, slots.offsets);
  });
  // Without this launch mode the field is not touched and keeps the value the record already had.
  if (util::du2_launch::enabled()) {
    family_walk(rules, layers, RulesTypeFamily::Building, Match::Exact,
                [](ObjectType& type, const ProcessedType& processed) {
                  type.projected.du2_base_defense = processed.du2_base_defense;
                });
  }
  techno_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.onyx_insignia = processed.onyx_insignia;
  });
}

// Lays the registry's global values over the rule set by plain assignment. Nothing tests whether a
// key was present, so the registry's value replaces whatever an earlier reader stored, and a
// reader of the same field that ran afterwards would undo it. The state is const and is copied
// from, which leaves it whole for the later steps.
void project_global_overlay(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const auto& state = layers.registry();
  auto& general = rules.general;
  general.difficulty_rows = state.rules_difficulty_rows;
  general.spotlight = state.rules_spotlight;
  general.gravity = state.rules_gravity;
  general.wind_direction = state.rules_wind_direction;
  general.detail = state.rules_detail;
  general.talk_bubble_time = state.rules_talk_bubble_time;
  general.ion_cannon_damage = state.rules_ion_cannon_damage;
  // Computed from the rate and the step together, so a change to either one needs the terms
  // computed anew.
  general.ambient_change_terms =
      general::ambient_change_terms(state.rules_ambient_change_rate, state.rules_ambient_change_step);
  general.patrol_scan_minutes = state.rules_patrol_scan_minutes;
  general.ai_hate_delays = state.rules_ai_hate_delays;
  general.shroud_grow = state.rules_shroud_grow;
  general.shroud_rate = state.rules_shroud_rate;
  general.fog_rate = state.rules_fog_rate;
  general.drop_zone_radius = state.rules_drop_zone_radius;
  rules.crates = state.rules_crate;
  rules.powerups = state.rules_powerups;
  rules.general_type_lists = state.rules_general_type_lists;
  rules.prism_support = state.rules_prism_support;
  rules.ion_cannon_warhead = state.rules_ion_cannon_warhead;
  rules.ion_blast_anim = state.rules_ion_blast_anim;
  rules.ion_beam_anim = state.rules_ion_beam_anim;
  rules.prism_type = state.rules_prism_type;
  rules.behind = state.rules_behind;
  rules.prerequisite_proc_alternate = state.rules_prerequisite_proc_alternate;
  rules.prerequisite_group_entries = state.rules_prerequisite_lists;
  // A copy for the rule set's readers. project_prerequisite_alternates works from the registry's
  // own record and does not depend on this line.
  rules.onyx_prerequisites = state.onyx_prerequisites;
  rules.building_types = state.rules_building_types;
  rules.select_anim = state.select_anim;
  // The members of combat_damage are set singly, because assigning the whole record would wipe the
  // other values it holds.
  rules.combat_damage.ammo_crate_damage = state.rules_ammo_crate_damage;
  rules.combat_damage.tiberium_explosion_damage = state.rules_tiberium_explosion_damage;
  rules.combat_damage.death_weapon = state.rules_death_weapon;
}

// A second group of registry values, laid over the general rules by the same unconditional
// assignment as in project_global_overlay. The repair values are the exception in source: they
// come from the layers and not from the registry state.
void project_second_global_overlay(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const auto& state = layers.registry();
  auto& general = rules.general;
  general.missile_rot_var = state.rules_missile_rot_var;
  general.missile_safety_altitude = state.rules_safety_altitude;
  general.line_trail_override = state.rules_line_trail_override;
  general.chrono_beam_color = state.rules_chrono_beam_color;
  general.parachute_max_fall_rate = state.rules_parachute_max_fall_rate;
  general.no_parachute_max_fall_rate = state.rules_no_parachute_max_fall_rate;
  general.survivor_divisors = state.rules_survivor_divisors;
  general.maximum_cheer_rate = state.rules_maximum_cheer_rate;
  general.comp_easy_bonus = state.rules_comp_easy_bonus;
  // Bound by position: unit rate, infantry step, infantry rate. The names check nothing, so their
  // order here must follow the order in which repair_service_inputs returns them.
  const auto [unit_rate, infantry_step, infantry_rate] = layers.repair_service_inputs();
  general.infantry_repair_step = infantry_step;
  // The two rates arrive as the raw bits of a double and are wrapped without conversion: the bits
  // 0x3FF0000000000000 mean 1.0, not that large integer. Passing a numeric rate here would give a
  // wrong value.
  general.unit_repair_rate = util::native_x87::NativeF64Bits::from_bits(unit_rate);
  general.infantry_repair_rate = util::native_x87::NativeF64Bits::from_bits(infantry_rate);
  general.class_extra_lights = state.rules_class_extra_lights;
  general.charge_to_drain_ratio = state.rules_charge_to_drain_ratio;
}

// Flattens the alternates of all prerequisite groups into one set of object indexes; which group
// an alternate came from is not kept. The set is cleared before the test for the generic record,
// so a rule set without one ends with no alternates and not with old ones. The indexes point into
// rules.objects, so the objects must keep their order afterwards.
void project_prerequisite_alternates(RuleSet& rules, const ProcessedRulesLayers& layers) {
  rules.onyx_prerequisite_alternates.clear();
  const auto& generic = layers.registry().onyx_prerequisites;
  if (!generic) return;
  for (const auto& group : generic->groups) {
    for (const auto& alternate : group.alternates) {
      const auto handle = rules.category_index.get(static_cast<std::uint32_t>(alternate.category), alternate.id);
      // An alternate that names no known type is left out. The index's answer is taken without
      // comparing the spelling.
      if (handle) rules.onyx_prerequisite_alternates.insert(handle->index);
    }
  }
}

// Copies the animation state, the verses and then the particle to each warhead that has a record.
// Both passes run over the same list in the same order, so when two processed types reach one
// warhead, the later one supplies all of these values.
void project_warhead_states(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const auto& warheads = family(layers, RulesTypeFamily::Warhead);
  for (const ProcessedType& processed : warheads) {
    warhead_type::WarheadType* warhead = warhead_record(rules, processed.native_stored_id);
    if (warhead == nullptr) continue;
    const auto& anim = processed.warhead_anim;
    warhead->anim_list = anim.anim_list;
    warhead->debris_types = anim.debris_types;
    warhead->web = anim.web;
    warhead->conventional = anim.conventional;
    warhead->em_effect = anim.em_effect;
    warhead->sparky = anim.sparky;
    warhead->verses = processed.warhead_verses;
  }
  for (const ProcessedType& processed : warheads) {
    if (warhead_type::WarheadType* warhead = warhead_record(rules, processed.native_stored_id)) {
      warhead->particle = processed.warhead_particle;
    }
  }
}

// Binds the combat, selection, crew, veterancy, production and cloak rules, with two clean-up
// passes between the steps. Their place matters: each pass reads and edits the bound records
// across all objects, so a step that bound the same fields after it would bring back what it had
// cleared.
void project_second_type_block(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const bool onyx = onyx_switch::onyx_way();
  techno_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    ObjectType::bind_onyx_techno_rules(
        type, processed.emp_type, processed.promotion_abilities, processed.self_attach_effect, processed.cloak_allowed,
        processed.turret_rot_override, processed.aircraft_crashable, processed.curtain_modifiers);
  });
  // From here to the end of the function the spelling is no longer compared, so these steps can
  // reach records that the exact step above skips.
  order_walk(rules, layers, Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
    ObjectType::bind_techno_combat_rules(type, processed.techno_combat);
  });
  // Runs for all four techno families. For buildings of the exact name, project_building_states
  // later writes has_spotlight again from the same processed value, whether or not the Onyx way is
  // in force.
  if (onyx) {
    techno_walk(rules, layers, Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
      type.projected.spotlight = processed.spotlight;
      type.behaviour.has_spotlight = processed.building_has_spotlight;
    });
  }
  order_walk(rules, layers, Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.super_weapon_techno = processed.super_weapon_techno;
  });
  order_walk(rules, layers, Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
    ObjectType::bind_selection_group(type, processed.selection_group);
  });
  order_walk(rules, layers, Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
    ObjectType::bind_driver_rules(type, processed.driver);
  });
  order_walk(rules, layers, Match::Folded,
             [](ObjectType& type, const ProcessedType& processed) { type.projected.bounty = processed.bounty; });
  order_walk(rules, layers, Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
    ObjectType::bind_crew_rules(type, processed.crew);
  });
  family_walk(rules, layers, RulesTypeFamily::Building, Match::Folded,
              [](ObjectType& type, const ProcessedType& processed) {
                ObjectType::bind_infiltration_rules(type, processed.infiltration);
              });
  order_walk(rules, layers, Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
    ObjectType::bind_onyx_veterancy(type, processed.veterancy);
  });
  order_walk(rules, layers, Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
    ObjectType::bind_onyx_production(type, processed.production);
  });
  order_walk(rules, layers, Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.onyx_cursors = processed.onyx_cursors;
  });

  // A factory building cannot be a cloning facility nor clone elsewhere.
  std::unordered_set<std::string> factories;
  // The names are gathered in a loop of their own because a cloned_at list can name a building
  // that stands later in the objects. With "BARRACKS" a factory building, the list "Barracks",
  // "Vat" shrinks to "Vat", whichever of the two records comes first.
  for (const ObjectType& type : rules.objects) {
    if (is_factory_building(type)) factories.insert(util::ascii::uppercase(type.id));
  }
  for (ObjectType& type : rules.objects) {
    auto& cloned_at = type.bound.production.cloned_at;
    // Done for every object, since a type of any category can carry the list; the cloning facility
    // flag below is cleared on the factory buildings themselves.
    std::erase_if(cloned_at, [&](const std::string& name) { return factories.contains(util::ascii::uppercase(name)); });
    if (is_factory_building(type)) type.bound.production.cloning_facility = false;
  }

  family_walk(
      rules, layers, RulesTypeFamily::Building, Match::Folded,
      [](ObjectType& type, const ProcessedType& processed) { ObjectType::bind_academy(type, processed.academy); });
  order_walk(rules, layers, Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
    ObjectType::bind_cloak_power_rules(type, processed.cloak_power);
  });

  // A type powered by buildings is no powered unit, and nothing powers it.
  std::unordered_set<std::string> powered;
  // Again two loops, because a powers_unit link can point forwards or backwards in the objects. If
  // "Tank" has a powered_by entry, it stops being a powered unit, and an object whose powers_unit
  // is "TANK" loses that link. The powered_by list itself stays and is what remains in force.
  for (const ObjectType& type : rules.objects) {
    if (!type.bound.cloak_power.powered_by.empty()) powered.insert(util::ascii::uppercase(type.id));
  }
  for (ObjectType& type : rules.objects) {
    if (!type.bound.cloak_power.powered_by.empty()) type.combat.powered_unit = false;
    if (type.powers_unit && powered.contains(util::ascii::uppercase(*type.powers_unit))) type.powers_unit.reset();
  }

  for (const ProcessedType& processed : family(layers, RulesTypeFamily::Warhead)) {
    if (warhead_type::WarheadType* warhead = warhead_record(rules, processed.native_stored_id)) {
      warhead->onyx_combat_rules = processed.onyx_warhead;
    }
  }

  // Armour is written for every family, so this loop goes over the registry's map and not over one
  // of the walks. Families with an object category reach the objects through the index; the
  // remaining ones are looked up among the terrain objects, whose keys are upper-case, and a name
  // not found there is skipped.
  for (const auto& [which, list] : layers.registry().families) {
    const std::optional<ObjectCategory> category = object_category_of(which);
    for (const ProcessedType& processed : list) {
      if (category) {
        if (ObjectType* type = record(rules, *category, processed, Match::Folded)) {
          type->role.armor_id = processed.armor_id;
        }
      } else if (auto it = rules.terrain_object_types.find(util::ascii::uppercase(processed.native_stored_id));
                 it != rules.terrain_object_types.end()) {
        it->second.armor = processed.armor_id;
      }
    }
  }
}

// Lists the weapon states in their order and marks which of them resolve. A weapon resolves when
// its name, in any letter case, belongs to exactly one weapon type and its warhead, if it has one,
// to exactly one warhead type. With "Gun" and "GUN" both allocated the count is 2, so neither
// resolves.
void project_weapon_array(RuleSet& rules, const ProcessedRulesLayers& layers) {
  std::map<std::string, std::size_t> weapons;
  std::map<std::string, std::size_t> warheads;
  for (const ProcessedType& processed : family(layers, RulesTypeFamily::Weapon)) {
    ++weapons[util::ascii::uppercase(processed.native_stored_id)];
  }
  for (const ProcessedType& processed : family(layers, RulesTypeFamily::Warhead)) {
    ++warheads[util::ascii::uppercase(processed.native_stored_id)];
  }
  rules.weapon_type_array.clear();
  for (const auto& state : layers.weapon_states()) {
    // Looking up an unknown name creates it with a count of 0, which is not 1, so a name without a
    // type fails the test just as a duplicate does.
    bool resolves = weapons[util::ascii::uppercase(state.name)] == 1;
    if (state.warhead) resolves = resolves && warheads[util::ascii::uppercase(*state.warhead)] == 1;
    // Unresolved weapons are added too, so a position in this array stays the position in
    // weapon_states.
    rules.weapon_type_array.push_back({std::string(state.name), resolves});
  }
}

// Movement, turret, prerequisite, image and infantry values for records of the exact name,
// followed by the rule set's animation and SHP vehicle tables. Those tables are cleared before
// they are filled, so they hold nothing from an earlier run.
void project_third_type_block(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const bool onyx = onyx_switch::onyx_way();
  // Only vehicles take the speed type from here; records of the other categories keep theirs.
  family_walk(
      rules, layers, RulesTypeFamily::Vehicle, Match::Exact,
      [](ObjectType& type, const ProcessedType& processed) { type.movement.speed_type = processed.unit_speed_type; });
  techno_walk(rules, layers, Match::Exact,
              [](ObjectType& type, const ProcessedType& processed) { type.projected.airstrike = processed.airstrike; });
  techno_walk(rules, layers, Match::Exact,
              [](ObjectType& type, const ProcessedType& processed) { type.projected.recoil = processed.recoil; });
  techno_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.radial_fire_segments = processed.radial_fire_segments;
  });
  techno_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.lepton_mind_control_offset = processed.lepton_mind_control_offset;
  });
  techno_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.prerequisite = processed.prerequisite;
    type.projected.prerequisite_override = processed.prerequisite_override;
  });
  order_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.gunner_turrets = processed.gunner_turrets;
  });
  order_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.is_gattling = processed.is_gattling;
    type.projected.gattling_stages = processed.gattling_stages;
  });
  if (onyx) {
    techno_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
      // Absent owners leave the record as it is. Compare the infantry sequence bank below, where
      // an absent value clears the record's.
      if (processed.factory_owners) ObjectType::project_factory_owners(type, *processed.factory_owners);
    });
    family_walk(rules, layers, RulesTypeFamily::Building, Match::Exact,
                [](ObjectType& type, const ProcessedType& processed) {
                  type.projected.explicit_factory = processed.explicit_factory;
                });
  }
  techno_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    ObjectType::project_image_state(type, processed.object_image);
    type.projected.crush_sound = processed.object_crush_sound;
    processed.techno_references.apply_to(type);
  });
  family_walk(rules, layers, RulesTypeFamily::Aircraft, Match::Exact,
              [](ObjectType& type, const ProcessedType& processed) {
                ObjectType::project_aircraft_trailer(type, processed.aircraft_trailer);
              });
  techno_walk(rules, layers, Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.voxel_shadow_index = processed.voxel_shadow_index;
  });
  family_walk(rules, layers, RulesTypeFamily::Infantry, Match::Exact,
              [](ObjectType& type, const ProcessedType& processed) { type.pips = processed.infantry_pips; });
  family_walk(
      rules, layers, RulesTypeFamily::Infantry, Match::Exact,
      [](ObjectType& type, const ProcessedType& processed) { type.projected.civilian = processed.infantry_civilian; });
  family_walk(rules, layers, RulesTypeFamily::Infantry, Match::Exact,
              [](ObjectType& type, const ProcessedType& processed) {
                type.projected.damage_sparks = processed.infantry_damage_sparks;
              });
  family_walk(rules, layers, RulesTypeFamily::Infantry, Match::Exact,
              [](ObjectType& type, const ProcessedType& processed) { type.infantry_art = processed.infantry_art; });
  family_walk(rules, layers, RulesTypeFamily::Infantry, Match::Exact,
              [](ObjectType& type, const ProcessedType& processed) {
                if (processed.infantry_sequence_bank) {
                  ObjectType::project_infantry_sequence_bank(type, *processed.infantry_sequence_bank);
                } else {
                  // Without this reset an infantry type that has no bank would keep one bound
                  // earlier.
                  type.bound.infantry_sequence_bank.reset();
                }
              });
  family_walk(rules, layers, RulesTypeFamily::Infantry, Match::Exact,
              [](ObjectType& type, const ProcessedType& processed) {
                ObjectType::project_infantry_infiltration(type, processed.infantry_infiltration);
              });

  // Runtime keys: a name keeps itself unless an earlier animation has it
  // in any letter case.
  rules.anim_runtime_keys.clear();
  // The names are taken in list order, duplicates included, because a key depends on the names
  // before it. Of "Boom" and "BOOM" the first keeps its name and the second gets another key, so
  // dropping or sorting names here would change the keys.
  const auto names = native_processing::type_projections::stored_names(layers.registry(), RulesTypeFamily::Animation);
  for (const auto& key : native_processing::type_projections::anim_type_runtime_keys(names)) {
    rules.anim_runtime_keys.insert(util::ascii::uppercase(native_processing::type_projections::key_text(key)));
  }

  // The animation and SHP vehicle states the art installation applies.
  rules.anim_type_read_states.clear();
  // The three animation tables are plain lists that keep the order of the layers and any repeated
  // name.
  for (const auto& [name, reads_art] : layers.anim_type_art_read_states()) {
    rules.anim_type_read_states.emplace_back(std::string(name), reads_art);
  }
  rules.anim_type_image_states.clear();
  for (const auto& [name, state] : layers.anim_type_image_states())
    rules.anim_type_image_states.emplace_back(name, state);
  rules.anim_type_references.clear();
  for (const auto& [name, references] : layers.anim_type_reference_states()) {
    rules.anim_type_references.emplace_back(name, references);
  }
  rules.unit_shp_read_states.clear();
  for (const auto& [name, state] : layers.unit_shp_read_states()) {
    // Unlike the animation lists, this table is keyed by name: a repeated name overwrites the
    // earlier state, so the last one stands.
    rules.unit_shp_read_states.insert_or_assign(std::string(name), state);
  }
}

// The building-only values. The foundation comes first because both the reservation flag and the
// rubble check read it from the record. The Onyx block sits between the exact steps and matches
// names in any letter case.
void project_building_states(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const bool onyx = onyx_switch::onyx_way();
  const auto buildings = [&](Match match, auto&& apply) {
    family_walk(rules, layers, RulesTypeFamily::Building, match, apply);
  };
  buildings(Match::Exact,
            [](ObjectType& type, const ProcessedType& processed) { type.projected.secret_lab = processed.secret_lab; });
  buildings(Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.foundation = processed.building_foundation;
    // Computed from the record itself, so the line above must already have stored the foundation.
    type.projected.base_reservation_eligible = type.base_reservation_writer_eligible();
  });
  if (onyx) {
    buildings(Match::Folded, [](ObjectType& type, const ProcessedType& processed) {
      ObjectType::bind_building_type_ext(type, processed.building_type_ext);
      // Computed a second time because the value from the step before was taken while the
      // extension was still unbound.
      type.projected.base_reservation_eligible = type.base_reservation_writer_eligible();
    });
    // Rubble links must name a building of the same foundation.
    std::map<std::string, foundation::Foundation> foundations;
    // All foundations are collected before any link is checked, since a building can name one that
    // stands later in the objects. If two buildings share a name in different letter case, the
    // first one's foundation counts.
    for (const ObjectType& type : rules.objects) {
      if (type.category == ObjectCategory::Building) {
        foundations.try_emplace(util::ascii::uppercase(type.id), type.projected.foundation);
      }
    }
    // Expects a name already in upper case and gives null for an unknown building. The pointer
    // leads into the map, which no longer changes while the links are being completed.
    const auto lookup = [&](std::string_view upper) -> const foundation::Foundation* {
      const auto it = foundations.find(std::string(upper));
      return it == foundations.end() ? nullptr : &it->second;
    };
    for (ObjectType& type : rules.objects) {
      if (type.category != ObjectCategory::Building) continue;
      type.bound.building_type_ext.complete_initialization(type.id, type.projected.foundation, lookup);
    }
  }
  // Applied with or without the Onyx way, so for buildings of the exact name this is the value
  // that stays.
  buildings(Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.behaviour.has_spotlight = processed.building_has_spotlight;
  });
  buildings(Match::Exact,
            [](ObjectType& type, const ProcessedType& processed) { type.projected.light = processed.building_light; });
  buildings(Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.upgrade = processed.building_upgrade;
  });
  buildings(Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.extra_power = processed.building_extra_power;
  });
  buildings(Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.target_coord_offset = processed.building_target_coord_offset;
  });
  buildings(Match::Exact, [](ObjectType& type, const ProcessedType& processed) {
    type.projected.half_damage_smoke_location1 = processed.building_half_damage_smoke_location1;
    type.projected.half_damage_smoke_location2 = processed.building_half_damage_smoke_location2;
  });
}

// Projectiles, super weapons and voxel animations, then the registry's type references and the
// electrocution animation. These families have no object category, so each is matched by its own
// lookup and not by the walks above.
void project_other_families(RuleSet& rules, const ProcessedRulesLayers& layers) {
  const bool onyx = onyx_switch::onyx_way();
  // Null when the name has no handle or the handle lies past the end; the passes below skip such a
  // projectile. The spelling is not compared.
  const auto projectile = [&](const ProcessedType& processed) -> projectile_type::ProjectileType* {
    const auto handle = rules.projectile_handle(processed.native_stored_id);
    if (!handle || handle->index >= rules.projectiles.size()) return nullptr;
    return &rules.projectiles[handle->index];
  };
  const auto& projectiles = family(layers, RulesTypeFamily::Projectile);
  for (const ProcessedType& processed : projectiles) {
    if (auto* found = projectile(processed)) {
      projectile_type::ProjectileArtState::apply_to(processed.projectile_art, processed.object_image, *found);
    }
  }
  for (const ProcessedType& processed : projectiles) {
    if (auto* found = projectile(processed)) {
      found->shrapnel_weapon = processed.shrapnel_weapon;
      found->airburst_weapon = processed.airburst_weapon;
    }
  }

  // Every super weapon of the name takes the values, one pass per step.
  const auto& super_weapons = family(layers, RulesTypeFamily::SuperWeapon);
  // Compares the record's own name and not the key it is listed under, and does not stop at the
  // first match: two entries whose records share a name both take the values. If two processed
  // types have that name, the later one wins within the step.
  const auto each_super_weapon = [&](auto&& apply) {
    for (const ProcessedType& processed : super_weapons) {
      for (auto& [listed, record] : rules.super_weapons) {
        if (util::ascii::equals_ignore_case(record.name, processed.native_stored_id)) apply(record, processed);
      }
    }
  };
  using superweapon_type::SuperWeaponType;
  each_super_weapon([](SuperWeaponType& record, const ProcessedType& processed) {
    record.weapon_type = processed.super_weapon_weapon;
    record.aux_building = processed.super_weapon_aux_building;
  });
  each_super_weapon([](SuperWeaponType& record, const ProcessedType& processed) {
    record.building_requirements = processed.super_weapon_building_requirements;
  });
  if (onyx) {
    each_super_weapon([](SuperWeaponType& record, const ProcessedType& processed) {
      record.presentation = processed.super_weapon_presentation;
    });
    family_walk(rules, layers, RulesTypeFamily::Building, Match::Folded,
                [](ObjectType& type, const ProcessedType& processed) {
                  ObjectType::project_additional_super_weapons(type, processed.additional_super_weapons);
                });
  }
  each_super_weapon(
      [](SuperWeaponType& record, const ProcessedType& processed) { record.hunter_seeker = processed.hunter_seeker; });
  each_super_weapon(
      [](SuperWeaponType& record, const ProcessedType& processed) { record.unit_delivery = processed.unit_delivery; });
  each_super_weapon([](SuperWeaponType& record, const ProcessedType& processed) {
    // Three cases. Existing settings have just their warhead replaced, even by an empty one, and
    // keep the rest. Without settings, a processed warhead creates them, with 0 as the second
    // value. With neither, the record stays without settings, so their presence still tells that
    // something was given.
    if (record.generic_warhead) {
      record.generic_warhead->warhead = processed.generic_super_weapon_warhead;
    } else if (processed.generic_super_weapon_warhead) {
      record.generic_warhead = superweapon_type::GenericWarheadSettings{processed.generic_super_weapon_warhead, 0};
    }
  });

  for (const ProcessedType& processed : family(layers, RulesTypeFamily::VoxelAnimation)) {
    for (auto& type : rules.voxel_anim_types) {
      if (!util::ascii::equals_ignore_case(type.name, processed.native_stored_id)) continue;
      processed.voxel_anim_references.apply_to(type);
      type.damage = processed.voxel_anim_damage;
      // The first record of the name alone takes the values, in contrast to the super weapons
      // above, where all of them do.
      break;
    }
  }

  // Gets the whole rule set and runs after the type steps, so where it writes a field that they
  // also write, its value stands.
  layers.registry().rules_type_references.apply_to(rules);

  // The electrocution animation: the Onyx key's animation, else the first
  // animation named ELECTRO, else the second animation.
  if (onyx) {
    const auto names = native_processing::type_projections::stored_names(layers.registry(), RulesTypeFamily::Animation);
    // The text is copied into a string of its own because the key is local to this call. No key at
    // the index gives no value, which lets the search below go on.
    const auto key_at = [&](std::size_t index) -> std::optional<std::string> {
      const auto key = native_processing::type_projections::anim_type_runtime_key(names, index);
      if (!key) return std::nullopt;
      return std::string(native_processing::type_projections::key_text(*key));
    };
    std::optional<std::string> chosen = layers.registry().onyx_global_controls.general.infantry_electrocuted;
    // Skipped when the Onyx key already gave a name. The runtime key is taken and not the listed
    // name, since the two differ for a repeated name. For "A", "B", "Electro" the choice is the
    // key at index 2.
    for (std::size_t i = 0; !chosen && i < names.size(); ++i) {
      if (util::ascii::equals_ignore_case(names[i], "ELECTRO")) chosen = key_at(i);
    }
    // Indexes count from zero, so this is the second animation: for "A", "B" it is the key of "B".
    if (!chosen) chosen = key_at(1);
    // If nothing was found, the entry read earlier stays. The other death kinds are not touched in
    // either case.
    if (chosen) rules.general.infantry_death_anims[general::kElectrocutedDeathKind] = std::move(chosen);
  }
}

}  // namespace rules::ruleset::projection
