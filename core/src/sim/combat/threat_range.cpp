/*
 * Derives the distance at which an object looks for threats, and separately decides whether a scan
 * mask lets an object's category through. The range comes from the type's guard range or, failing
 * that, its weapons. The mask test tries the category's own bit first and falls back on the wider
 * notion of a vehicle-like object.
 */
#include "sim/combat/threat_range.h"

#include <algorithm>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/fire_error_world.h"
#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"

namespace sim::combat::threat_range {

namespace {

using map::entities::EntityCategory;

constexpr std::uint32_t kVehicleBit = 0x0002;
constexpr std::int64_t kMostThreatRange = 4096;

}  // namespace

std::uint32_t object_threat_range(const world::Simulation& world, const rules::ruleset::RuleSet& rules,
                                  std::uint64_t id) {
  const auto* entity = world.substrate.store.get(id);
  if (entity == nullptr) return 0;
  const auto* type = fire_error_world::type_of(world, rules, *entity);
  if (type == nullptr) return 0;
  std::int64_t base = 0;
  // A guard range of 0 counts as unset and hands over to the weapons.
  if (type->combat.guard_range.value_or(0) != 0) {
    base = *type->combat.guard_range;
  } else {
    const std::int32_t primary = fire_error_world::weapon_range(rules, *entity, *type, 0);
    const std::int32_t secondary = fire_error_world::weapon_range(rules, *entity, *type, 1);
    base = std::max(primary, secondary);
  }
  // Doubling in 64 bits cannot overflow for a 32-bit weapon range. A base of 1024 gives 2048, 3000
  // is capped at 4096, and a negative base gives 0.
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(2 * base, 0, kMostThreatRange));
}

std::uint32_t class_bit(EntityCategory category) {
  switch (category) {
    case EntityCategory::Unit:
      return kVehicleBit;
    case EntityCategory::Infantry:
      return 0x8000;
    case EntityCategory::Structure:
      return 0x0040;
    case EntityCategory::Aircraft:
      return 0x0004;
  }
  // A value outside the enumeration has no bit, so no mask matches it directly.
  return 0;
}

bool vehicle_like(EntityCategory category, bool non_vehicle, bool one_by_one_with_undeploy, FliesLow flies_low) {
  switch (category) {
    case EntityCategory::Unit:
      return !non_vehicle;
    case EntityCategory::Infantry:
      return false;
    case EntityCategory::Structure:
      return one_by_one_with_undeploy;
    case EntityCategory::Aircraft:
      return flies_low();
  }
  return false;
}

bool admits_class(std::uint32_t mask, EntityCategory category, const rules::object_type::ObjectType* type,
                  FliesLow flies_low) {
  if ((mask & class_bit(category)) != 0) return true;
  // A unit's own bit is the vehicle bit, so units are settled by now and only other categories go
  // on. With mask 0x0002, an aircraft, whose own bit is 0x0004, gets in only if it flies low.
  if ((mask & kVehicleBit) == 0) return false;
  // Without a type both answers are false, which shuts out structures but still lets an aircraft
  // be asked.
  const bool non_vehicle = type != nullptr && type->behaviour.non_vehicle;
  const bool undeploys = type != nullptr && type->is_1x1_with_undeploy();
  return vehicle_like(category, non_vehicle, undeploys, flies_low);
}

}  // namespace sim::combat::threat_range
