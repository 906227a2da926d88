#pragma once

// The six production categories and how a production order names a type.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "util/save_codec/forms.h"

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}

namespace sim::production::production_category {

// The order is the saved index.
enum class ProductionCategory : std::uint8_t { Building, Defense, Infantry, Vehicle, Aircraft, Ship };
inline constexpr std::size_t kCategoryCount = 6;

std::string_view name(ProductionCategory category);

// Infantry; Ship for a Naval vehicle, else Vehicle; Aircraft; Defense for a
// building whose BuildCat is the combat category, else Building.
ProductionCategory category_for_object(const rules::object_type::ObjectType& type);

// The object category a line of the production category builds: 0 infantry,
// 1 vehicle, 2 aircraft, 3 building (rules::object_type::ObjectCategory).
std::uint32_t object_category_of(ProductionCategory category);

// The retail production kind numbers.
inline constexpr std::uint32_t kBuildingRtti = 7;
inline constexpr std::uint32_t kInfantryRtti = 16;
inline constexpr std::uint32_t kUnitRtti = 40;
inline constexpr std::uint32_t kAircraftRtti = 3;

struct ProductionSelection {
  std::uint32_t rtti = 0;
  // The type's index in the rules' type array of its kind; -1 names no
  // particular type.
  std::int32_t index = -1;
  bool naval = false;
  friend bool operator==(const ProductionSelection&, const ProductionSelection&) = default;

  // None when the type is not in its type array.
  static std::optional<ProductionSelection> for_type(const rules::ruleset::RuleSet& rules,
                                                     const rules::object_type::ObjectType& type);
  // By the factory kind of rtti; none for another rtti or a building index
  // that names no building.
  std::optional<ProductionCategory> category(const rules::ruleset::RuleSet& rules) const;
  // The type it names; null for index -1 or no type.
  const rules::object_type::ObjectType* type(const rules::ruleset::RuleSet& rules) const;
};

}  // namespace sim::production::production_category

template <>
struct util::save_codec::EnumForm<sim::production::production_category::ProductionCategory> {
  static constexpr std::string_view kName = "ProductionCategory";
  static constexpr std::array<std::string_view, 6> kVariants = {"Building", "Defense",  "Infantry",
                                                                "Vehicle",  "Aircraft", "Ship"};
};
