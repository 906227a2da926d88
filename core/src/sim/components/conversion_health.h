#pragma once

// Carrying an entity's health from one `Strength` to another when its type
// changes.

#include <cstdint>

namespace sim::game_entity {
struct GameEntity;
}
namespace sim::entity_store {
class EntityStore;
}

namespace sim::conversion_health {

struct ConversionHealth {
  // health / old × new in the masked emulated unit; at least 1 from a
  // positive ratio, 0 from a zero, negative or undefined one.
  static std::int32_t capture_in_place(const game_entity::GameEntity& entity, std::int32_t old_strength,
                                       std::int32_t new_strength);
  // As capture_in_place with checked steps: an old `Strength` of 0 gives 1,
  // and the result is at least 1. `round_trip` stores the ratio as a double
  // and loads it back.
  static std::int32_t capture(const game_entity::GameEntity& entity, std::int32_t old_strength,
                              std::int32_t new_strength, bool round_trip);
  // Writes the health, wakes the slot and sets its estimated health.
  static void apply_in_store(std::int32_t health, entity_store::EntityStore& store, std::uint64_t id);
};

}  // namespace sim::conversion_health
