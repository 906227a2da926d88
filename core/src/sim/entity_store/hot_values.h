#pragma once

// Hot values whose owning subsystems keep no record of their own yet: the
// least the store's columns need of them.

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/components/timer.h"

namespace sim::entity_store {

// The frame of an object's last shot; one that never fired counts as having
// fired 100 frames before frame 0.
struct LastFireFrame {
  std::int64_t frame = -100;
  friend constexpr bool operator==(const LastFireFrame&, const LastFireFrame&) = default;

  static constexpr std::string_view kSavedName = "LastFireFrame";
  template <class V>
  void fields(V& v) {
    v.field("frame", frame);
  }
};

struct MoveSoundState {
  std::int32_t countdown = 0;
  bool active = false;
  friend constexpr bool operator==(const MoveSoundState&, const MoveSoundState&) = default;

  static constexpr std::string_view kSavedName = "MoveSoundState";
  template <class V>
  void fields(V& v) {
    v.field("countdown", countdown);
    v.field("active", active);
  }
};

struct PassiveScan {
  // A new object's first passive scan is due 45 frames after frame 0.
  timer::CdTimer timer = timer::CdTimer::started(0, 45);
  std::uint32_t last_scan_frame = 0;
  bool acquired = false;
  friend constexpr bool operator==(const PassiveScan&, const PassiveScan&) = default;

  static constexpr std::string_view kSavedName = "PassiveScan";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
    v.field("last_scan_frame", last_scan_frame);
    v.field("acquired", acquired);
  }
};

struct ProduceCash {
  timer::CdTimer timer;
  friend constexpr bool operator==(const ProduceCash&, const ProduceCash&) = default;

  static constexpr std::string_view kSavedName = "ProduceCash";
  template <class V>
  void fields(V& v) {
    v.field("timer", timer);
  }
};

// The threat the object last added.
using SpatialThreat = std::optional<std::int32_t>;

}  // namespace sim::entity_store
