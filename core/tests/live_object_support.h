#pragma once

// A live object placed in a world's store, for the object turn's tests.

#include <cstdint>
#include <utility>

#include "sim/world/simulation.h"

namespace live_object {

// Stores a live object of the category and owner, in or out of limbo, and
// returns the stored record.
inline sim::entity_store::GameEntity& add(sim::world::Simulation& world, std::uint64_t id,
                                          sim::entity_store::EntityCategory category,
                                          sim::intern::InternedId owner = {}, bool limbo = false) {
  sim::entity_store::GameEntity e;
  e.stable_id = id;
  e.category = category;
  e.owner = owner;
  e.lifecycle.object_alive = true;
  e.lifecycle.in_limbo = limbo;
  world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  return *world.substrate.store.get_mut(id);
}

}  // namespace live_object
