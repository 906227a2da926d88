/*
 * Defines the small record of a bridge's deck level and direction, with the field names and
 * variant names through which the save codec handles it.
 */
#pragma once

// The bridge that a cell's own overlay forms.

#include <array>
#include <cstdint>
#include <string_view>

#include "util/save_codec/forms.h"

namespace map::resolved_terrain::bridge_layer {

// The values double as positions in kVariants below, so reordering or inserting one requires the
// same change there.
enum class BridgeDirection : std::uint8_t { EastWest = 0, NorthSouth = 1, Low = 2 };

struct BridgeLayer {
  std::uint8_t deck_level = 0;
  BridgeDirection direction = BridgeDirection::EastWest;

  friend bool operator==(const BridgeLayer&, const BridgeLayer&) = default;

  static constexpr std::string_view kSavedName = "BridgeLayer";
  // One visitor serves whatever V does with the fields; their names and order are part of the
  // saved form.
  template <class V>
  void fields(V& v) {
    v.field("deck_level", deck_level);
    v.field("direction", direction);
  }
};

}  // namespace map::resolved_terrain::bridge_layer

template <>
struct util::save_codec::EnumForm<map::resolved_terrain::bridge_layer::BridgeDirection> {
  static constexpr std::string_view kName = "BridgeDirection";
  static constexpr std::array<std::string_view, 3> kVariants = {"EastWest", "NorthSouth", "Low"};
};
