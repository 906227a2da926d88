#pragma once

// Per-type entries of the rules configuration hash: the keys, the canonical
// orders and the folds of the collections that the hash consumes. Every
// collection is sorted by key bytes, never by hash-map order, and the sorts
// are stable with fixed tie-breaks so that every build folds the same bytes.

#include <algorithm>
#include <array>
#include <compare>
#include <cstdint>
#include <ranges>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "rules/airstrike.h"
#include "rules/gunner_turrets.h"
#include "rules/native_processing/processed_type/factory_records.h"
#include "rules/object_type.h"
#include "rules/object_type/category.h"
#include "rules/onyx_abilities.h"
#include "rules/onyx_bounty.h"
#include "rules/onyx_building_type.h"
#include "rules/onyx_bullet_type.h"
#include "rules/onyx_cloak_power.h"
#include "rules/onyx_crew.h"
#include "rules/onyx_driver.h"
#include "rules/onyx_emp.h"
#include "rules/onyx_prism_forwarding.h"
#include "rules/onyx_production.h"
#include "rules/onyx_spotlight.h"
#include "rules/onyx_tiberium.h"
#include "rules/onyx_veterancy.h"
#include "rules/onyx_warhead.h"
#include "rules/particle_type.h"
#include "rules/projectile_type.h"
#include "rules/ruleset.h"
#include "rules/saved_real.h"
#include "rules/superweapon_techno_reference.h"
#include "util/state_hasher.h"

namespace rules::rules_hash_entries {

using object_type::ObjectCategory;
using object_type::ObjectType;

// A copy of `id` with the bytes 'a' to 'z' lowered by 0x20; every other byte,
// also of multi-byte characters, is copied unchanged.
std::string upper_ascii(std::string_view id);

// Byte order: unsigned bytes, the first difference decides, a prefix first.
std::strong_ordering compare_bytes(std::string_view a, std::string_view b);

// The key of a per-type entry: the category number first, then the
// upper-cased id bytes.
struct CategoryKey {
  ObjectCategory category = ObjectCategory::Infantry;
  std::string id;

  static CategoryKey of(const ObjectType& type);

  friend std::strong_ordering operator<=>(const CategoryKey& a, const CategoryKey& b);
  friend bool operator==(const CategoryKey& a, const CategoryKey& b) = default;

  // The category number, then the id as text.
  template <class H>
  void hash_state(H& h) const {
    h.write_i64(static_cast<std::int64_t>(std::to_underlying(category)));
    util::state_hasher::hash_value(h, std::string_view(id));
  }
};

using util::state_hasher::StateHasher;

// Folds of the extension records that per-type entries carry, fields in
// declaration order. The records' simulation fields that older tags left out
// are folded last, under the tags below.
void fold_record(StateHasher& h, const superweapon_type::TechnoTypeReference& reference);
void fold_record(StateHasher& h, const onyx_bounty::BountyTypeRules& rules);
void fold_record(StateHasher& h, const onyx_driver::DriverTypeRules& rules);
void fold_record(StateHasher& h, const onyx_cloak_power::CloakPowerTypeRules& rules);
void fold_record(StateHasher& h, const onyx_production::ProductionTypeRules& rules);
void fold_record(StateHasher& h, const onyx_veterancy::VeterancyTypeRules& rules);
void fold_record(StateHasher& h, const onyx_veterancy::AcademyTypeRules& rules);
void fold_record(StateHasher& h, const onyx_crew::CrewTypeRules& rules);
void fold_record(StateHasher& h, const onyx_tiberium::TiberiumTechnoRules& rules);
void fold_record(StateHasher& h, const airstrike::AirstrikeSettings& settings);
void fold_record(StateHasher& h, const onyx_emp::EmpTypeRules& rules);
void fold_record(StateHasher& h, const onyx_abilities::PromotionAbilities& abilities);
void fold_record(StateHasher& h, const onyx_warhead::AttachEffectRules& rules);
void fold_record(StateHasher& h, const onyx_prism_forwarding::PrismForwardingRules& rules);
void fold_record(StateHasher& h, const onyx_building_type::BuildingTypeExtRules& rules);
void fold_record(StateHasher& h, const onyx_bullet_type::BulletTypeExtRules& rules);
void fold_record(StateHasher& h, const superweapon_type::GenericWarheadSettings& settings);
void fold_record(StateHasher& h, ruleset::CountryIdx country);
void fold_record(StateHasher& h, const native_processing::processed_type::OnyxFactoryOwners& owners);
void fold_record(StateHasher& h, const native_processing::processed_type::OnyxExplicitFactory& factory);
// The two flags and the 18 turrets; the extra turrets only when there are any.
void fold_record(StateHasher& h, const gunner_turrets::GunnerTurrets& turrets);

// One element of the spotlight list: the type's category and id as stored,
// in object type order, neither sorted nor upper-cased.
struct SpotlightEntry {
  ObjectCategory category = ObjectCategory::Infantry;
  std::string_view id;
  bool has_spotlight = false;
  const onyx_spotlight::SpotlightTypeRules* rules = nullptr;
};
void fold_spotlight_list(StateHasher& h, const std::vector<SpotlightEntry>& entries);

// Whether a type's bounty forms an entry: enabled or with a value; the
// display setting alone does not.
bool has_bounty_entry(const onyx_bounty::BountyTypeRules& rules);

// The type references of a type in fold order: its image and the single
// references, the lists of docks and effects with their classes, then the
// particle systems and debris.
inline auto type_references(const ObjectType& t) {
  return std::tie(t.image, t.death_weapon, t.deploys_into, t.occupy_weapon, t.elite_occupy_weapon, t.undeploys_into,
                  t.powers_unit, t.free_unit, t.to_overlay, t.docks, t.unloading_class, t.deploying_anim, t.enslaves,
                  t.spawns, t.explosion, t.destroy_anim, t.dead_bodies, t.natural_particle_system,
                  t.refinery_smoke_particle_system, t.damage_particle_systems, t.destroy_particle_systems,
                  t.debris_types, t.debris_anims);
}

// The tags of the features whose records now fold every simulation field.
inline constexpr std::string_view kCloakPowerRulesTag = "onyx-cloak-power-rules-v2";
inline constexpr std::string_view kProductionRulesTag = "onyx-production-rules-v2";
inline constexpr std::string_view kVeterancyRulesTag = "onyx-veterancy-rules-v2";
inline constexpr std::string_view kAirstrikeSettingsTag = "airstrike-settings-v2";

// A sequence folded element by element: neither text nor a run of integers.
template <class T>
concept ElementRange = std::ranges::sized_range<const T> && !std::convertible_to<const T&, std::string_view> &&
                       !util::state_hasher::detail::PlainInteger<std::ranges::range_value_t<const T>>;

// One value of an entry: a record by its fold, a reference to one, a tuple
// field by field, anything else by the hasher's own rules.
template <class T>
void fold_value(StateHasher& h, const T& value) {
  if constexpr (std::same_as<T, saved_real::Real64> || std::same_as<T, saved_real::Real32>) {
    util::state_hasher::hash_value(h, value.bits());
  } else if constexpr (requires { fold_record(h, value); }) {
    fold_record(h, value);
  } else if constexpr (
      requires { value.get(); } && requires { fold_value(h, value.get()); }) {
    fold_value(h, value.get());
  } else if constexpr (util::state_hasher::detail::kIsPairOrTuple<T>) {
    std::apply([&h](const auto&... fields) { (fold_value(h, fields), ...); }, value);
  } else if constexpr (util::state_hasher::detail::kIsOptional<T>) {
    h.write_i64(value ? 1 : 0);
    if (value) fold_value(h, *value);
  } else if constexpr (util::state_hasher::detail::kIsVariant<T>) {
    h.write_i64(static_cast<std::int64_t>(value.index()));
    std::visit([&h](const auto& alternative) { fold_value(h, alternative); }, value);
  } else if constexpr (ElementRange<T>) {
    h.write_u64(static_cast<std::uint64_t>(std::ranges::size(value)));
    for (const auto& element : value) fold_value(h, element);
  } else {
    util::state_hasher::hash_value(h, value);
  }
}

// A feature tag: its length, then its bytes in one write.
void fold_tag(StateHasher& h, std::string_view tag);

template <class V>
using CategoryEntries = std::vector<std::pair<CategoryKey, V>>;

// Sorted (key, value) pairs with each run of equal keys folded into one
// entry that keeps the last value.
template <class Pair>
std::vector<Pair> last_of_equal_keys(std::vector<Pair>&& sorted) {
  std::vector<Pair> entries;
  entries.reserve(sorted.size());
  for (Pair& pair : sorted) {
    if (!entries.empty() && entries.back().first == pair.first) {
      entries.back().second = std::move(pair.second);
    } else {
      entries.push_back(std::move(pair));
    }
  }
  return entries;
}

// The entry map of one feature: one entry per key of the types that pass
// `test`, sorted by key; of types with equal keys the last in object type
// order gives the value.
template <class Test, class Value>
auto category_entries(const std::vector<ObjectType>& types, Test&& test, Value&& value) {
  using V = std::invoke_result_t<Value&, const ObjectType&>;
  CategoryEntries<V> pairs;
  for (const ObjectType& type : types) {
    if (test(type)) pairs.emplace_back(CategoryKey::of(type), value(type));
  }
  std::ranges::stable_sort(pairs, std::less{}, [](const auto& pair) -> const CategoryKey& { return pair.first; });
  return last_of_equal_keys(std::move(pairs));
}

// The keys of the types that pass `test`, sorted; equal keys stay repeated.
template <class Test>
std::vector<CategoryKey> category_key_list(const std::vector<ObjectType>& types, Test&& test) {
  std::vector<CategoryKey> keys;
  for (const ObjectType& type : types) {
    if (test(type)) keys.push_back(CategoryKey::of(type));
  }
  std::ranges::stable_sort(keys);
  return keys;
}

// A key list with each key once.
std::vector<CategoryKey> category_key_set(std::vector<CategoryKey> keys);

// The count, then per entry the key and the value.
template <class V>
void fold_category_entries(StateHasher& h, const CategoryEntries<V>& entries) {
  h.write_u64(entries.size());
  for (const auto& [key, value] : entries) {
    key.hash_state(h);
    fold_value(h, value);
  }
}

// The count, then per key the category number and the id.
template <class H>
void fold_category_keys(H& h, const std::vector<CategoryKey>& keys) {
  h.write_u64(keys.size());
  for (const CategoryKey& key : keys) key.hash_state(h);
}

template <class V>
using UpperIdEntries = std::vector<std::pair<std::string, V>>;

// (upper-cased id, value) pairs sorted by the upper-cased id, ties broken by
// the stored id bytes and then kept in input order. Every entry stays.
// `pairs` yields (id, value) with an id convertible to std::string_view.
template <class Pairs>
auto by_upper_id(Pairs&& pairs) {
  using Pair = std::ranges::range_value_t<Pairs>;
  using V = std::remove_cvref_t<std::tuple_element_t<1, Pair>>;
  struct Working {
    std::string key;
    std::string_view stored;
    V value;
  };
  std::vector<Working> working;
  for (auto&& [id, value] : pairs) {
    const std::string_view stored = id;
    working.push_back(Working{upper_ascii(stored), stored, value});
  }
  std::ranges::stable_sort(working, [](const Working& a, const Working& b) {
    const auto by_key = compare_bytes(a.key, b.key);
    if (by_key != 0) return by_key < 0;
    return compare_bytes(a.stored, b.stored) < 0;
  });
  UpperIdEntries<V> entries;
  entries.reserve(working.size());
  for (auto& element : working) entries.emplace_back(std::move(element.key), std::move(element.value));
  return entries;
}

// by_upper_id over the object types that pass `test`; types that share their
// stored id are ordered by category number.
template <class Test, class Value>
auto by_upper_id_of_types(const std::vector<ObjectType>& types, Test&& test, Value&& value) {
  using V = std::invoke_result_t<Value&, const ObjectType&>;
  std::vector<const ObjectType*> passing;
  for (const ObjectType& type : types) {
    if (test(type)) passing.push_back(&type);
  }
  std::ranges::stable_sort(passing, std::less{},
                           [](const ObjectType* type) { return std::to_underlying(type->category); });
  std::vector<std::pair<std::string_view, V>> pairs;
  pairs.reserve(passing.size());
  for (const ObjectType* type : passing) pairs.emplace_back(type->id, value(*type));
  return by_upper_id(pairs);
}

// An ordered map keyed by the upper-cased id: sorted stably by key, the last
// entry in source order winning on equal keys.
template <class Pairs>
auto upper_id_map(Pairs&& pairs) {
  using Pair = std::ranges::range_value_t<Pairs>;
  using V = std::remove_cvref_t<std::tuple_element_t<1, Pair>>;
  UpperIdEntries<V> working;
  for (auto&& [id, value] : pairs) working.emplace_back(upper_ascii(std::string_view(id)), value);
  std::ranges::stable_sort(working, [](const auto& a, const auto& b) { return compare_bytes(a.first, b.first) < 0; });
  return last_of_equal_keys(std::move(working));
}

// An ordered map keyed by the stored id (case-sensitive), the last entry in
// source order winning on equal ids.
template <class Pairs>
auto stored_id_map(Pairs&& pairs) {
  using Pair = std::ranges::range_value_t<Pairs>;
  using V = std::remove_cvref_t<std::tuple_element_t<1, Pair>>;
  std::vector<std::pair<std::string_view, V>> working;
  for (auto&& [id, value] : pairs) working.emplace_back(std::string_view(id), value);
  std::ranges::stable_sort(working, [](const auto& a, const auto& b) { return compare_bytes(a.first, b.first) < 0; });
  return last_of_equal_keys(std::move(working));
}

// The count, then per entry the key as text and the value.
template <class Entries>
void fold_named_entries(StateHasher& h, const Entries& entries) {
  h.write_u64(std::ranges::size(entries));
  for (const auto& [key, value] : entries) {
    util::state_hasher::hash_value(h, std::string_view(key));
    fold_value(h, value);
  }
}

// A feature of an extension: nothing at all when the extension does not
// play (the collection is not even built); otherwise the tag and the
// collection, or nothing when `always` is false and the collection is empty.
template <class Build>
void fold_extension_feature(StateHasher& h, bool plays, bool always, std::string_view tag, Build&& build) {
  if (!plays) return;
  const auto entries = build();
  if (!always && entries.empty()) return;
  fold_tag(h, tag);
  fold_category_entries(h, entries);
}

// --- Collectors by name ---------------------------------------------------

// The projectiles whose Onyx record differs from the default in any field,
// by upper-cased name, the later projectile winning.
UpperIdEntries<const onyx_bullet_type::BulletTypeExtRules*> bullet_type_ext_entries(
    std::span<const projectile_type::ProjectileType> projectiles);

// (upper-cased id, "Thief", "VehicleThief") of the infantry with either
// flag, sorted by the key and then the flags; repeats stay.
std::vector<std::tuple<std::string, bool, bool>> infantry_theft_flags(const std::vector<ObjectType>& types);

// "CarriesCrate" of the vehicles by upper-cased id, the later type winning.
UpperIdEntries<bool> vehicle_carries_crate(const std::vector<ObjectType>& types);

// (stored id, "HasSpotlight") of the buildings in object type order.
std::vector<std::pair<std::string_view, bool>> building_spotlight_flags(const std::vector<ObjectType>& types);

// (stored id, palette name) of the types with a custom palette, in object
// type order.
std::vector<std::pair<std::string_view, std::string_view>> custom_palettes(const std::vector<ObjectType>& types);

// The auto-death settings of every type by stored id, the later type
// winning on equal ids; empty unless some type has an auto-death behaviour.
template <class SettingsOf>
auto auto_death_entries(const std::vector<ObjectType>& types, SettingsOf&& settings_of) {
  using V = std::remove_cvref_t<std::invoke_result_t<SettingsOf&, const ObjectType&>>;
  std::vector<std::pair<std::string_view, V>> pairs;
  bool any = false;
  for (const ObjectType& type : types) {
    pairs.emplace_back(type.id, settings_of(type));
    any = any || pairs.back().second.behavior.has_value();
  }
  if (!any) pairs.clear();
  return stored_id_map(pairs);
}

// One weapon's radiation: (registered name, "RadType" name, "RadLevel").
using RadiationEntry = std::tuple<std::string_view, std::optional<std::string_view>, std::int32_t>;
// Sorted stably by the stored name's bytes, then the type name (absent
// first), then the level, when there are two or more.
void sort_radiation_entries(std::vector<RadiationEntry>& entries);

// The body value of a building: its "FirestormWall", then its art entry's
// "GateStages" and the triples "AnimIdle", "AnimActive", "AnimAux1",
// "AnimAux2"; the art defaults stand without an entry.
struct BuildingBody {
  bool firestorm_wall = false;
  std::int32_t gate_stages = 9;
  std::array<std::array<std::int32_t, 3>, 4> ranges{{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}}};
  friend bool operator==(const BuildingBody&, const BuildingBody&) = default;
};

inline constexpr std::string_view kBuildingBodyConfigTag = "building-body-config-v1";
// The tag, then the buildings' bodies by upper-cased id (the later building
// winning): the count, per entry the key, 0xFF, the flag, the stages, 4 and
// per range 3 and its 12 bytes. `body_of` gives a building's value.
template <class BodyOf>
void fold_building_body_config(StateHasher& h, const std::vector<ObjectType>& types, BodyOf&& body_of) {
  std::vector<std::pair<std::string_view, BuildingBody>> pairs;
  for (const ObjectType& type : types) {
    if (type.category == ObjectCategory::Building) pairs.emplace_back(type.id, body_of(type));
  }
  const auto entries = upper_id_map(pairs);
  fold_tag(h, kBuildingBodyConfigTag);
  h.write_u64(entries.size());
  for (const auto& [key, body] : entries) {
    util::state_hasher::hash_value(h, std::string_view(key));
    h.write_u8(body.firestorm_wall ? 1 : 0);
    h.write_i32(body.gate_stages);
    h.write_u64(body.ranges.size());
    for (const auto& range : body.ranges) util::state_hasher::hash_value(h, range);
  }
}

// Texts in byte order.
struct ByteOrder {
  bool operator()(std::string_view a, std::string_view b) const { return compare_bytes(a, b) < 0; }
};
using NameSet = std::set<std::string_view, ByteOrder>;

// The alpha image names of the particle types that the alpha-image table
// holds, compared as exact bytes; each once, views of the types' names.
template <class Table>
NameSet particle_alpha_images(std::span<const particle_type::ParticleType> particles, const Table& table) {
  NameSet names;
  if (table.empty()) return names;
  for (const particle_type::ParticleType& particle : particles) {
    if (table.find(typename Table::key_type(particle.alpha_image)) != table.end()) names.insert(particle.alpha_image);
  }
  return names;
}

inline constexpr std::string_view kParticleAlphaImagesTag = "onyx-particle-alpha-images-v1";
// The tag, the count, then each name's bytes and 0xFF in byte order.
void fold_particle_alpha_images(StateHasher& h, const NameSet& names);

}  // namespace rules::rules_hash_entries
