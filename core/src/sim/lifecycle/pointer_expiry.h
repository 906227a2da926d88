#pragma once

// The pointer-expiry broadcast: when an object leaves the world, or a frame
// follow-up asks for it, every holder of a reference to it is told, in
// ascending id order, and drops the reference by the rules of its kind. The
// holders come from the world's expiry listener index.
// Simulation thread only; the broadcast changes the world in place.

#include <cstdint>
#include <optional>
#include <utility>

#include "sim/intern/intern.h"

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle {

struct UninitContext;

// What every entity holder is told of the expired object, computed once per
// broadcast.
struct ExpiredFacts {
  // The cell the object stands on, none when out of range.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> cell;
  // The object still counts as present (an entity's object_alive).
  bool alive = false;
  // An entity's health; 255 for objects without one.
  std::uint32_t strength = 255;
  // An entity whose current mission is Selling.
  bool selling = false;
  bool is_entity = false;
  // An entity's owner house; unset for the other kinds.
  std::optional<intern::InternedId> owner;
};

// The front door: does nothing for an id no store holds; otherwise the
// broadcast with `removing` true.
void notify_pointer_expired(Simulation& world, std::uint64_t id, UninitContext& context);

// Tells every holder of the id. `removing` is false for a broadcast asked
// while the object stays in the world.
void broadcast_pointer_expired(Simulation& world, std::uint64_t id, bool removing, UninitContext& context);

// Whether one of the entity's own references names the id: its parachute
// animation, attack target, radio contacts, carried passengers, queued,
// listed and suspended destinations, transport, pending entry or spawn owner.
bool entity_names(const game_entity::GameEntity& holder, std::uint64_t id);

// The entity holder's side: clears the holder's references to the expired
// id. Nothing for a holder that is not stored.
void notify_entity_pointer_expired(Simulation& world, std::uint64_t holder, std::uint64_t expired,
                                   const ExpiredFacts& facts, bool removing);

// The links between two objects that the holder lets go of when the other
// end expires: drop credit, lift, distributed fire, a dead eater, the
// parasite inside an expiring victim (released through the context's
// lifecycle steps; kept without a context or its rules) and the unit it
// follows. Nothing for a holder that is not stored.
void entity_links_pointer_expired(Simulation& world, std::uint64_t holder, std::uint64_t expired, bool removing,
                                  bool onyx, UninitContext* context = nullptr);

// A holder that lost its target looks for a new one within 4 to 8 frames,
// unless its passive-scan timer has 10 frames or less left or the world is
// being set up. True when it restarted the timer.
bool shorten_passive_scan_timer(Simulation& world, std::uint64_t holder);

}  // namespace sim::world::lifecycle
