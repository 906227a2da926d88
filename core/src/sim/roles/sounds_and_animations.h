#pragma once

// Sounds, animations and lights the movement starts: crush and move sounds,
// named and landing animations, smoke and dig animations, combat lights and
// body frames. Answered by sounds and animations; until that owner lands, the
// composition root answers from
// sim::match::open_questions::OpenSoundsAndAnimations.
// Calls run on the simulation thread with exclusive access to the world
// unless a method says it only reads (the movement batch then asks it from
// its workers); each takes an id the caller has just found stored unless
// said otherwise and answers its neutral value for one that is gone; calls
// that queue follow-ups leave them for the caller to apply next.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/roles/forward.h"
#include "util/error.h"

namespace sim::movement::bump_crush {
class CrushSoundHost;
}  // namespace sim::movement::bump_crush
namespace rules::sound_ini {
struct SoundReference;
}  // namespace rules::sound_ini
namespace sim::world::rocket_flight {
struct CombatLight;
}  // namespace sim::world::rocket_flight
namespace sim::world::strike_services {
struct LaserBeam;
}
namespace sim::world::sim_frame_upkeep {
class WakeHost;
}

namespace sim::roles {

class SoundsAndAnimations {
 public:
  virtual ~SoundsAndAnimations() = default;

  // The crush sound neighbours.
  virtual movement::bump_crush::CrushSoundHost& crush_sounds(world::Simulation& world) = 0;
  // Clears a refinery unload animation bound to the unit's old destination.
  virtual void clear_unload_anim_for_destination(std::uint64_t unit) = 0;
  // A foot object whose type's body animation frame is due this frame.
  virtual bool body_frame_due(const world::Simulation& world, const world::frame_inputs::FrameInputs& inputs,
                              std::uint64_t id) const = 0;
  virtual void tick_move_sound_after_process(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                             std::uint64_t id) = 0;
  // The rocket's combat light and named animation.
  virtual void add_combat_light(world::Simulation& world, const world::rocket_flight::CombatLight& light) = 0;
  virtual void spawn_named_anim(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                std::string_view name, const movement::ground_pose::WorldCoord& at, std::int32_t a,
                                std::int32_t b) = 0;
  // The crash's smoke animation at the point.
  virtual void admit_crash_smoke(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                 std::string_view anim, const movement::ground_pose::WorldCoord& at) = 0;
  // The sound tied to the crashing object, and its end.
  virtual void emit_crash_sound(world::Simulation& world, std::uint64_t id,
                                const rules::sound_ini::SoundReference& sound,
                                const movement::ground_pose::WorldCoord& at) = 0;
  virtual void end_crash_sound(world::Simulation& world, std::uint64_t id) = 0;
  // The landing animation at the point.
  virtual util::Result<void> spawn_landing_anim(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                                                std::string_view name, const components::DriveCoord& at) = 0;
  // spawn_anim_at_world_with_constructor of the interned animation at the
  // cell, in-cell offsets and level; the construction's error.
  virtual util::Result<void> spawn_dig_anim(world::Simulation& world, intern::InternedId anim, std::int16_t cell_x,
                                            std::int16_t cell_y, std::int32_t fraction_x, std::int32_t fraction_y,
                                            std::uint8_t level) = 0;
  // retire_attached_damage_smoke of the object.
  virtual void retire_attached_damage_smoke(world::Simulation& world, std::uint64_t id) = 0;
};

}  // namespace sim::roles

// What the object turn, the strike steps and the frame's local-animation
// and wake steps ask of projectiles, animations, particles and the sounds
// they play. Calls run on the simulation thread with exclusive access to
// the world, except the const questions; an id is one the caller has just
// found stored.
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
