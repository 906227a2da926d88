#pragma once

// The record of one unit, infantry, aircraft or building. This holds the
// fields the entity store keeps copies of; the rest of the record joins it.

#include <cstdint>
#include <optional>

#include "map/entities.h"
#include "sim/intern.h"

namespace sim::game_entity {

using map::entities::EntityCategory;

// The running animation sequence of an entity.
struct Animation {
  friend bool operator==(const Animation&, const Animation&) = default;
};

// The mission bookkeeping the store touches: owed AI visits are folded into
// `ai_counter`.
struct MissionCom {
  std::uint32_t ai_counter = 0;
  friend bool operator==(const MissionCom&, const MissionCom&) = default;
};

struct GameEntity {
  std::uint64_t stable_id = 0;
  intern::InternedId owner;
  EntityCategory category = EntityCategory::Unit;
  std::optional<Animation> animation;
  MissionCom mission;
  // Set whenever a stored reference from this entity to another changes;
  // not saved.
  bool names_unread = true;
};

}  // namespace sim::game_entity
