#pragma once

// What the object pass hands on when a projectile's flight step ends it:
// its detonation to the detonation commit (damage), and a nuke impact to
// the superweapons. Calls run on the simulation thread after the step, in
// visit order; the projectile is still stored during the call and is
// retired by the pass right after it.

#include "sim/roles/forward.h"

namespace sim::projectile {
struct ProjectileDetonation;
struct ProjectileNukeImpact;
}  // namespace sim::projectile

namespace sim::roles {

class ProjectileImpacts {
 public:
  virtual ~ProjectileImpacts() = default;
  virtual void detonate(Simulation& world, FrameInputs& inputs, const projectile::ProjectileDetonation& detonation) = 0;
  virtual void nuke_impact(Simulation& world, FrameInputs& inputs, const projectile::ProjectileNukeImpact& impact) = 0;
};

}  // namespace sim::roles
