/*
 * Holds one object's navigation state: its target, stored path, path timers and a rarely used part
 * kept sparse. Comparison and saving are both spelled out member by member, so a member added to
 * NavigationState must also be added to operator== and to fields, or it is silently left out of
 * them.
 */
#pragma once

// An object's navigation: destinations, path replay and path runtime.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "sim/components.h"
#include "util/native_x87.h"
#include "util/sparse.h"

namespace sim::movement::navcom {

// The seldom-used navigation queue and lists; absent reads as empty.
struct NavigationCold {
  friend bool operator==(const NavigationCold&, const NavigationCold&) = default;

  static constexpr std::string_view kSavedName = "NavigationCold";
  // There are no members, so nothing is visited here and any two values compare equal.
  template <class V>
  void fields(V&) {}
};

struct NavigationState {
  components::FootPathQueue path_replay;
  std::optional<components::NavTargetRef> nav_com;
  components::FootPathRuntime path_runtime;
  std::pair<std::int16_t, std::int16_t> neighbor_state{0, 0};
  util::sparse::Sparse<NavigationCold> cold;
  util::native_x87::NativeF64Bits threat_avoidance_coefficient;
  bool pending_destination_setter = false;
  // Written by hand so that the sparse part is compared through get(), by what it reads as and not
  // by whether it is allocated.
  friend bool operator==(const NavigationState& a, const NavigationState& b) {
    return a.path_replay == b.path_replay && a.nav_com == b.nav_com && a.path_runtime == b.path_runtime &&
           a.neighbor_state == b.neighbor_state && a.cold.get() == b.cold.get() &&
           a.threat_avoidance_coefficient == b.threat_avoidance_coefficient &&
           a.pending_destination_setter == b.pending_destination_setter;
  }

  static constexpr std::string_view kSavedName = "NavigationState";
  template <class V>
  void fields(V& v) {
    v.field("path_replay", path_replay);
    v.field("nav_com", nav_com);
    v.field("path_runtime", path_runtime);
    v.field("neighbor_state", neighbor_state);
    v.field("cold", cold);
    v.field("threat_avoidance_coefficient", threat_avoidance_coefficient);
    v.field("pending_destination_setter", pending_destination_setter);
  }
};

}  // namespace sim::movement::navcom
