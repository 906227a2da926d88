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

#include <cstdint>
#include <string_view>

#include "util/error.h"

#include "sim/roles/forward.h"

namespace sim::movement::bump_crush {
class CrushSoundHost;
}  // namespace sim::movement::bump_crush
namespace rules::sound_ini {
struct SoundReference;
}  // namespace rules::sound_ini
namespace sim::world::rocket_flight {
struct CombatLight;
}  // namespace sim::world::rocket_flight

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
