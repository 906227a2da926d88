/*
 * An empty record saved under the name ShieldState: it has no fields, so any two compare equal.
 */
#pragma once

// An object's shield.

#include <string_view>

namespace sim::shield {

struct ShieldState {
  friend bool operator==(const ShieldState&, const ShieldState&) = default;

  static constexpr std::string_view kSavedName = "ShieldState";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::shield
