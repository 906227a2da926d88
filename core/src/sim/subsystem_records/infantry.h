/*
 * Keeps the state that sets infantry apart as one plain record, compared member by member and
 * handed under fixed names to the visitor that saves it.
 */
#pragma once

// The runtime that only infantry carry.

#include <cstdint>
#include <string_view>

#include "sim/components/timer.h"

namespace sim::infantry {

struct InfantryRuntime {
  timer::CdTimer idle_action_timer;
  std::uint16_t fear_level = 0;
  bool psycho = false;
  bool is_prone = false;
  bool cell_entry_blocked = false;
  bool webbed = false;
  friend bool operator==(const InfantryRuntime&, const InfantryRuntime&) = default;

  static constexpr std::string_view kSavedName = "InfantryRuntime";
  template <class V>
  void fields(V& v) {
    // The defaulted comparison takes in a new member by itself, but this list does not; without
    // its own line here the member would not reach the visitor.
    v.field("idle_action_timer", idle_action_timer);
    v.field("fear_level", fear_level);
    v.field("psycho", psycho);
    v.field("is_prone", is_prone);
    v.field("cell_entry_blocked", cell_entry_blocked);
    v.field("webbed", webbed);
  }
};

}  // namespace sim::infantry
