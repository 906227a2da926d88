#pragma once

// Small queries about a mover's goal: the cell it heads for, and whether an
// entering object is in radio contact.

#include <cstdint>
#include <optional>
#include <utility>

namespace sim::game_entity {
struct GameEntity;
}

namespace sim::movement::movement_commands {

// The cell a moving object is heading for; `moving` is the object's motion
// answer. Drive and Ship movers fall back from a cell NavCom to their
// track's destination, then to the head of a current track.
std::optional<std::pair<std::uint16_t, std::uint16_t>> movement_goal_cell(const game_entity::GameEntity& object,
                                                                          bool moving);

// Entering (current or queued mission Enter) with no radio contact slot
// holding an object.
bool enter_without_contact(const game_entity::GameEntity& object);

// An entering object in contact ends its stored foot path at the cursor.
void clear_destination_path_head(game_entity::GameEntity& object);

}  // namespace sim::movement::movement_commands
