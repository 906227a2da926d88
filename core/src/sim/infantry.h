#pragma once

// The runtime that only infantry carry.

#include <cstdint>

#include "sim/timer.h"

namespace sim::infantry {

struct InfantryRuntime {
  timer::CdTimer idle_action_timer;
  std::uint16_t fear_level = 0;
  bool psycho = false;
  bool is_prone = false;
  bool cell_entry_blocked = false;
  bool webbed = false;
  friend bool operator==(const InfantryRuntime&, const InfantryRuntime&) = default;
};

}  // namespace sim::infantry
