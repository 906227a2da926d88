#pragma once

// The per-object digests of the state hash: one u64 per unit, infantry,
// aircraft and building, in the order of the objects given.

#include <cstdint>
#include <span>
#include <vector>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/mission/leaf.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/session/scenario_session.h"
#include "sim/subsystem_records/bomb.h"
#include "util/state_hasher.h"

namespace sim::parallel {
class WorkerPool;
}

namespace sim::world::world_hash {

// From this many objects on, the digests are computed on the worker pool.
inline constexpr std::size_t kEntityDigestPoolThreshold = 4096;

// One digest per object, digest i for objects[i], whatever the pool's size.
std::vector<std::uint64_t> entity_digests(const entity_store::EntityStore& store, const bomb::BombList& bombs,
                                          const scenario_session::ScenarioSession& session,
                                          std::span<const game_entity::GameEntity* const> objects);
// As above on the given pool, which is used whatever the number of objects
// when it has more than one thread.
std::vector<std::uint64_t> entity_digests_on(parallel::WorkerPool& pool, const entity_store::EntityStore& store,
                                             const bomb::BombList& bombs,
                                             const scenario_session::ScenarioSession& session,
                                             std::span<const game_entity::GameEntity* const> objects);

// As above, always on the calling thread.
std::vector<std::uint64_t> entity_digests_serial(const entity_store::EntityStore& store, const bomb::BombList& bombs,
                                                 const scenario_session::ScenarioSession& session,
                                                 std::span<const game_entity::GameEntity* const> objects);

// The stored objects in store order.
std::vector<const game_entity::GameEntity*> stored_objects(const entity_store::EntityStore& store);

namespace entity {

// Folds one object with its hot row, the bomb it carries and the visits the
// object pass owes it.
void hash_entity_owed(const game_entity::GameEntity& object, const entity_store::HotRow& hot,
                      const bomb::BombList& bombs, std::uint32_t binary_frame, std::uint32_t owed_visits,
                      util::state_hasher::StateHasher& hasher);

// The kind, the layer, the payload code (Drive 0, Walk and Mech 1, Teleport
// 2, Rocket 4, Hover 6, Ship 8, Fly 9, Jumpjet 10, Tunnel 11) with the
// payload the state holds, then u8 0: no state rides on it.
void hash_locomotor(const movement::locomotor::LocomotorState& state, util::state_hasher::StateHasher& hasher);

// The leaf's kind code (u8 0 unit, 1 infantry, 2 aircraft, 3 building),
// its fields, and its tagged sections when they differ from their defaults.
void hash_mission_leaf(const mission::leaf::MissionLeafState& leaf, util::state_hasher::StateHasher& hasher);

}  // namespace entity

}  // namespace sim::world::world_hash
