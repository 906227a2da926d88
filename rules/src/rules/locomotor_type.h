#pragma once

// Speed types of the movement rules.

#include <array>
#include <cstdint>
#include <string_view>

#include "util/save_codec/forms.h"

namespace rules::locomotor_type {

// Stored numbers: Invalid -1, then Foot 0 to FloatBeach 7.
enum class SpeedType : std::int8_t {
  Invalid = -1,
  Foot = 0,
  Track = 1,
  Wheel = 2,
  Hover = 3,
  Winged = 4,
  Float = 5,
  Amphibious = 6,
  FloatBeach = 7,
};

}  // namespace rules::locomotor_type

// Saved by variant index; Invalid is the last variant.
template <>
struct util::save_codec::EnumForm<rules::locomotor_type::SpeedType> {
  using S = rules::locomotor_type::SpeedType;
  static constexpr std::string_view kName = "SpeedType";
  static constexpr std::array<std::string_view, 9> kVariants = {"Foot",  "Track",      "Wheel",      "Hover",  "Winged",
                                                                "Float", "Amphibious", "FloatBeach", "Invalid"};
  static constexpr std::array<S, 9> kValues = {S::Foot,  S::Track,      S::Wheel,      S::Hover,  S::Winged,
                                               S::Float, S::Amphibious, S::FloatBeach, S::Invalid};
};
