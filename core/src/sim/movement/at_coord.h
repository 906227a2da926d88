#pragma once

// Where a ground mover heads and, on the curves of a drive track, where it
// will cross into the next cell. Only reads.

#include <cstdint>
#include <optional>

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::movement::at_coord {

struct AtCoordQuery {
  // The point where the current curve crosses into the next cell.
  bool track_point_valid = false;
  std::int32_t track_x = 0;
  std::int32_t track_y = 0;
  // The object's own height.
  std::int32_t z = 0;
  // The locomotor's head, or the object coordinate when it has none.
  std::int32_t head_x = 0;
  std::int32_t head_y = 0;
  std::int32_t head_z = 0;
  // A Drive or Ship locomotor.
  bool track_mover = false;
  friend bool operator==(const AtCoordQuery&, const AtCoordQuery&) = default;

  // Nothing without a locomotor or for kinds other than Drive, Hover, Walk,
  // Ship and Mech.
  static std::optional<AtCoordQuery> from_entity(const game_entity::GameEntity& object);
};

}  // namespace sim::movement::at_coord
