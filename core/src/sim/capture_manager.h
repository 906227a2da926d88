/*
 * Plain data for mind control: a controller's limits, its list of victims by id and its overload
 * counters.
 */
#pragma once

// The mind-control manager of a controller and the link of a controlled
// object.

#include <cstdint>
#include <string_view>
#include <vector>

namespace sim::capture_manager {

struct ControlNode {
  std::uint64_t victim = 0;
  friend bool operator==(const ControlNode&, const ControlNode&) = default;
};

struct CaptureManagerState {
  // Not enforced by the list itself: nodes can grow past it, and it is ignored while infinite is
  // set.
  std::int32_t max_control = 0;
  bool infinite = false;
  // Kept in order of capture, since new victims are appended.
  std::vector<ControlNode> nodes;
  bool overload_sound_played = false;
  std::int32_t overload_countdown = 0;
  std::int32_t overload_pip_countdown = 0;
  friend bool operator==(const CaptureManagerState&, const CaptureManagerState&) = default;
};

struct MindControlLink {
  friend bool operator==(const MindControlLink&, const MindControlLink&) = default;

  static constexpr std::string_view kSavedName = "MindControlLink";
  template <class V>
  void fields(V&) {}
};

}  // namespace sim::capture_manager
