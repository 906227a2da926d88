#include "sim/house/tracking_facts.h"

#include <optional>

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"

namespace sim::house {

using map::entities::EntityCategory;

namespace {

// A building counts as a vehicle when it undeploys on one cell, or into a
// vehicle that gathers resources.
bool unit_like_building(const rules::object_type::ObjectType& type, const rules::ruleset::RuleSet& rules) {
  if (type.is_1x1_with_undeploy()) return true;
  if (!type.undeploys_into) return false;
  const auto* vehicle = rules.object_in_category(
      static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Vehicle), *type.undeploys_into);
  return vehicle != nullptr && vehicle->combat.resource_gatherer;
}

// The production slot of a factory building's kind; a vessel yard builds
// for the naval slot.
std::optional<house_tracking::FactorySlot> factory_slot(const rules::object_type::ObjectType& type) {
  using house_tracking::FactorySlot;
  using rules::object_type::FactoryType;
  const auto kind = type.building_services.factory_type();
  if (!kind) return std::nullopt;
  switch (*kind) {
    case FactoryType::BuildingType:
      return FactorySlot::Building;
    case FactoryType::InfantryType:
      return FactorySlot::Infantry;
    case FactoryType::UnitType:
      return type.behaviour.naval ? FactorySlot::Naval : FactorySlot::Vehicle;
    case FactoryType::AircraftType:
      return FactorySlot::Aircraft;
  }
  return std::nullopt;
}

house_tracking::ForceKind force_kind(EntityCategory category, const rules::object_type::ObjectType& type) {
  using house_tracking::ForceKind;
  switch (category) {
    case EntityCategory::Unit:
      return type.movement.considered_aircraft || type.spawns ? ForceKind::Air : ForceKind::Vehicles;
    case EntityCategory::Infantry:
      return type.movement.considered_aircraft ? ForceKind::Air : ForceKind::Infantry;
    case EntityCategory::Structure:
    case EntityCategory::Aircraft:
      break;
  }
  return ForceKind::Air;
}

}  // namespace

house_tracking::TrackingFacts tracking_facts_of(EntityCategory category, const rules::object_type::ObjectType* type,
                                                const rules::ruleset::RuleSet& rules) {
  house_tracking::TrackingFacts facts;
  if (type == nullptr) return facts;
  facts.dont_score = type->ownership.dont_score;
  facts.insignificant = type->building_services.insignificant;
  facts.resource_gatherer = type->combat.resource_gatherer;
  facts.resource_destination = type->combat.resource_destination;
  const bool onyx = rules.onyx_form();
  const auto keep_alive = type->keep_alive();
  if (category == EntityCategory::Structure) {
    facts.unit_like_building = unit_like_building(*type, rules);
    facts.war_factory = type->building_services.weapons_factory && !type->behaviour.naval;
    facts.storage_capacity = type->building_services.storage;
    facts.factory = factory_slot(*type);
    // Unset, a building keeps its house alive unless it is insignificant
    // or does not score.
    facts.keep_alive = onyx && keep_alive.value_or(!facts.insignificant && !facts.dont_score);
  } else {
    facts.naval_combatant =
        category == EntityCategory::Unit && type->behaviour.naval && type->transport.passengers == 0;
    facts.keep_alive = onyx && keep_alive.value_or(false);
    facts.force_value = house_tracking::ForceValueFacts{.kind = force_kind(category, *type),
                                                        .cost = type->ownership.cost,
                                                        .factor_slot = static_cast<std::uint8_t>(type->factor_slot()),
                                                        .onyx_form = onyx};
  }
  return facts;
}

}  // namespace sim::house
