#pragma once

// What the store derives from the parts of an entity record: its airborne
// triple and the animations it holds.

#include <cstdint>
#include <optional>

#include "sim/entity_store/columns.h"

namespace sim::entity_store {

// (air bucket, air entry order, id) while the entity's foot-air state holds
// a bucket.
inline std::optional<AirborneEntry> airborne_entry(const GameEntity& entity) {
  if (!entity.foot_air || !entity.foot_air->air_spatial_bucket) return std::nullopt;
  return AirborneEntry{*entity.foot_air->air_spatial_bucket, entity.foot_air->air_spatial_enter_order,
                       entity.stable_id};
}

// Calls f(animation id) for every animation the entity holds, in holder
// walk order: the fall state's parachute, the EMP sparkle, the parasite
// grapple, then each attached effect's animation in entry order.
template <class F>
void walk_anim_holders(const GameEntity& entity, F&& f) {
  if (const auto parachute = entity.fall->parachute_animation) f(*parachute);
  if (const auto sparkle = entity.emp->sparkle) f(*sparkle);
  if (const auto& parasite = entity.parasite.class_; parasite && parasite->grapple.anim) f(*parasite->grapple.anim);
  for (const auto& entry : entity.seldom->onyx->attach_effects.entries) {
    if (entry.animation) f(*entry.animation);
  }
}

}  // namespace sim::entity_store
