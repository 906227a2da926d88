#pragma once

// What the disk-laser and ion-blast steps of a frame need of the weapons,
// damage, animations, houses, terrain and frame output they do not hold:
// the world's implementation forwards to them, tests fake it. Every call
// runs on the frame's thread; a call may add disk-laser shots and ion
// blasts, and may retire shots, but never removes a store entry or a blast.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "rules/ini_value.h"
#include "rules/sound_ini.h"
#include "sim/combat/attack_target.h"
#include "sim/intern.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/ion_blast.h"
#include "util/native_x87.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::strike_services {

using combat::attack_target::TargetKind;
using Coord = ion_blast::Coord;
using frame_inputs::FrameInputs;

// One drawn laser segment.
struct LaserBeam {
  Coord from{};
  Coord to{};
  rules::ini_value::Rgb inner{};
  rules::ini_value::Rgb outer{};
  rules::ini_value::Rgb outer_spread{};
  // Frames the segment stays drawn.
  std::int32_t duration = 0;
  util::native_x87::NativeF64Bits factor;
  friend bool operator==(const LaserBeam&, const LaserBeam&) = default;
};

// One entry of the frame's strike list.
struct Strike {
  std::int32_t damage = 0;
  intern::InternedId warhead;
  Coord at{};
  friend bool operator==(const Strike&, const Strike&) = default;
};

// The frame event of kind 20, appended after the disk-laser walk.
inline constexpr std::uint8_t kDiskLasersDoneEvent = 20;
// The land type of water (detonation_anim::land_at).
inline constexpr std::int32_t kWaterLand = 2;

class StrikeServices {
 public:
  virtual ~StrikeServices() = default;

  // target_get_coords: none when the target is gone.
  virtual std::optional<Coord> target_coords(const Simulation& world, const FrameInputs& inputs,
                                             const TargetKind& target) = 0;
  // effect_target_coordinate: where a weapon's effect at the target lands.
  virtual std::optional<Coord> effect_target_coordinate(const Simulation& world, const FrameInputs& inputs,
                                                        const TargetKind& target) = 0;
  // fire_coordinate of FireSource::of_entity for the binary frame.
  virtual Coord fire_coordinate(const Simulation& world, const FrameInputs& inputs, std::uint64_t source) = 0;
  // The house's colour for lasers drawn in house colour.
  virtual rules::ini_value::Rgb house_colour(const Simulation& world, const FrameInputs& inputs,
                                             intern::InternedId house) = 0;
  // laser::construct.
  virtual void construct_laser(Simulation& world, FrameInputs& inputs, const LaserBeam& beam) = 0;
  // apply_area_damage of the warhead at the point; true when a bridge
  // changed.
  virtual bool apply_area_damage(Simulation& world, FrameInputs& inputs, const Coord& at, std::int32_t damage,
                                 intern::InternedId warhead, std::optional<std::uint64_t> attacker) = 0;
  // per_shot_report of the object, when it has one.
  virtual std::optional<rules::sound_ini::SoundReference> per_shot_report(const Simulation& world,
                                                                          const FrameInputs& inputs,
                                                                          std::uint64_t source) = 0;
  // Spawns the warhead's detonation animation (select_with_context) at the
  // point; the error's text when none was constructed.
  virtual std::expected<void, std::string> spawn_detonation_anim(Simulation& world, FrameInputs& inputs,
                                                                 intern::InternedId warhead, std::int32_t damage,
                                                                 const Coord& at) = 0;
  // spawn_anim_at_world_with_constructor of the named animation.
  virtual void spawn_anim(Simulation& world, FrameInputs& inputs, std::string_view name, const Coord& at) = 0;
  // detonation_anim::land_at.
  virtual std::int32_t land_at(const Simulation& world, const Coord& at) = 0;
  // The deck's surface height when the point's cell carries a bridge deck.
  virtual std::optional<std::int32_t> bridge_deck_z(const Simulation& world, const Coord& at) = 0;
  // The world the forces of an ion blast reach, for this frame.
  virtual ion_blast::IonForceHost& ion_force_host(Simulation& world, FrameInputs& inputs) = 0;
  // Drops the world's alpha shapes that have run out.
  virtual void prune_alpha_shapes(Simulation& world) = 0;
  // DeferredDeleteQueue::append.
  virtual void queue_deletion(Simulation& world, std::uint8_t kind, std::uint64_t id) = 0;
  // The frame's strike list and event list.
  virtual void append_strike(Simulation& world, const Strike& strike) = 0;
  virtual void append_event(Simulation& world, std::uint8_t kind, std::uint32_t value) = 0;
};

}  // namespace sim::world::strike_services
