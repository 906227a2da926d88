#pragma once

// What the object turn, the strike steps and the frame's local-animation
// and wake steps ask of projectiles, animations, particles and the sounds
// they play. Calls run on the simulation thread with exclusive access to
// the world, except the const questions; an id is one the caller has just
// found stored.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/roles/forward.h"
#include "util/error.h"

namespace sim::world::strike_services {
struct LaserBeam;
}
namespace sim::world::sim_frame_upkeep {
class WakeHost;
}

namespace sim::roles {

class Animations {
 public:
  virtual ~Animations() = default;

  // The gattling's steady sound of the AI stage.
  virtual void steady_gattling_sound(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The sinking animation around a sinker: the animation's name when one
  // was spawned.
  virtual std::optional<std::string> spawn_sinking_anim(Simulation& world, FrameInputs& inputs, std::int32_t x,
                                                        std::int32_t y, std::int32_t z) = 0;
  virtual StepResult<> emit_aircraft_trailer(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void aircraft_crash_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Which store holds a logic member that is not an entity.
  virtual world::frame_hosts::NonEntityKind non_entity_kind(const Simulation& world, std::uint64_t id) const = 0;

  // laser::construct.
  virtual void construct_laser(Simulation& world, FrameInputs& inputs,
                               const world::strike_services::LaserBeam& beam) = 0;
  // Spawns the warhead's detonation animation (select_with_context) at the
  // point; an error when none was constructed.
  virtual util::Result<void> spawn_detonation_anim(Simulation& world, FrameInputs& inputs, intern::InternedId warhead,
                                                   std::int32_t damage, const Coord& at) = 0;
  // spawn_anim_at_world_with_constructor of the named animation.
  virtual void spawn_anim(Simulation& world, FrameInputs& inputs, std::string_view name, const Coord& at) = 0;
  // Drops the world's alpha shapes that have run out.
  virtual void prune_alpha_shapes(Simulation& world) = 0;

  // The local-animation step, and the host of the wake step for this frame.
  virtual StepResult<> local_anims(Simulation& world, FrameInputs& inputs) = 0;
  virtual world::sim_frame_upkeep::WakeHost& wake_host(Simulation& world, FrameInputs& inputs) = 0;
};

}  // namespace sim::roles
