#pragma once

// A projectile-impacts role for tests: records each detonation and hands it,
// and every nuke impact, on to the match's own commit.

#include <vector>

#include "sim/projectile/flight.h"
#include "sim/roles/projectile_impacts.h"

namespace passed_impacts {

class PassedImpacts final : public sim::roles::ProjectileImpacts {
 public:
  explicit PassedImpacts(sim::roles::ProjectileImpacts& commit) : commit_(commit) {}
  std::vector<sim::projectile::ProjectileDetonation> detonations;
  void detonate(sim::world::Simulation& world, sim::world::frame_inputs::FrameInputs& inputs,
                const sim::projectile::ProjectileDetonation& detonation) override {
    detonations.push_back(detonation);
    commit_.detonate(world, inputs, detonation);
  }
  void nuke_impact(sim::world::Simulation& world, sim::world::frame_inputs::FrameInputs& inputs,
                   const sim::projectile::ProjectileNukeImpact& impact) override {
    commit_.nuke_impact(world, inputs, impact);
  }

 private:
  sim::roles::ProjectileImpacts& commit_;
};

}  // namespace passed_impacts
