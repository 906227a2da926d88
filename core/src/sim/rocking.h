#pragma once

// Rocking after a hit or a shot.

#include <string_view>

namespace sim::rocking {

struct RockingState {
  friend bool operator==(const RockingState&, const RockingState&) = default;

  static constexpr std::string_view kSavedName = "RockingState";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::rocking
