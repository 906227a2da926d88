#pragma once

// A building's foundation: a stock size, a custom cell list, or a custom
// foundation that the rules rejected.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/save_codec/forms.h"

namespace rules::foundation {

// Cell offsets (x, y).
using FoundationPoint = std::pair<std::int16_t, std::int16_t>;

// The outline's end marker.
inline constexpr FoundationPoint kOutlineEnd{32767, 32767};
// Stock foundation numbers are 0 to 21.
inline constexpr std::uint8_t kStockFoundationCount = 22;

// The stock sizes' names by number.
inline constexpr std::array<std::string_view, kStockFoundationCount> kStockFoundationNames = {
    "1x1", "2x1", "1x2", "2x2", "2x3", "3x2", "3x3", "3x5", "4x2", "3x3Refinery", "1x3",
    "3x1", "4x3", "1x4", "1x5", "2x6", "2x5", "5x3", "4x4", "3x4", "6x4",         "0x0"};

// The number of the stock size whose name equals the text ignoring ASCII
// case; 0 ("1x1") for any other text.
std::uint8_t foundation_def(std::string_view name);

struct CustomFoundation {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<FoundationPoint> cells;
  std::vector<FoundationPoint> outline;

  static constexpr std::string_view kSavedName = "CustomFoundation";
  template <class V>
  void fields(V& v) {
    v.field("width", width);
    v.field("height", height);
    v.field("cells", cells);
    v.field("outline", outline);
  }
  friend bool operator==(const CustomFoundation&, const CustomFoundation&) = default;
};

struct InvalidCustomFoundation {
  friend bool operator==(const InvalidCustomFoundation&, const InvalidCustomFoundation&) = default;
};

// Alternative 0: the stock foundation number; 1: a custom foundation;
// 2: a custom foundation out of range. The default is stock foundation 0.
using Foundation = std::variant<std::uint8_t, CustomFoundation, InvalidCustomFoundation>;

}  // namespace rules::foundation

template <>
struct util::save_codec::VariantForm<rules::foundation::Foundation> {
  static constexpr std::string_view kName = "Foundation";
  static constexpr std::array<VariantInfo, 3> kVariants = {
      {{"Stock", VariantKind::Newtype}, {"Custom", VariantKind::Newtype}, {"InvalidCustom", VariantKind::Unit}}};
};
