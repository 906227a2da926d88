#pragma once

// The object category of a techno type: infantry, vehicle, aircraft or
// building (stored numbers 0 to 3), its conversions from and to the map's
// entity categories, and the factory kind that builds each category.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/save_codec/forms.h"

namespace rules::object_type {

enum class ObjectCategory : std::uint32_t { Infantry, Vehicle, Aircraft, Building };

inline constexpr std::array<std::string_view, 4> kObjectCategoryNames = {"Infantry", "Vehicle", "Aircraft", "Building"};

// The text form.
constexpr std::string_view name(ObjectCategory category) {
  return kObjectCategoryNames[static_cast<std::size_t>(category) & 3];
}

// The categories of a map's entities, in their stored order.
enum class EntityCategory : std::uint8_t { Unit, Infantry, Structure, Aircraft };

// By meaning, not by number: Unit is Vehicle and Structure is Building.
constexpr ObjectCategory from_entity_category(EntityCategory category) {
  switch (category) {
    case EntityCategory::Unit:
      return ObjectCategory::Vehicle;
    case EntityCategory::Infantry:
      return ObjectCategory::Infantry;
    case EntityCategory::Structure:
      return ObjectCategory::Building;
    case EntityCategory::Aircraft:
      break;
  }
  return ObjectCategory::Aircraft;
}

constexpr EntityCategory to_entity_category(ObjectCategory category) {
  switch (category) {
    case ObjectCategory::Vehicle:
      return EntityCategory::Unit;
    case ObjectCategory::Infantry:
      return EntityCategory::Infantry;
    case ObjectCategory::Building:
      return EntityCategory::Structure;
    case ObjectCategory::Aircraft:
      break;
  }
  return EntityCategory::Aircraft;
}

enum class FactoryType : std::uint8_t { BuildingType, InfantryType, UnitType, AircraftType };

inline constexpr std::array<std::string_view, 4> kFactoryTypeNames = {"BuildingType", "InfantryType", "UnitType",
                                                                      "AircraftType"};

constexpr std::string_view name(FactoryType factory) {
  return kFactoryTypeNames[static_cast<std::size_t>(factory) & 3];
}

// The factory kind that builds a category.
constexpr FactoryType for_category(ObjectCategory category) {
  switch (category) {
    case ObjectCategory::Infantry:
      return FactoryType::InfantryType;
    case ObjectCategory::Vehicle:
      return FactoryType::UnitType;
    case ObjectCategory::Aircraft:
      return FactoryType::AircraftType;
    case ObjectCategory::Building:
      break;
  }
  return FactoryType::BuildingType;
}

// The factory kind that builds a retail run-time type number as a factory
// produces it; none for every other number.
constexpr std::optional<FactoryType> for_production_rtti(std::int32_t rtti) {
  switch (rtti) {
    case 1:
    case 40:
      return FactoryType::UnitType;
    case 2:
    case 3:
      return FactoryType::AircraftType;
    case 6:
    case 7:
      return FactoryType::BuildingType;
    case 15:
    case 16:
      return FactoryType::InfantryType;
    default:
      return std::nullopt;
  }
}

}  // namespace rules::object_type

template <>
struct util::save_codec::EnumForm<rules::object_type::ObjectCategory> {
  static constexpr std::string_view kName = "ObjectCategory";
  static constexpr std::array<std::string_view, 4> kVariants = rules::object_type::kObjectCategoryNames;
};
