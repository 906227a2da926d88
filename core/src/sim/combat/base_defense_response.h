#pragma once

// How an object answers an attack on its base.

#include <optional>

#include "sim/combat/attack_target.h"
#include "sim/timer.h"

namespace sim::combat::base_defense_response {

struct BaseDefenseResponseState {
  std::optional<attack_target::TargetKind> archive_target;
  timer::CdTimer cooldown;
  bool recruitable_a = true;
  bool recruitable_b = true;
  friend bool operator==(const BaseDefenseResponseState&, const BaseDefenseResponseState&) = default;
};

}  // namespace sim::combat::base_defense_response
