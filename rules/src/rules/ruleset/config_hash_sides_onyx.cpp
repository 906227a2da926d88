// The digest's sections of countries, sides and Helios, and of the build
// marker, the Onyx per-type maps, armour and terrain objects.

#include "rules/ruleset/config_hash_sections.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace rules::ruleset::config_hash::digest_sections {

namespace {

// True as soon as one global departs from the values compared here: no armor multiplier, yellow at
// one half, red at one quarter, both pip triplets all -1 and neither optional set. The shield
// section below opens on this result even when no shield type exists. A field added to the globals
// belongs in this test as well as in the fold, or a change to that field alone would go unnoticed
// in a rule set without shields.
bool shield_globals_differ(const helios_shields::ShieldGlobals& g) {
  const helios_shields::PipTriplet unset{-1, -1, -1};
  // The two conditions are compared by bit pattern, so a value a single bit away from a half or a
  // quarter already counts as a difference.
  return g.apply_armor_mult || g.condition_yellow.bits() != helios_shields::ShieldGlobals::kHalf.bits() ||
         g.condition_red.bits() != helios_shields::ShieldGlobals::kQuarter.bits() || g.pips != unset ||
         g.pips_building != unset || g.pips_background.has_value() || g.pips_building_empty.has_value();
}

// A radiation type's fields in declaration order.
void fold_radiation_type(StateHasher& h, const helios_radiation::RadiationType& t) {
  // The tuple holds references, so no field is copied. Its order is the order in which the values
  // reach the hasher, so moving a name in this list changes the digest of a rule set that has
  // radiation types.
  rules_hash_entries::fold_value(
      h, std::tie(t.name, t.duration_multiple, t.application_delay, t.application_delay_building,
                  t.building_damage_max_count, t.level_max, t.level_delay, t.light_delay, t.level_factor,
                  t.light_factor, t.tint_factor, t.color, t.site_warhead, t.site_warhead_detonate,
                  t.site_warhead_detonate_full, t.has_owner, t.has_invoker));
}

// A per-type map over the types that pass `test`, under `tag`, only when
// some type passes.
template <class Test, class Value>
void write_tagged_map(const RuleSet& rules, DigestSink& sink, std::string_view tag, Test&& test, Value&& value) {
  // The keys are gathered before the tag is written, because a map without entries must leave no
  // trace at all, neither tag nor count. A rule set that does not use a rule family therefore
  // keeps its digest when that family's map is added.
  const auto entries = per_type_keys(rules, test);
  if (entries.empty()) return;
  sink.tag(tag);
  write_per_type_map(sink.hasher, entries, value);
}

// The Onyx per-type rule maps after the terrain objects.
void feed_onyx_type_rules(const RuleSet& rules, DigestSink& sink) {
  // This is a reference to the sink's own hasher, so the direct writes below and those made
  // through write_tagged_map land in one stream, in the order of the statements. Moving a block
  // moves its bytes.
  StateHasher& h = sink.hasher;
  namespace entries = rules_hash_entries;
  // The trailing return type on the second lambda makes it hand out a reference to the record
  // inside the type. With plain return type deduction it would copy the record for each entry.
  write_tagged_map(
      rules, sink, "onyx-bounty-rules-v1",
      [](const ObjectType& t) { return entries::has_bounty_entry(t.projected.bounty); },
      [](const ObjectType& t) -> const auto& { return t.projected.bounty; });
  write_tagged_map(
      rules, sink, "onyx-driver-rules-v1",
      [](const ObjectType& t) {
        // Any one of the three is enough to list a type, but the value lambda writes all three. A
        // type listed for a thief sound alone thus also writes its default driver rules, which
        // keeps the shape of each entry the same.
        return t.driver_rules() != onyx_driver::DriverTypeRules{} || t.vehicle_thief_sound(0).has_value() ||
               t.vehicle_thief_sound(1).has_value();
      },
      [](const ObjectType& t) {
        return std::tie(t.driver_rules(), t.vehicle_thief_sound(0), t.vehicle_thief_sound(1));
      });
  // The test asks whether an override is present, not what it says, so an override that repeats
  // the usual behaviour is still listed. It also guards the dereference in the value lambda, which
  // is applied to the types that passed.
  write_tagged_map(
      rules, sink, "onyx-aircraft-crashable-v1",
      [](const ObjectType& t) { return t.aircraft_crashable_override().has_value(); },
      [](const ObjectType& t) { return *t.aircraft_crashable_override(); });
  write_tagged_map(
      rules, sink, "onyx-curtain-modifiers-v1",
      [](const ObjectType& t) {
        // This is the bit pattern of the double 1.0: sign 0, exponent field 0x3FF, which is the
        // bias 1023 and so 2^0, and a zero fraction. A type is listed once either of its two
        // modifiers is not exactly that, and then both are written.
        constexpr std::uint64_t kOne = 0x3FF0000000000000ull;
        return t.onyx_curtain_modifiers()[0].bits() != kOne || t.onyx_curtain_modifiers()[1].bits() != kOne;
      },
      [](const ObjectType& t) -> const auto& { return t.onyx_curtain_modifiers(); });
  write_tagged_map(
      rules, sink, entries::kCloakPowerRulesTag,
      [](const ObjectType& t) { return t.cloak_power() != onyx_cloak_power::CloakPowerTypeRules{}; },
      [](const ObjectType& t) -> const auto& { return t.cloak_power(); });
  write_tagged_map(
      rules, sink, entries::kProductionRulesTag,
      [](const ObjectType& t) { return t.onyx_production() != onyx_production::ProductionTypeRules{}; },
      [](const ObjectType& t) -> const auto& { return t.onyx_production(); });

  const native_processing::onyx_rules_ext::OnyxGlobalControls& globals = rules.onyx_globals;
  // Gathered here rather than through write_tagged_map because a global value can open this
  // section too. With no such type but a non-zero flash timer, the tag is followed by an empty map
  // and then the timer.
  const auto veterans = per_type_keys(rules, [](const ObjectType& t) {
    return t.onyx_veterancy() != onyx_veterancy::VeterancyTypeRules{} ||
           t.academy() != onyx_veterancy::AcademyTypeRules{};
  });
  if (!veterans.empty() || globals.veterancy.veteran_flash_timer_ != 0) {
    sink.tag(entries::kVeterancyRulesTag);
    write_per_type_map(h, veterans, [](const ObjectType& t) { return std::tie(t.onyx_veterancy(), t.academy()); });
    // This takes the stored field that the condition above tested. The fold of the global controls
    // writes what the accessor returns instead, so the two writes are separate inputs to the
    // digest.
    h.write_i32(static_cast<std::int32_t>(globals.veterancy.veteran_flash_timer_));
  }

  const auto extended = per_type_keys(
      rules, [](const ObjectType& t) { return t.building_type_ext() != onyx_building_type::BuildingTypeExtRules{}; });
  // Global building rules that differ from their defaults open the section on their own. They are
  // written whenever it opens, so a section opened by a type alone still ends with the default
  // globals.
  if (!extended.empty() || globals.building != native_processing::onyx_rules_ext::BuildingGlobalRules{}) {
    sink.tag("onyx-building-type-ext-rules-v1");
    write_per_type_map(h, extended, [](const ObjectType& t) -> const auto& { return t.building_type_ext(); });
    fold_form(h, globals.building);
  }

  write_tagged_map(
      rules, sink, "onyx-survivor-rules-v1",
      [](const ObjectType& t) { return t.crew_rules() != onyx_crew::CrewTypeRules{}; },
      [](const ObjectType& t) -> const auto& { return t.crew_rules(); });

  // From here on nothing is conditional: the tag, the spark animation, a map over all types and
  // the warhead list are written even if every value is a default.
  sink.tag("onyx-emp-rules-v1");
  // The pointer is dereferenced at once, so type_references must know this name by the time the
  // digest is taken.
  hash_value(h, *rules.type_references.pointer("EMPulseSparkles"));
  write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) {
    // std::tie accepts lvalues only, so the three accessors have to return references into the
    // type. Changing one to return by value would stop this from compiling, and the same holds for
    // the other ties in this function.
    return std::tie(t.emp_rules(), t.promotion_abilities(), t.self_attach_effect(), t.bound.cloak_allowed);
  });
  // Each warhead gets an entry, including those without Onyx combat rules, for which the null
  // pointer becomes an empty optional. That keeps a warhead without rules distinct from one whose
  // rules are all defaults.
  std::vector<std::pair<std::string_view, std::optional<const onyx_warhead::OnyxWarheadRules*>>> warhead_rules;
  warhead_rules.reserve(rules.warheads.size());
  for (const warhead_type::WarheadType& warhead : rules.warheads) {
    const onyx_warhead::OnyxWarheadRules* combat = warhead.onyx_combat();
    warhead_rules.emplace_back(warhead.name, combat != nullptr ? std::optional(combat) : std::nullopt);
  }
  const auto sorted = entries::by_upper_id(warhead_rules);
  // The count comes from the keyed result and not from the warhead list, so it agrees with the
  // number of entries the loop writes.
  h.write_u64(sorted.size());
  for (const auto& [id, combat] : sorted) {
    write_string(h, id);
    // The flag tells the reader of the stream whether fields follow. A warhead without rules
    // contributes its ID and a 0, one with rules its ID, a 1 and then the folded record.
    h.write_i64(combat ? 1 : 0);
    // The first dereference opens the optional, the second follows the pointer it holds.
    if (combat) fold_form(h, **combat);
  }
}

// The Onyx global controls in their ordered form.
void fold_onyx_global_controls(StateHasher& h, const native_processing::onyx_rules_ext::OnyxGlobalControls& g) {
  // Reals go in as their raw bits, so no rounding or formatting can make two different values look
  // alike.
  const auto real = [&h](const auto& value) { h.write_u64(value.bits()); };
  // The values carry no names in the stream, so their order and width are the whole format.
  // Swapping two of these statements, or writing a value at another width, changes the digest of
  // each rule set for which Onyx plays.
  h.write_i32(g.phase);
  hash_value(h, g.hunter_seeker_buildings);
  hash_value(h, g.allow_bypass_build_limit);
  // An optional mission is a flag and then, only if given, the value. Unset writes a single 0;
  // mission 5 writes a 1 followed by 5 as 16 bits.
  h.write_i64(g.emp_ai_recover_mission ? 1 : 0);
  if (g.emp_ai_recover_mission) h.write_u16(static_cast<std::uint16_t>(*g.emp_ai_recover_mission));
  hash_value(h, g.type_select_use_deploy);
  hash_value(h, g.chrono_infantry_crush);
  h.write_i32(g.random_crate_money);
  hash_value(h, g.repair_stop_on_insufficient_funds);
  hash_value(h, g.bounty.enablers);
  hash_value(h, g.cloak_power.cloak_height_);
  // The length goes ahead of the elements because another list of reals follows directly. Without
  // the two lengths, lists {a} and {b, c} would feed the same bytes as {a, b} and {c}.
  h.write_u64(g.cloak_power.deactivate_dim_.size());
  for (const auto& dim : g.cloak_power.deactivate_dim_) real(dim);
  h.write_u64(g.cloak_power.speak_delay.size());
  for (const auto& delay : g.cloak_power.speak_delay) real(delay);
  hash_value(h, g.warhead.damage_air_consider_bridges);
  hash_value(h, g.warhead.iron_curtain_flash);
  h.write_i32(g.veterancy.veteran_flash_timer());
  real(g.techno_combat.berserk_rof_multiplier);
  hash_value(h, g.techno_combat.auto_repel_ai);
  hash_value(h, g.techno_combat.auto_repel_player);
  fold_form(h, g.building);
  const auto& tiberium = g.tiberium;
  hash_value(h, tiberium.damage_enabled);
  hash_value(h, tiberium.heal_enabled);
  hash_value(h, tiberium.explosive_warhead);
  hash_value(h, tiberium.explosive_anim);
  h.write_i32(tiberium.overlay_explode_threshold);
  const auto& pod = g.drop_pod;
  hash_value(h, pod.trailer);
  // The pod types are counted for the same reason: each contributes a category and an ID, and the
  // count marks where the list ends and the minimum begins.
  h.write_u64(pod.types.size());
  for (const auto& type : pod.types) {
    hash_value(h, type.category);
    hash_value(h, type.id);
  }
  h.write_i32(pod.minimum);
  h.write_i32(pod.maximum);
  hash_value(h, pod.locomotor.anims);
  hash_value(h, pod.locomotor.weapon);
  h.write_i32(pod.locomotor.height);
  h.write_i32(pod.locomotor.speed);
  real(pod.locomotor.angle);
  hash_value(h, pod.locomotor.puff);
  hash_value(h, pod.locomotor.atmosphere_entry);
  const auto& firestorm = g.firestorm;
  hash_value(h, firestorm.active_anim_);
  hash_value(h, firestorm.idle_anim_);
  hash_value(h, firestorm.ground_anim);
  hash_value(h, firestorm.air_anim);
  hash_value(h, firestorm.warhead_);
  real(firestorm.damage_coefficient_);
  const auto& general = g.general;
  hash_value(h, general.infantry_electrocuted);
  hash_value(h, general.can_make_stuff_up);
  hash_value(h, general.enemy_insignia);
  hash_value(h, general.enemy_wrench);
  hash_value(h, general.team_retaliate);
  hash_value(h, general.hunter_seeker);
  hash_value(h, general.message_silos_needed);
  hash_value(h, general.disk_laser_anim_enabled);
  hash_value(h, general.units_unsellable);
  hash_value(h, general.start_in_multiplayer_unit_cost);
  hash_value(h, general.ai_friendly_distance_);
  hash_value(h, g.forest_fire.tree_fire);
  real(g.forest_fire.tree_flammability);
}

}  // namespace

// Countries, sides and Helios.
void feed_country_side_helios(const RuleSet& rules, DigestSink& sink) {
  StateHasher& h = sink.hasher;

  // Onyx has a second block further down. Joining the two would move the Zavido and Helios
  // sections that lie between them, and so change the digest of a rule set where those play as
  // well.
  if (rules.onyx_plays) {
    sink.tag("onyx-country-powerplants-v1");
    // The lambda returns the address of a record inside the country, so the entries borrow from
    // the rule set and are used up within this statement.
    write_named(h, country_entries(rules, [](const CountryRecord& r) { return &r.veterancy.onyx.power_plants; }));
    sink.tag("onyx-country-paradrop-v1");
    write_named(h, country_entries(rules, [](const CountryRecord& r) { return &r.paradrop; }));
  }

  if (rules.zavido_plays) {
    sink.tag("zavido-infantry-flh-v1");
    // Every infantry type crawls but the fearless ones, whatever its tables.
    const auto crawls = [](const ObjectType& t) {
      return t.category == ObjectCategory::Infantry && !t.combat.fearless;
    };
    // All infantry that crawls is listed, even with empty offsets. The two tables are returned by
    // value as one array, the ordinary crawling offsets first and the elite ones second.
    write_upper_id_list(h, rules.objects, crawls, [](const ObjectType& t) {
      const auto& offsets = t.bound.weapon_offsets;
      return std::array{offsets.crawling, offsets.elite_crawling};
    });
  }

  if (rules.helios_plays) {
    // Both Helios sections here are written as soon as Helios plays, whether or not the values
    // differ from their defaults.
    sink.tag("helios-parallel-ai-queues-v1");
    rules.parallel_ai_queues.hash_state(h);
    const general::GeneralRules& general = rules.general;
    sink.tag("helios-self-heal-v1");
    hash_value(h, general.infantry_gain_self_heal_cap);
    hash_value(h, general.units_gain_self_heal_cap);
    hash_value(h, general.gain_self_heal_allow_multiplay_passive);
    hash_value(h, general.gain_self_heal_from_player_control);
    hash_value(h, general.gain_self_heal_from_allies);
    // The map runs over all types, so one that gains no self-heal still appears by ID. It follows
    // the five globals without a tag of its own.
    write_upper_id_list(h, rules.objects, every_type,
                        [](const ObjectType& t) { return t.behaviour.self_heal_gain_type; });
  }

  if (rules.onyx_plays) {
    // This tag has no values of its own; the next tag follows at once. The sides themselves are
    // written at the end of this block.
    sink.tag("onyx-side-defaults-v1");
    sink.tag("onyx-super-availability-v1");
    std::vector<std::pair<std::string_view, const superweapon_type::OnyxSuperWeaponMetadata*>> metadata;
    // The binding is a reference into the map, so the address taken here stays valid after the
    // loop step ends, as long as the rule set is not changed.
    for (const auto& [name, record] : rules.super_weapon_metadata) metadata.emplace_back(name, &record);
    const auto by_id = rules_hash_entries::stored_id_map(metadata);
    h.write_u64(by_id.size());
    for (const auto& [name, record] : by_id) {
      write_string(h, name);
      // Seven parts of the metadata record are folded in this order. A part added to the record
      // reaches the digest only once it is added to this list.
      fold_form(h, std::tie(record->charge(), record->influence(), record->launch(), record->native_auxiliary(),
                            record->building_requirements(), record->targeting(), record->availability()));
    }
    sink.tag("onyx-weapon-ammo-v1");
    // The names are views into the weapons, which is sound because the rule set is constant for
    // the whole call. Each weapon is listed, whatever its ammo.
    std::vector<std::pair<std::string_view, std::int32_t>> ammo;
    ammo.reserve(rules.weapons.size());
    for (const weapon_type::WeaponType& weapon : rules.weapons) ammo.emplace_back(weapon.name, weapon.ammo);
    rules_hash_entries::fold_named_entries(h, rules_hash_entries::by_upper_id(ammo));
    // The types' additional super weapons, in rule set order.
    std::vector<std::pair<std::string_view, const std::vector<std::string>*>> additional;
    for (const ObjectType& type : rules.objects) {
      // Types with an empty list are left out. The rest go to write_named as collected, unlike the
      // ammo above, which is keyed by upper-case ID first.
      if (!type.additional_super_weapons().empty()) additional.emplace_back(type.id, &type.additional_super_weapons());
    }
    write_named(h, additional);
    hash_value(h, rules.allocated_sides());
    fold_form(h, rules.registry.side_extensions);
  }

  if (rules.helios_plays) {
    // The types fold `building_damage_max_count` as well, which the
    // simulation reads.
    sink.tag("helios-radiation-types-v2");
    // The radiation types are written in list order behind their count, with no sorting, so the
    // same types listed in another order give another digest.
    h.write_u64(rules.radiation_types.types.size());
    for (const helios_radiation::RadiationType& type : rules.radiation_types.types) fold_radiation_type(h, type);
    // The globals end with `building_damage_max_count`, which the simulation
    // reads as well.
    sink.tag("helios-radiation-globals-v2");
    const sections::RadiationRules& radiation = rules.radiation;
    hash_value(h, radiation.use_global_application_delay);
    // The six integers are written in the order of this braced list, each as 32 bits. The list
    // order is therefore part of the format, just like the order of the statements around it.
    for (const std::int32_t value :
         {radiation.duration_multiple, radiation.application_delay, radiation.application_delay_building,
          radiation.level_max, radiation.level_delay, radiation.light_delay}) {
      h.write_i32(value);
    }
    hash_value(h, radiation.level_factor);
    h.write_i32(radiation.light_factor);
    h.write_i32(radiation.tint_factor);
    hash_value(h, radiation.site_warhead_detonate);
    hash_value(h, radiation.site_warhead_detonate_full);
    // The colour takes three single bytes, red, green and blue, not one packed value.
    h.write_u8(radiation.color.red);
    h.write_u8(radiation.color.green);
    h.write_u8(radiation.color.blue);
    hash_value(h, radiation.has_owner);
    hash_value(h, radiation.has_invoker);
    h.write_i32(radiation.building_damage_max_count);
    std::vector<rules_hash_entries::RadiationEntry> weapons;
    weapons.reserve(rules.weapons.size());
    for (const weapon_type::WeaponType& weapon : rules.weapons) {
      // A weapon without a radiation type keeps an empty optional, so its level is still written
      // and it stays distinct from a weapon that names a type. All weapons are listed, also those
      // that do not radiate.
      weapons.emplace_back(weapon.name,
                           weapon.rad_type ? std::optional<std::string_view>(*weapon.rad_type) : std::nullopt,
                           weapon.rad_level);
    }
    // The sort works in place and has to come before the loop below, which writes the entries as
    // they stand.
    rules_hash_entries::sort_radiation_entries(weapons);
    h.write_u64(weapons.size());
    for (const auto& [name, type, level] : weapons) {
      write_string(h, name);
      hash_value(h, type);
      h.write_i32(level);
    }
  }

  const helios_shields::ShieldGlobals& shields = rules.shield_globals;
  // An object can name a shield type even when the list of shield types is empty, and that alone
  // must show in the digest.
  const bool names_shield =
      std::ranges::any_of(rules.objects, [](const ObjectType& t) { return t.behaviour.shield_type.has_value(); });
  // The content decides here, not helios_plays: shield types, changed globals or one object that
  // names a shield each open the section, whether Helios plays or not.
  if (!rules.shield_types.types.empty() || shield_globals_differ(shields) || names_shield) {
    sink.tag("helios-shield-types-v1");
    h.write_u64(rules.shield_types.types.size());
    for (const helios_shields::ShieldType& type : rules.shield_types.types) fold_form(h, type);
    hash_value(h, shields.apply_armor_mult);
    hash_value(h, shields.condition_yellow);
    hash_value(h, shields.condition_red);
    hash_value(h, shields.pips);
    hash_value(h, shields.pips_building);
    hash_value(h, shields.pips_background);
    hash_value(h, shields.pips_building_empty);
    // Once the section is open, all objects are written, each with its ID and its optional shield
    // type. A single shielded object therefore makes the whole object order part of the digest.
    h.write_u64(rules.objects.size());
    for (const ObjectType& type : rules.objects) {
      write_string(h, type.id);
      hash_value(h, type.behaviour.shield_type);
    }
  }

  std::vector<std::pair<std::string_view, const helios_shields::ShieldWarheadRules*>> shield_warheads;
  for (const warhead_type::WarheadType& warhead : rules.warheads) {
    // Warheads with default shield rules are skipped, so the list is empty, and the section
    // absent, unless some warhead changes them.
    if (warhead.shield_rules != helios_shields::ShieldWarheadRules{}) {
      shield_warheads.emplace_back(warhead.name, &warhead.shield_rules);
    }
  }
  if (!shield_warheads.empty()) {
    sink.tag("helios-shield-warheads-v1");
    const auto sorted = rules_hash_entries::by_upper_id(shield_warheads);
    h.write_u64(sorted.size());
    for (const auto& [name, r] : sorted) {
      write_string(h, name);
      // The nine fields are named one by one, while the test above compares the whole record. A
      // new field needs an entry here to have its value reach the digest.
      fold_form(h, std::tie(r->penetrate, r->affect_types, r->penetrate_types, r->absorb_percent, r->pass_percent,
                            r->received_damage_minimum, r->received_damage_maximum, r->received_damage_min_multiplier,
                            r->received_damage_max_multiplier));
    }
  }

  // Only the value false is recorded, as a tag and a zero byte. True leaves nothing behind, so a
  // rule set with this switch on has the same input as one from before the section existed.
  if (!rules.general.decloak_damaged_targets) {
    sink.tag("helios-decloak-damaged-targets-v1");
    h.write_u8(0);
  }

  const digital_display::DigitalDisplayGlobals& display = rules.digital_display_globals;
  // An override of the disguise setting counts by being present, whatever it says, so an object
  // that sets it to the global value still opens the section.
  const bool carries_display = std::ranges::any_of(rules.objects, [](const ObjectType& t) {
    const auto& b = t.behaviour;
    return !b.digital_display_types.empty() || b.digital_display_disable ||
           b.digital_display_health_fake_at_disguise.has_value();
  });
  if (!rules.digital_display_types.types.empty() || display != digital_display::DigitalDisplayGlobals{} ||
      carries_display) {
    sink.tag("helios-digital-display-v1");
    h.write_u64(rules.digital_display_types.types.size());
    digital_display::DigitalDisplayType::hash_slice(rules.digital_display_types.types, h);
    // The loop goes over pointers so that the four default lists are not copied. Their order,
    // buildings, infantry, vehicles and aircraft, is part of the format.
    for (const auto* list : {&display.building_defaults, &display.infantry_defaults, &display.vehicle_defaults,
                             &display.aircraft_defaults}) {
      hash_value(h, *list);
    }
    hash_value(h, display.health_fake_at_disguise);
    h.write_u64(rules.objects.size());
    for (const ObjectType& type : rules.objects) {
      const auto& b = type.behaviour;
      write_string(h, type.id);
      hash_value(h, b.digital_display_types);
      hash_value(h, b.digital_display_disable);
      hash_value(h, b.digital_display_health_fake_at_disguise);
    }
  }

  // One lambda names the four fields for both the test and the write below, so the two cannot come
  // to cover different fields. It returns references into the type, which must outlive the tuple.
  const auto health_bar = [](const ObjectType& t) {
    const auto& b = t.behaviour;
    return std::tie(b.health_bar_permanent, b.health_bar_hide, b.health_bar_hide_pips,
                    b.health_bar_permanent_pip_scale);
  };
  const bool any_health_bar = std::ranges::any_of(rules.objects, [&health_bar](const ObjectType& t) {
    const auto [permanent, hide, hide_pips, pip_scale] = health_bar(t);
    return permanent || hide || hide_pips || pip_scale;
  });
  if (any_health_bar) {
    sink.tag("helios-health-bar-v1");
    h.write_u64(rules.objects.size());
    for (const ObjectType& type : rules.objects) {
      write_string(h, type.id);
      hash_value(h, health_bar(type));
    }
  }
  std::vector<std::pair<std::string_view, const building_upgrade::BuildingUpgradeRules*>> upgrades;
  for (const ObjectType& type : rules.objects) {
    // The category is tested first, so upgrade rules on anything but a building are ignored even
    // if they differ from the defaults.
    if (type.category == ObjectCategory::Building && type.projected.upgrade != building_upgrade::BuildingUpgradeRules{})
      upgrades.emplace_back(type.id, &type.projected.upgrade);
  }
  // This write has neither tag nor guard. It happens with an empty map too, and only its place in
  // the stream, after the health bars and before the auto-death section, sets it apart.
  write_named(h, rules_hash_entries::stored_id_map(upgrades));

  // Keyed by the stored id over every type, once any type has an auto-death
  // behaviour; then the four auto-death switches of [CombatDamage].
  const auto auto_death =
      rules_hash_entries::auto_death_entries(rules.objects, [](const ObjectType& t) { return t.helios_auto_death(); });
  if (!auto_death.empty()) {
    sink.tag("helios-auto-death-v1");
    write_named(h, auto_death);
    const combat_damage::CombatDamageDefaults& combat = rules.combat_damage;
    for (const bool on : {combat.auto_death_allow_limboed, combat.auto_death_technos_exist_allow_limboed,
                          combat.auto_death_technos_dont_exist_allow_limboed,
                          combat.auto_death_on_owner_change_ignore_revert_on_exit}) {
      hash_value(h, on);
    }
  }

  // No count: each type with passenger deletion writes its ID and record.
  const auto deletes = [](const ObjectType& t) { return t.helios_passenger_deletion().has_value(); };
  // The separate pass is needed because the tag must precede the first record and must be missing
  // if there is none.
  if (std::ranges::any_of(rules.objects, deletes)) {
    sink.tag("helios-passenger-deletion-v1");
    for (const ObjectType& type : rules.objects) {
      if (!deletes(type)) continue;
      write_string(h, type.id);
      // The dereference relies on the check just above, which skips types without the optional
      // record.
      type.helios_passenger_deletion()->hash_state(h);
    }
  }
}

// The build marker, the Onyx per-type maps, armour and terrain objects.
void feed_onyx_armor_terrain(const RuleSet& rules, DigestSink& sink) {
  StateHasher& h = sink.hasher;
  sink.tag("rules-build-compatibility-v1");
  // The marker and its zero byte are written for all rule sets, whichever extensions play.
  h.write_u8(0);

  if (rules.onyx_plays) {
    sink.tag("onyx-plays-v1");
    sink.tag("onyx-global-controls-v1");
    // The controls are written in full once Onyx plays, even if they all hold their defaults.
    fold_onyx_global_controls(h, rules.onyx_globals);
    sink.tag("onyx-factory-owners-v1");
    write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) {
      // The pair is built by value because value_or yields a temporary, which a tie could not
      // hold. It also means that a type without an explicit factory writes the same as one whose
      // factory is default-constructed.
      return std::make_pair(t.factory_owners, t.projected.explicit_factory.value_or(
                                                  native_processing::processed_type::OnyxExplicitFactory{}));
    });
    sink.tag("onyx-no-manual-fire-v1");
    write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) { return t.no_manual_fire(); });
    // The set is built before the tag so that the section can be left out when no type ignores the
    // firestorm.
    const auto ignores_firestorm = rules_hash_entries::category_key_set(rules_hash_entries::category_key_list(
        rules.objects, [](const ObjectType& t) { return t.combat.ignores_firestorm; }));
    if (!ignores_firestorm.empty()) {
      sink.tag("onyx-ignores-firestorm-v1");
      rules_hash_entries::fold_category_keys(h, ignores_firestorm);
    }
    // The values of this tag come only after the two optional sections below. With neither present
    // they follow it directly; otherwise the influence and chronoshift maps stand in between.
    sink.tag("onyx-keep-alive-v1");
    const auto influenced = per_type_keys(rules, [](const ObjectType& t) {
      const auto& sw = t.projected.super_weapon_techno;
      return sw.designator_range.has_value() || sw.inhibitor_range.has_value() || sw.hunter_seeker_ignore;
    });
    if (!influenced.empty()) {
      sink.tag("onyx-sw-influence-types-v2");
      write_per_type_map(h, influenced, [](const ObjectType& t) {
        const auto& sw = t.projected.super_weapon_techno;
        return std::tie(sw.designator_range, sw.inhibitor_range, sw.hunter_seeker_ignore);
      });
    }
    const auto chronoshifted = per_type_keys(rules, [](const ObjectType& t) {
      return t.projected.super_weapon_techno.chronoshift != superweapon_influence::ChronoshiftRules{};
    });
    if (!chronoshifted.empty()) {
      sink.tag("onyx-chronoshift-types-v1");
      write_per_type_map(h, chronoshifted, [](const ObjectType& t) -> const auto& {
        return t.projected.super_weapon_techno.chronoshift;
      });
    }
    // These are the keep-alive values announced by the tag above, written for all types.
    write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) { return t.keep_alive(); });
    const auto scripted = per_type_keys(rules, [](const ObjectType& t) { return t.script_conversion.has_value(); });
    if (!scripted.empty()) {
      sink.tag("onyx-script-conversion-v1");
      write_per_type_map(h, scripted, [](const ObjectType& t) -> const auto& { return *t.script_conversion; });
    }
    const auto surfaced = per_type_keys(rules, [](const ObjectType& t) {
      return t.conversion_on_water.has_value() || t.conversion_on_land.has_value();
    });
    if (!surfaced.empty()) {
      sink.tag("onyx-surface-conversion-v1");
      write_per_type_map(h, surfaced,
                         [](const ObjectType& t) { return std::tie(t.conversion_on_water, t.conversion_on_land); });
    }
    // Presence is tested, not the rate, so an override of zero is listed too, and the value lambda
    // can dereference without a check.
    const auto turning = per_type_keys(rules, [](const ObjectType& t) { return t.turret_rot_override.has_value(); });
    if (!turning.empty()) {
      sink.tag("onyx-secondary-turn-rate-v1");
      write_per_type_map(h, turning, [](const ObjectType& t) { return *t.turret_rot_override; });
    }
  }
  // Whatever plays: the optional list of generic prerequisite groups.
  h.write_i64(rules.onyx_prerequisites.has_value() ? 1 : 0);
  // An absent list writes the 0 flag alone, while a list that is present but empty writes a 1 and
  // a count of 0, so the two differ in the digest.
  if (rules.onyx_prerequisites) {
    h.write_u64(rules.onyx_prerequisites->groups.size());
    onyx_prerequisites::hash_groups(h, rules.onyx_prerequisites->groups);
  }

  sink.tag("retained-armor-bindings-and-onyx-versus-v1");
  // The armour list is also written whether or not Onyx plays, with the same flag and count scheme
  // as the prerequisite groups.
  h.write_i64(rules.onyx_armors.has_value() ? 1 : 0);
  if (rules.onyx_armors) {
    h.write_u64(rules.onyx_armors->armors.size());
    for (const onyx_armor::ArmorDefinition& armor : rules.onyx_armors->armors) {
      write_string(h, armor.name);
      h.write_i64(armor.default_index.has_value() ? 1 : 0);
      // The index is written only after a flag of 1. An armour without one goes straight from its
      // 0 flag to its four default verses values.
      if (armor.default_index) h.write_u32(armor.default_index->value);
      hash_value(h, armor.default_verses.multiplier);
      hash_value(h, armor.default_verses.force_fire);
      hash_value(h, armor.default_verses.retaliate);
      hash_value(h, armor.default_verses.passive_acquire);
    }
  }
  write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) { return t.armor_id().value; });
  // Entries are named by the terrain object's own name; the key of the map it is stored under does
  // not enter the digest.
  std::vector<std::pair<std::string_view, std::uint32_t>> terrain_armors;
  terrain_armors.reserve(rules.terrain_object_types.size());
  for (const auto& [key, terrain] : rules.terrain_object_types)
    terrain_armors.emplace_back(terrain.name, terrain.armor.value);
  rules_hash_entries::fold_named_entries(h, rules_hash_entries::by_upper_id(terrain_armors));

  // The terrain objects' strength, logic, targeting, occupation and
  // foundation, then the warheads' Onyx verses.
  sink.tag("terrain-strength-logic-targeting-occupation-and-foundation-v6");
  using TerrainValues = std::tuple<std::uint32_t, bool, bool, std::int32_t, std::int32_t, std::string_view, bool>;
  std::vector<std::pair<std::string_view, TerrainValues>> terrain_values;
  terrain_values.reserve(rules.terrain_object_types.size());
  for (const auto& [key, terrain] : rules.terrain_object_types) {
    terrain_values.emplace_back(
        terrain.name,
        TerrainValues{terrain.strength, terrain.is_logic, terrain.legal_target, terrain.temperate_occupation_bits,
                      terrain.snow_occupation_bits, terrain.foundation_name, terrain.occupy_list_bound});
  }
  write_named(h, rules_hash_entries::by_upper_id(terrain_values));
  // The pointers lead to optionals, so a warhead without Onyx verses is listed with an empty one
  // and not left out.
  std::vector<std::pair<std::string_view, const std::optional<onyx_armor::OnyxWarheadVerses>*>> verses;
  verses.reserve(rules.warheads.size());
  for (const warhead_type::WarheadType& warhead : rules.warheads)
    verses.emplace_back(warhead.name, &warhead.onyx_verses);
  write_named(h, rules_hash_entries::by_upper_id(verses));

  // The Onyx type maps are fed between the verses and the crate carriers. Moving this call changes
  // the digest whenever Onyx plays.
  if (rules.onyx_plays) feed_onyx_type_rules(rules, sink);
  // Whatever plays: the vehicles' "CarriesCrate".
  write_named(h, rules_hash_entries::vehicle_carries_crate(rules.objects));
}

}  // namespace rules::ruleset::config_hash::digest_sections
