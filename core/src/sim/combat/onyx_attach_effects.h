#pragma once

// The attached effects as a detonation and an object's turn reach them: a
// warhead attaches its effect to what its cell spread reaches around the
// impact point, and every techno counts its effects down once per turn.

#include <cstdint>
#include <optional>

#include "sim/intern/intern.h"

namespace rules::ruleset {
class RuleSet;
}
namespace rules::warhead_type {
struct WarheadType;
}
namespace sim::world {
class Simulation;
}

namespace sim::combat::onyx_attach_effects {

// An impact point in leptons.
struct Impact {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  friend bool operator==(const Impact&, const Impact&) = default;
};

class OnyxAttachEffects {
 public:
  virtual ~OnyxAttachEffects() = default;
  // Attaches the warhead's effect around the point, credited to the firer's
  // house (none without a live firer). Nothing for a warhead without one.
  virtual void detonate(world::Simulation& world, const rules::ruleset::RuleSet& rules,
                        const rules::warhead_type::WarheadType& warhead, const Impact& at,
                        std::optional<intern::InternedId> firer_house) = 0;
  // One frame of the object's effects: the count-down, their animations'
  // hiding and its type's own effect.
  virtual void update(world::Simulation& world, const rules::ruleset::RuleSet& rules, std::uint64_t id) = 0;
};

}  // namespace sim::combat::onyx_attach_effects
