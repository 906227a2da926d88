/*
 * Builds each house's superweapon instances and answers lookups over them. Construction fills a
 * local map for one house and then moves it whole into the shared `houses` map, from which the
 * lookups read. Lookups go by house first and then by type, and a missing house or type gives null
 * or none, except in `at`, which treats a missing house as a broken invariant. A house must
 * therefore be constructed before `at` is called for it.
 */
#include "sim/superweapon/registry.h"

#include <utility>

#include "rules/ruleset/rule_set.h"
#include "util/panic.h"

namespace sim::superweapon::registry {

std::int32_t SuperWeaponInstance::charge_remaining(std::int32_t now) const {
  if (charge_start_tick == -1) return charge_duration;
  // The subtraction is done in 64 bits so that distant ticks cannot overflow. A duration of 100
  // started at tick 50 leaves 70 at tick 80 and 0 at tick 200.
  const std::int64_t left = std::int64_t{charge_duration} - (std::int64_t{now} - charge_start_tick);
  return left > 0 ? static_cast<std::int32_t>(left) : 0;
}

const HouseSupers* SuperWeapons::get(InternedId house) const {
  const auto found = houses.find(house);
  return found == houses.end() ? nullptr : &found->second;
}

const SuperWeaponInstance* SuperWeapons::instance(InternedId house, InternedId type) const {
  const HouseSupers* supers = get(house);
  if (supers == nullptr) return nullptr;
  const auto found = supers->find(type);
  return found == supers->end() ? nullptr : &found->second;
}

SuperWeaponInstance* SuperWeapons::instance_mut(InternedId house, InternedId type) {
  // Casting const away is sound here because this method is not const, so the instance found is
  // itself mutable.
  return const_cast<SuperWeaponInstance*>(std::as_const(*this).instance(house, type));
}

const HouseSupers& SuperWeapons::at(InternedId house) const {
  const HouseSupers* supers = get(house);
  if (supers == nullptr) util::invariant_failed("no entry found for key");
  return *supers;
}

std::optional<PaidSuperWeaponSelection> SuperWeapons::paid_selection(InternedId house) const {
  const HouseSupers* supers = get(house);
  if (supers == nullptr) return std::nullopt;
  for (const auto& [type, instance] : *supers) {
    if (instance.paid_selection) return instance.paid_selection;
  }
  return std::nullopt;
}

util::Result<> SuperWeapons::validate_onyx_launch_history() const {
  for (const auto& [house, supers] : houses) {
    for (const auto& [type, instance] : supers) {
      // A last frame with a count of 0 passes; only the opposite pairing is refused.
      if (instance.onyx_launch_count != 0 && !instance.onyx_last_launch_frame) {
        return std::unexpected(util::Error("nonzero successful-launch count without a last frame"));
      }
    }
  }
  return {};
}

void construct_house_supers_from_names(intern::StringInterner& interner, std::optional<NativeIdCursor> native_ids,
                                       SuperWeapons& supers, std::int32_t start_tick,
                                       const std::vector<std::string>& names, InternedId house) {
  HouseSupers made;
  for (const std::string& name : names) {
    const InternedId type = interner.intern(name);
    SuperWeaponInstance instance;
    if (native_ids) {
      // The cursor is passed by value but its `value` is a reference, so each step moves the
      // caller's counter. A counter at 41 gives the first instance 42 and the next 43.
      if (!native_ids->admitted) util::invariant_failed("admitted campaign native-ID cursor");
      // The cursor advances by one, wrapping.
      native_ids->value = static_cast<std::int32_t>(static_cast<std::uint32_t>(native_ids->value) + 1);
      instance.native_unique_id = native_ids->value;
    }
    instance.type_id = type;
    instance.owner = house;
    instance.charge_start_tick = start_tick;
    if (!made.emplace(type, std::move(instance)).second) util::invariant_failed("distinct Super type registry");
  }
  if (!supers.houses.emplace(house, std::move(made)).second) {
    util::invariant_failed("a House constructs its Supers once");
  }
}

void construct_house_supers(intern::StringInterner& interner, std::optional<NativeIdCursor> native_ids,
                            SuperWeapons& supers, std::int32_t start_tick, const rules::ruleset::RuleSet& rules,
                            InternedId house) {
  construct_house_supers_from_names(interner, native_ids, supers, start_tick, rules.super_weapon_type_names(), house);
}

}  // namespace sim::superweapon::registry
