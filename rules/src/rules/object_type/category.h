#pragma once

// The object category of a techno type: infantry, vehicle, aircraft or
// building (stored numbers 0 to 3).

#include <array>
#include <cstdint>
#include <string_view>

#include "util/save_codec/forms.h"

namespace rules::object_type {

enum class ObjectCategory : std::uint32_t { Infantry, Vehicle, Aircraft, Building };

}  // namespace rules::object_type

template <>
struct util::save_codec::EnumForm<rules::object_type::ObjectCategory> {
  static constexpr std::string_view kName = "ObjectCategory";
  static constexpr std::array<std::string_view, 4> kVariants = {"Infantry", "Vehicle", "Aircraft", "Building"};
};
