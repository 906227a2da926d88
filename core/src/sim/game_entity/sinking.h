#pragma once

// Sinking: a unit that goes down into the water instead of exploding, a
// ground unit on ice that breaks under it or a ship that dies, is dropped
// into water, is chrono-warped onto water or is culled by a grapple. The
// two starts (each queues a stun), and the sinking voice and sound played
// once when a sinking starts, with the end of the sound when it stops.
// While an object sinks the rocking tips it forward; its removal is decided
// elsewhere.
//
// The entity store and the rules are the world's own; the follow-up list,
// the unit-lost announcements and the object-tied sounds are reached
// through SinkingServices.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/game_entity/motion/ground_pose.h"
#include "sim/intern/intern.h"

// Kept light: every game entity includes this header for its state.
namespace rules::sound_ini {
struct SoundReference;
}  // namespace rules::sound_ini

namespace sim::world {
class Simulation;
}
namespace sim::world::frame_inputs {
struct FrameInputs;
}

namespace sim::world::sinking {

using frame_inputs::FrameInputs;
using movement::ground_pose::WorldCoord;

struct SinkingState {
  bool active = false;
  // The value of `active` for which the sinking sounds were last handled.
  bool sound_edge_seen = false;
  // Started by breaking ice: no sinking sounds.
  bool ice = false;
  bool is_active() const { return active; }
  friend bool operator==(const SinkingState&, const SinkingState&) = default;

  static constexpr std::string_view kSavedName = "SinkingState";
  template <class V>
  void fields(V& v) {
    v.field("active", active);
    v.field("sound_edge_seen", sound_edge_seen);
    v.field("ice", ice);
  }
};

// The follow-up kind that stuns an object.
inline constexpr std::uint32_t kStunKind = 20;
// The unit-lost announcement of the Onyx form when the type names none.
inline constexpr std::string_view kDefaultUnitLostEva = "EVA_UnitLost";

// The cell of an object, in cells.
struct Cell {
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// What a sinking reaches outside the world record. Calls run on the
// simulation thread with exclusive access to the world.
class SinkingServices {
 public:
  virtual ~SinkingServices() = default;
  // Appends a stun follow-up (kind 20) for the object to the world's
  // follow-up list; its application stops the object.
  virtual void queue_stun(Simulation& world, std::uint64_t id) = 0;
  // sim_combat_commit::dispatch_unit_lost_events for one lost object: the
  // EVA name (none: no announcement by name), the owner, the type and the
  // object's cell.
  virtual void dispatch_unit_lost_events(Simulation& world, std::optional<std::string> eva, intern::InternedId owner,
                                         intern::InternedId type, Cell cell) = 0;
  // The sound event tied to the object, which the presentation keeps at it,
  // and the event that ends it.
  virtual void emit_tied_sound(Simulation& world, std::uint64_t id, const rules::sound_ini::SoundReference& sound,
                               const WorldCoord& at) = 0;
  virtual void end_tied_sound(Simulation& world, std::uint64_t id) = 0;
};

// Starts an ice sinking of a stored object: active and ice set, a stun
// queued.
void begin_ice_sinking(Simulation& world, std::uint64_t id, SinkingServices& services);

// Starts the sinking of a stored ship (ice left as it is), announces it as
// lost when asked (never a Structure or a Spawned type; in the Onyx form
// never a DontScore or Insignificant type), and queues a stun.
void begin_living_ship_sinking(Simulation& world, const FrameInputs& inputs, std::uint64_t id, bool announce,
                               SinkingServices& services);

// The sinking voice and sound when `active` has changed since the last
// call; once per frame per object. Every player hears a sinking.
void sinking_edge_sounds(Simulation& world, const FrameInputs& inputs, std::uint64_t id, SinkingServices& services);

}  // namespace sim::world::sinking
