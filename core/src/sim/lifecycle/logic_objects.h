#pragma once

// The one place where objects join and leave the logic list (the objects
// that take a logic turn, in list order) when they are created, revealed,
// concealed or removed, and where an id is told its kind. Every kind that
// joins keeps an in-logic flag beside its record, written with the list:
// push then set, remove then clear. The world holds entities, voxel
// animations and projectiles so far; the other kinds have no store to find
// an id in, so they are never classified.

#include <cstdint>
#include <optional>

#include "sim/lifecycle/expiry_listeners.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle::logic_objects {

// The kind of the store that holds the id, first match in order: entity,
// voxel animation, projectile; none when no store holds it.
std::optional<ObjectKind> classify_object(const Simulation& world, std::uint64_t id);

// The object's in-logic flag; false for an absent object and for kinds that
// never join.
bool logic_membership_flag(const Simulation& world, std::uint64_t id, ObjectKind kind);

// Writes the flag of a present object. Setting it for a smudge or a
// particle stops the program ("Smudge 7 never joins Logic"); clearing it
// does nothing.
void set_logic_membership_flag(Simulation& world, std::uint64_t id, ObjectKind kind, bool value);

// Joins the object to the logic list; whether it is a member afterwards.
// Joining twice pushes once.
bool register_logic_object(Simulation& world, std::uint64_t id);

// Takes the object off the logic list; false when it was not in it.
bool leave_logic(Simulation& world, std::uint64_t id);

// Joins a passenger of an open-topped transport when the id is a stored
// entity; false otherwise.
bool register_open_topped_passenger(Simulation& world, std::uint64_t id);

// A stored, alive voxel animation leaves limbo, is marked and joins; false
// otherwise.
bool reveal_voxel_anim(Simulation& world, std::uint64_t id);

// A stored projectile joins; false otherwise. The display layers are not
// held yet, so the low-layer flag only chooses the layer to come.
bool register_projectile(Simulation& world, std::uint64_t id, bool low_layer);

}  // namespace sim::world::lifecycle::logic_objects
