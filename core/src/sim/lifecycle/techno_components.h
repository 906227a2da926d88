#pragma once

// The per-object machinery a new techno's type calls for, installed once per
// constructed object in one fixed order: later steps read what earlier ones
// wrote (the turret takes the body's turn rate, the country's veterancy
// grant comes last).

#include <cstdint>

namespace rules::object_type {
struct ObjectType;
}
namespace rules::ruleset {
class RuleSet;
}
namespace sim::game_entity {
struct GameEntity;
}
namespace sim::world {
class Simulation;
}

namespace sim::world::lifecycle::techno_components {

// Placement kinds of the placement word's low byte: a map placement (bit 0:
// on a bridge) or a runtime construction without one.
inline constexpr std::uint8_t kMapPlacement = 0;
inline constexpr std::uint8_t kMapPlacementOnBridge = 1;
inline constexpr std::uint8_t kRuntimePlacement = 2;

// The low byte the placement kind, the second the height level, the third
// the infantry sub-cell number (0 to 4) of a map placement.
struct PlacementWord {
  std::uint8_t kind = kRuntimePlacement;
  std::uint8_t level = 0;
  std::uint8_t sub_cell = 0;

  std::uint32_t packed() const {
    return kind | (static_cast<std::uint32_t>(level) << 8) | (static_cast<std::uint32_t>(sub_cell) << 16);
  }
  static PlacementWord unpacked(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16)};
  }
  bool on_bridge() const { return (kind & 1u) != 0 && kind != kRuntimePlacement; }
};

// The infantry body turn rate, whatever the type says.
inline constexpr std::uint16_t kInfantryTurnRate = 0x7F00;

// Installs the components of the entity (not yet stored) from its type, its
// owner house in `world` and the rules, at the world's current frame. The
// world is only read. Without a type only the on-bridge flag is set. A
// building whose part has no body stops the program ("building body
// requires Structure").
void install_techno_components(const Simulation& world, game_entity::GameEntity& entity,
                               const rules::object_type::ObjectType* type, const rules::ruleset::RuleSet& rules,
                               PlacementWord placement);

}  // namespace sim::world::lifecycle::techno_components
