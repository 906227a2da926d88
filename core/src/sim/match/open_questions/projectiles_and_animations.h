#pragma once

// The open answers of projectiles, animations and particles.

#include <optional>
#include <string>
#include <string_view>

#include "sim/roles/forward.h"
#include "sim/roles/projectile_impacts.h"
#include "sim/roles/sounds_and_animations.h"
#include "sim/strikes/strike_services.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/simulation.h"

namespace sim::match::open_questions {

using roles::Coord;
using world::Simulation;
using world::frame_hosts::StepResult;
using world::frame_inputs::FrameInputs;
namespace frame_hosts = world::frame_hosts;
namespace sim_frame_upkeep = world::sim_frame_upkeep;
namespace strike_services = world::strike_services;

// --- projectiles, animations and particles ---
// Nothing is drawn, spawned or sounded. The world's animations
// (sim::match::world_animations) answer which logic members are animations,
// the named and detonation animations and the local step; sinking, trailer,
// crash smoke, laser, gattling sound and alpha shape answers stay here.
class OpenAnimations : public roles::Animations {
 public:
  void steady_gattling_sound(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  std::optional<std::string> spawn_sinking_anim(Simulation& world, FrameInputs& inputs, std::int32_t x, std::int32_t y,
                                                std::int32_t z) override;
  StepResult<> emit_aircraft_trailer(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void aircraft_crash_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  world::frame_hosts::NonEntityKind non_entity_kind(const Simulation& world, std::uint64_t id) const override;
  void construct_laser(Simulation& world, FrameInputs& inputs, const world::strike_services::LaserBeam& beam) override;
  void spawn_anim(Simulation& world, FrameInputs& inputs, std::string_view name, const Coord& at) override;
  void prune_alpha_shapes(Simulation& world) override;
  StepResult<> local_anims(Simulation& world, FrameInputs& inputs) override;
  world::sim_frame_upkeep::WakeHost& wake_host(Simulation& world, FrameInputs& inputs) override;
};

// No nuke strikes until the superweapons take it over. The detonation is
// the detonation commit's (wired in match.cpp).
class OpenProjectileImpacts : public roles::ProjectileImpacts {
 public:
  void nuke_impact(Simulation& world, FrameInputs& inputs, const projectile::ProjectileNukeImpact& impact) override;
};

}  // namespace sim::match::open_questions
