#pragma once

// A pending C4 detonation on a building.

#include <string_view>

namespace sim::c4_plant {

struct C4Detonation {
  friend bool operator==(const C4Detonation&, const C4Detonation&) = default;

  static constexpr std::string_view kSavedName = "C4Detonation";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::c4_plant
