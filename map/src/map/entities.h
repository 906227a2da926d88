#pragma once

// The four-way category of a map object and of a match object.

#include <array>
#include <cstdint>
#include <string_view>

#include "util/save_codec/forms.h"

namespace map::entities {

// Saved as its index 0 to 3. Ordered differently from the rules' object
// category (Infantry, Vehicle, Aircraft, Building).
enum class EntityCategory : std::uint8_t {
  Unit = 0,
  Infantry = 1,
  Structure = 2,
  Aircraft = 3,
};

inline constexpr std::size_t kEntityCategoryCount = 4;

// Every category but Structure moves on foot or wheels or wings.
constexpr bool is_foot(EntityCategory category) { return category != EntityCategory::Structure; }

}  // namespace map::entities

template <>
struct util::save_codec::EnumForm<map::entities::EntityCategory> {
  static constexpr std::string_view kName = "EntityCategory";
  static constexpr std::array<std::string_view, 4> kVariants = {"Unit", "Infantry", "Structure", "Aircraft"};
};
