/*
 * Gives the gattling state comparison by value and the name under which it is saved.
 */
#pragma once

// A gattling weapon's stage.

#include <string_view>

namespace sim::combat::gattling {

struct GattlingState {
  friend bool operator==(const GattlingState&, const GattlingState&) = default;

  static constexpr std::string_view kSavedName = "GattlingState";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::combat::gattling
