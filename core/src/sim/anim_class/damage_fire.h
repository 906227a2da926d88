#pragma once

// Fires burning on a damaged object.

namespace sim::anim_class::damage_fire {

struct DamageFires {
  friend bool operator==(const DamageFires&, const DamageFires&) = default;
};

}  // namespace sim::anim_class::damage_fire
