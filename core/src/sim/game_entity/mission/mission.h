#pragma once

// An object's mission record: the mission numbers and their dispatch.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "sim/components/timer.h"
#include "sim/game_entity/combat/attack_target.h"

namespace sim::mission {

struct MissionCom {
  std::int32_t current = -1;
  std::int32_t suspended = -1;
  std::int32_t queued = -1;
  std::uint8_t movement_bypass_latch = 0;
  std::uint32_t handler_state = 0;
  std::uint32_t mission_start_frame = 0;
  std::uint32_t ai_counter = 0;
  timer::CdTimer dispatch_timer;

  // The current mission, else the queued one; −1 for none.
  constexpr std::int32_t current_or_queued() const { return current != -1 ? current : queued; }
  // The same: −1 only when both slots are −1.
  constexpr std::int32_t effective() const { return current_or_queued(); }

  friend bool operator==(const MissionCom&, const MissionCom&) = default;

  static constexpr std::string_view kSavedName = "MissionCom";
  template <class V>
  void fields(V& v) {
    v.field("current", current);
    v.field("suspended", suspended);
    v.field("queued", queued);
    v.field("movement_bypass_latch", movement_bypass_latch);
    v.field("handler_state", handler_state);
    v.field("mission_start_frame", mission_start_frame);
    v.field("ai_counter", ai_counter);
    v.field("dispatch_timer", dispatch_timer);
  }
};

// The attack target put aside by a mission override, given back by the
// restore. Saved and written exactly as the optional target.
struct SuspendedTarget {
  std::optional<combat::attack_target::TargetKind> value;

  const std::optional<combat::attack_target::TargetKind>& target() const { return value; }
  friend bool operator==(const SuspendedTarget&, const SuspendedTarget&) = default;
};

}  // namespace sim::mission

template <>
struct util::save_codec::ProxyForm<sim::mission::SuspendedTarget> {
  using Proxy = std::optional<sim::combat::attack_target::TargetKind>;
  static const Proxy& to_proxy(const sim::mission::SuspendedTarget& saved) { return saved.value; }
  static void from_proxy(sim::mission::SuspendedTarget& saved, Proxy&& value) { saved.value = std::move(value); }
};
