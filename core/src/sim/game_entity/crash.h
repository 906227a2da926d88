#pragma once

// Crashes: an airborne object that dies falls instead of vanishing. The
// crash start (kill bookkeeping, radio farewell, stun, passengers killed, a
// random spin), the fall of a dead Fly object, the smoke behind a badly
// damaged aircraft, the impacts that end a fall, and the crash voice and
// sound played once when a crash begins. The latch is the per-object record
// that the object is crashing; the rocking and the presentation read it.
//
// The entity store, the terrain, the scenario generator and the rules are
// the world's own; the subsystems the world does not hold yet are reached
// through CrashServices. Every operation looks its object up again after a
// call that may change the world; an absent object makes it do nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/game_entity/motion/ground_pose.h"
#include "sim/intern/intern.h"
#include "util/error.h"

// Kept light: every game entity includes this header for its latch.
namespace rules::sound_ini {
struct SoundReference;
}  // namespace rules::sound_ini

namespace sim::world {
class Simulation;
}
namespace sim::world::frame_inputs {
struct FrameInputs;
}

namespace sim::world::crash {

using frame_inputs::FrameInputs;
using movement::ground_pose::WorldCoord;

struct CrashLatch {
  bool crashing = false;
  // The value of `crashing` for which the crash sounds were last emitted.
  bool seen = false;
  bool is_crashing() const { return crashing; }
  friend bool operator==(const CrashLatch&, const CrashLatch&) = default;

  static constexpr std::string_view kSavedName = "CrashLatch";
  template <class V>
  void fields(V& v) {
    v.field("crashing", crashing);
    v.field("seen", seen);
  }
};

// Trigger events raised on a victim.
inline constexpr std::int32_t kEventFirstDamagedCombat = 38;
inline constexpr std::int32_t kEventFirstDamagedAny = 41;
// The radio's over-and-out.
inline constexpr std::uint8_t kRadioOverAndOut = 3;
// The follow-up kind that kills a transport's passengers.
inline constexpr std::uint32_t kKillCargoPassengersKind = 88;
// The smoke animation and its chances without Onyx.
inline constexpr std::string_view kCrashSmokeAnim = "SGRYSMK1";
inline constexpr std::int32_t kSmokeChanceAlive = 10;
inline constexpr std::int32_t kSmokeChanceDead = 80;

// The two bytes a follow-up carries unread.
struct FollowUpContext {
  std::array<std::uint8_t, 2> bytes{};
  friend bool operator==(const FollowUpContext&, const FollowUpContext&) = default;
};

// A follow-up of kind 88: take the passengers out of the transport and kill
// them.
struct KillCargoPassengers {
  std::optional<std::uint64_t> killer;
  std::uint64_t transport = 0;
  FollowUpContext context;
  // Set when the transport crashed.
  bool crash = false;
  friend bool operator==(const KillCargoPassengers&, const KillCargoPassengers&) = default;
};

// What a crash reaches outside the world record. Calls run on the
// simulation thread with exclusive access to the world and name an object
// the caller has just found stored; each may change the world before the
// caller reads it again. Errors come back as the neighbour's own text and
// travel up unchanged.
class CrashServices {
 public:
  virtual ~CrashServices() = default;

  // Crash start.
  // Simulation::dispatch_object_tag_input: the tag event on the object, with
  // the source when given.
  virtual util::Result<void> dispatch_object_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                       std::int32_t event, std::optional<std::uint64_t> source) = 0;
  // record_kill::module_fatal_without_damage through
  // Simulation::raise_module_event.
  virtual util::Result<void> raise_module_fatal_without_damage(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t id) = 0;
  // Simulation::record_the_kill_by_warhead with no damage and no warhead.
  virtual util::Result<void> record_the_kill_by_warhead(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                        std::optional<std::uint64_t> killer) = 0;
  // radio::transmit_object_message from the object to its contact.
  virtual void transmit_radio_message(Simulation& world, FrameInputs& inputs, std::uint64_t from, std::uint64_t to,
                                      std::uint8_t message) = 0;
  // Simulation::foot_stun for a foot object, Simulation::techno_stun for
  // any other: stops it at once.
  virtual void foot_stun(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void techno_stun(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Appends the follow-up to the world's follow-up list (applied later).
  virtual void queue_kill_cargo_passengers(Simulation& world, const KillCargoPassengers& follow_up) = 0;
  // pointer_expiry::announce_detach_all: appends the detach-all follow-up
  // (kind 90, optional flag absent) for a stored object.
  virtual void announce_detach_all(Simulation& world, std::uint64_t id) = 0;
  // The world's scenario-init nesting count is not zero.
  virtual bool scenario_initialising(const Simulation& world) const = 0;

  // Fall, in call order: DisplayLayers::remove, placement::
  // unmark_entity_remove, ground_pose::foot_set_location, foot_mark::
  // foot_mark_put, Simulation::submit_entity_display.
  virtual void display_layers_remove(Simulation& world, std::uint64_t id) = 0;
  virtual void unmark_entity_remove(Simulation& world, std::uint64_t id) = 0;
  virtual void foot_set_location(Simulation& world, std::uint64_t id, const WorldCoord& at) = 0;
  virtual void foot_mark_put(Simulation& world, std::uint64_t id) = 0;
  virtual void submit_entity_display(Simulation& world, std::uint64_t id) = 0;

  // Smoke: destruction_effects::admit_death_anim at the point.
  virtual void admit_death_anim(Simulation& world, FrameInputs& inputs, std::string_view anim,
                                const WorldCoord& at) = 0;

  // Impacts.
  // techno_death::death_weapon_detonation: when it yields one, queues it as
  // a follow-up of kind 86 (with whether an overlay registry was given).
  virtual void queue_death_weapon_detonation(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                             bool overlay_registry) = 0;
  // Simulation::unit_death_explosion.
  virtual util::Result<void> unit_death_explosion(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Simulation::falling_damage with the warhead named by the rules (none
  // when they name none): whether a detonation reported a hit.
  virtual util::Result<bool> falling_damage(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                            const std::optional<std::string>& warhead) = 0;
  // Simulation::uninit_with_context: removes the object from the game.
  virtual util::Result<void> uninit_with_context(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Sounds.
  // Simulation::house_is_human_player: in a network match only the local
  // player's house, otherwise a house with its human or player-control flag.
  virtual bool house_is_human_player(const Simulation& world, intern::InternedId house) const = 0;
  // The sound event tied to the object, which the presentation keeps at it,
  // and the event that ends it.
  virtual void emit_tied_sound(Simulation& world, std::uint64_t id, const rules::sound_ini::SoundReference& sound,
                               const WorldCoord& at) = 0;
  virtual void end_tied_sound(Simulation& world, std::uint64_t id) = 0;
};

// The 16.16 spin rate of random value r (0 to 2147483646): r / 2147483646 x
// spread, plus the floor when asked, stored as a single, then rounded to
// 16.16 (ties to even).
std::int32_t spin_rate(std::int32_t r, std::uint64_t spread_bits, bool with_floor, std::uint64_t floor_bits = 0);

// Queue the kill-cargo-passengers follow-up: with the killer and the crash
// flag set, or (the Onyx chronosphere and automatic deaths) with no killer
// and the flag clear.
void kill_passengers(Simulation& world, CrashServices& services, std::uint64_t transport,
                     std::optional<std::uint64_t> killer, FollowUpContext context);
void onyx_kill_cargo(Simulation& world, CrashServices& services, std::uint64_t transport, FollowUpContext context);

// Simulation::foot_crash: starts the crash of an airborne object; true when
// it did (false for an absent object or one below 1 lepton of flight).
util::Result<bool> foot_crash(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                              std::optional<std::uint64_t> killer, CrashServices& services,
                              FollowUpContext context = {});

// One frame of the fall of a dead Fly object: the fall counter grows by one
// and, inside the playfield, the object drops by the new count; true when
// its flight height has reached 0.
bool fly_crash_fall(Simulation& world, std::uint64_t id, CrashServices& services);

// May admit one smoke animation behind a damaged airborne aircraft.
void aircraft_crash_smoke(Simulation& world, FrameInputs& inputs, std::uint64_t id, CrashServices& services);

// The end of a fall for an object that is not Infantry: the Fly one (death
// weapon, impact sound, removal) and the jumpjet one, which answers whether
// a death fall's detonation reported a hit.
util::Result<void> fly_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool overlay_registry,
                                    CrashServices& services);
util::Result<bool> jumpjet_crash_impact(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool overlay_registry,
                                        CrashServices& services);

// The crash voice and sound when `crashing` has changed since the last call;
// once per frame per object.
void crash_edge_sounds(Simulation& world, const FrameInputs& inputs, std::uint64_t id, CrashServices& services);

}  // namespace sim::world::crash
