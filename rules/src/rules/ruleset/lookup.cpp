/*
 * Answers questions about a loaded rule set: it finds type records by name, position or handle,
 * and works out prices, super weapon targeting and the switches that depend on the active
 * extensions. Weapon, warhead and projectile names first become a handle, and the handle then
 * indexes the owning vector. A name that is not found gives null, an empty optional or a neutral
 * value, while a handle outside its list ends in invariant_failed. Prices build on each other:
 * type_cost takes bundled units out, adjusted_cost applies house factors, and cost_of adds the
 * units back at their own adjusted prices. Record pointers and references lead into the rule set's
 * own containers, so they last only as long as those stay alive and unchanged.
 */
#include "rules/ruleset/lookup.h"

#include <algorithm>
#include <variant>

#include "rules/ruleset/rule_set.h"
#include "util/native_x87/masked.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace rules::ruleset {

// Wraps the caller's visitor once so that the empty-name test lives in a single place and the
// sources may report blanks freely. Names are not made distinct: two types sharing an image cause
// two visits.
void visit_alpha_image_names(const AlphaImageNameSources& sources, const NameVisitor& visit) {
  const NameVisitor non_empty = [&](std::string_view name) {
    if (!name.empty()) visit(name);
  };
  sources.object_types(non_empty);
  sources.projectiles(non_empty);
  sources.particles(non_empty);
  sources.particle_systems(non_empty);
  sources.smudges(non_empty);
  sources.terrain_objects(non_empty);
  sources.voxel_animations(non_empty);
  sources.overlays(non_empty);
  // This group reports animation names rather than image names, so each needs a second lookup,
  // keyed in upper case. An animation without an art configuration is passed over, and one with an
  // empty image name is dropped by non_empty.
  sources.flagged_animations([&](std::string_view name) {
    if (const auto alpha = sources.animation_alpha_image(util::ascii::uppercase(name))) non_empty(*alpha);
  });
}

}  // namespace rules::ruleset

namespace rules::ruleset {

using object_type::ObjectCategory;
using object_type::ObjectType;
using util::native_x87::MaskedX87Chop53;

namespace {

// An empty handle is an ordinary miss and gives null. An index past the end means the name map and
// the list disagree, which is a broken rule set and must not look like an unknown name.
template <class Record, class Handle>
const Record* record_of(const std::vector<Record>& list, std::optional<Handle> handle) {
  if (!handle) return nullptr;
  if (handle->index >= list.size()) util::invariant_failed("a handle in a name map indexes its rule set's list");
  return &list[handle->index];
}

// Serves plain indexes from callers, where a bad one is an expected miss: with three records,
// index 2 gives the last and index 3 gives null.
template <class Record>
const Record* at(const std::vector<Record>& list, std::uint32_t index) {
  return index < list.size() ? &list[index] : nullptr;
}

// Handles carry the serial of the rule set that issued them. The serial is compared only when
// NDEBUG is undefined, so other builds check just the index, and callers must keep each handle
// with its own rule set.
template <class Record, class Handle>
const Record& by_handle(const std::vector<Record>& list, Handle handle, [[maybe_unused]] std::uint64_t serial) {
#ifndef NDEBUG
  if (handle.serial != serial) util::invariant_failed("a handle is used only on the rule set that issued it");
#endif
  if (handle.index >= list.size()) util::invariant_failed("a handle indexes its rule set's list");
  return list[handle.index];
}

// Signed halving toward zero.
std::int32_t half(std::int32_t value) { return value / 2; }

}  // namespace

const weapon_type::WeaponType* RuleSet::weapon(std::string_view name) const {
  return record_of(weapons, weapon_handle(name));
}

const warhead_type::WarheadType* RuleSet::warhead(std::string_view name) const {
  return record_of(warheads, warhead_handle(name));
}

const projectile_type::ProjectileType* RuleSet::projectile(std::string_view name) const {
  return record_of(projectiles, projectile_handle(name));
}

const weapon_type::WeaponType* RuleSet::weapon_at(std::uint32_t index) const { return at(weapons, index); }

const warhead_type::WarheadType* RuleSet::warhead_at(std::uint32_t index) const { return at(warheads, index); }

const projectile_type::ProjectileType* RuleSet::projectile_at(std::uint32_t index) const {
  return at(projectiles, index);
}

const warhead_type::WarheadType& RuleSet::warhead_by_handle(WarheadHandle handle) const {
  return by_handle(warheads, handle, serial_);
}

const projectile_type::ProjectileType& RuleSet::projectile_by_handle(ProjectileHandle handle) const {
  return by_handle(projectiles, handle, serial_);
}

// Positions here count entries of weapon_type_array, not of the weapons vector, so the two kinds
// of index must not be mixed. The record is reached through the entry's name, and an entry marked
// as not resolving gives null even though its position is valid.
const weapon_type::WeaponType* RuleSet::weapon_by_array_index(std::int32_t position) const {
  if (position < 0 || static_cast<std::size_t>(position) >= weapon_type_array.size()) return nullptr;
  const WeaponArrayEntry& entry = weapon_type_array[static_cast<std::size_t>(position)];
  return entry.resolves ? weapon(entry.name) : nullptr;
}

// Particles.

const particle_type::ParticleType& RuleSet::particle_type(std::uint32_t index) const {
  if (index >= particle_types.size()) util::invariant_failed("a particle type index is below the number of types");
  return particle_types[index];
}

namespace {

// The system's further 64-bit field and each particle's 64-bit field that
// must be zero are named by no type record. Those tests cannot be evaluated,
// so they fail: no system whose particles could reach the simulation is
// ever taken for presentation only.
constexpr bool kUnnamedFieldsZero = false;

// Masking the sign bit lets both +0.0 and -0.0 count as zero.
bool is_zero(util::native_x87::NativeF64Bits v) { return (v.bits() & ~util::native_x87::kF64Sign) == 0; }

}  // namespace

bool RuleSet::particle_system_presentation_only(std::uint32_t index) const {
  using SystemKind = particle_system_type::ParticleSystemBehavesLike;
  using ParticleKind = particle_type::ParticleBehavesLike;
  if (index >= particle_systems.size()) return false;
  const particle_system_type::ParticleSystemType& system = particle_systems[index];
  if (system.behaves_like != SystemKind::Smoke && system.behaves_like != SystemKind::Spark) return false;
  if (!kUnnamedFieldsZero) return false;
  std::optional<particle_type::ParticleTypeId> at = system.holds_what;
  for (std::size_t step = 0; at && step < particle_types.size(); ++step) {
    if (at->value >= particle_types.size()) return false;
    const particle_type::ParticleType& particle = particle_types[at->value];
    if (particle.behaves_like != ParticleKind::Smoke && particle.behaves_like != ParticleKind::Spark) return false;
    // The effect name is the particle's warhead, its floating value the
    // damage range.
    if (particle.damage != 0 || particle.warhead || !kUnnamedFieldsZero || !is_zero(particle.damage_range)) {
      return false;
    }
    at = particle.next;
  }
  return true;
}

const particle_system_type::ParticleSystemType& RuleSet::particle_system_type(std::uint32_t index) const {
  if (index >= particle_systems.size()) {
    util::invariant_failed("a particle system type index is below the number of types");
  }
  return particle_systems[index];
}

// Scans the list in order, so the first of several types with the same name wins, which matches
// the first-position rule of the particle system name map.
std::optional<std::uint32_t> RuleSet::p_type_id_by_name(std::string_view name) const {
  for (std::size_t i = 0; i < particle_types.size(); ++i) {
    if (util::ascii::equals_ignore_case(particle_types[i].name, name)) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

// The map's keys are upper-cased, so the name is folded before the search.
std::optional<std::uint32_t> RuleSet::ps_type_id_by_name(std::string_view name) const {
  const auto it = particle_system_names.find(FoldedName(name).view());
  if (it == particle_system_names.end()) return std::nullopt;
  return it->second;
}

// Gives a yes or no, not an id: with four systems, 3 passes while 4 and -1 fail. The sign is
// tested before the cast to an unsigned type.
bool RuleSet::particle_system_type_id_by_index(std::int32_t index) const {
  return index >= 0 && static_cast<std::size_t>(index) < particle_systems.size();
}

// Sounds.

SoundName RuleSet::sound_name(std::string_view text) const {
  // Without a sound table the name is resolved against an empty one, built on the first such call
  // and kept for the rest of the program.
  if (sound_names) return sound_names->name(text);
  static const SoundNames kEmpty = SoundNames::build(std::vector<std::string_view>{});
  return kEmpty.name(text);
}

// Super weapons.

const superweapon_type::SuperWeaponType* RuleSet::super_weapon(std::string_view name) const {
  // The exact spelling is tried first, so it wins over another key that differs only in case. The
  // scan after it costs a pass over the whole map for an unknown name.
  if (const auto it = super_weapons.find(name); it != super_weapons.end()) return &it->second;
  for (const auto& [listed, record] : super_weapons) {
    if (util::ascii::equals_ignore_case(listed, name)) return &record;
  }
  return nullptr;
}

// The result is a position in super_weapon_names, which is kept apart from the super_weapons map
// and sets the numbering.
std::optional<std::uint32_t> RuleSet::super_weapon_index(std::string_view name) const {
  for (std::size_t i = 0; i < super_weapon_names.size(); ++i) {
    if (util::ascii::equals_ignore_case(super_weapon_names[i], name)) return static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

// The mode counts only for a kind that has an Onyx handler and a name that has metadata; failing
// either test gives None, the same answer as an unknown super weapon.
superweapon_targeting::TargetingMode RuleSet::super_weapon_target_policy(std::string_view name) const {
  const auto* record = super_weapon(name);
  if (record == nullptr || !superweapon_type::kind::has_onyx_handler(record->kind)) {
    return superweapon_targeting::TargetingMode::None;
  }
  const auto metadata = super_weapon_metadata.find(FoldedName(name).view());
  if (metadata == super_weapon_metadata.end()) return superweapon_targeting::TargetingMode::None;
  return metadata->second.targeting().mode;
}

bool RuleSet::super_weapon_uses_ai_targeting(std::string_view name) const {
  if (!onyx_plays) return false;
  const auto* record = super_weapon(name);
  if (record == nullptr || !superweapon_type::kind::has_onyx_handler(record->kind)) return false;
  const auto metadata = super_weapon_metadata.find(FoldedName(name).view());
  if (metadata == super_weapon_metadata.end()) return false;
  const auto& targeting = metadata->second.targeting();
  // The AI flag alone is not enough: with mode None there is nothing to target with, so the answer
  // is false even when the flag is set.
  return targeting.mode != superweapon_targeting::TargetingMode::None && targeting.use_ai_targeting;
}

// An empty result means the super weapon does not qualify for its own cursors. One that qualifies,
// by an Onyx handler or by the action Custom in any case, but has no entry gets
// default-constructed cursors instead, so callers can tell the two apart.
std::optional<onyx_mouse_cursor::SuperWeaponCursors> RuleSet::onyx_super_weapon_cursors(std::string_view name) const {
  const auto* record = super_weapon(name);
  if (record == nullptr) return std::nullopt;
  const bool custom = record->action && util::ascii::equals_ignore_case(*record->action, "Custom");
  if (!superweapon_type::kind::has_onyx_handler(record->kind) && !custom) return std::nullopt;
  const auto it = super_weapon_cursors.find(FoldedName(record->name).view());
  return it != super_weapon_cursors.end() ? it->second : onyx_mouse_cursor::SuperWeaponCursors{};
}

// Prices.

std::optional<RuleSet::PadAircraft> RuleSet::bundled_pad_aircraft(std::string_view building) const {
  // The bundle exists only while aircraft are not sold separately, PadAircraft names at least two
  // known types, and the building is the first dock of the first aircraft. The second aircraft's
  // docks are not consulted.
  if (general.separate_aircraft) return std::nullopt;
  const std::vector<std::string>* pads = type_references.list("PadAircraft");
  if (pads == nullptr || pads->size() < 2) return std::nullopt;
  const ObjectType* first = object((*pads)[0]);
  const ObjectType* second = object((*pads)[1]);
  if (first == nullptr || second == nullptr) return std::nullopt;
  if (first->docks.empty() || !util::ascii::equals_ignore_case(first->docks.front(), building)) return std::nullopt;
  return PadAircraft{*first, *second};
}

// Gives the price of the building alone. A cost of 2000 with pad aircraft at 1200 and 1000 loses
// half of 2200 and becomes 900; a free unit at 1400 would then bring it to -500, which is raised
// to 0. The floor belongs to the free-unit step only. Sums wrap at 32 bits rather than overflow.
std::int32_t RuleSet::building_actual_cost(const ObjectType& type) const {
  std::int32_t cost = type.ownership.cost;
  if (const auto pads = bundled_pad_aircraft(type.id)) {
    cost =
        util::wrapping::sub(cost, half(util::wrapping::add(pads->first.ownership.cost, pads->second.ownership.cost)));
  }
  if (type.free_unit) {
    const ObjectType* unit = object(*type.free_unit);
    cost = std::max(util::wrapping::sub(cost, unit != nullptr ? unit->ownership.cost : 0), 0);
  }
  return cost;
}

std::int32_t RuleSet::type_cost(const ObjectType& type) const {
  return type.category == ObjectCategory::Building ? building_actual_cost(type) : type.ownership.cost;
}

// Without factors the result is the plain type_cost, so a building still comes out with its
// bundled units removed.
std::int32_t RuleSet::adjusted_cost(const ObjectType& type, const country_rules::HouseCostFactors* factors) const {
  const std::int32_t base = type_cost(type);
  if (factors == nullptr) return base;
  // This test comes before the Onyx branch, so for organic vehicles it decides even when both
  // extensions are active. It uses one fixed multiplier in place of the type's factor slot.
  if (type.category == ObjectCategory::Vehicle && type.role.organic && npatch_declared) {
    // Factory plants play no part.
    return MaskedX87Chop53::ftol_i32_low_masked(
        MaskedX87Chop53::mul(MaskedX87Chop53::load_i32(base), MaskedX87Chop53::load_f32(factors->cost_mult[1].bits())));
  }
  const std::size_t kind = type.factor_slot();
  if (onyx_plays) {
    const auto multiplier =
        util::native_x87::NativeF64Bits::from_bits(type.onyx_production().factory_plant_multiplier.bits());
    return factors->onyx_adjust(base, kind, multiplier);
  }
  return factors->adjust(base, kind);
}

// For a building, adjusted_cost has already removed the bundled units at unadjusted prices; here
// they return at their own adjusted prices, since their factors may differ from the building's.
// Without factors, a 2000 building with a 1400 free unit goes 600, then back to 2000. A 1000
// building with that unit goes 0, then 1400, because of the floor in building_actual_cost.
std::int32_t RuleSet::cost_of(const ObjectType& type, const country_rules::HouseCostFactors* factors) const {
  std::int32_t cost = adjusted_cost(type, factors);
  if (type.category != ObjectCategory::Building) return cost;
  if (const auto pads = bundled_pad_aircraft(type.id)) {
    cost = util::wrapping::add(
        cost, half(util::wrapping::add(adjusted_cost(pads->second, factors), adjusted_cost(pads->first, factors))));
  }
  if (type.free_unit) {
    if (const ObjectType* unit = object(*type.free_unit)) {
      cost = std::max(util::wrapping::add(cost, adjusted_cost(*unit, factors)), 0);
    }
  }
  return cost;
}

// Other type lookups.

const ObjectType* RuleSet::first_building_type_for_overlay(std::uint8_t overlay,
                                                           std::span<const std::string> overlay_names) const {
  for (const ObjectType& type : objects) {
    if (type.category != ObjectCategory::Building || !type.to_overlay) continue;
    // Only the first equal name counts: if a name stands at positions 2 and 5, its building
    // answers for overlay 2 and not for 5.
    const auto found = std::find_if(overlay_names.begin(), overlay_names.end(), [&](const std::string& name) {
      return util::ascii::equals_ignore_case(name, *type.to_overlay);
    });
    if (found == overlay_names.end()) continue;
    const auto position = static_cast<std::size_t>(found - overlay_names.begin());
    // The position is compared at full width, so 258 is not mistaken for overlay 2.
    if (position < 256 && position == overlay) return &type;
  }
  return nullptr;
}

// The view shows the unit's own id, as its record spells it, and points into the rule set.
std::optional<std::string_view> RuleSet::building_free_unit(std::string_view building) const {
  const ObjectType* type = object(building);
  if (type == nullptr || !type->free_unit) return std::nullopt;
  const ObjectType* unit = object(*type->free_unit);
  if (unit == nullptr) return std::nullopt;
  return std::string_view(unit->id);
}

bool RuleSet::is_prism_type(const ObjectType& type) const {
  return prism_type && util::ascii::equals_ignore_case(type.id, *prism_type);
}

// A group value and a plain number are both positions in the same groups table. Any other kind of
// prerequisite, or a position past the end, has no group.
const onyx_prerequisites::GenericPrerequisite* RuleSet::onyx_prerequisite_group(
    const prerequisite::Prerequisite& prerequisite) const {
  if (!onyx_prerequisites) return nullptr;
  std::size_t position = 0;
  if (const auto* group = std::get_if<prerequisite::PrerequisiteGroup>(&prerequisite)) {
    position = static_cast<std::uint8_t>(*group);
  } else if (const auto* generic = std::get_if<std::uint32_t>(&prerequisite)) {
    position = *generic;
  } else {
    return nullptr;
  }
  const auto& groups = onyx_prerequisites->groups;
  return position < groups.size() ? &groups[position] : nullptr;
}

bool RuleSet::is_onyx_prerequisite_alternate(std::uint32_t row, std::string_view name) const {
  const auto handle = category_index.get(row, name);
  return handle && onyx_prerequisite_alternates.contains(handle->index);
}

// Extension accessors.

std::int32_t RuleSet::onyx_emp_ai_recover_mission() const {
  // Outside Onyx the answer is -1. The cast through 16 signed bits means a value of 0xFFFF would
  // come out as -1 too.
  if (!onyx_plays) return -1;
  const auto mission = onyx_globals.emp_ai_recover_mission.value_or(mission_data::MissionType::None);
  return static_cast<std::int16_t>(mission);
}

bool RuleSet::onyx_ai_bypasses_build_limit(std::uint32_t difficulty) const {
  // The difficulty test must stand before the indexing, which it guards: values 0 to 2 are looked
  // up, and 3 or more gives false.
  return onyx_plays && difficulty <= 2 && onyx_globals.allow_bypass_build_limit[difficulty];
}

bool RuleSet::type_select_uses_deploy() const {
  // When Onyx is active its own setting decides alone; otherwise the answer is true unless npatch
  // is declared.
  return onyx_plays ? onyx_globals.type_select_use_deploy : !npatch_declared;
}

const std::vector<std::string>& RuleSet::hunter_seeker_buildings() const {
  return onyx_globals.hunter_seeker_buildings;
}

// The view may point into the caller's name or into the rule set, so it must outlive neither.
// Types that share a selection group get the same key, while one without a group is keyed by its
// id.
std::string_view RuleSet::type_selection_key(std::uint32_t row, std::string_view name) const {
  if (!onyx_plays) return name;
  const ObjectType* type = object_in_category(row, name);
  if (type == nullptr) return name;
  return type->bound.selection_group.empty() ? std::string_view(type->id) : type->bound.selection_group;
}

std::int32_t RuleSet::prism_support_modifier() const {
  return npatch_declared ? prism_support.npatch_modifier : prism_support.modifier;
}

// This and parallel_ai_queues_act test the same allow flag in opposite senses, so they can never
// both be true; both are false when the extension each one needs is inactive.
bool RuleSet::serial_ai_queues_act() const { return onyx_plays && !parallel_ai_queues.allow; }

bool RuleSet::parallel_ai_queues_act() const { return helios_plays && parallel_ai_queues.allow; }

const std::vector<std::string>& RuleSet::digital_display_indices(const ObjectType& type) const {
  // A type's own list replaces the category defaults as a whole; the two are not merged.
  if (!type.behaviour.digital_display_types.empty()) return type.behaviour.digital_display_types;
  switch (type.category) {
    case ObjectCategory::Infantry:
      return digital_display_globals.infantry_defaults;
    case ObjectCategory::Vehicle:
      return digital_display_globals.vehicle_defaults;
    case ObjectCategory::Aircraft:
      return digital_display_globals.aircraft_defaults;
    case ObjectCategory::Building:
      break;
  }
  return digital_display_globals.building_defaults;
}

tilm_ai::AiRules RuleSet::ai_rules(bool commander) const {
  return commander ? tilm_ai::AiRules::with_tilm(ai_lists, tilm_ai) : tilm_ai::AiRules(ai_lists);
}

}  // namespace rules::ruleset
