#include "rules/ruleset/config_hash.h"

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

#include "rules/alpha_image_assets.h"
#include "rules/effect_asset_catalog.h"
#include "rules/rubble_catalogs.h"
#include "rules/rules_hash_entries.h"
#include "rules/smudge_frame_dims.h"
#include "rules/terrain_asset_catalog.h"
#include "rules/voxel_asset_catalog.h"

namespace rules::ruleset::config_hash {

namespace {

using object_type::ObjectCategory;
using object_type::ObjectType;
using CountryRecord = ::rules::country_rules::CountryRules;
using util::native_x87::NativeF64Bits;
using util::state_hasher::hash_value;

constexpr NativeF64Bits kDefaultShroudRate = NativeF64Bits::from_bits(0x4010000000000000ull);  // 4.0
constexpr NativeF64Bits kDefaultFogRate = NativeF64Bits::from_bits(0x3FA999999999999Aull);     // 0.05
constexpr std::int32_t kDefaultDropZoneRadius = 1024;

void write_string(StateHasher& h, std::string_view text) { hash_value(h, text); }

template <class T>
void fold_form(StateHasher& h, const T& value);

// Visits a record's fields in declaration order and folds each.
struct FieldFolder {
  StateHasher& h;
  template <class T, class... Options>
  void field(std::string_view, const T& value, const Options&...) {
    fold_form(h, value);
  }
};

template <class T>
concept VisitedRecord = requires(T& record, FieldFolder& folder) { record.fields(folder); };

// A value in its hash form: a record with a fold of its own by that fold, a
// record with visited fields field by field in declaration order, composites
// element by element, anything else by the hasher's own rules.
template <class T>
void fold_form(StateHasher& h, const T& value) {
  namespace detail = util::state_hasher::detail;
  if constexpr (requires { rules_hash_entries::fold_record(h, value); }) {
    rules_hash_entries::fold_record(h, value);
  } else if constexpr (requires { value.hash_state(h); }) {
    value.hash_state(h);
  } else if constexpr (VisitedRecord<T>) {
    FieldFolder folder{h};
    // The visit only reads.
    const_cast<T&>(value).fields(folder);
  } else if constexpr (detail::kIsOptional<T>) {
    h.write_i64(value ? 1 : 0);
    if (value) fold_form(h, *value);
  } else if constexpr (detail::kIsVariant<T>) {
    h.write_i64(static_cast<std::int64_t>(value.index()));
    std::visit([&h](const auto& alternative) { fold_form(h, alternative); }, value);
  } else if constexpr (detail::kIsPairOrTuple<T>) {
    std::apply([&h](const auto&... fields) { (fold_form(h, fields), ...); }, value);
  } else if constexpr (rules_hash_entries::ElementRange<T>) {
    h.write_u64(static_cast<std::uint64_t>(std::ranges::size(value)));
    for (const auto& element : value) fold_form(h, element);
  } else if constexpr (std::is_empty_v<T>) {
    // A record without fields.
  } else if constexpr (requires { requires std::same_as<std::remove_cvref_t<decltype(T::bits)>, std::uint8_t>; }) {
    // A set of flags held as one byte.
    h.write_u8(value.bits);
  } else {
    rules_hash_entries::fold_value(h, value);
  }
}

// The entries of the object types that pass `test`, keyed by category and
// upper-cased ID in key order; of types with equal keys the last in object
// type order stands for all.
template <class Test>
rules_hash_entries::CategoryEntries<const ObjectType*> per_type_keys(const RuleSet& rules, Test&& test) {
  return rules_hash_entries::category_entries(rules.objects, test, [](const ObjectType& t) { return &t; });
}

// A per-type map: the count, then per entry its category, its ID and value.
template <class Value>
void write_per_type_map(StateHasher& h, const rules_hash_entries::CategoryEntries<const ObjectType*>& types,
                        Value&& value) {
  h.write_u64(types.size());
  for (const auto& [key, type] : types) {
    key.hash_state(h);
    fold_form(h, value(*type));
  }
}

bool every_type(const ObjectType&) { return true; }

// Names sorted by their bytes, each once, written as a list of strings.
void write_sorted_names(StateHasher& h, std::vector<std::string_view> names) {
  std::ranges::sort(names,
                    [](std::string_view a, std::string_view b) { return rules_hash_entries::compare_bytes(a, b) < 0; });
  const auto [first, last] = std::ranges::unique(names);
  names.erase(first, last);
  h.write_u64(names.size());
  for (std::string_view name : names) write_string(h, name);
}

// A list or map of (key, value) pairs: the count, then per pair the key as
// text and the value in its hash form.
template <class Entries>
void write_named(StateHasher& h, const Entries& entries) {
  h.write_u64(std::ranges::size(entries));
  for (const auto& [key, value] : entries) {
    write_string(h, key);
    if constexpr (std::is_pointer_v<std::remove_cvref_t<decltype(value)>>) {
      fold_form(h, *value);
    } else {
      fold_form(h, value);
    }
  }
}

// The upper-ID list of the object types that pass `test`, each value what
// `value` gives (a pointer stands for the value it points to).
template <class Test, class Value>
void write_upper_id_list(StateHasher& h, const std::vector<ObjectType>& types, Test&& test, Value&& value) {
  write_named(h, rules_hash_entries::by_upper_id_of_types(types, test, value));
}

// The upper-ID list of the listed countries, each value what `value` gives
// of the country's record. A listed country without a record (a rule set not
// built from rules sources) stands with the default record.
template <class Value>
auto country_entries(const RuleSet& rules, Value&& value) {
  static const CountryRecord kDefaultRecord;
  const CountrySideRegistry& registry = rules.registry;
  using V = std::invoke_result_t<Value&, const CountryRecord&>;
  std::vector<std::pair<std::string_view, V>> pairs;
  pairs.reserve(registry.country_names.size());
  for (const std::string& name : registry.country_names) {
    const auto it = registry.country_records.find(std::string_view(name));
    pairs.emplace_back(name, value(it == registry.country_records.end() ? kDefaultRecord : it->second));
  }
  return rules_hash_entries::by_upper_id(pairs);
}

// The opening and the core rules.
void feed_core(const RuleSet& rules, DigestSink& sink) {
  StateHasher& h = sink.hasher;
  const general::GeneralRules& general = rules.general;

  sink.tag("rules-simulation-config-v34");
  h.write_u64(rules.source_ini_hash);

  if (rules.helios_plays && !rules.ai_target_types.empty()) {
    sink.tag("helios-ai-target-types-v1");
    hash_value(h, rules.ai_target_types);
  }

  sink.tag("independent-high-bridge-deck-v6");

  const sections::GeneralBuildingTypes& buildings = rules.building_types;
  if (rules.npatch_plays && (!buildings.side_gate_one.empty() || !buildings.side_gate_two.empty() ||
                             !buildings.overlay_walls.empty() || buildings.playable_countries.has_value())) {
    sink.tag("npatch-side-features-v2");
    hash_value(h, buildings.side_gate_one);
    hash_value(h, buildings.side_gate_two);
    hash_value(h, buildings.overlay_walls);
    hash_value(h, buildings.playable_countries);
  }

  if (!general.ai_hate_delays.empty()) {
    sink.tag("ai-hate-delays-v1");
    hash_value(h, general.ai_hate_delays);
  }

  sink.tag("drain-money-controls-v1");
  h.write_i32(general.drain_money_frame_delay);
  h.write_i32(general.drain_money_amount);
  hash_value(h, rules.land.rows);

  // The global sounds that the rules passes keep, in their reading order,
  // the mind-control ones apart: three names, then an array of three, then,
  // only under the retail launch (which alone reads it), the drop sound.
  sink.tag("global-sound-references-v1");
  for (const std::optional<std::string>* sound :
       {&general.gui_build_sound, &general.gui_tab_sound, &general.bomb_ticking_sound}) {
    hash_value(h, *sound);
  }
  h.write_u64(3);
  for (const std::optional<std::string>* sound :
       {&general.bomb_attach_sound, &general.psychic_reveal_activate_sound, &general.building_slam}) {
    hash_value(h, *sound);
  }
  if (rules.du2_mode) hash_value(h, general.building_drop);
  sink.tag("mind-control-sound-references-v1");
  for (const std::optional<std::string>& sound : rules.mind_control.sounds) hash_value(h, sound);
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) -> const auto& { return t.mind_cleared_sound(); });

  sink.tag("infantry-sequence-bank-v1");
  write_upper_id_list(
      h, rules.objects, [](const ObjectType& t) { return t.bound.infantry_sequence_bank.has_value(); },
      [](const ObjectType& t) { return &*t.bound.infantry_sequence_bank; });

  sink.tag("powerups-v1");
  hash_value(h, rules.powerups.weights);
  hash_value(h, rules.powerups.anim_indices);
  hash_value(h, rules.powerups.over_water);
  hash_value(h, rules.powerups.magnitudes);

  sink.tag("threat-coefficients-v1");
  hash_value(h, general.threat_coefficients.values);
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) -> const auto& { return t.projected.threat_coefficients.values; });

  sink.tag("attack-cursor-disguise-v1");
  hash_value(h, general.attack_cursor_on_disguise);
  sink.tag("allow-shrouded-subterannean-moves-v1");
  hash_value(h, general.allow_shrouded_subterannean_moves);

  std::vector<std::string_view> civilians;
  for (const ObjectType& type : rules.objects) {
    if (type.category == ObjectCategory::Infantry && type.projected.civilian) civilians.push_back(type.id);
  }
  if (!civilians.empty()) {
    sink.tag("infantry-civilian-v1");
    write_sorted_names(h, std::move(civilians));
  }

  const auto theft = rules_hash_entries::infantry_theft_flags(rules.objects);
  if (!theft.empty()) {
    sink.tag("infantry-theft-flags-v1");
    h.write_u64(theft.size());
    for (const auto& [id, thief, vehicle_thief] : theft) {
      write_string(h, id);
      hash_value(h, thief);
      hash_value(h, vehicle_thief);
    }
  }

  std::vector<std::pair<std::string_view, const warhead_type::WarheadWeb*>> webs;
  for (const warhead_type::WarheadType& warhead : rules.warheads) {
    if (warhead.web) webs.emplace_back(warhead.name, &*warhead.web);
  }
  // The web-immune types by their category, then the animation of webbed
  // infantry.
  const auto immune = rules_hash_entries::by_upper_id_of_types(
      rules.objects, [](const ObjectType& t) { return t.behaviour.is_web_immune; },
      [](const ObjectType& t) { return t.category; });
  const std::optional<std::string>& webbed = *rules.type_references.pointer("WebbedInfantry");
  if (!webs.empty() || !immune.empty() || webbed) {
    sink.tag("lg-webs-v1");
    const auto sorted = rules_hash_entries::by_upper_id(webs);
    h.write_u64(sorted.size());
    for (const auto& [id, web] : sorted) {
      write_string(h, id);
      hash_value(h, web->webby);
      h.write_i32(web->duration);
      h.write_i32(web->duration_variation);
      h.write_i32(web->radius);
    }
    write_named(h, immune);
    hash_value(h, webbed);
  }
  rules.overlays->hash_configuration(h);

  sink.tag("object-crush-sounds-v1");
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) -> const auto& { return t.projected.crush_sound; });

  sink.tag("building-foundation-v1");
  std::vector<std::pair<std::string_view, const foundation::Foundation*>> foundations;
  for (const ObjectType& type : rules.objects) {
    if (type.category == ObjectCategory::Building) foundations.emplace_back(type.id, &type.projected.foundation);
  }
  write_named(h, rules_hash_entries::stored_id_map(foundations));

  const auto explicit_empty = rules_hash_entries::category_key_list(
      rules.objects, [](const ObjectType& t) { return t.ownership.required_houses_given_but_empty; });
  if (!explicit_empty.empty()) {
    sink.tag("required-houses-explicit-empty-v1");
    rules_hash_entries::fold_category_keys(h, explicit_empty);
  }

  std::vector<std::string_view> degenerate;
  for (const projectile_type::ProjectileType& projectile : rules.projectiles) {
    if (projectile.degenerates) degenerate.push_back(projectile.name);
  }
  if (!degenerate.empty()) {
    sink.tag("projectile-degenerates-v1");
    write_sorted_names(h, std::move(degenerate));
  }

  sink.tag("gattling-v1");
  write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) {
    return std::tie(t.projected.is_gattling, t.projected.gattling_stages.block);
  });

  sink.tag("country-parent-v1");
  const CountrySideRegistry& registry = rules.registry;
  h.write_u64(registry.country_names.size());
  for (std::size_t i = 0; i < registry.country_names.size(); ++i) {
    const std::string& name = registry.country_names[i];
    write_string(h, name);
    const std::optional<std::string> parent =
        i < registry.country_house_names.size() ? registry.country_house_names[i].parent : std::nullopt;
    hash_value(h, parent);
    // The record's own name: the registry keeps it as the listed name.
    write_string(h, name);
  }

  sink.tag("country-starting-veterancy-v1");
  write_named(h, country_entries(rules, [](const CountryRecord& r) { return &r.veterancy; }));

  sink.tag("skirmish-colors-v1");
  h.write_u8(rules.skirmish_colors.unlimited ? 1 : 0);
  hash_value(h, rules.skirmish_colors.extra_entries);
  h.write_u8(rules.skirmish_colors.extra_count);
}

bool shield_globals_differ(const helios_shields::ShieldGlobals& g) {
  const helios_shields::PipTriplet unset{-1, -1, -1};
  return g.apply_armor_mult || g.condition_yellow.bits() != helios_shields::ShieldGlobals::kHalf.bits() ||
         g.condition_red.bits() != helios_shields::ShieldGlobals::kQuarter.bits() || g.pips != unset ||
         g.pips_building != unset || g.pips_background.has_value() || g.pips_building_empty.has_value();
}

// A radiation type's fields in declaration order.
void fold_radiation_type(StateHasher& h, const helios_radiation::RadiationType& t) {
  rules_hash_entries::fold_value(
      h, std::tie(t.name, t.duration_multiple, t.application_delay, t.application_delay_building,
                  t.building_damage_max_count, t.level_max, t.level_delay, t.light_delay, t.level_factor,
                  t.light_factor, t.tint_factor, t.color, t.site_warhead, t.site_warhead_detonate,
                  t.site_warhead_detonate_full, t.has_owner, t.has_invoker));
}

// Countries, sides and Helios.
void feed_country_side_helios(const RuleSet& rules, DigestSink& sink) {
  StateHasher& h = sink.hasher;

  if (rules.onyx_plays) {
    sink.tag("onyx-country-powerplants-v1");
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
    write_upper_id_list(h, rules.objects, crawls, [](const ObjectType& t) {
      const auto& offsets = t.bound.weapon_offsets;
      return std::array{offsets.crawling, offsets.elite_crawling};
    });
  }

  if (rules.helios_plays) {
    sink.tag("helios-parallel-ai-queues-v1");
    rules.parallel_ai_queues.hash_state(h);
    const general::GeneralRules& general = rules.general;
    sink.tag("helios-self-heal-v1");
    hash_value(h, general.infantry_gain_self_heal_cap);
    hash_value(h, general.units_gain_self_heal_cap);
    hash_value(h, general.gain_self_heal_allow_multiplay_passive);
    hash_value(h, general.gain_self_heal_from_player_control);
    hash_value(h, general.gain_self_heal_from_allies);
    write_upper_id_list(h, rules.objects, every_type,
                        [](const ObjectType& t) { return t.behaviour.self_heal_gain_type; });
  }

  if (rules.onyx_plays) {
    sink.tag("onyx-side-defaults-v1");
    sink.tag("onyx-super-availability-v1");
    std::vector<std::pair<std::string_view, const superweapon_type::OnyxSuperWeaponMetadata*>> metadata;
    for (const auto& [name, record] : rules.super_weapon_metadata) metadata.emplace_back(name, &record);
    const auto by_id = rules_hash_entries::stored_id_map(metadata);
    h.write_u64(by_id.size());
    for (const auto& [name, record] : by_id) {
      write_string(h, name);
      fold_form(h, std::tie(record->charge(), record->influence(), record->launch(), record->native_auxiliary(),
                            record->building_requirements(), record->targeting(), record->availability()));
    }
    sink.tag("onyx-weapon-ammo-v1");
    std::vector<std::pair<std::string_view, std::int32_t>> ammo;
    ammo.reserve(rules.weapons.size());
    for (const weapon_type::WeaponType& weapon : rules.weapons) ammo.emplace_back(weapon.name, weapon.ammo);
    rules_hash_entries::fold_named_entries(h, rules_hash_entries::by_upper_id(ammo));
    // The types' additional super weapons, in rule set order.
    std::vector<std::pair<std::string_view, const std::vector<std::string>*>> additional;
    for (const ObjectType& type : rules.objects) {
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
    h.write_u64(rules.radiation_types.types.size());
    for (const helios_radiation::RadiationType& type : rules.radiation_types.types) fold_radiation_type(h, type);
    // The globals end with `building_damage_max_count`, which the simulation
    // reads as well.
    sink.tag("helios-radiation-globals-v2");
    const sections::RadiationRules& radiation = rules.radiation;
    hash_value(h, radiation.use_global_application_delay);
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
    h.write_u8(radiation.color.red);
    h.write_u8(radiation.color.green);
    h.write_u8(radiation.color.blue);
    hash_value(h, radiation.has_owner);
    hash_value(h, radiation.has_invoker);
    h.write_i32(radiation.building_damage_max_count);
    std::vector<rules_hash_entries::RadiationEntry> weapons;
    weapons.reserve(rules.weapons.size());
    for (const weapon_type::WeaponType& weapon : rules.weapons) {
      weapons.emplace_back(weapon.name,
                           weapon.rad_type ? std::optional<std::string_view>(*weapon.rad_type) : std::nullopt,
                           weapon.rad_level);
    }
    rules_hash_entries::sort_radiation_entries(weapons);
    h.write_u64(weapons.size());
    for (const auto& [name, type, level] : weapons) {
      write_string(h, name);
      hash_value(h, type);
      h.write_i32(level);
    }
  }

  const helios_shields::ShieldGlobals& shields = rules.shield_globals;
  const bool names_shield =
      std::ranges::any_of(rules.objects, [](const ObjectType& t) { return t.behaviour.shield_type.has_value(); });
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
    h.write_u64(rules.objects.size());
    for (const ObjectType& type : rules.objects) {
      write_string(h, type.id);
      hash_value(h, type.behaviour.shield_type);
    }
  }

  std::vector<std::pair<std::string_view, const helios_shields::ShieldWarheadRules*>> shield_warheads;
  for (const warhead_type::WarheadType& warhead : rules.warheads) {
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
      fold_form(h, std::tie(r->penetrate, r->affect_types, r->penetrate_types, r->absorb_percent, r->pass_percent,
                            r->received_damage_minimum, r->received_damage_maximum, r->received_damage_min_multiplier,
                            r->received_damage_max_multiplier));
    }
  }

  if (!rules.general.decloak_damaged_targets) {
    sink.tag("helios-decloak-damaged-targets-v1");
    h.write_u8(0);
  }

  const digital_display::DigitalDisplayGlobals& display = rules.digital_display_globals;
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
    if (type.category == ObjectCategory::Building && type.projected.upgrade != building_upgrade::BuildingUpgradeRules{})
      upgrades.emplace_back(type.id, &type.projected.upgrade);
  }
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
  if (std::ranges::any_of(rules.objects, deletes)) {
    sink.tag("helios-passenger-deletion-v1");
    for (const ObjectType& type : rules.objects) {
      if (!deletes(type)) continue;
      write_string(h, type.id);
      type.helios_passenger_deletion()->hash_state(h);
    }
  }
}

// A per-type map over the types that pass `test`, under `tag`, only when
// some type passes.
template <class Test, class Value>
void write_tagged_map(const RuleSet& rules, DigestSink& sink, std::string_view tag, Test&& test, Value&& value) {
  const auto entries = per_type_keys(rules, test);
  if (entries.empty()) return;
  sink.tag(tag);
  write_per_type_map(sink.hasher, entries, value);
}

// The Onyx per-type rule maps after the terrain objects.
void feed_onyx_type_rules(const RuleSet& rules, DigestSink& sink) {
  StateHasher& h = sink.hasher;
  namespace entries = rules_hash_entries;
  write_tagged_map(
      rules, sink, "onyx-bounty-rules-v1",
      [](const ObjectType& t) { return entries::has_bounty_entry(t.projected.bounty); },
      [](const ObjectType& t) -> const auto& { return t.projected.bounty; });
  write_tagged_map(
      rules, sink, "onyx-driver-rules-v1",
      [](const ObjectType& t) {
        return t.driver_rules() != onyx_driver::DriverTypeRules{} || t.vehicle_thief_sound(0).has_value() ||
               t.vehicle_thief_sound(1).has_value();
      },
      [](const ObjectType& t) {
        return std::tie(t.driver_rules(), t.vehicle_thief_sound(0), t.vehicle_thief_sound(1));
      });
  write_tagged_map(
      rules, sink, "onyx-aircraft-crashable-v1",
      [](const ObjectType& t) { return t.aircraft_crashable_override().has_value(); },
      [](const ObjectType& t) { return *t.aircraft_crashable_override(); });
  write_tagged_map(
      rules, sink, "onyx-curtain-modifiers-v1",
      [](const ObjectType& t) {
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
  const auto veterans = per_type_keys(rules, [](const ObjectType& t) {
    return t.onyx_veterancy() != onyx_veterancy::VeterancyTypeRules{} ||
           t.academy() != onyx_veterancy::AcademyTypeRules{};
  });
  if (!veterans.empty() || globals.veterancy.veteran_flash_timer_ != 0) {
    sink.tag(entries::kVeterancyRulesTag);
    write_per_type_map(h, veterans, [](const ObjectType& t) { return std::tie(t.onyx_veterancy(), t.academy()); });
    h.write_i32(static_cast<std::int32_t>(globals.veterancy.veteran_flash_timer_));
  }

  const auto extended = per_type_keys(
      rules, [](const ObjectType& t) { return t.building_type_ext() != onyx_building_type::BuildingTypeExtRules{}; });
  if (!extended.empty() || globals.building != native_processing::onyx_rules_ext::BuildingGlobalRules{}) {
    sink.tag("onyx-building-type-ext-rules-v1");
    write_per_type_map(h, extended, [](const ObjectType& t) -> const auto& { return t.building_type_ext(); });
    fold_form(h, globals.building);
  }

  write_tagged_map(
      rules, sink, "onyx-survivor-rules-v1",
      [](const ObjectType& t) { return t.crew_rules() != onyx_crew::CrewTypeRules{}; },
      [](const ObjectType& t) -> const auto& { return t.crew_rules(); });

  sink.tag("onyx-emp-rules-v1");
  hash_value(h, *rules.type_references.pointer("EMPulseSparkles"));
  write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) {
    return std::tie(t.emp_rules(), t.promotion_abilities(), t.self_attach_effect(), t.bound.cloak_allowed);
  });
  std::vector<std::pair<std::string_view, std::optional<const onyx_warhead::OnyxWarheadRules*>>> warhead_rules;
  warhead_rules.reserve(rules.warheads.size());
  for (const warhead_type::WarheadType& warhead : rules.warheads) {
    const onyx_warhead::OnyxWarheadRules* combat = warhead.onyx_combat();
    warhead_rules.emplace_back(warhead.name, combat != nullptr ? std::optional(combat) : std::nullopt);
  }
  const auto sorted = entries::by_upper_id(warhead_rules);
  h.write_u64(sorted.size());
  for (const auto& [id, combat] : sorted) {
    write_string(h, id);
    h.write_i64(combat ? 1 : 0);
    if (combat) fold_form(h, **combat);
  }
}

// The Onyx global controls in their ordered form.
void fold_onyx_global_controls(StateHasher& h, const native_processing::onyx_rules_ext::OnyxGlobalControls& g) {
  const auto real = [&h](const auto& value) { h.write_u64(value.bits()); };
  h.write_i32(g.phase);
  hash_value(h, g.hunter_seeker_buildings);
  hash_value(h, g.allow_bypass_build_limit);
  h.write_i64(g.emp_ai_recover_mission ? 1 : 0);
  if (g.emp_ai_recover_mission) h.write_u16(static_cast<std::uint16_t>(*g.emp_ai_recover_mission));
  hash_value(h, g.type_select_use_deploy);
  hash_value(h, g.chrono_infantry_crush);
  h.write_i32(g.random_crate_money);
  hash_value(h, g.repair_stop_on_insufficient_funds);
  hash_value(h, g.bounty.enablers);
  hash_value(h, g.cloak_power.cloak_height_);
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

// The build marker, the Onyx per-type maps, armour and terrain objects.
void feed_onyx_armor_terrain(const RuleSet& rules, DigestSink& sink) {
  StateHasher& h = sink.hasher;
  sink.tag("rules-build-compatibility-v1");
  h.write_u8(0);

  if (rules.onyx_plays) {
    sink.tag("onyx-plays-v1");
    sink.tag("onyx-global-controls-v1");
    fold_onyx_global_controls(h, rules.onyx_globals);
    sink.tag("onyx-factory-owners-v1");
    write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) {
      return std::make_pair(t.factory_owners, t.projected.explicit_factory.value_or(
                                                  native_processing::processed_type::OnyxExplicitFactory{}));
    });
    sink.tag("onyx-no-manual-fire-v1");
    write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) { return t.no_manual_fire(); });
    const auto ignores_firestorm = rules_hash_entries::category_key_set(rules_hash_entries::category_key_list(
        rules.objects, [](const ObjectType& t) { return t.combat.ignores_firestorm; }));
    if (!ignores_firestorm.empty()) {
      sink.tag("onyx-ignores-firestorm-v1");
      rules_hash_entries::fold_category_keys(h, ignores_firestorm);
    }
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
    const auto turning = per_type_keys(rules, [](const ObjectType& t) { return t.turret_rot_override.has_value(); });
    if (!turning.empty()) {
      sink.tag("onyx-secondary-turn-rate-v1");
      write_per_type_map(h, turning, [](const ObjectType& t) { return *t.turret_rot_override; });
    }
  }
  // Whatever plays: the optional list of generic prerequisite groups.
  h.write_i64(rules.onyx_prerequisites.has_value() ? 1 : 0);
  if (rules.onyx_prerequisites) {
    h.write_u64(rules.onyx_prerequisites->groups.size());
    onyx_prerequisites::hash_groups(h, rules.onyx_prerequisites->groups);
  }

  sink.tag("retained-armor-bindings-and-onyx-versus-v1");
  h.write_i64(rules.onyx_armors.has_value() ? 1 : 0);
  if (rules.onyx_armors) {
    h.write_u64(rules.onyx_armors->armors.size());
    for (const onyx_armor::ArmorDefinition& armor : rules.onyx_armors->armors) {
      write_string(h, armor.name);
      h.write_i64(armor.default_index.has_value() ? 1 : 0);
      if (armor.default_index) h.write_u32(armor.default_index->value);
      hash_value(h, armor.default_verses.multiplier);
      hash_value(h, armor.default_verses.force_fire);
      hash_value(h, armor.default_verses.retaliate);
      hash_value(h, armor.default_verses.passive_acquire);
    }
  }
  write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) { return t.armor_id().value; });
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
  std::vector<std::pair<std::string_view, const std::optional<onyx_armor::OnyxWarheadVerses>*>> verses;
  verses.reserve(rules.warheads.size());
  for (const warhead_type::WarheadType& warhead : rules.warheads)
    verses.emplace_back(warhead.name, &warhead.onyx_verses);
  write_named(h, rules_hash_entries::by_upper_id(verses));

  if (rules.onyx_plays) feed_onyx_type_rules(rules, sink);
  // Whatever plays: the vehicles' "CarriesCrate".
  write_named(h, rules_hash_entries::vehicle_carries_crate(rules.objects));
}

// The upper-ID list of the superweapon types that pass `test`, each value
// what `value` gives.
template <class Test, class Value>
auto super_weapon_entries(const RuleSet& rules, Test&& test, Value&& value) {
  using superweapon_type::SuperWeaponType;
  std::vector<std::pair<std::string_view, std::invoke_result_t<Value&, const SuperWeaponType&>>> pairs;
  for (const auto& [name, type] : rules.super_weapons) {
    if (test(type)) pairs.emplace_back(name, value(type));
  }
  return rules_hash_entries::by_upper_id(pairs);
}

// The superweapon sections (generic warheads, hunter-seekers, building
// requirements, money, presentation, unit delivery), the weapons' animation
// names and the Onyx tiberium rules. The four superweapon tags are written in
// the string form.
void feed_super_weapons(const RuleSet& rules, DigestSink& sink) {
  using superweapon_type::SuperWeaponType;
  StateHasher& h = sink.hasher;
  write_named(h, super_weapon_entries(
                     rules, [](const SuperWeaponType&) { return true; },
                     [](const SuperWeaponType& t) { return std::pair(t.weapon_type, t.aux_building); }));
  const auto warheads = super_weapon_entries(
      rules, [](const SuperWeaponType& t) { return t.generic_warhead.has_value(); },
      [](const SuperWeaponType& t) { return std::pair(t.generic_warhead->warhead, t.generic_warhead->damage); });
  if (!warheads.empty()) write_named(h, warheads);

  const auto seekers = super_weapon_entries(
      rules, [](const SuperWeaponType& t) { return t.hunter_seeker.has_value(); },
      [](const SuperWeaponType& t) { return &*t.hunter_seeker; });
  if (!seekers.empty()) {
    sink.tag("onyx-hunter-seeker-v1");
    write_named(h, seekers);
    if (rules.onyx_plays) hash_value(h, rules.hunter_seeker_buildings());
  }

  const auto requirements = super_weapon_entries(
      rules, [](const SuperWeaponType& t) { return t.building_requirements.has_value(); },
      [](const SuperWeaponType& t) { return &*t.building_requirements; });
  if (!requirements.empty()) {
    sink.string_tag("Onyx.SuperWeaponBuildingRequirements");
    write_named(h, requirements);
  }

  const auto money = super_weapon_entries(
      rules, [](const SuperWeaponType& t) { return t.money_amount != 0; },
      [](const SuperWeaponType& t) { return std::pair(t.money_amount, t.eva_insufficient_funds); });
  if (!money.empty()) {
    sink.string_tag("Onyx.SuperWeaponMoney");
    write_named(h, money);
  }

  if (rules.onyx_plays) {
    const superweapon_type::OnyxSuperWeaponPresentation plain{};
    const auto presented = super_weapon_entries(
        rules, [&plain](const SuperWeaponType& t) { return t.presentation != plain; },
        [](const SuperWeaponType& t) { return &t.presentation; });
    if (!presented.empty()) {
      sink.string_tag("Onyx.SuperWeaponPresentation");
      write_named(h, presented);
    }
  }

  const auto deliveries = super_weapon_entries(
      rules, [](const SuperWeaponType& t) { return t.unit_delivery.has_value(); },
      [](const SuperWeaponType& t) { return &*t.unit_delivery; });
  if (!deliveries.empty()) {
    sink.string_tag("Onyx.UnitDelivery");
    write_named(h, deliveries);
  }

  std::vector<std::pair<std::string_view, const weapon_type::WeaponType*>> weapons;
  weapons.reserve(rules.weapons.size());
  for (const weapon_type::WeaponType& weapon : rules.weapons) weapons.emplace_back(weapon.name, &weapon);
  const auto by_weapon = rules_hash_entries::by_upper_id(weapons);
  h.write_u64(by_weapon.size());
  for (const auto& [id, weapon] : by_weapon) {
    write_string(h, id);
    hash_value(
        h, std::tie(weapon->anim, weapon->occupant_anim, weapon->open_topped_anim, weapon->attached_particle_system));
  }
  // The warheads' debris type names and the general values after them are
  // not held in their hashed form yet.

  if (rules.onyx_plays) {
    std::vector<const tiberium_type_registry::TiberiumType*> tiberiums;
    for (const tiberium_type_registry::TiberiumType& tiberium : rules.tiberiums.types()) {
      if (tiberium.onyx != onyx_tiberium::TiberiumExtRules{}) tiberiums.push_back(&tiberium);
    }
    const auto technos = per_type_keys(
        rules, [](const ObjectType& t) { return t.techno_combat().tiberium != onyx_tiberium::TiberiumTechnoRules{}; });
    if (!tiberiums.empty() || !technos.empty()) {
      sink.tag("onyx-tiberium-rules-v1");
      h.write_u64(tiberiums.size());
      for (const tiberium_type_registry::TiberiumType* tiberium : tiberiums) {
        write_string(h, tiberium->name);
        fold_form(h, tiberium->onyx);
      }
      write_per_type_map(h, technos, [](const ObjectType& t) -> const auto& { return t.techno_combat().tiberium; });
    }
  }
  // The general values after the tiberium rules are not held in their
  // hashed form yet.
}

// Type order, visibility controls, retained types and projectiles.
void feed_type_order(const RuleSet& rules, DigestSink& sink) {
  StateHasher& h = sink.hasher;
  const general::GeneralRules& general = rules.general;

  sink.tag("native-techno-type-order-and-tech-level-v1");
  h.write_u64(rules.native_techno_order.size());
  for (const NativeTechnoEntry& entry : rules.native_techno_order) {
    h.write_i64(static_cast<std::int64_t>(std::to_underlying(entry.category)));
    write_string(h, entry.name);
    h.write_i64(entry.handle.has_value() ? 1 : 0);
    if (entry.handle) h.write_u32(entry.handle->index);
  }
  h.write_u64(rules.native_techno_order.size());
  for (const NativeTechnoEntry& entry : rules.native_techno_order) {
    h.write_i64(static_cast<std::int64_t>(std::to_underlying(entry.category)));
    write_string(h, entry.name);
    const bool known = entry.handle.has_value() && entry.handle->index < rules.objects.size();
    h.write_i64(known ? 1 : 0);
    if (known) h.write_i32(rules.objects[entry.handle->index].projected.tech_level);
  }
  std::vector<std::pair<std::string_view, std::array<std::int32_t, 3>>> target_offsets;
  for (const ObjectType& type : rules.objects) {
    if (type.category == ObjectCategory::Building)
      target_offsets.emplace_back(type.id, type.projected.target_coord_offset);
  }
  write_named(h, rules_hash_entries::upper_id_map(target_offsets));
  // The general values after the target offsets are not held in their
  // hashed form yet.

  if (rules.onyx_plays) {
    std::vector<rules_hash_entries::SpotlightEntry> spotlights;
    for (const ObjectType& type : rules.objects) {
      const bool has_spotlight = type.behaviour.has_spotlight;
      if (has_spotlight || type.projected.spotlight != onyx_spotlight::SpotlightTypeRules{}) {
        spotlights.push_back({type.category, type.id, has_spotlight, &type.projected.spotlight});
      }
    }
    if (!spotlights.empty()) {
      sink.tag("onyx-spotlight-type-v1");
      rules_hash_entries::fold_spotlight_list(h, spotlights);
    }
  }
  const auto spotlight_flags = rules_hash_entries::building_spotlight_flags(rules.objects);
  h.write_u64(spotlight_flags.size());
  for (const auto& [id, on] : spotlight_flags) {
    write_string(h, id);
    hash_value(h, on);
  }
  // The general values after the spotlight list are not held in their
  // hashed form yet.

  if (general.shroud_grow || general.shroud_rate.bits() != kDefaultShroudRate.bits()) {
    sink.tag("shroud-growth-controls-v1");
    hash_value(h, general.shroud_grow);
    hash_value(h, general.shroud_rate);
  }
  if (general.fog_rate.bits() != kDefaultFogRate.bits()) {
    sink.tag("fog-regrowth-rate-v1");
    hash_value(h, general.fog_rate);
  }
  if (rules.drop_zone_anim_name.has_value() || general.drop_zone_radius != kDefaultDropZoneRadius) {
    sink.tag("drop-zone-controls-v1");
    hash_value(h, rules.drop_zone_anim_name);
    h.write_i32(general.drop_zone_radius);
  }

  if (rules.behind.has_value()) {
    sink.tag("behind-anim-v1");
    hash_value(h, rules.behind);
  }
  // The per-type byte list after it is not held in its hashed form yet.
  write_named(h, rules_hash_entries::custom_palettes(rules.objects));
  fold_form(h, rules.general_type_lists.default_mirage_disguises);
  // The global secret lab overrides are not held in their hashed form yet.

  const auto& choices = rules.general_type_lists.secret_lab_choices;
  if (std::ranges::any_of(choices, [](const std::vector<std::string>& list) { return !list.empty(); })) {
    sink.tag("secret-production-choices-v1");
    fold_form(h, choices);
  }
  // The secret lab sections of the buildings, which compare with global
  // overrides the rule set does not hold, and the general value after them
  // are not held in their hashed form yet.

  const auto nominal = per_type_keys(rules, [](const ObjectType& t) { return t.nominal(); });
  if (!nominal.empty()) {
    sink.tag("retained-type-nominal-v1");
    write_per_type_map(h, nominal, [](const ObjectType& t) { return t.nominal(); });
  }

  sink.tag("retained-type-disguise-v1");
  write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) {
    const auto& b = t.behaviour;
    return std::tie(b.can_disguise, b.perma_disguise, b.detect_disguise, b.disguise_when_still);
  });
  sink.tag("aircraft-trailer-v1");
  write_upper_id_list(
      h, rules.objects, [](const ObjectType& t) { return t.aircraft_trailer().animation.has_value(); },
      [](const ObjectType& t) { return &t.aircraft_trailer(); });
  sink.tag("retained-type-references-v3");
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) { return rules_hash_entries::type_references(t); });
  std::vector<std::pair<std::string_view, const std::optional<std::string>*>> shrapnel;
  std::vector<std::pair<std::string_view, std::string_view>> airburst_weapons;
  for (const projectile_type::ProjectileType& projectile : rules.projectiles) {
    shrapnel.emplace_back(projectile.name, &projectile.shrapnel_weapon);
    if (projectile.airburst_weapon) airburst_weapons.emplace_back(projectile.name, *projectile.airburst_weapon);
  }
  write_named(h, rules_hash_entries::by_upper_id(shrapnel));
  if (!airburst_weapons.empty()) {
    sink.tag("airburst-weapons-v1");
    write_named(h, rules_hash_entries::by_upper_id(airburst_weapons));
  }

  std::vector<std::string_view> airburst;
  for (const projectile_type::ProjectileType& projectile : rules.projectiles) {
    if (projectile.airburst) airburst.push_back(projectile.name);
  }
  if (!airburst.empty()) {
    sink.tag("airburst-retained-flag-v1");
    write_sorted_names(h, std::move(airburst));
  }
  if (rules.onyx_plays) {
    const auto bullet_ext = rules_hash_entries::bullet_type_ext_entries(rules.projectiles);
    if (!bullet_ext.empty()) {
      sink.tag("onyx-bullet-type-ext-v1");
      write_named(h, bullet_ext);
    }
  }
  feed_super_weapons(rules, sink);
}

// NPatch, the engine fixes, the Helios tail and art.
void feed_npatch_fixes_art(const RuleSet& rules, DigestSink& sink) {
  StateHasher& h = sink.hasher;
  const general::GeneralRules& general = rules.general;

  if (rules.npatch_plays) sink.tag("npatch-features-v1");
  // Whether NPatch plays or not.
  if (rules.npatch_declared) sink.tag("npatch-fixes-v1");

  if (general.building_production_queue) sink.tag("building-production-queue");
  const std::array<std::pair<bool, std::string_view>, 8> kept_fixes = {{
      {general.collapse_isolated_fences, "no-collapse-isolated-fences"},
      {general.collapse_detached_bridges, "no-collapse-detached-bridges"},
      {general.pause_uncaptured_tech_anims, "no-pause-uncaptured-tech-anims"},
      {general.stop_sold_gattling_sound, "no-stop-sold-gattling-sound"},
      {general.alternate_single_burst_unit_sides, "no-alternate-single-burst-unit-sides"},
      {general.unselectable_spawned_aircraft, "no-unselectable-spawned-aircraft"},
      {general.reset_scenario_screen_shake, "no-reset-scenario-screen-shake"},
      {general.clear_held_scroll_keys_on_pause, "no-clear-held-scroll-keys-on-pause"},
  }};
  for (const auto& [on, tag] : kept_fixes) {
    if (!on) sink.tag(tag);
  }

  if (rules.helios_plays) {
    // The Helios keys of [General] in their reading order: the computer
    // player's fire sale, its delay, hunting with all, gathering when the
    // MCV deploys, and the art image swap.
    sink.tag("helios-ai-dehardcode-v1");
    hash_value(h, general.ai_fire_sale);
    h.write_i32(general.ai_fire_sale_delay);
    hash_value(h, general.ai_all_to_hunt);
    hash_value(h, general.gather_when_mcv_deploy);
    hash_value(h, general.art_image_swap);
    sink.tag("helios-alternate-flh-v1");
    hash_value(h, rules.general.alternate_flh_on_turret);
    hash_value(h, rules.general.alternate_flh_apply_vehicle);
    write_upper_id_list(h, rules.objects, every_type, [](const ObjectType& t) {
      return std::make_pair(t.alternate_flh_on_turret(), t.alternate_flh_apply_vehicle());
    });
    const auto has_alternate5 = [](const ObjectType& t) { return t.bound.weapon_offsets.alternate5.has_value(); };
    if (std::ranges::any_of(rules.objects, has_alternate5)) {
      sink.tag("helios-alternate-flh5-v1");
      const auto entries = rules_hash_entries::by_upper_id_of_types(
          rules.objects, has_alternate5, [](const ObjectType& t) { return *t.bound.weapon_offsets.alternate5; });
      h.write_u64(entries.size());
      for (const auto& [id, flh] : entries) {
        write_string(h, id);
        for (const std::int32_t value : flh) h.write_i32(value);
      }
    }
    const auto has_turrets = [](const ObjectType& t) { return t.extra_turret_count() > 0; };
    if (std::ranges::any_of(rules.objects, has_turrets)) {
      sink.tag("helios-unit-multi-turret-v1");
      const auto entries = rules_hash_entries::by_upper_id_of_types(
          rules.objects, has_turrets, [](const ObjectType& t) { return &t.bound.weapon_offsets; });
      h.write_u64(entries.size());
      for (const auto& [id, offsets] : entries) {
        write_string(h, id);
        h.write_i32(offsets->extra_turret_count);
        h.write_i32(offsets->burst_per_turret);
        fold_form(h, offsets->extra_turret_offsets);
      }
    }
    sink.tag("helios-power-surplus-v1");
    hash_value(h, general.enable_power_surplus);
    h.write_i32(general.power_surplus);
    h.write_i32(general.power_surplus_scale_to_drain_amount);
  }

  // The general values after the Helios tail are not held in their hashed
  // form yet. The art catalogs follow; one not bound yet folds as empty.
  animation_sequence::hash_catalog(rules.sequence_catalog, h);
  h.write_u64(rules.unit_shp_read_states.size());
  for (const auto& [id, state] : rules.unit_shp_read_states) {
    write_string(h, id);
    fold_form(h, state);
  }
  (rules.effect_assets ? *rules.effect_assets : effect_asset_catalog::EffectAssetCatalog{}).hash(h);
  (rules.voxel_assets ? *rules.voxel_assets : voxel_asset_catalog::VoxelAssetCatalog{}).hash(h);
  rules.model_plan.hash(h);
  const rubble_catalogs::BuildupAssetCatalog no_buildups;
  const rubble_catalogs::BuildupAssetCatalog& buildups = rules.buildup_assets ? *rules.buildup_assets : no_buildups;
  hash_value(h, buildups.controls);
  if (!buildups.sell_rates.empty()) hash_value(h, buildups.sell_rates);
  // A rubble art's entry is found again from its two names, so the names
  // stand for it.
  const auto rubble = rules.building_rubble_arts();
  h.write_u64(rubble.size());
  for (const auto& [name, art] : rubble) {
    write_string(h, name);
    hash_value(h, std::tie(art->admitted, art->art.image_id, art->art.art_id, art->first_frame, art->last_frame));
  }
  (rules.terrain_assets ? *rules.terrain_assets : terrain_asset_catalog::TerrainAssetCatalog{}).hash(h);
  (rules.alpha_images ? *rules.alpha_images : alpha_image_assets::AlphaImageCatalog{}).hash_declared_pictures(h);

  sink.tag("art-smudge-config-v2");
  smudge_frame_dims::fold_smudge_anim_dims(rules.art(), h);
  sink.tag("art-projectile-config-v4");
  std::vector<std::pair<std::string_view, const projectile_type::ProjectileType*>> projectile_art;
  projectile_art.reserve(rules.projectiles.size());
  for (const projectile_type::ProjectileType& projectile : rules.projectiles)
    projectile_art.emplace_back(projectile.name, &projectile);
  const auto by_projectile = rules_hash_entries::by_upper_id(projectile_art);
  h.write_u64(by_projectile.size());
  for (const auto& [id, p] : by_projectile) {
    write_string(h, id);
    fold_form(h, std::tie(p->image, p->shp_loads, p->voxel_load, p->voxel, p->theater, p->new_theater, p->inviso));
    fold_form(h, std::tie(p->inverse_rotates, p->flat, p->anim_palette, p->color_scheme_index));
    fold_form(h, std::tie(p->use_line_trail, p->line_trail_color, p->line_trail_color_decrement));
    fold_form(h, std::tie(p->anim_low, p->anim_high, p->anim_rate, p->spawn_delay, p->trailer));
  }
  sink.tag("resolved-type-sound-lists-v4");
  if (rules.onyx_plays) {
    const auto promoted = per_type_keys(rules, [](const ObjectType& t) {
      return t.bound.sounds.promotion_sounds[0].has_value() || t.bound.sounds.promotion_sounds[1].has_value();
    });
    if (!promoted.empty()) {
      sink.tag("onyx-type-promotion-sounds-v1");
      write_per_type_map(h, promoted, [](const ObjectType& t) {
        return std::tie(t.bound.sounds.promotion_sounds[0], t.bound.sounds.promotion_sounds[1]);
      });
    }
  }
  // The three general sound names are not held in their hashed form yet.
  // The types' resolved voice lists: a type the sound binding has not
  // reached holds none.
  static const type_sound_references::ObjectTypeSounds kUnbound;
  write_per_type_map(h, per_type_keys(rules, every_type), [&rules](const ObjectType& t) {
    const auto index = static_cast<std::size_t>(&t - rules.objects.data());
    const auto& own = index < rules.object_type_sounds.size() ? rules.object_type_sounds[index] : kUnbound;
    const auto& voices = t.bound.sounds;
    return std::tie(own.voice_select, own.voice_select_enslaved, voices.voice_move, voices.voice_enter,
                    voices.voice_capture, voices.voice_harvest, own.voice_select_deactivated, own.voice_special_attack,
                    own.voice_feedback, voices.voice_attack, voices.voice_attack_overrides);
  });
  // The buildings' launch heights.
  std::vector<std::pair<std::string_view, std::int32_t>> launch_heights;
  for (const ObjectType& type : rules.objects) {
    if (type.category == ObjectCategory::Building)
      launch_heights.emplace_back(type.id, rules.building_launch_height(type));
  }
  write_named(h, rules_hash_entries::upper_id_map(launch_heights));

  // The settings fold the recharge times as well, which the simulation
  // reads.
  sink.tag(rules_hash_entries::kAirstrikeSettingsTag);
  hash_value(h, general.airstrike_abort_sound);
  hash_value(h, general.airstrike_attack_voice);
  h.write_i32(general.airstrike_line_z_adjust);
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) -> const auto& { return t.projected.airstrike; });

  sink.tag("radial-fire-segments-v1");
  write_per_type_map(h, per_type_keys(rules, every_type),
                     [](const ObjectType& t) { return t.projected.radial_fire_segments; });

  sink.tag("voxel-recoil-config-v1");
  for (const ObjectType& type : rules.objects) {
    const recoil::RecoilConfig& recoil = type.projected.recoil;
    hash_value(h, recoil.enabled);
    for (const recoil::RecoilControl& control : recoil.controls()) {
      for (const std::int32_t value : control.parameters()) h.write_i32(value);
    }
  }

  sink.tag("gunner-turret-config-v1");
  write_per_type_map(h, per_type_keys(rules, every_type), [](const ObjectType& t) {
    return std::tie(t.projected.gunner_turrets.gunner, t.transport.ifv_mode, t.projected.turret_count,
                    t.projected.gunner_turrets);
  });

  sink.tag("art-weapon-flh-v2");
  std::vector<std::pair<std::string_view, const ObjectType*>> fire_types;
  fire_types.reserve(rules.objects.size());
  for (const ObjectType& type : rules.objects) fire_types.emplace_back(type.id, &type);
  const auto fire_positions = rules_hash_entries::upper_id_map(fire_types);
  h.write_u64(fire_positions.size());
  for (const auto& [id, type] : fire_positions) {
    write_string(h, id);
    // The whole turret offset counts only while Helios plays.
    const art_data::ArtEntry* entry = rules.art().get(type->image);
    if (entry == nullptr) entry = rules.art().get(type->id);
    hash_value(h, entry != nullptr ? entry->effective_turret_offset(rules.helios_plays) : art_data::Coord3{});
    h.write_u64(type->weapon_record_count());
    for (std::size_t slot = 0; slot < type->weapon_record_count(); ++slot) {
      const auto index = static_cast<std::int32_t>(slot);
      hash_value(h, type->weapon_flh(index, false));
      hash_value(h, type->weapon_flh(index, type->elite_weapon_at(slot).has_value()));
    }
    h.write_i64(type->transport.open_topped ? 1 : 0);
    if (type->transport.open_topped) hash_value(h, type->bound.weapon_offsets.alternate);
  }
  hash_building_body_config(rules, h);
  hash_building_slot_config(rules, h);
  if (sink.tags != nullptr) {
    sink.tags->emplace_back(rules_hash_entries::kBuildingBodyConfigTag);
    sink.tags->emplace_back("building-slot-config-v1");
  }
}

// The animation names whose art the file inputs certify: the rule set's
// animation list, then the animations every object type names.
std::vector<std::string> drawn_anim_names(const RuleSet& rules) {
  std::vector<std::string> names(rules.animation_names.begin(), rules.animation_names.end());
  for (const ObjectType& type : rules.objects) {
    for (const std::vector<std::string>* list : {&type.explosion, &type.destroy_anim, &type.debris_anims}) {
      names.insert(names.end(), list->begin(), list->end());
    }
  }
  return names;
}

}  // namespace

void DigestSink::tag(std::string_view text) {
  rules_hash_entries::fold_tag(hasher, text);
  if (tags != nullptr) tags->emplace_back(text);
}

void DigestSink::string_tag(std::string_view text) {
  write_string(hasher, text);
  if (tags != nullptr) tags->emplace_back(text);
}

void feed_simulation_config(const RuleSet& rules, DigestSink& sink) {
  feed_core(rules, sink);
  feed_country_side_helios(rules, sink);
  feed_onyx_armor_terrain(rules, sink);
  feed_type_order(rules, sink);
  feed_npatch_fixes_art(rules, sink);
}

std::uint64_t simulation_config_hash(const RuleSet& rules) {
  DigestSink sink;
  feed_simulation_config(rules, sink);
  return sink.hasher.finish();
}

std::vector<std::string> simulation_config_tags(const RuleSet& rules) {
  std::vector<std::string> tags;
  DigestSink sink;
  sink.tags = &tags;
  feed_simulation_config(rules, sink);
  return tags;
}

std::uint64_t file_inputs_hash(const RuleSet& rules) {
  DigestSink sink;
  StateHasher& h = sink.hasher;
  sink.tag("rules-file-inputs-v1");
  // An unbound catalog folds as an empty one.
  const rubble_catalogs::BuildupAssetCatalog no_buildups;
  const rubble_catalogs::BuildupAssetCatalog& buildups = rules.buildup_assets ? *rules.buildup_assets : no_buildups;
  hash_value(h, buildups.controls);
  if (!buildups.sell_rates.empty()) hash_value(h, buildups.sell_rates);
  (rules.terrain_assets ? *rules.terrain_assets : terrain_asset_catalog::TerrainAssetCatalog{}).hash(h);
  (rules.rubble_assets ? *rules.rubble_assets : rubble_catalogs::RubbleAssetCatalog{}).fold_admissions(h);
  sink.tag("overlay-admission-v1");
  const std::map<std::uint8_t, effect_asset_catalog::OverlayPicture> no_pictures;
  const auto& pictures = rules.effect_assets ? rules.effect_assets->overlay_pictures : no_pictures;
  h.write_u64(pictures.size());
  for (const auto& [index, picture] : pictures) {
    h.write_u8(index);
    hash_value(h, picture.stand_in);
    hash_value(h, picture.header_read);
    hash_value(h, picture.admitted);
  }
  (rules.voxel_assets ? *rules.voxel_assets : voxel_asset_catalog::VoxelAssetCatalog{}).hash(h);
  const std::vector<std::string> names = drawn_anim_names(rules);
  smudge_frame_dims::fold_anim_frame_bounds(rules.art(), names, h);
  // The rule set holds no special animation names yet.
  h.write_i64(0);
  smudge_frame_dims::fold_smudge_frame_classes(rules.art(), h);
  if (rules.onyx_plays) {
    sink.tag("onyx-particle-alpha-images-v1");
    std::set<std::string_view> alpha_images;
    for (const particle_type::ParticleType& particle : rules.particle_types) {
      if (!particle.alpha_image.empty()) alpha_images.insert(particle.alpha_image);
    }
    h.write_u64(alpha_images.size());
    for (std::string_view name : alpha_images) write_string(h, name);
  }
  return h.finish();
}

std::vector<std::string> file_input_folder_files(const RuleSet& rules) {
  const std::vector<std::string> names = drawn_anim_names(rules);
  auto files = smudge_frame_dims::anim_folder_files(rules.art(), names, std::nullopt);
  const auto add_all = [&files](const auto& noted) {
    for (const auto& name : noted) files.insert(std::string(name));
  };
  if (rules.buildup_assets) add_all(rules.buildup_assets->input_files);
  if (rules.terrain_assets) add_all(rules.terrain_assets->input_files);
  if (rules.rubble_assets) add_all(rules.rubble_assets->input_files);
  if (rules.effect_assets) {
    for (const auto& [index, picture] : rules.effect_assets->overlay_pictures) {
      if (picture.stand_in) files.insert(*picture.stand_in);
    }
  }
  if (rules.voxel_assets) add_all(rules.voxel_assets->input_files);
  if (rules.onyx_plays && rules.alpha_images && !rules.alpha_images->game_folder_sources.empty()) {
    for (const particle_type::ParticleType& particle : rules.particle_types) {
      const auto found = rules.alpha_images->game_folder_sources.find(particle.alpha_image);
      if (found != rules.alpha_images->game_folder_sources.end()) files.insert(found->second);
    }
  }
  return {files.begin(), files.end()};
}

util::Result<> check_saved_rules_hash(std::uint64_t stored, std::uint64_t current) {
  if (stored != current) {
    return util::fail("saved game rules hash mismatch: saved {:#018x}, current {:#018x}", stored, current);
  }
  return {};
}

}  // namespace rules::ruleset::config_hash
