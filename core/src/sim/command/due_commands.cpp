#include "sim/command/due_commands.h"

#include <type_traits>

#include "sim/command/command.h"
#include "sim/components.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/movement_wiring.h"
#include "sim/world/simulation.h"
#include "sim/world/unit_destination.h"
#include "util/log.h"

namespace sim::command::due_commands {
namespace {

using components::NavTargetRef;

// The object, when it lives and the house owns it.
entity_store::GameEntity* owned(world::Simulation& world, std::uint32_t owner, std::uint64_t id) {
  entity_store::GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr || !e->lifecycle.object_alive || e->owner.value != owner) return nullptr;
  return e;
}

// A move order to the target: infantry walk there, other movers drive.
StepResult<bool> order_move(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                            world::movement_wiring::MovementNeighbours& neighbours, const entity_store::GameEntity& e,
                            std::uint64_t id, const NavTargetRef& target) {
  // The match's infantry walk has no arrival services yet, and reaching
  // them stops the program: an infantry order is refused until they exist,
  // so no sent command can stop the game.
  if (e.category == entity_store::EntityCategory::Infantry) return false;
  world::movement_wiring::WorldMovement movement(world, inputs, neighbours);
  return world::unit_destination::set_unit_destination(world, id, target, inputs, true, movement.services);
}

}  // namespace

StepResult<> DueCommands::session_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                           FrameCompletion& completion) {
  if (session.skip_session_commands) return {};
  for (const world::frame_completion::CommandEnvelope& carried : session.commands) {
    auto decoded = decode(carried.bytes);
    if (!decoded) {
      ++dropped_;
      util::log::warn("sim::command", "dropped a command that does not decode: {}", decoded.error().message());
      continue;
    }
    const CommandEnvelope& envelope = *decoded;
    if (envelope.execute_tick > completion.execute_tick) {
      ++dropped_;
      continue;
    }
    const std::optional<std::uint64_t> actor = std::holds_alternative<Stop>(envelope.payload)
                                                   ? std::get<Stop>(envelope.payload).entity_id
                                                   : megamission_actor(envelope.payload);
    entity_store::GameEntity* e = actor ? owned(world, envelope.owner, *actor) : nullptr;
    if (e == nullptr) {
      ++dropped_;
      continue;
    }
    StepResult<bool> applied = true;
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, Move>) {
            applied =
                order_move(world, inputs, *neighbours_, *e, c.entity_id, NavTargetRef::cell(c.target_rx, c.target_ry));
          } else if constexpr (std::is_same_v<C, MoveToObject>) {
            applied = order_move(world, inputs, *neighbours_, *e, c.entity_id, NavTargetRef::object(c.target_id));
          } else if constexpr (std::is_same_v<C, Stop>) {
            e->attack_target.target.reset();
            if (e->category != entity_store::EntityCategory::Infantry) {
              world::movement_wiring::WorldMovement movement(world, inputs, *neighbours_);
              applied = world::unit_destination::set_unit_destination(world, c.entity_id, std::nullopt, inputs, true,
                                                                      movement.services);
            }
          } else if constexpr (std::is_same_v<C, Attack>) {
            e->attack_target.target = combat::attack_target::EntityTarget{c.target_id};
          } else if constexpr (std::is_same_v<C, ForceAttackCell>) {
            e->attack_target.target = combat::attack_target::CellTarget{c.target_rx, c.target_ry};
          }
        },
        envelope.payload);
    if (!applied) return std::unexpected(std::move(applied.error()));
    if (!*applied) {
      ++dropped_;
      continue;
    }
    ++completion.executed_commands;
  }
  return {};
}

StepResult<> DueCommands::admit_commands(Simulation&, FrameInputs&, const SessionCommandArgs&, FrameCompletion&) {
  return {};
}

void DueCommands::clear_planning_token(Simulation&, std::uint64_t) {}

}  // namespace sim::command::due_commands
