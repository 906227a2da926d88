#pragma once

// Bringing objects constructed in limbo onto the map: at a cell and level
// (map objects, production exits, reinforcements), at a world coordinate
// (drops and deliveries), and the delivered-object variant that also
// settles the bridge state and readies a building's mission. Refusal is a
// false result; the object then stays in limbo.

#include <cstdint>

#include "sim/game_entity/motion/ground_pose.h"

namespace sim::world {
class Simulation;
}
namespace sim::world::lifecycle {
struct UninitContext;
struct UnlimboHosts;
}  // namespace sim::world::lifecycle

namespace sim::world::world_spawn::reveal_constructed {

struct RevealedObject {
  bool revealed = false;
  std::uint64_t id = 0;
  friend bool operator==(const RevealedObject&, const RevealedObject&) = default;
};

// The position of a lepton coordinate: its cell (clamped to 0..65535), the
// offsets left over, the level z ÷ 104 (truncated, low 8 bits) and the
// exact height z.
movement::ground_pose::Position position_from_coord(movement::ground_pose::WorldCoord coord);

// Reveals the object at the position with the entry mode (3 asks the
// placement check). The context carries the rules and the frame effects.
RevealedObject reveal_constructed_object(Simulation& world, std::uint64_t id,
                                         const movement::ground_pose::Position& position, std::uint8_t facing,
                                         std::uint8_t entry_mode, const lifecycle::UninitContext& context,
                                         const lifecycle::UnlimboHosts& hosts);

// At the centre of the cell and the level, with no exact height.
RevealedObject reveal_constructed_object_at_height(Simulation& world, std::uint64_t id, std::uint16_t rx,
                                                   std::uint16_t ry, std::uint8_t facing, std::uint8_t z,
                                                   std::uint8_t entry_mode, const lifecycle::UninitContext& context,
                                                   const lifecycle::UnlimboHosts& hosts);

// At the coordinate; an id not stored is refused without a change.
RevealedObject reveal_constructed_object_at_coord(Simulation& world, std::uint64_t id,
                                                  movement::ground_pose::WorldCoord coord, std::uint8_t facing,
                                                  std::uint8_t entry_mode, const lifecycle::UninitContext& context,
                                                  const lifecycle::UnlimboHosts& hosts);

// A delivered object: its bridge flag first, then the placement check
// decides; a revealed building has its mission's ready latch set.
RevealedObject reveal_delivered_object_at_coord(Simulation& world, std::uint64_t id,
                                                movement::ground_pose::WorldCoord coord, std::uint8_t facing,
                                                bool on_bridge, const lifecycle::UninitContext& context,
                                                const lifecycle::UnlimboHosts& hosts);

}  // namespace sim::world::world_spawn::reveal_constructed
