#pragma once

// The digital display types.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/save_codec/forms.h"

namespace rules::digital_display {

// Where a digital display sits on a building's selection bracket.
enum class BuildingSelectBracketPosition : std::uint8_t {
  Top = 0,
  LeftTop = 1,
  LeftBottom = 2,
  Bottom = 3,
  RightBottom = 4,
  RightTop = 5,
};

struct DigitalDisplayTypeCatalog {
  static constexpr std::string_view kSavedName = "DigitalDisplayTypeCatalog";
  template <class V>
  void fields(V&) {}
  friend bool operator==(const DigitalDisplayTypeCatalog&, const DigitalDisplayTypeCatalog&) = default;
};

}  // namespace rules::digital_display

template <>
struct util::save_codec::EnumForm<rules::digital_display::BuildingSelectBracketPosition> {
  static constexpr std::string_view kName = "BuildingSelectBracketPosition";
  static constexpr std::array<std::string_view, 6> kVariants = {"Top",    "LeftTop",     "LeftBottom",
                                                                "Bottom", "RightBottom", "RightTop"};
};
