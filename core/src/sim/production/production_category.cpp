/*
 * Converts between object types, the six production categories and a selection made of an rtti
 * number, an array index and a naval flag. Going to a category, the naval flag splits Ship from
 * Vehicle and the build category splits Defense from Building; going back to an object category,
 * each pair folds into one. A selection keeps no pointer to its type, so category and type resolve
 * it through the rules they are given, and its index fits only rules with the same type order.
 */
#include "sim/production/production_category.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"

namespace sim::production::production_category {

namespace {

using rules::object_type::BuildCategory;
using rules::object_type::FactoryType;
using rules::object_type::ObjectCategory;

}  // namespace

std::string_view name(ProductionCategory category) {
  // The remainder keeps the index inside the table even for a value outside the enum: 7 would give
  // the name at 1.
  return util::save_codec::EnumForm<ProductionCategory>::kVariants[static_cast<std::size_t>(category) % 6];
}

ProductionCategory category_for_object(const rules::object_type::ObjectType& type) {
  switch (type.category) {
    case ObjectCategory::Infantry:
      return ProductionCategory::Infantry;
    case ObjectCategory::Vehicle:
      return type.behaviour.naval ? ProductionCategory::Ship : ProductionCategory::Vehicle;
    case ObjectCategory::Aircraft:
      return ProductionCategory::Aircraft;
    case ObjectCategory::Building:
      break;
  }
  return type.ownership.build_cat == BuildCategory::Combat ? ProductionCategory::Defense : ProductionCategory::Building;
}

std::uint32_t object_category_of(ProductionCategory category) {
  switch (category) {
    case ProductionCategory::Infantry:
      return static_cast<std::uint32_t>(ObjectCategory::Infantry);
    case ProductionCategory::Vehicle:
    // Ships have no object category of their own, so both lines search the Vehicle types.
    case ProductionCategory::Ship:
      return static_cast<std::uint32_t>(ObjectCategory::Vehicle);
    case ProductionCategory::Aircraft:
      return static_cast<std::uint32_t>(ObjectCategory::Aircraft);
    case ProductionCategory::Building:
    case ProductionCategory::Defense:
      break;
  }
  return static_cast<std::uint32_t>(ObjectCategory::Building);
}

std::optional<ProductionSelection> ProductionSelection::for_type(const rules::ruleset::RuleSet& rules,
                                                                 const rules::object_type::ObjectType& type) {
  // The index counts within the type's own category, so it means nothing without the rtti stored
  // beside it. A type the rules don't list there gives no selection.
  const auto index = rules.type_array_index(static_cast<std::uint32_t>(type.category), type.id);
  if (!index) return std::nullopt;
  std::uint32_t rtti = kBuildingRtti;
  switch (type.category) {
    case ObjectCategory::Infantry:
      rtti = kInfantryRtti;
      break;
    case ObjectCategory::Vehicle:
      rtti = kUnitRtti;
      break;
    case ObjectCategory::Aircraft:
      rtti = kAircraftRtti;
      break;
    case ObjectCategory::Building:
      break;
  }
  return ProductionSelection{rtti, *index, type.behaviour.naval};
}

std::optional<ProductionCategory> ProductionSelection::category(const rules::ruleset::RuleSet& rules) const {
  // An rtti that maps to no factory type gives no category.
  const auto factory = rules::object_type::for_production_rtti(static_cast<std::int32_t>(rtti));
  if (!factory) return std::nullopt;
  switch (*factory) {
    case FactoryType::InfantryType:
      return ProductionCategory::Infantry;
    case FactoryType::UnitType:
      return naval ? ProductionCategory::Ship : ProductionCategory::Vehicle;
    case FactoryType::AircraftType:
      return ProductionCategory::Aircraft;
    case FactoryType::BuildingType:
      break;
  }
  // A building selection with a negative index still has a category, Building, found without a
  // lookup, whereas type returns null for it.
  if (index < 0) return ProductionCategory::Building;
  const auto* building = rules.building_type_at(index);
  // A non-negative index that finds no building gives no category, since its build category can't
  // be read.
  if (building == nullptr) return std::nullopt;
  return building->ownership.build_cat == BuildCategory::Combat ? ProductionCategory::Defense
                                                                : ProductionCategory::Building;
}

const rules::object_type::ObjectType* ProductionSelection::type(const rules::ruleset::RuleSet& rules) const {
  const auto factory = rules::object_type::for_production_rtti(static_cast<std::int32_t>(rtti));
  if (!factory || index < 0) return nullptr;
  ObjectCategory category = ObjectCategory::Building;
  switch (*factory) {
    case FactoryType::InfantryType:
      category = ObjectCategory::Infantry;
      break;
    case FactoryType::UnitType:
      category = ObjectCategory::Vehicle;
      break;
    case FactoryType::AircraftType:
      category = ObjectCategory::Aircraft;
      break;
    case FactoryType::BuildingType:
      break;
  }
  // The naval flag plays no part here: a ship's index already counts within the Vehicle array, as
  // for_type stored it.
  return rules.type_array_at(category, index);
}

}  // namespace sim::production::production_category
