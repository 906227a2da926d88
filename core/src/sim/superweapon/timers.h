#pragma once

// The superweapon timers shown on screen for every house: the active
// instances that hold a timer place, in place order.

#include <cstdint>
#include <vector>

#include "sim/superweapon/registry.h"

namespace rules::ruleset {
class RuleSet;
}

namespace sim::superweapon::timers {

struct SuperTimerView {
  std::uint32_t owner = 0;
  std::uint32_t sw_type = 0;
  std::uint32_t frames_left = 0;
  // The instance's own recharge time, else the type's; 0 without a type.
  std::uint32_t recharge_frames = 0;
  std::uint32_t place = 0;
  bool on_hold = false;
  bool is_ready = false;
  friend bool operator==(const SuperTimerView&, const SuperTimerView&) = default;
};

// Sorted by place; equal places keep house order, then type order.
std::vector<SuperTimerView> super_timer_views(const intern::StringInterner& interner,
                                              const registry::SuperWeapons& supers,
                                              const rules::ruleset::RuleSet& rules, std::int32_t now);

}  // namespace sim::superweapon::timers
