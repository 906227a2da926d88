/*
 * Holds which spot of its cell an infantry takes and whether it is held, and passes both to a
 * visitor's `field` calls.
 */
#pragma once

// An infantry's sub-cell spot.

#include <cstdint>
#include <string_view>

namespace sim::movement::infantry_action {

struct InfantrySpot {
  bool held = false;
  std::uint8_t spot = 2;
  friend bool operator==(const InfantrySpot&, const InfantrySpot&) = default;

  static constexpr std::string_view kSavedName = "InfantrySpot";
  template <class V>
  void fields(V& v) {
    v.field("held", held);
    v.field("spot", spot);
  }
};

}  // namespace sim::movement::infantry_action
