#include "sim/command/due_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "rules/ruleset/rule_set.h"
#include "sim/command/admission.h"
#include "sim/command/command.h"
#include "sim/command/native_decode.h"
#include "sim/command/native_records.h"
#include "sim/components/components.h"
#include "sim/mission/effects.h"
#include "sim/mission/retasking.h"
#include "sim/mission/world_missions.h"
#include "sim/session/network_timing.h"
#include "sim/session/scenario_session.h"
#include "sim/world/frame_completion.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/dropped_objects.h"
#include "sim/world_movers/locomotor_lift_world.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/unit_destination.h"
#include "sim/world_movers/world_null_destination.h"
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

// An order's actor: alive with health left and not in limbo.
bool order_actor_admits(const entity_store::GameEntity& e) {
  return e.is_object_alive() && e.is_alive() && !e.in_limbo();
}

// An object an order names: alive with health left and not in limbo. The
// world keeps no terrain objects yet, so any other id is refused.
bool order_object_token_admits(const world::Simulation& world, std::uint64_t id) {
  const entity_store::GameEntity* e = world.substrate.store.get(id);
  return e != nullptr && e->is_object_alive() && e->is_alive() && !e->in_limbo();
}

// Radio and teams that answer nothing: no contact hears, no team holds.
class QuietRetasking final : public mission::retasking::RetaskingNeighbours {
 public:
  void transmit(world::Simulation&, std::uint64_t, std::uint64_t, std::uint8_t) override {}
  bool in_team(const world::Simulation&, std::uint64_t) const override { return false; }
  void team_remove_member(world::Simulation&, std::uint64_t) override {}
};

using combat::attack_target::TargetKind;
using command_effects::Outcome;
using rules::mission_data::MissionType;

// The flash count of an object an order names.
constexpr std::int32_t kOrderFlashCount = 7;

constexpr std::uint16_t command_mission(MissionType type) { return static_cast<std::uint16_t>(type); }

// Applies the do-list's due commands to the world. An order the world
// cannot take is dropped; a failure of the world is kept and ends the
// frame once the dispatch is over.
class WorldDoListHost final : public command_queue::dispatch::DoListHost {
 public:
  WorldDoListHost(world::Simulation& world, world::frame_inputs::FrameInputs& inputs,
                  world::movement_wiring::MovementNeighbours& neighbours,
                  mission::retasking::RetaskingNeighbours* retasking, StopNeighbours& stop,
                  OrderNeighbours& order_neighbours, command_effects::PendingEffects* pending,
                  control_groups::ControlGroups& groups, std::uint64_t tick, std::uint64_t& dropped,
                  RefusalCounts& refusals)
      : pending_(pending),
        groups_(groups),
        tick_(tick),
        world_(world),
        inputs_(inputs),
        neighbours_(neighbours),
        retasking_(retasking != nullptr ? *retasking : quiet_),
        stop_(stop),
        order_neighbours_(order_neighbours),
        dropped_(dropped),
        refusals_(refusals) {}

  command_queue::dispatch::FrameInfoOutcome frame_info(const command_queue::dispatch::CommandDispatchHouse&,
                                                       const command_queue::QueuedCommand& entry) override {
    if (std::holds_alternative<command_queue::SemanticCommand>(entry)) return "FRAMEINFO requires native bytes";
    return "FRAMEINFO requires the network session checksum owner";
  }

  void execute(const command_queue::QueuedCommand& entry,
               command_queue::dispatch::DoListRetimeWindow& window) override {
    if (failure_) {
      ++dropped_;
      return;
    }
    std::optional<CommandEnvelope> envelope;
    Sender sender;
    if (const auto* semantic = std::get_if<command_queue::SemanticCommand>(&entry)) {
      envelope = semantic->envelope;
    } else {
      const command_queue::CommandRecord& record = std::get<command_queue::NativeCommand>(entry).record;
      if (record.kind() == 32 || record.kind() == 33) {
        apply_timing(record, window);
        return;
      }
      envelope = native_decode::decode_native_command_record(world_.substrate.store, world_.session, world_.houses,
                                                             record.bytes, tick_);
      sender = static_cast<std::int8_t>(record.house());
    }
    if (!envelope) {
      ++dropped_;
      return;
    }
    StepResult<Outcome> applied = apply(*envelope, sender);
    if (!applied) {
      failure_ = std::move(applied.error());
    } else if (*applied) {
      ++applied_;
    } else {
      ++dropped_;
      ++refusals_[applied->error()];
    }
  }

  // Destinations are not adjusted as a group yet: each order keeps its own.
  void adjust_staged_megamission_destinations(std::span<command_queue::QueuedCommand>) override {}

  // The world keeps no house table, so every listed house is served.
  bool serves_house(std::uint32_t) override { return true; }

  std::optional<world::frame_error::FrameAdvanceError>& failure() { return failure_; }
  std::uint64_t applied() const { return applied_; }

 private:
  // The network timing records of the host and the houses' processing
  // times update the session's timing; a taken timing change may retime.
  void apply_timing(const command_queue::CommandRecord& record, command_queue::dispatch::DoListRetimeWindow& window) {
    const auto& b = record.bytes;
    const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); };
    const session::NetworkTimingRecord timing{static_cast<session::NetworkTimingRecordKind>(record.kind()),
                                              record.house(),
                                              record.frame(),
                                              word(7),
                                              word(9),
                                              b[11]};
    const auto& installed = world_.session.network_command_timing;
    std::pair<std::int32_t, std::int32_t> span{window.start, window.end};
    const bool taken = session::apply_network_timing_record(world_.session, timing, span, installed.has_value(),
                                                            installed ? installed->host_house : std::int8_t{0});
    if (taken) {
      window.set(span.first, span.second);
      ++applied_;
    } else {
      ++dropped_;
    }
  }

  // Where a command came from: a record's sender byte, none for a command
  // of the system's own.
  using Sender = std::optional<std::int8_t>;

  bool under_control_authority() const { return world_.session.control_authority.delegated.has_value(); }

  // The dispatcher: the checks every command passes, then the branch of its
  // kind. A planned order is one a planning path started; it keeps its path
  // and carries the follow target of its record.
  StepResult<Outcome> apply(const CommandEnvelope& envelope, Sender sender) {
    const CommandRecord* record = carried_record(envelope.payload);
    // A record comes from the house it names: under a control authority its
    // sender must be that byte; without one a sender, when known, must be it
    // too, and a record of the system's own must name the envelope's owner,
    // so no sender commands a house it does not control.
    if (record != nullptr) {
      const auto named = static_cast<std::int8_t>(record->bytes[2]);
      if (under_control_authority() ? (!sender || *sender != named)
                                    : (sender ? *sender != named
                                              : native_decode::record_owner(world_.session, world_.houses,
                                                                            record->bytes) != envelope.owner)) {
        return refuse();
      }
    }
    if (auto refused = admit(envelope, sender)) return *refused;
    if (const auto* synchronized = std::get_if<SynchronizedRecord>(&envelope.payload)) {
      const auto& bytes = synchronized->record.bytes;
      // Only the mega-mission records of the chain are carried yet.
      if (bytes[0] != 4 || bytes[29] != 0) return refuse();
      return apply_record_order(envelope, bytes, false);
    }
    if (const auto* planning = std::get_if<PlanningRecord>(&envelope.payload)) {
      const auto& bytes = planning->record.bytes;
      if (bytes[0] == 4 && bytes[29] == 2) return apply_record_order(envelope, bytes, true);
      if (!order_neighbours_.apply_planning_record(world_, envelope.owner, sender, bytes)) return refuse();
      return success();
    }
    return dispatch(envelope, std::nullopt, false);
  }

  // The grant the command carries, whether it acts on a house its issuer may
  // not command, and whether its subject may take orders; a refusal is 0.
  std::optional<StepResult<Outcome>> admit(const CommandEnvelope& envelope, Sender sender) {
    std::optional<admission::GrantSource> grant;
    if (sender) {
      if (const auto owner = admission::admitted_grant_source_owner(world_, *sender)) {
        grant = admission::GrantSource{*sender, *owner};
      }
      if (under_control_authority() && (!grant || grant->owner != envelope.owner)) return refuse();
    }
    const bool onyx = inputs_.rules.onyx_plays;
    if (admission::network_command_actor_foreign(world_, envelope, std::nullopt, grant, false, onyx)) return refuse();
    if (!admission::command_subject_can_receive_order(world_, envelope.payload, onyx)) return refuse();
    return std::nullopt;
  }

  // A mega-mission record turned into the order it carries, with its follow
  // target. A planned one is acknowledged to its path first.
  StepResult<Outcome> apply_record_order(const CommandEnvelope& envelope, const native_decode::RecordBytes& bytes,
                                         bool planned) {
    const auto record = MegaMissionRecord::decode_planned(bytes);
    if (!record) return refuse();
    native_decode::RecordBytes order_bytes = bytes;
    std::fill(order_bytes.begin() + 24, order_bytes.begin() + 30, std::uint8_t{0});
    auto order = native_decode::decode_native_command_record(world_.substrate.store, world_.session, world_.houses,
                                                             order_bytes, envelope.execute_tick);
    // The order acts for the house that sent the record, whose owner the
    // envelope already is.
    if (!order || order->owner != envelope.owner || carried_record(order->payload) != nullptr) return refuse();
    if (planned) {
      if (!under_control_authority()) {
        if (record->actor >= 0)
          order_neighbours_.planning_acknowledge(world_, static_cast<std::uint64_t>(record->actor));
      } else {
        const auto slot = native_decode::sender_house_slot(world_.session, world_.houses, record->house);
        if (!slot || world_.houses.order()[*slot].value != envelope.owner || record->actor < 0 ||
            !order_neighbours_.planning_acknowledge_generated(world_, static_cast<std::uint64_t>(record->actor))) {
          return refuse();
        }
      }
    }
    return dispatch(*order, record->third_target, planned);
  }

  // The object a command orders, for planning: the one it names for the
  // object kinds, the one a bunker holds (none yet: no bunker holds one),
  // else its mega-mission actor.
  static std::optional<std::uint64_t> ordered_object(const Command& command) {
    return std::visit(
        [&](const auto& c) -> std::optional<std::uint64_t> {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, Stop> || std::is_same_v<C, DeployMcv> || std::is_same_v<C, SellBuilding> ||
                        std::is_same_v<C, ToggleRepair> || std::is_same_v<C, Scatter>) {
            return c.entity_id;
          } else if constexpr (std::is_same_v<C, EjectBunker>) {
            return std::nullopt;
          } else {
            return megamission_actor(command);
          }
        },
        command);
  }

  StepResult<Outcome> dispatch(const CommandEnvelope& envelope, const std::optional<MegaMissionTarget>& follow,
                               bool planned) {
    // Only the owner's objects take orders.
    const std::optional<std::uint64_t> object = ordered_object(envelope.payload);
    if (object) {
      if (const entity_store::GameEntity* e = world_.substrate.store.get(*object);
          e != nullptr && e->owner.value != envelope.owner) {
        return refuse();
      }
      if (!planned) order_neighbours_.planning_detach_actor(world_, *object);
    }
    command_effects::EffectContext context{world_, inputs_, neighbours_, pending_, &groups_};
    if (auto effect = command_effects::apply_effect(context, envelope)) {
      // The kinds that end as a mega-mission give it no target; their own
      // checks have admitted the actor's owner.
      if (const auto* order = std::get_if<command_effects::MegaMissionOrder>(&*effect)) {
        const auto& m = std::get<MegaMission>(order->order.payload);
        return megamission(m.entity_id, m.mission, not_given(), m.destination, follow);
      }
      return std::get<Outcome>(*effect);
    }
    return order_of(envelope, follow);
  }

  // A target of an order: whether it was given at all, and what it names.
  struct OrderTarget {
    bool given = false;
    std::optional<TargetKind> value;
  };
  static OrderTarget given(const std::optional<TargetKind>& value) { return {true, value}; }
  static OrderTarget not_given() { return {}; }

  // The host's own kinds: the stop and the orders that end as a
  // mega-mission.
  StepResult<Outcome> order_of(const CommandEnvelope& envelope, const std::optional<MegaMissionTarget>& follow) {
    using combat::attack_target::CellTarget;
    using combat::attack_target::EntityTarget;
    return std::visit(
        [&](const auto& c) -> StepResult<Outcome> {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, Stop>) {
            entity_store::GameEntity* e = owned(world_, envelope.owner, c.entity_id);
            if (e == nullptr) return refuse();
            auto stopped = order_stop(*e, c.entity_id);
            if (!stopped) return std::unexpected(std::move(stopped.error()));
            return *stopped ? success() : refuse();
          } else if constexpr (std::is_same_v<C, Move>) {
            return megamission(c.entity_id, MissionType::Move, not_given(), CellTarget{c.target_rx, c.target_ry},
                               follow);
          } else if constexpr (std::is_same_v<C, MoveToObject>) {
            return megamission(c.entity_id, MissionType::Move, not_given(), EntityTarget{c.target_id}, follow);
          } else if constexpr (std::is_same_v<C, Attack>) {
            return megamission(c.attacker_id, MissionType::Attack, given(EntityTarget{c.target_id}), std::nullopt,
                               follow);
          } else if constexpr (std::is_same_v<C, ForceAttackCell>) {
            return megamission(c.attacker_id, MissionType::Attack, given(CellTarget{c.target_rx, c.target_ry}),
                               std::nullopt, follow);
          } else if constexpr (std::is_same_v<C, AttackMove>) {
            return megamission(c.entity_id, MissionType::AttackMove, given(c.target), c.destination, follow);
          } else if constexpr (std::is_same_v<C, Guard>) {
            return megamission(c.entity_id, MissionType::AreaGuard, given(c.target), std::nullopt, follow);
          } else if constexpr (std::is_same_v<C, MegaMission>) {
            // A mega-mission with no mission names nothing to do.
            if (c.mission == MissionType::None) return refuse();
            return megamission(c.entity_id, c.mission, given(c.target), c.destination, follow);
          } else {
            return refuse();
          }
        },
        envelope.payload);
  }

  static constexpr Outcome refuse(std::uint8_t code = command_effects::kRefused) { return std::unexpected(code); }
  static constexpr Outcome success() { return {}; }

  // What a target names once resolved: a cell as it is, an object only
  // while the store holds it.
  std::optional<TargetKind> resolve(const std::optional<TargetKind>& target) const {
    if (!target) return std::nullopt;
    if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target)) {
      if (!world_.substrate.store.contains(entity->id)) return std::nullopt;
    }
    return target;
  }

  // Whether a new Enter order repeats the one the object carries out: it
  // already enters that building and holds it as its first live contact.
  bool duplicate_enter_is_noop(const entity_store::GameEntity& e, const std::optional<TargetKind>& target) const {
    if (e.category == entity_store::EntityCategory::Structure ||
        !rules::mission_data::is_mission(e.mission.current, MissionType::Enter) || !target) {
      return false;
    }
    const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target);
    if (entity == nullptr) return false;
    const entity_store::GameEntity* building = world_.substrate.store.get(entity->id);
    if (building == nullptr || building->category != entity_store::EntityCategory::Structure) return false;
    const auto& slots = e.seldom->radio_contacts->slots;
    if (slots.empty() || slots.front() != entity->id) return false;
    return building->is_object_alive();
  }

  // The flash that marks the object an order names (its destination, else
  // its target), for the local viewer's own and allied objects.
  void flash_order_object(std::uint64_t id, const std::optional<TargetKind>& target,
                          const std::optional<TargetKind>& destination) {
    const std::optional<TargetKind>& named = destination ? destination : target;
    const auto* entity = named ? std::get_if<combat::attack_target::EntityTarget>(&*named) : nullptr;
    const std::optional<std::uint32_t> viewer = world_.session.view.current_house;
    if (entity == nullptr || !viewer) return;
    const entity_store::GameEntity* actor = world_.substrate.store.get(id);
    if (actor == nullptr) return;
    if (actor->owner.value != *viewer &&
        !world_.house_alliances.is_allied(world_.interner, intern::InternedId{*viewer}, actor->owner)) {
      return;
    }
    order_neighbours_.flash_object(world_, entity->id, kOrderFlashCount);
  }

  StepResult<> follow_ups() { return world::frame_hosts::apply_pending_follow_ups(world_, inputs_); }

  // A mega-mission carried out: the actor and the objects the order names
  // admitted, the mission queued, then the target and the destination given
  // through the authority's preflight and setters. A ground object's area
  // guard takes its post as both and keeps it as its guard post. A refused
  // target or destination stays unapplied; the order still counts as
  // carried out.
  StepResult<Outcome> megamission(std::uint64_t id, MissionType mission, const OrderTarget& target,
                                  const std::optional<TargetKind>& destination,
                                  const std::optional<MegaMissionTarget>& follow) {
    const entity_store::GameEntity* e = world_.substrate.store.get(id);
    if (e == nullptr || !order_actor_admits(*e)) return refuse(command_effects::kActorRefused);
    // The objects named are admitted only when the order gives a target.
    if (target.given) {
      for (const std::optional<TargetKind>* named : {&target.value, &destination}) {
        const auto* entity = *named ? std::get_if<combat::attack_target::EntityTarget>(&**named) : nullptr;
        if (entity != nullptr && !order_object_token_admits(world_, entity->id)) {
          return refuse(command_effects::kNamedObjectRefused);
        }
      }
    }
    if (mission == MissionType::Enter && duplicate_enter_is_noop(*e, target.value)) return success();
    mission::retasking::queue_megamission(world_, inputs_.rules, retasking_, id, command_mission(mission), target.value,
                                          destination);
    if (auto applied = follow_ups(); !applied) return std::unexpected(std::move(applied.error()));
    flash_order_object(id, target.value, destination);

    e = world_.substrate.store.get(id);
    const bool aircraft = e == nullptr || e->category == entity_store::EntityCategory::Aircraft;
    mission::world_missions::WorldDestinationSetters setters(inputs_.rules, neighbours_, &inputs_);
    const mission::effects::RepresentedConcreteMissionEffects effects{inputs_.rules, setters};
    const auto give_target = [&](const std::optional<TargetKind>& value) {
      return mission::effects::assign_target_represented(world_, effects, id, resolve(value));
    };
    const auto give_destination = [&](const std::optional<TargetKind>& value) {
      return mission::effects::assign_destination_represented(world_, inputs_.rules, setters, id,
                                                              nav_of(resolve(value)));
    };
    if (mission == MissionType::AreaGuard && !aircraft) {
      if (auto taken = give_target(target.value); !taken) {
        util::log::warn("sim::command", "Area Guard order target for {} refused: {}", id, taken.error().message());
      }
      if (auto taken = give_destination(target.value); !taken) {
        util::log::warn("sim::command", "Area Guard order destination for {} refused: {}", id, taken.error().message());
      }
      if (auto failed = setters.take_failure()) return std::unexpected(std::move(*failed));
      if (entity_store::GameEntity* guard = world_.substrate.store.get_mut(id)) {
        guard->seldom->base_defense_response.archive_target = resolve(target.value);
        guard->names_unread = true;
      }
      return success();
    }
    if (auto taken = give_target(target.value); !taken) {
      util::log::debug("sim::command", "MegaMission target {}: {}", id, taken.error().message());
    }
    if (auto taken = give_destination(destination); !taken) {
      util::log::warn("sim::command", "MegaMission destination {}: {}", id, taken.error().message());
    }
    if (auto failed = setters.take_failure()) return std::unexpected(std::move(*failed));
    if (target.given) {
      order_neighbours_.open_topped_passengers_take_target(world_, inputs_, id, resolve(target.value));
      if (auto applied = follow_ups(); !applied) return std::unexpected(std::move(applied.error()));
    }
    if (!aircraft && follow && !std::holds_alternative<TargetNull>(*follow)) {
      std::optional<TargetKind> kept;
      if (const auto* object = std::get_if<TargetObject>(&*follow)) {
        if (object->id >= 0)
          kept = resolve(combat::attack_target::EntityTarget{static_cast<std::uint64_t>(object->id)});
      } else if (const auto& cell = std::get<TargetCell>(*follow); cell.x >= 0 && cell.y >= 0) {
        // A cell with a negative coordinate is no cell of any map.
        kept =
            combat::attack_target::CellTarget{static_cast<std::uint16_t>(cell.x), static_cast<std::uint16_t>(cell.y)};
      }
      if (world_.substrate.store.contains(id)) order_neighbours_.keep_follow_target(world_, id, kept);
    }
    return success();
  }

  static std::optional<NavTargetRef> nav_of(const std::optional<TargetKind>& target) {
    if (!target) return std::nullopt;
    if (const auto* entity = std::get_if<combat::attack_target::EntityTarget>(&*target)) {
      return NavTargetRef::object(entity->id);
    }
    const auto& cell = std::get<combat::attack_target::CellTarget>(*target);
    return NavTargetRef::cell(cell.x, cell.y);
  }

  // A stop, step by step: the pending entry dropped, "over and out" on the
  // radio, the null destination, the target cleared, a held locomotor let
  // go, a balloon hover nulled and cleared once more, the targets of the
  // spawned children and of open-topped passengers cleared, and for a unit
  // the miner's guard and the slave manager's reset. The follow-ups each
  // step leaves are applied where the step ends; an object that they
  // remove is stopped.
  StepResult<bool> order_stop(const entity_store::GameEntity& e, std::uint64_t id) {
    if (e.in_limbo() || e.deactivated.is_offline()) return false;
    // A tethered object, a building being built or sold and an object
    // hidden by a flat-cell event stop as they are.
    using rules::mission_data::is_mission;
    if (e.seldom->tether.partner || is_mission(e.mission.current, MissionType::Construction) ||
        is_mission(e.mission.current, MissionType::Selling) || stop_.hidden_on_flat_cell_event(world_, id)) {
      return true;
    }
    const entity_store::EntityCategory category = e.category;
    const auto* type = world::world_null_destination::resolve_type(world_, inputs_.rules, e);
    const bool balloon_hover = type != nullptr && type->movement.balloon_hover;
    if (category != entity_store::EntityCategory::Structure) {
      world_.substrate.store.get_mut(id)->pending_entry = {};
    }
    neighbours_.broadcast_radio_message(id, mission::retasking::kRadioOverAndOut);
    if (auto kept = null_destination_and_target(id); !kept || !*kept) return kept ? StepResult<bool>(true) : kept;
    const entity_store::GameEntity* holder = world_.substrate.store.get(id);
    if (stop_.stop_releases_held_locomotor(inputs_.rules) && holder->lift->target) {
      auto& lift = neighbours_.dropped_objects_services(world_).lift(world_);
      if (auto released = world::locomotor_lift_world::release_locomotor(world_, inputs_, id, true, lift); !released) {
        return std::unexpected(std::move(released.error()));
      }
      if (!world_.substrate.store.contains(id)) return true;
    }
    if (balloon_hover) {
      if (auto kept = null_destination_and_target(id); !kept || !*kept) return kept ? StepResult<bool>(true) : kept;
    }
    stop_.clear_all_spawn_targets(world_, id);
    stop_.open_topped_passengers_take_no_target(world_, inputs_, id);
    if (auto applied = world::frame_hosts::apply_pending_follow_ups(world_, inputs_); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
    if (category != entity_store::EntityCategory::Unit || !world_.substrate.store.contains(id)) return true;
    mission::retasking::commit_stop_miner_guard(world_, inputs_.rules, id);
    stop_.reset_slave_manager(world_, id);
    if (auto applied = world::frame_hosts::apply_pending_follow_ups(world_, inputs_); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
    return true;
  }

  // The null destination for the object's kind and the follow-ups it
  // leaves, then its target cleared through the authority; whether the
  // object is still there.
  StepResult<bool> null_destination_and_target(std::uint64_t id) {
    world::movement_wiring::WorldMovement movement(world_, inputs_, neighbours_);
    movement.services.assign_null_destination(world_, inputs_, id);
    if (auto applied = world::frame_hosts::apply_pending_follow_ups(world_, inputs_); !applied) {
      return std::unexpected(std::move(applied.error()));
    }
    if (!world_.substrate.store.contains(id)) return false;
    mission::world_missions::WorldDestinationSetters setters(inputs_.rules, neighbours_, &inputs_);
    const mission::effects::RepresentedConcreteMissionEffects effects{inputs_.rules, setters};
    if (auto taken = mission::effects::assign_target_represented(world_, effects, id, std::nullopt); !taken) {
      util::log::debug("sim::command", "stop order target for {} not cleared: {}", id, taken.error().message());
    }
    if (auto failed = setters.take_failure()) return std::unexpected(std::move(*failed));
    return world_.substrate.store.contains(id);
  }

  command_effects::PendingEffects* pending_;
  control_groups::ControlGroups& groups_;
  std::uint64_t tick_;
  world::Simulation& world_;
  world::frame_inputs::FrameInputs& inputs_;
  world::movement_wiring::MovementNeighbours& neighbours_;
  QuietRetasking quiet_;
  mission::retasking::RetaskingNeighbours& retasking_;
  StopNeighbours& stop_;
  OrderNeighbours& order_neighbours_;
  std::uint64_t& dropped_;
  RefusalCounts& refusals_;
  std::optional<world::frame_error::FrameAdvanceError> failure_;
  std::uint64_t applied_ = 0;
};

std::optional<std::string> record_binding_refusal(const world::Simulation& world, const CommandEnvelope& envelope) {
  const CommandRecord* record = carried_record(envelope.payload);
  if (record == nullptr) return std::nullopt;
  const auto name = [&](std::uint32_t id) -> std::string {
    if (id >= world.interner.size()) return fmt::format("InternedId({})", id);
    return std::string(world.interner.name(intern::InternedId{id}));
  };
  const auto sender = static_cast<std::int8_t>(record->bytes[2]);
  const auto named = native_decode::record_owner(world.session, world.houses, record->bytes);
  if (!named) {
    return fmt::format("refused a {} sent by house {}: its sender byte {} names no house of the match",
                       kind_name(envelope.payload), name(envelope.owner), sender);
  }
  if (*named != envelope.owner) {
    return fmt::format(
        "refused a {} sent by house {}: its sender byte {} names house {}, which the sender does not "
        "control",
        kind_name(envelope.payload), name(envelope.owner), sender, name(*named));
  }
  return std::nullopt;
}

// A superweapon command names its types by interned id; an id this
// world's interner never issued (from a peer or a replay) is refused.
std::optional<std::string> unissued_id_refusal(const world::Simulation& world, const CommandEnvelope& envelope) {
  std::vector<std::uint32_t> ids;
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, LaunchSuperWeapon>) {
          ids = {c.sw_type_id};
        } else if constexpr (std::is_same_v<C, BeginPaidSuperWeapon> || std::is_same_v<C, CompletePaidSuperWeapon> ||
                             std::is_same_v<C, CancelPaidSuperWeapon>) {
          ids = {c.selection.source, c.selection.destination};
        }
      },
      envelope.payload);
  for (const std::uint32_t id : ids) {
    if (!world.interner.issued(intern::InternedId{id})) {
      return fmt::format("refused a {}: it names the superweapon id {}, which this match never issued",
                         kind_name(envelope.payload), id);
    }
  }
  return std::nullopt;
}

// The local player's own house: the view watches nothing and names the
// source (a shared house) or, without a source, the house.
bool local_dispatch_house(const world::Simulation& world, std::size_t source, std::uint32_t house) {
  const session::LocalViewIdentity& view = world.session.view;
  if (view.watching) return false;
  if (view.shared_house_source) return static_cast<std::size_t>(*view.shared_house_source) == source;
  return view.current_house == house;
}

std::vector<command_queue::dispatch::CommandDispatchHouse> dispatch_houses(
    const world::Simulation& world, const command_queue::dispatch::DoList& list) {
  std::vector<command_queue::dispatch::CommandDispatchHouse> houses;
  const std::span<const intern::InternedId> order = world.houses.order();
  const std::vector<std::uint8_t>& sources = world.session.shared_house_sources;
  if (sources.empty()) {
    for (std::size_t slot = 0; slot < order.size(); ++slot) {
      houses.push_back({order[slot].value, slot < 128 ? static_cast<std::uint8_t>(slot) : std::uint8_t{255},
                        local_dispatch_house(world, slot, order[slot].value)});
    }
  } else {
    // One house per network source, in source order; a house shared by
    // several sources is served once for each.
    for (std::size_t source = 0; source < sources.size() && source < 128; ++source) {
      if (sources[source] < order.size()) {
        const std::uint32_t house = order[sources[source]].value;
        houses.push_back({house, static_cast<std::uint8_t>(source), local_dispatch_house(world, source, house)});
      }
    }
  }
  // Owners that are no house of the match (a world built without houses)
  // follow, in the order of their first waiting command, with no native
  // slot.
  for (const command_queue::QueuedCommand& entry : list.entries()) {
    const auto* semantic = std::get_if<command_queue::SemanticCommand>(&entry);
    if (semantic == nullptr) continue;
    const std::uint32_t owner = semantic->envelope.owner;
    if (world.houses.contains(intern::InternedId{owner})) continue;
    if (std::ranges::none_of(houses, [&](const auto& h) { return h.house == owner; })) {
      houses.push_back({owner, 255, false});
    }
  }
  return houses;
}

}  // namespace

StepResult<> DueCommands::session_commands(Simulation& world, FrameInputs& inputs, const SessionCommandArgs& session,
                                           FrameCompletion& completion) {
  namespace dispatch = command_queue::dispatch;
  if (session.skip_session_commands) return {};
  const bool network = scenario_session::is_network_mode(world.session.game_mode);
  for (const world::frame_completion::EncodedCommand& carried : session.commands) {
    auto decoded = decode(carried.bytes);
    if (!decoded) {
      ++dropped_;
      util::log::warn("sim::command", "dropped a command that does not decode: {}", decoded.error().message());
      continue;
    }
    // A record speaks for the house of its sender byte: it is bound to the
    // house that sent it, so no sender commands a house it does not control.
    // A command naming a superweapon id the match never issued is refused
    // as well.
    auto refused = record_binding_refusal(world, *decoded);
    if (!refused) refused = unissued_id_refusal(world, *decoded);
    if (refused) {
      ++dropped_;
      util::log::warn("sim::command", "{}", *refused);
      last_refusal_ = std::move(*refused);
      continue;
    }
    command_queue::QueuedCommand entry = command_queue::SemanticCommand{*decoded};
    if (const auto* synchronized = std::get_if<SynchronizedRecord>(&decoded->payload)) {
      entry = command_queue::NativeCommand{command_queue::CommandRecord{synchronized->record.bytes},
                                           static_cast<std::int64_t>(decoded->execute_tick)};
    }
    // Offline the local stage is empty here, so the whole native bound
    // of 65,536 is left for the do-list.
    const bool admitted =
        network
            ? world.pending_commands.admit_bounded(std::move(entry), {}, dispatch::kDoListCapacity,
                                                   dispatch::kPerHouseLimit, false)
            : world.pending_commands.admit_bounded(std::move(entry), {}, dispatch::kPerHouseLimit, std::nullopt, false);
    if (!admitted) ++dropped_;
  }
  const std::vector<dispatch::CommandDispatchHouse> houses = dispatch_houses(world, world.pending_commands);
  WorldDoListHost host(world, inputs, *neighbours_, retasking_, *stop_, *orders_, pending_, groups_,
                       completion.execute_tick, dropped_, refusals_);
  auto dispatched = world.pending_commands.dispatch(
      completion.execute_tick, static_cast<std::int32_t>(world.session.binary_frame), houses,
      network ? dispatch::DispatchMode::Strict : dispatch::DispatchMode::Lenient, host);
  if (host.failure()) return std::unexpected(std::move(*host.failure()));
  if (!dispatched) {
    // A frame check ends the dispatch only in a network game, where the
    // session's checksum owner answers it; here it is a peer's fault, not
    // the frame's.
    const std::string reason = std::visit(
        [](const auto& e) -> std::string {
          if constexpr (std::is_same_v<std::decay_t<decltype(e)>, std::string>) {
            return e;
          } else {
            return "frame checksum mismatch";
          }
        },
        dispatched.error());
    ++dropped_;
    util::log::warn("sim::command", "the command dispatch stopped at a frame check: {}", reason);
    last_refusal_ = reason;
  }
  completion.executed_commands += host.applied();
  return {};
}

StepResult<> DueCommands::admit_commands(Simulation&, FrameInputs&, const SessionCommandArgs&, FrameCompletion&) {
  return {};
}

void DueCommands::clear_planning_token(Simulation&, std::uint64_t) {}

}  // namespace sim::command::due_commands
