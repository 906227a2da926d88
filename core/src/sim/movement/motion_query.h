#pragma once

// What the rest of the world asks of a mover's locomotor: whether it is
// powered, whether it is moving and where it is going. The answers come
// from the LocomotorState and a few entity fields; nothing is written, so
// the queries are safe on workers. A locomotor whose runtime does not match
// its kind counts as having no runtime.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}
namespace sim::game_entity {
struct GameEntity;
}

namespace sim::movement::motion_query {

// Tri-state answers.
inline constexpr std::uint8_t kFalse = 0;
inline constexpr std::uint8_t kTrue = 1;
inline constexpr std::uint8_t kNoAnswer = 2;

// The locomotor's powered flag; a Hover that is not powered still counts as
// powered while it floats at an exact height above the surface under it.
std::uint8_t is_powered(const game_entity::GameEntity& entity,
                        const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain);
std::uint8_t is_moving(const game_entity::GameEntity& entity);
// Where the mover is going; (0, 0, 0) for "nowhere" where the kind answers
// so, none where it gives no answer.
std::optional<components::DriveCoord> destination(const game_entity::GameEntity& entity,
                                                  const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain);

// The body facing turns at the frame: a rotation rate above 0 and time left
// on its timer (a stopped timer has its whole duration left).
bool body_turning(const game_entity::GameEntity& entity, std::int32_t frame);
// Whether the mover's ground locomotor process would do nothing this frame:
// nothing pending (no stash, lift, navigation target, destination setter,
// path step, speed, scold or turn), and for Drive and Ship no track, turn
// latch, destination or head, for Walk and Mech no head and no destination.
// False for every other kind.
bool ground_process_rests(const game_entity::GameEntity& entity, std::int32_t frame);

}  // namespace sim::movement::motion_query
