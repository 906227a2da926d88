#pragma once

// The mega mission: a destination and a target set by a script or order.

#include <optional>
#include <string_view>

#include "sim/game_entity/combat/attack_target.h"

namespace sim::mission::mega_mission {

struct MegaMission {
  bool attack_move = false;
  std::optional<combat::attack_target::TargetKind> destination;
  std::optional<combat::attack_target::TargetKind> target;
  bool have_attack_move_target = false;
  friend bool operator==(const MegaMission&, const MegaMission&) = default;

  static constexpr std::string_view kSavedName = "MegaMission";
  template <class V>
  void fields(V& v) {
    v.field("attack_move", attack_move);
    v.field("destination", destination);
    v.field("target", target);
    v.field("have_attack_move_target", have_attack_move_target);
  }
};

}  // namespace sim::mission::mega_mission
