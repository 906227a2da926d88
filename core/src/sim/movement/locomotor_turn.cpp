// Turning by locomotor kind.

#include "sim/movement/locomotor_turn.h"

#include "sim/game_entity/game_entity.h"

namespace sim::movement::locomotor_turn {

using facing_class::FacingClass;
using rules::locomotor_type::LocomotorKind;

bool locomotor_do_turn(game_entity::GameEntity& entity, std::uint16_t facing, std::int32_t frame) {
  if (!entity.locomotor) return false;
  switch (entity.locomotor->kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Hover:
    case LocomotorKind::Teleport:
    case LocomotorKind::Ship:
    case LocomotorKind::Tunnel:
    case LocomotorKind::Mech:
      // The frame starts the timed turn, so it must be the current simulation frame.
      entity.body_facing.set(facing, frame);
      break;
    case LocomotorKind::Walk:
    case LocomotorKind::Jumpjet:
      entity.body_facing.snap(facing, frame);
      break;
    case LocomotorKind::Fly:
      // The barrel facing must exist before the snap dereferences it. A new one starts from the
      // body's current value and turn rate; an existing one keeps its own rate.
      if (!entity.barrel_facing) {
        const FacingClass& body = entity.body_facing;
        entity.barrel_facing = FacingClass{std::nullopt, body.current, body.current, 0, body.rot_per_frame};
      }
      entity.barrel_facing->snap(facing, frame);
      break;
    // Still returns true: the result says that a locomotor was there, not that anything turned.
    case LocomotorKind::Rocket:
      break;
  }
  return true;
}

}  // namespace sim::movement::locomotor_turn
