/*
 * An empty record: two states always compare equal, and its field visitor has nothing to visit.
 */
#pragma once

// An object's airstrike link.

#include <string_view>

namespace sim::airstrike {

struct AirstrikeState {
  friend bool operator==(const AirstrikeState&, const AirstrikeState&) = default;

  static constexpr std::string_view kSavedName = "AirstrikeState";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::airstrike
