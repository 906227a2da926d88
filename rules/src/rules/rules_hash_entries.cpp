/*
 * Writes extension records into the rules hash and collects the entry lists that go with them. The
 * fold_record overloads write fields in a fixed order, often through the header's fold_value,
 * which comes back to these overloads for nested records. The collectors pick entries out of the
 * object types or projectiles and leave them sorted or in source order, as each list requires. The
 * sequence of writes is the result, so moving a field, a count or a tag changes the hash even for
 * equal rules. Several collectors return views or pointers into their input, which has to outlive
 * them.
 */
#include "rules/rules_hash_entries.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <tuple>
#include <variant>

#include "util/ascii.h"
#include "util/panic.h"

namespace rules::rules_hash_entries {

std::string upper_ascii(std::string_view id) { return util::ascii::uppercase(id); }

std::strong_ordering compare_bytes(std::string_view a, std::string_view b) {
  const std::size_t shorter = std::min(a.size(), b.size());
  // An empty view may have a null data pointer, which memcmp must not be given, so an empty side
  // counts as equal here and the sizes decide.
  const int first = shorter == 0 ? 0 : std::memcmp(a.data(), b.data(), shorter);
  if (first != 0) return first < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
  // Reached when the shared length matches: "AB" against "ABC" compares 2 with 3 and comes out
  // less.
  return a.size() <=> b.size();
}

// Upper-casing makes ids that differ only in letter case share a key within a category, which is
// what lets last_of_equal_keys merge them.
CategoryKey CategoryKey::of(const ObjectType& type) { return CategoryKey{type.category, upper_ascii(type.id)}; }

// Must agree with the defaulted equality: both look at the category and the exact id bytes, so
// keys that order as equal are also equal.
std::strong_ordering operator<=>(const CategoryKey& a, const CategoryKey& b) {
  const auto by_category = std::to_underlying(a.category) <=> std::to_underlying(b.category);
  if (by_category != 0) return by_category;
  return compare_bytes(a.id, b.id);
}

// Only neighbouring repeats are removed, so the keys must arrive sorted, as category_key_list
// returns them; an unsorted A, B, A would keep both A's.
std::vector<CategoryKey> category_key_set(std::vector<CategoryKey> keys) {
  const auto repeats = std::ranges::unique(keys);
  keys.erase(repeats.begin(), repeats.end());
  return keys;
}

void fold_tag(StateHasher& h, std::string_view tag) {
  h.write_u64(tag.size());
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()));
}

// The id goes in as stored, without the upper-casing that CategoryKey applies, so a change of
// letter case changes the hash.
void fold_record(StateHasher& h, const superweapon_type::TechnoTypeReference& reference) {
  h.write_i64(static_cast<std::int64_t>(std::to_underlying(reference.category)));
  util::state_hasher::hash_value(h, std::string_view(reference.id));
}

void fold_record(StateHasher& h, const onyx_bounty::BountyTypeRules& rules) {
  fold_value(h, rules.values);
  fold_value(h, rules.enabled);
}

void fold_record(StateHasher& h, const onyx_driver::DriverTypeRules& rules) {
  // The index tells the alternatives apart. Only the list of type references adds its content;
  // another alternative is represented by its index alone, unlike in fold_value's general variant
  // branch.
  h.write_i64(static_cast<std::int64_t>(rules.operator_.index()));
  if (const auto* types = std::get_if<std::vector<superweapon_type::TechnoTypeReference>>(&rules.operator_)) {
    fold_value(h, *types);
  }
  fold_value(h, std::tie(rules.can_drive, rules.can_be_driven, rules.kill_pilots, rules.break_mind_control,
                         rules.theft_allowed, rules.one_time, rules.protected_, rules.protected_min_health));
}

void fold_record(StateHasher& h, const onyx_cloak_power::CloakPowerTypeRules& rules) {
  // std::tie makes a tuple of references, so no field is copied, and fold_value then writes the
  // fields from left to right with no count or separator for the tuple itself. The same holds for
  // the other tied records.
  fold_value(h, std::tie(rules.radar_jam_radius, rules.powered_by, rules.cloak_powered, rules.cloak_deployed,
                         rules.cloak_stages, rules.sensor_array_warn));
}

void fold_record(StateHasher& h, const onyx_production::ProductionTypeRules& rules) {
  fold_value(h, std::tie(rules.cloneable, rules.cloned_at, rules.cloned_as, rules.factory_plant_multiplier,
                         rules.build_time_speed, rules.build_time_cost, rules.build_time_low_power_penalty,
                         rules.build_time_min_low_power, rules.build_time_max_low_power,
                         rules.build_time_multiple_factory, rules.cloning_facility));
}

void fold_record(StateHasher& h, const onyx_veterancy::VeterancyTypeRules& rules) {
  fold_value(h,
             std::tie(rules.passengers_gain_experience, rules.experience_from_passengers, rules.passenger_modifier,
                      rules.mind_control_self_modifier, rules.mind_control_victim_modifier, rules.spawn_owner_modifier,
                      rules.spawn_modifier, rules.experience_from_airstrike, rules.airstrike_modifier,
                      rules.include_passengers, rules.flash_, rules.promote_types, rules.promote_experience_));
}

void fold_record(StateHasher& h, const onyx_veterancy::AcademyTypeRules& rules) {
  fold_value(h, std::tie(rules.academy, rules.types, rules.ignore, rules.bonus));
}

void fold_record(StateHasher& h, const onyx_crew::CrewTypeRules& rules) {
  fold_value(h, std::tie(rules.pilots, rules.pilot_chances, rules.passenger_chances, rules.side_pilots,
                         rules.technician_chance, rules.engineer_chance));
}

void fold_record(StateHasher& h, const onyx_tiberium::TiberiumTechnoRules& rules) {
  fold_value(
      h, std::tie(rules.tiberium_proof_, rules.tiberium_remains_, rules.tiberium_spill, rules.tiberium_transmogrify_,
                  rules.refinery_use_storage, rules.harvester_long_scan_, rules.harvester_short_scan_,
                  rules.harvester_scan_correction_, rules.harvester_too_far_distance_, rules.harvester_kick_delay_));
}

void fold_record(StateHasher& h, const airstrike::AirstrikeSettings& settings) {
  fold_value(h, std::tie(settings.normal_count, settings.elite_count, settings.normal_type, settings.elite_type,
                         settings.normal_recharge, settings.elite_recharge));
}

void fold_record(StateHasher& h, const onyx_bullet_type::BulletTypeExtRules& rules) {
  fold_value(h, std::tie(rules.ballistic_scatter_min, rules.ballistic_scatter_max, rules.retarget_accuracy,
                         rules.airburst_spread, rules.solid_level, rules.anim_length, rules.subject_to_buildings,
                         rules.subject_to_trenches, rules.ignores_firestorm, rules.splits, rules.retarget_self,
                         rules.around_target));
}

void fold_record(StateHasher& h, const superweapon_type::GenericWarheadSettings& settings) {
  fold_value(h, std::tie(settings.warhead, settings.damage));
}

// The result points into `projectiles`, so that storage must stay in place while the entries are
// used.
UpperIdEntries<const onyx_bullet_type::BulletTypeExtRules*> bullet_type_ext_entries(
    std::span<const projectile_type::ProjectileType> projectiles) {
  std::vector<std::pair<std::string_view, const onyx_bullet_type::BulletTypeExtRules*>> pairs;
  for (const projectile_type::ProjectileType& projectile : projectiles) {
    // The filter runs before equal names are merged, so a later projectile with a default record
    // does not replace an earlier one of the same upper-cased name.
    if (projectile.onyx_ext != onyx_bullet_type::BulletTypeExtRules{})
      pairs.emplace_back(projectile.name, &projectile.onyx_ext);
  }
  return upper_id_map(pairs);
}

void fold_record(StateHasher& h, const onyx_emp::EmpTypeRules& rules) {
  fold_value(h, std::tie(rules.modifier, rules.threshold, rules.immune, rules.sparkles, rules.veteran_immune,
                         rules.elite_immune));
}

void fold_record(StateHasher& h, const onyx_abilities::PromotionAbilities& abilities) {
  fold_value(h, std::tie(abilities.veteran, abilities.elite));
}

void fold_record(StateHasher& h, const onyx_warhead::AttachEffectRules& rules) {
  fold_value(h, std::tie(rules.duration, rules.cumulative, rules.animation, rules.anim_reset_on_reapply,
                         rules.temporal_hides_anim, rules.penetrates_iron_curtain, rules.force_decloak,
                         rules.discard_on_entry, rules.firepower, rules.armor, rules.rof, rules.speed, rules.cloakable,
                         rules.delay, rules.initial_delay));
}

void fold_record(StateHasher& h, const onyx_prism_forwarding::PrismForwardingRules& rules) {
  fold_value(h, std::tie(rules.initialized, rules.mode, rules.targets_, rules.max_feeds_, rules.max_chain_length,
                         rules.max_network_size_, rules.support_modifier_, rules.damage_add, rules.intensity,
                         rules.charge_delay, rules.to_allies, rules.break_support, rules.support_weapon_index_,
                         rules.elite_support_weapon_index_));
}

void fold_record(StateHasher& h, const onyx_building_type::BuildingTypeExtRules& rules) {
  fold_value(h, rules.prism_forwarding);
}

// Any nonzero value counts, negative ones included.
bool has_bounty_entry(const onyx_bounty::BountyTypeRules& rules) {
  return rules.enabled || std::ranges::any_of(rules.values, [](std::int32_t value) { return value != 0; });
}

void fold_record(StateHasher& h, ruleset::CountryIdx country) { h.write_u16(country.value); }

void fold_record(StateHasher& h, const native_processing::processed_type::OnyxFactoryOwners& owners) {
  fold_value(h, std::tie(owners.phase, owners.built_at, owners.allowed, owners.forbidden, owners.permanent,
                         owners.has_all_plans));
}

void fold_record(StateHasher& h, const native_processing::processed_type::OnyxExplicitFactory& factory) {
  fold_value(h, std::tie(factory.phase, factory.explicit_only));
}

void fold_record(StateHasher& h, const gunner_turrets::GunnerTurrets& turrets) {
  fold_value(h, std::tie(turrets.gunner, turrets.charge_turret, turrets.turrets));
  // An empty list writes nothing, not even a zero count, so a type without extra turrets hashes as
  // the three fields above alone.
  if (!turrets.extra_turrets.empty()) fold_value(h, turrets.extra_turrets);
}

// The count goes first, then the category, the id, the flag and the rule fields of each entry. The
// order of `entries` reaches the hash, so the caller must supply object type order.
void fold_spotlight_list(StateHasher& h, const std::vector<SpotlightEntry>& entries) {
  h.write_u64(entries.size());
  for (const SpotlightEntry& entry : entries) {
    // Each entry needs its rules, even one whose has_spotlight is false, because the pointer is
    // dereferenced next.
    if (entry.rules == nullptr) util::invariant_failed("a spotlight entry has no rules");
    const onyx_spotlight::SpotlightTypeRules& rules = *entry.rules;
    h.write_i64(static_cast<std::int64_t>(std::to_underlying(entry.category)));
    fold_value(h, std::tie(entry.id, entry.has_spotlight, rules.start_height, rules.distance, rules.attached_to,
                           rules.disable_red, rules.disable_green, rules.disable_blue, rules.disable_color));
  }
}

std::vector<std::tuple<std::string, bool, bool>> infantry_theft_flags(const std::vector<ObjectType>& types) {
  std::vector<std::tuple<std::string, bool, bool>> entries;
  for (const ObjectType& type : types) {
    const auto& transport = type.transport;
    if (type.category != ObjectCategory::Infantry || !(transport.thief || transport.vehicle_thief)) continue;
    entries.emplace_back(upper_ascii(type.id), transport.thief, transport.vehicle_thief);
  }
  // Equal ids are ordered by the flags with false before true, so (false, true) comes before
  // (true, false). Entries that still tie are identical, which makes the result independent of the
  // order of the types.
  std::ranges::stable_sort(entries, [](const auto& a, const auto& b) {
    const auto by_key = compare_bytes(std::get<0>(a), std::get<0>(b));
    if (by_key != 0) return by_key < 0;
    return std::tie(std::get<1>(a), std::get<2>(a)) < std::tie(std::get<1>(b), std::get<2>(b));
  });
  return entries;
}

UpperIdEntries<bool> vehicle_carries_crate(const std::vector<ObjectType>& types) {
  std::vector<std::pair<std::string_view, bool>> pairs;
  for (const ObjectType& type : types) {
    // Vehicles without the flag are entered too, so a later false can override an earlier true
    // under the same upper-cased id.
    if (type.category == ObjectCategory::Vehicle) pairs.emplace_back(type.id, type.building_services.carries_crate);
  }
  return upper_id_map(pairs);
}

std::vector<std::pair<std::string_view, bool>> building_spotlight_flags(const std::vector<ObjectType>& types) {
  std::vector<std::pair<std::string_view, bool>> entries;
  for (const ObjectType& type : types) {
    if (type.category != ObjectCategory::Building) continue;
    // Reserving at the first match means that a list without buildings allocates nothing.
    if (entries.empty()) entries.reserve(4);
    // Stores a view of the id, not a copy, and enters the building whether its flag is set or not.
    entries.emplace_back(type.id, type.behaviour.has_spotlight);
  }
  return entries;
}

std::vector<std::pair<std::string_view, std::string_view>> custom_palettes(const std::vector<ObjectType>& types) {
  std::vector<std::pair<std::string_view, std::string_view>> entries;
  for (const ObjectType& type : types) {
    // Tests whether a name is present, not whether it has text, so a present but empty name still
    // forms an entry.
    if (!type.custom_palette_name) continue;
    if (entries.empty()) entries.reserve(4);
    entries.emplace_back(type.id, *type.custom_palette_name);
  }
  return entries;
}

// Sorts in place. The order covers all three fields, so entries that tie are equal and the input
// order cannot show in the hash.
void sort_radiation_entries(std::vector<RadiationEntry>& entries) {
  if (entries.size() < 2) return;
  std::ranges::stable_sort(entries, [](const RadiationEntry& a, const RadiationEntry& b) {
    const auto by_name = compare_bytes(std::get<0>(a), std::get<0>(b));
    if (by_name != 0) return by_name < 0;
    const auto& ta = std::get<1>(a);
    const auto& tb = std::get<1>(b);
    // Absent sorts first whatever the level: (X, none, 50) comes before (X, A, 10). Past this line
    // both types are present or both absent, so testing `ta` alone is enough before reading the
    // two.
    if (ta.has_value() != tb.has_value()) return !ta.has_value();
    if (ta) {
      const auto by_type = compare_bytes(*ta, *tb);
      if (by_type != 0) return by_type < 0;
    }
    return std::get<2>(a) < std::get<2>(b);
  });
}

// The tag and the count are written for an empty set as well, so "no names" still leaves its mark
// in the hash.
void fold_particle_alpha_images(StateHasher& h, const NameSet& names) {
  fold_tag(h, kParticleAlphaImagesTag);
  h.write_u64(names.size());
  // NameSet iterates in compare_bytes order, so no sort is needed here.
  for (std::string_view name : names) util::state_hasher::hash_value(h, name);
}

}  // namespace rules::rules_hash_entries
