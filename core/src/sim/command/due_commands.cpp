#include "sim/command/due_commands.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

#include "sim/command/command.h"
#include "sim/components.h"
#include "sim/mission/effects.h"
#include "sim/mission/retasking.h"
#include "sim/mission/world_missions.h"
#include "sim/scenario_session.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/movement_wiring.h"
#include "sim/world/simulation.h"
#include "sim/world/unit_destination.h"
#include "util/log.h"
#include "util/panic.h"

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

// Radio and teams that answer nothing: no contact hears, no team holds.
class QuietRetasking final : public mission::retasking::RetaskingNeighbours {
 public:
  void transmit(world::Simulation&, std::uint64_t, std::uint64_t, std::uint8_t) override {}
  bool in_team(const world::Simulation&, std::uint64_t) const override { return false; }
  void team_remove_member(world::Simulation&, std::uint64_t) override {}
};

using combat::attack_target::TargetKind;
using rules::mission_data::MissionType;

constexpr std::uint16_t command_mission(MissionType type) { return static_cast<std::uint16_t>(type); }

// Applies the do-list's due commands to the world. An order the world
// cannot take is dropped; a failure of the world is kept and ends the
// frame once the dispatch is over.
class WorldDoListHost final : public command_queue::dispatch::DoListHost {
 public:
  WorldDoListHost(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                  world::movement_wiring::MovementNeighbours& neighbours,
                  mission::retasking::RetaskingNeighbours* retasking, std::uint64_t& dropped)
      : world_(world),
        inputs_(inputs),
        neighbours_(neighbours),
        retasking_(retasking != nullptr ? *retasking : quiet_),
        dropped_(dropped) {}

  command_queue::dispatch::FrameInfoOutcome frame_info(const command_queue::dispatch::CommandDispatchHouse&,
                                                       const command_queue::QueuedCommand& entry) override {
    if (std::holds_alternative<command_queue::SemanticCommand>(entry)) return "FRAMEINFO requires native bytes";
    return "FRAMEINFO requires the network session checksum owner";
  }

  void execute(const command_queue::QueuedCommand& entry, command_queue::dispatch::DoListRetimeWindow&) override {
    const auto* semantic = std::get_if<command_queue::SemanticCommand>(&entry);
    if (failure_ || semantic == nullptr) {
      ++dropped_;
      return;
    }
    StepResult<bool> applied = apply(semantic->envelope);
    if (!applied) {
      failure_ = std::move(applied.error());
    } else if (*applied) {
      ++applied_;
    } else {
      ++dropped_;
    }
  }

  // Destinations are not adjusted as a group yet: each order keeps its own.
  void adjust_staged_megamission_destinations(std::span<command_queue::QueuedCommand>) override {}

  // The world keeps no house table, so every listed house is served.
  bool serves_house(std::uint32_t) override { return true; }

  std::optional<world::frame_error::FrameAdvanceError>& failure() { return failure_; }
  std::uint64_t applied() const { return applied_; }

 private:
  StepResult<bool> apply(const CommandEnvelope& envelope) {
    const std::optional<std::uint64_t> actor = std::holds_alternative<Stop>(envelope.payload)
                                                   ? std::get<Stop>(envelope.payload).entity_id
                                                   : megamission_actor(envelope.payload);
    entity_store::GameEntity* e = actor ? owned(world_, envelope.owner, *actor) : nullptr;
    if (e == nullptr) return false;
    StepResult<bool> applied = true;
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, Move>) {
            applied = order_move_mission(*e, c.entity_id, NavTargetRef::cell(c.target_rx, c.target_ry),
                                         combat::attack_target::CellTarget{c.target_rx, c.target_ry});
          } else if constexpr (std::is_same_v<C, MoveToObject>) {
            applied = order_move_mission(*e, c.entity_id, NavTargetRef::object(c.target_id),
                                         combat::attack_target::EntityTarget{c.target_id});
          } else if constexpr (std::is_same_v<C, Stop>) {
            applied = order_stop(*e, c.entity_id);
          } else if constexpr (std::is_same_v<C, Attack>) {
            order_attack(*actor, combat::attack_target::EntityTarget{c.target_id});
          } else if constexpr (std::is_same_v<C, ForceAttackCell>) {
            order_attack(*actor, combat::attack_target::CellTarget{c.target_rx, c.target_ry});
          }
        },
        envelope.payload);
    return applied;
  }

  // A move order: the Move mission queued through the mega-mission
  // command, then the destination given to the unit setter.
  StepResult<bool> order_move_mission(const entity_store::GameEntity& e, std::uint64_t id, const NavTargetRef& target,
                                      const TargetKind& destination) {
    if (e.category == entity_store::EntityCategory::Infantry) return false;
    mission::retasking::queue_megamission(world_, inputs_.rules, retasking_, id, command_mission(MissionType::Move),
                                          std::nullopt, destination);
    return order_move(world_, inputs_, neighbours_, e, id, target);
  }

  // An attack order: the Attack mission queued, then the target through the
  // authority's setter.
  void order_attack(std::uint64_t id, const TargetKind& target) {
    mission::retasking::queue_megamission(world_, inputs_.rules, retasking_, id, command_mission(MissionType::Attack),
                                          target, std::nullopt);
    mission::world_missions::WorldDestinationSetters setters(inputs_.rules, neighbours_, &inputs_);
    const mission::effects::RepresentedConcreteMissionEffects effects{inputs_.rules, setters};
    if (auto taken = mission::effects::assign_target_represented(world_, effects, id, target); !taken) {
      util::log::debug("sim::command", "attack order not taken: {}", taken.error().message());
    }
  }

  // A stop: the target cleared through the authority, a harvesting miner
  // put on Guard, and a null destination for a mover.
  StepResult<bool> order_stop(const entity_store::GameEntity& e, std::uint64_t id) {
    const bool infantry = e.category == entity_store::EntityCategory::Infantry;
    mission::world_missions::WorldDestinationSetters setters(inputs_.rules, neighbours_, &inputs_);
    const mission::effects::RepresentedConcreteMissionEffects effects{inputs_.rules, setters};
    (void)mission::effects::assign_target_represented(world_, effects, id, std::nullopt);
    mission::retasking::commit_stop_miner_guard(world_, inputs_.rules, id);
    if (infantry) return true;
    world::movement_wiring::WorldMovement movement(world_, inputs_, neighbours_);
    return world::unit_destination::set_unit_destination(world_, id, std::nullopt, inputs_, true, movement.services);
  }

  world::Simulation& world_;
  world::frame_inputs::FrameInputs& inputs_;
  world::movement_wiring::MovementNeighbours& neighbours_;
  QuietRetasking quiet_;
  mission::retasking::RetaskingNeighbours& retasking_;
  std::uint64_t& dropped_;
  std::optional<world::frame_error::FrameAdvanceError> failure_;
  std::uint64_t applied_ = 0;
};

}  // namespace

StepResult<> DueCommands::session_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                           FrameCompletion& completion) {
  namespace dispatch = command_queue::dispatch;
  if (session.skip_session_commands) return {};
  const bool network = scenario_session::is_network_mode(world.session.game_mode);
  for (const world::frame_completion::CommandEnvelope& carried : session.commands) {
    auto decoded = decode(carried.bytes);
    if (!decoded) {
      ++dropped_;
      util::log::warn("sim::command", "dropped a command that does not decode: {}", decoded.error().message());
      continue;
    }
    // Offline the local stage is empty here, so the whole native bound
    // of 65,536 is left for the do-list.
    const bool admitted = network ? do_list_.admit_bounded(command_queue::SemanticCommand{*decoded}, {},
                                                           dispatch::kDoListCapacity, dispatch::kPerHouseLimit, false)
                                  : do_list_.admit_bounded(command_queue::SemanticCommand{*decoded}, {},
                                                           dispatch::kPerHouseLimit, std::nullopt, false);
    if (!admitted) ++dropped_;
  }
  // One house per owner of a waiting command, in the order of its first
  // waiting command.
  std::vector<dispatch::CommandDispatchHouse> houses;
  for (const command_queue::QueuedCommand& entry : do_list_.entries()) {
    const auto* semantic = std::get_if<command_queue::SemanticCommand>(&entry);
    if (semantic == nullptr) continue;
    const std::uint32_t owner = semantic->envelope.owner;
    if (std::ranges::none_of(houses, [&](const auto& h) { return h.house == owner; })) {
      houses.push_back({owner, 255, false});
    }
  }
  WorldDoListHost host(world, inputs, *neighbours_, retasking_, dropped_);
  auto dispatched =
      do_list_.dispatch(completion.execute_tick, static_cast<std::int32_t>(world.session.binary_frame), houses,
                        network ? dispatch::DispatchMode::Strict : dispatch::DispatchMode::Lenient, host);
  if (host.failure()) return std::unexpected(std::move(*host.failure()));
  if (!dispatched) {
    // Semantic commands carry no FRAMEINFO, so nothing here ends a dispatch.
    util::invariant_failed("a dispatch of semantic commands is never stopped by a frame check");
  }
  completion.executed_commands += host.applied();
  return {};
}

StepResult<> DueCommands::admit_commands(Simulation&, FrameInputs&, const SessionCommandArgs&, FrameCompletion&) {
  return {};
}

void DueCommands::clear_planning_token(Simulation&, std::uint64_t) {}

}  // namespace sim::command::due_commands
