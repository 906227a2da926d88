#pragma once

// The mind-control manager of a controller and the link of a controlled
// object.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sim/intern/intern.h"

namespace sim::capture_manager {

struct ControlNode {
  std::uint64_t victim = 0;
  friend bool operator==(const ControlNode&, const ControlNode&) = default;

  static constexpr std::string_view kSavedName = "ControlNode";
  template <class V>
  void fields(V& v) {
    v.field("victim", victim);
  }
};

struct CaptureManagerState {
  std::int32_t max_control = 0;
  bool infinite = false;
  std::vector<ControlNode> nodes;
  bool overload_sound_played = false;
  std::int32_t overload_countdown = 0;
  std::int32_t overload_pip_countdown = 0;
  friend bool operator==(const CaptureManagerState&, const CaptureManagerState&) = default;

  static constexpr std::string_view kSavedName = "CaptureManagerState";
  template <class V>
  void fields(V& v) {
    v.field("max_control", max_control);
    v.field("infinite", infinite);
    v.field("nodes", nodes);
    v.field("overload_sound_played", overload_sound_played);
    v.field("overload_countdown", overload_countdown);
    v.field("overload_pip_countdown", overload_pip_countdown);
  }
};

struct MindControlLink {
  std::optional<std::uint64_t> controller;
  std::optional<std::uint64_t> ring_anim;
  // Taken for good: no controller, and it cannot be taken again.
  bool permanent = false;
  // The house that took the object by handing a base over, and the one it
  // belonged to before.
  std::optional<intern::InternedId> house_controller;
  std::optional<intern::InternedId> house_original_owner;
  friend bool operator==(const MindControlLink&, const MindControlLink&) = default;

  static constexpr std::string_view kSavedName = "MindControlLink";
  template <class V>
  void fields(V& v) {
    v.field("controller", controller);
    v.field("ring_anim", ring_anim);
    v.field("permanent", permanent);
    v.field("house_controller", house_controller);
    v.field("house_original_owner", house_original_owner);
  }
};

}  // namespace sim::capture_manager
