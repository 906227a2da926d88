/*
 * Holds an object's saved record for answering base attacks: an optional target, a cooldown timer
 * and two flags, compared member by member and handed to a visitor in a fixed order.
 */
#pragma once

// How an object answers an attack on its base.

#include <optional>
#include <string_view>

#include "sim/components/timer.h"
#include "sim/game_entity/combat/attack_target.h"

namespace sim::combat::base_defense_response {

struct BaseDefenseResponseState {
  // Empty means no target, which is distinct from entity 0 or cell (0, 0).
  std::optional<attack_target::TargetKind> archive_target;
  timer::CdTimer cooldown;
  bool recruitable_a = true;
  bool recruitable_b = true;
  friend bool operator==(const BaseDefenseResponseState&, const BaseDefenseResponseState&) = default;

  static constexpr std::string_view kSavedName = "BaseDefenseResponseState";
  template <class V>
  void fields(V& v) {
    v.field("archive_target", archive_target);
    v.field("cooldown", cooldown);
    v.field("recruitable_a", recruitable_a);
    v.field("recruitable_b", recruitable_b);
  }
};

}  // namespace sim::combat::base_defense_response
