/*
 * Builds a lone infantry entity by value, which a test can adjust and use directly or hand to an
 * entity store and reach again by id.
 */
#pragma once

// Walkers for the walk tests.

#include <cstdint>

#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace walk_fake {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::WalkRuntime;

inline constexpr sim::intern::InternedId kOwner{3};

// An infantry out of limbo at the lepton point, with a fresh locomotor of
// the kind.
inline GameEntity walker(std::uint64_t id, LocomotorKind kind, const DriveCoord& at) {
  GameEntity e;
  e.stable_id = id;
  e.owner = kOwner;
  e.category = map::entities::EntityCategory::Infantry;
  // The point is in leptons, 256 to a cell: x = 260 lands in cell 1 at offset 4.
  e.position.put_location({at.x, at.y, at.z});
  sim::movement::locomotor::LocomotorState locomotor;
  locomotor.kind = kind;
  locomotor.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(kind, 0);
  e.locomotor = std::move(locomotor);
  e.lifecycle.in_limbo = false;
  return e;
}

inline std::uint64_t insert(sim::entity_store::EntityStore& store, GameEntity e) {
  // The entity was taken by value, so later changes must go through the store.
  return store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
}

inline WalkRuntime& walk_of(sim::entity_store::EntityStore& store, std::uint64_t id) {
  // Nothing is checked here: the id must be stored and its locomotor must hold a walk payload.
  return *store.get_mut(id)->locomotor->runtime_payload.get_if<WalkRuntime>();
}

}  // namespace walk_fake
