// Idle mode of units and foot objects.

#include "sim/object_pass/idle_mode.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/foot_cell_process.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::idle_mode {
namespace {

using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;
using combat::attack_target::TargetKind;
using foot_cell_process::Cell;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using movement::locomotor::MovementLayer;

constexpr std::string_view kLogTarget = "tilmark_core::sim::movement::track_host";

// Evaluates the expression once and returns its error from the enclosing function, which must
// itself return a std::expected with that error type. A success value is dropped.
#define IDLE_TRY(expr)                                      \
  if (auto step_result = (expr); !step_result) {            \
    return std::unexpected(std::move(step_result).error()); \
  }

// The idle latch of the object's mission leaf; null for a building's leaf.
std::uint8_t* idle_latch(GameEntity& e) {
  return std::visit(
      [](auto& leaf) -> std::uint8_t* {
        // The field is looked for at compile time in each leaf type, so a leaf without it yields
        // null instead of failing to build.
        if constexpr (requires { leaf.idle_entry_latch; }) {
          return &leaf.idle_entry_latch;
        } else {
          return nullptr;
        }
      },
      e.mission_leaf);
}

NavTargetRef as_nav_target(const TargetKind& target) {
  if (const auto* object = std::get_if<EntityTarget>(&target)) return NavTargetRef::object(object->id);
  const auto& cell = std::get<CellTarget>(target);
  return NavTargetRef::cell(cell.x, cell.y);
}

// The cell of a stored target; none for an object that is gone.
std::optional<Cell> target_cell(const Simulation& world, const TargetKind& target) {
  if (const auto* cell = std::get_if<CellTarget>(&target)) return Cell{cell->x, cell->y};
  const GameEntity* object = world.substrate.store.get(std::get<EntityTarget>(target).id);
  if (object == nullptr) return std::nullopt;
  return foot_cell_process::lepton_cell(*object);
}

// Step 8: an infantryman heads for its stored target in another cell.
StepResult<> infantry_archive_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                          IdleModeServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr || e->category != EntityCategory::Infantry || e->seldom->slave.is_present()) return {};
  const auto stored = e->archive_target();
  if (!stored) return {};
  const auto there = target_cell(world, *stored);
  // A target that is gone, or one in the cell the infantryman already stands in, gives no reason
  // to walk.
  if (!there || *there == foot_cell_process::lepton_cell(*e)) return {};
  // In Area Guard the mission and the stored target both stay, and only the destination is
  // assigned. In other missions Move is queued and the stored target is dropped, so a later idle
  // entry does not head for it again.
  if (e->mission.current != kMissionAreaGuard) {
    services.mission_queue_exact(world, inputs, id, kMissionMove, 0);
    services.set_assigned_navigation(world, id);
    if (GameEntity* w = world.substrate.store.get_mut(id)) {
      w->names_unread = true;
      w->seldom->base_defense_response.archive_target.reset();
    }
  }
  const auto sent = infantry_destination::assign_infantry_destination(world, inputs, id, as_nav_target(*stored),
                                                                      services.infantry_destination(world));
  // A refused destination is only logged; the pending follow-ups still run and the idle entry
  // carries on.
  if (!sent) util::log::debug(kLogTarget, "\tInfantry {} idle Archive destination: {}", id, sent.error().message());
  return frame_hosts::apply_pending_follow_ups(world, inputs);
}

}  // namespace

StepResult<bool> foot_enter_idle_base_with(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool planning,
                                           IdleModeServices& services) {
  // 1
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) return false;
  if (e->category == EntityCategory::Structure) util::invariant_failed("Foot idle writer used for a Building");
  // 2
  std::uint8_t* latch = idle_latch(*e);
  if (latch == nullptr) util::invariant_failed("Foot idle writer used for a Building");
  // The latch is set before the first service call, so a nested idle entry for the same object
  // returns false here instead of running the steps twice.
  if (*latch != 0) return false;
  *latch = 1;
  // 3
  services.temporal_release_if_warping(world, inputs, id, inputs.rules.reads_onyx_way);
  IDLE_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  // 4
  const bool taken_over = services.foot_refresh_mega_mission(world, inputs, id);
  IDLE_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  // Waypoint planning gets its idle entry only when the mega mission did not take the object over.
  if (!taken_over) {
    services.planning_enter_idle(world, inputs, id, planning);
    IDLE_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  }
  // 5
  movement::locomotor_owner::OwnerWorld owner{world.substrate.store, world.resolved_terrain_grid(),
                                              services.owner_host(world),
                                              static_cast<std::int32_t>(world.session.binary_frame)};
  // The result is kept rather than returned at once, because a queued waypoint must still be taken
  // when a piggyback has just ended.
  const bool piggyback_ended = movement::locomotor_owner::try_end_piggyback(owner, id);
  // 6
  e = world.substrate.store.get_mut(id);
  // The earlier pointer may be stale after the services and follow-ups, so the object is looked up
  // again.
  if (e == nullptr) return piggyback_ended;
  if (const auto queue = e->navigation.nav_queue(); !queue.empty()) {
    const NavTargetRef front = queue.front();
    // A refused waypoint is logged and still popped below, so it cannot block those behind it, and
    // the answer is true all the same. An error while applying it returns before the pop and
    // leaves it at the front.
    if (const auto passed = services.preflight_represented(world, inputs, id, front); passed) {
      IDLE_TRY(services.apply_destination(world, inputs, id, front));
      IDLE_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
    } else {
      util::log::debug(kLogTarget, "\tFoot {} NavQueue destination: {}", id, passed.error().message());
    }
    if (GameEntity* w = world.substrate.store.get_mut(id)) movement::navcom::pop_nav_queue_front(*w);
    return true;
  }
  // 7
  if (piggyback_ended) return true;
  // 8
  IDLE_TRY(infantry_archive_destination(world, inputs, id, services));
  // 9
  if (GameEntity* w = world.substrate.store.get_mut(id)) w->foot_speed.set_speed_fraction(0);
  // Reached only when no waypoint was queued and no piggyback ended; the object, if still stored,
  // has had its speed fraction set to 0.
  return false;
}

namespace {

// Runs the unit's fallback steps for one call. It keeps the id and looks the entity up afresh
// through entity(), because services and follow-ups may remove the unit between steps.
class UnitIdle {
 public:
  UnitIdle(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool planning, IdleModeServices& services)
      : world_(world), inputs_(inputs), id_(id), planning_(planning), services_(services) {}

  StepResult<> run();

 private:
  const GameEntity* entity() const { return world_.substrate.store.get(id_); }
  // Step 5: the choice (255 for the mission none), none to keep
  // everything.
  StepResult<std::optional<std::int32_t>> choose();
  StepResult<> clear_orders();
  bool keeps_enter(const GameEntity& e) const;

  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t id_;
  bool planning_;
  IdleModeServices& services_;
};

StepResult<> UnitIdle::run() {
  // 1
  const GameEntity* e = entity();
  // An attack-move keeps its own orders, so none of the later steps may touch the unit.
  if (e == nullptr || e->seldom->mega_mission.attack_move) return {};
  if (e->mission.current_or_queued() == kMissionDeliberate) return {};
  // 2
  if (e->lift.is_present()) {
    IDLE_TRY(services_.release_locomotor(world_, inputs_, id_));
    IDLE_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
    if ((e = entity()) == nullptr) return {};
  }
  // 3
  if (e->mission.current_or_queued() == kMissionMove && !e->navigation.nav_com) {
    const auto xy = movement::ground_pose::position_world_xy(e->position);
    // The low byte is the place within a 256-wide cell: x = 2688 is 10 * 256 + 128, the centre of
    // cell 10. Both axes must match exactly, and the height must be 0, before the contact is told.
    const bool centred = (xy.x & 0xFF) == 128 && (xy.y & 0xFF) == 128;
    if (centred && foot_cell_process::object_coordinate(world_, *e).z == 0) {
      services_.transmit_to_contact(world_, inputs_, id_, kRadioOverAndOut);
      IDLE_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
    }
  }
  // 4
  movement::nav_list::handle_navigation_list(world_.substrate.store, services_.nav_list(world_), id_);
  IDLE_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
  // 5
  const auto chosen = choose();
  // Three outcomes are kept apart: an error is passed on, an empty choice ends the run without
  // queuing, and a value goes on to the checks below.
  if (!chosen) return std::unexpected(chosen.error());
  std::optional<std::int32_t> choice = *chosen;
  // 6, 7
  if ((e = entity()) == nullptr || !choice || keeps_enter(*e)) return {};
  const std::int32_t current = e->mission.current;
  // No fallback is queued over these missions, though choose() may already have cleared the target
  // and destination.
  if (current == kMissionEaten || current == kMissionAreaGuard || current == kMissionUnload ||
      current == kMissionPatrol) {
    return {};
  }
  // 8
  const auto answer = services_.idle_mission_answer(world_, inputs_, id_, *choice);
  if (!answer) return std::unexpected(answer.error());
  IDLE_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
  // An answer below 32 replaces the choice: with Guard (5) chosen and 11 answered, Area Guard is
  // queued. Without an answer 5 stands, and an answer of 255 or more ends the step with nothing
  // queued.
  if (*answer) {
    if (**answer > 254) return {};
    // 32 to 254 names no mission: nothing is queued.
    if (**answer >= 32) return {};
    choice = **answer;
  }
  // 9
  services_.mission_queue_exact(world_, inputs_, id_, *choice == kSelectedNone ? kMissionNone : *choice, 0);
  return frame_hosts::apply_pending_follow_ups(world_, inputs_);
}

StepResult<std::optional<std::int32_t>> UnitIdle::choose() {
  const GameEntity* e = entity();
  if (e == nullptr) return std::nullopt;
  // A unit with a destination gets Move and returns before clear_orders(), which would wipe that
  // destination.
  if (e->navigation.nav_com) return kMissionMove;
  const auto* type = world_reads::type_of(world_, inputs_.rules, id_);
  const bool harvester = type != nullptr && (type->building_services.harvester || type->building_services.weeder);
  const bool armed = services_.is_armed(world_, inputs_, id_);
  std::optional<std::int32_t> choice;
  if (harvester) {
    const auto picked = movement::track_host::harvester_idle_selection(
        e, type, services_.harvester_idle_facts(world_, inputs_, id_, planning_));
    if (!picked) return std::nullopt;
    choice = static_cast<std::int32_t>(*picked);
  } else if (armed) {
    const auto pick =
        movement::track_host::unit_idle_guard_pick(e, type, services_.idle_guard_facts(world_, inputs_, id_));
    const std::int32_t selected = services_.idle_mode_selection(
        world_, id_, e->mission.current, e->mission.current_or_queued(), static_cast<std::int32_t>(pick));
    // Armed units return here with target and destination untouched. A selection of 5 means Guard,
    // 255 the mission none, and 256 or more keeps everything.
    return selected >= 256 ? std::nullopt : std::optional<std::int32_t>(selected);
  } else {
    // A loaded transport outside a team falls back to Unload, and it too returns before its orders
    // are cleared.
    if (e->seldom->mission_only && type != nullptr && type->transport.passengers > 0 &&
        services_.carries_passengers(world_, id_) && !services_.team_member(world_, id_)) {
      return kMissionUnload;
    }
    // The type to deploy into counts only if the rules hold it as a Building; a name found nowhere
    // there leaves the unit treated as one that cannot deploy.
    const bool deploys =
        type != nullptr && type->deploys_into &&
        inputs_.rules.object_in_category(static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Building),
                                         *type->deploys_into) != nullptr;
    // A deploying unit still in Unload, and below it a unit in Area Guard or with a deployment
    // pending, is left alone instead of being sent to Guard.
    if (e->mission.current == kMissionUnload && deploys) return std::nullopt;
    if (e->mission.current == kMissionAreaGuard || e->seldom->mcv_deploy_pending) return std::nullopt;
    choice = kMissionGuard;
  }
  // The Guard choice and a harvester's: the target and destination go.
  IDLE_TRY(clear_orders());
  return choice;
}

StepResult<> UnitIdle::clear_orders() {
  // The target goes before the destination, and a failure there returns with the destination still
  // in place.
  IDLE_TRY(services_.assign_target_none(world_, inputs_, id_));
  services_.assign_null_destination(world_, inputs_, id_);
  return frame_hosts::apply_pending_follow_ups(world_, inputs_);
}

// An entering unit whose first contact is a bunker not standing in the
// unit's cell keeps its orders.
bool UnitIdle::keeps_enter(const GameEntity& e) const {
  if (e.mission.current != kMissionEnter) return false;
  const auto& slots = e.seldom->radio_contacts->slots;
  if (slots.empty() || !slots.front()) return false;
  const std::uint64_t contact = *slots.front();
  const GameEntity* building = world_.substrate.store.get(contact);
  if (building == nullptr || building->category != EntityCategory::Structure) return false;
  const auto* type = world_reads::type_of(world_, inputs_.rules, contact);
  if (type == nullptr || !type->behaviour.bunker) return false;
  const Cell cell = foot_cell_process::lepton_cell(e);
  const auto there = world_.substrate.occupancy.first_building_on_layer(cell.x, cell.y, MovementLayer::Ground);
  // With contact 40, building 40 on the ground layer of the unit's cell answers false; another
  // building, or none, means the unit has not arrived and answers true.
  return !there || *there != contact;
}

}  // namespace

StepResult<bool> unit_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t unit, bool planning,
                                      IdleModeServices& services) {
  // The base is always given true; the caller's planning flag reaches only the harvester facts.
  // The unit steps below run whatever the base answers, even false for a unit already latched
  // idle.
  const auto base = foot_enter_idle_base_with(world, inputs, unit, true, services);
  if (!base) return base;
  IDLE_TRY(UnitIdle(world, inputs, unit, planning, services).run());
  return *base;
}

}  // namespace sim::world::idle_mode
