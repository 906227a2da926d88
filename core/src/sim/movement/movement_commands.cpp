#include "sim/movement/movement_commands.h"

#include <variant>

#include "rules/mission_data.h"
#include "sim/game_entity.h"

namespace sim::movement::movement_commands {

namespace {

using locomotor::LocomotorKind;
using Cell = std::pair<std::uint16_t, std::uint16_t>;

constexpr std::int32_t kEnter = static_cast<std::int32_t>(rules::mission_data::MissionType::Enter);

bool entering(const game_entity::GameEntity& object) {
  return object.mission.current == kEnter || object.mission.queued == kEnter;
}

bool any_contact(const game_entity::GameEntity& object) {
  for (const auto& slot : object.seldom->radio_contacts->slots) {
    if (slot) return true;
  }
  return false;
}

// The cell of a lepton coordinate, the quotient truncated toward zero and
// kept to its low 16 bits.
Cell cell_of(const components::DriveCoord& c) {
  return {static_cast<std::uint16_t>(c.x / 256), static_cast<std::uint16_t>(c.y / 256)};
}

}  // namespace

std::optional<Cell> movement_goal_cell(const game_entity::GameEntity& object, bool moving) {
  if (!moving) return std::nullopt;
  const auto& nav = object.navigation.nav_com;
  if (nav) {
    if (const auto* cell = std::get_if<components::NavCell>(&nav->value)) return Cell{cell->rx, cell->ry};
  }
  if (!object.locomotor) return std::nullopt;
  const locomotor::LocomotorState& loco = *object.locomotor;
  if (loco.kind != LocomotorKind::Drive && loco.kind != LocomotorKind::Ship) return std::nullopt;
  const bool ship = loco.kind == LocomotorKind::Ship;
  if (const auto destination = loco.track_destination(ship); destination && *destination) {
    return cell_of(**destination);
  }
  const auto progress = loco.track_progress(ship);
  const auto head = loco.track_head(ship);
  // A current track is a turn row whose number is not negative.
  if (progress && static_cast<std::int32_t>(progress->turn_index) >= 0 && head && *head) return cell_of(**head);
  return std::nullopt;
}

bool enter_without_contact(const game_entity::GameEntity& object) { return entering(object) && !any_contact(object); }

void clear_destination_path_head(game_entity::GameEntity& object) {
  if (entering(object) && any_contact(object)) object.navigation.path_replay.clear_live_head();
}

}  // namespace sim::movement::movement_commands
