// Unit cell entry: docking, boarding, refusal and factory clearance.

#include "sim/world_movers/unit_cell_entry.h"

#include <string>
#include <utility>
#include <variant>

#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/infantry_destination.h"

namespace sim::world::unit_cell_entry {
namespace {

using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;
using combat::attack_target::TargetKind;
using foot_cell_process::Cell;
using frame_error::FrameAdvanceError;
using game_entity::GameEntity;
using map::entities::EntityCategory;
using movement::locomotor::LocomotorKind;
using movement::locomotor::MovementLayer;

// Passes a step's error up unchanged.
#define ENTRY_TRY(expr)                                     \
  if (auto step_result = (expr); !step_result) {            \
    return std::unexpected(std::move(step_result).error()); \
  }

// The tick and binary frame are read from the session as it stands now, so the error has to be
// built where the step fails, not kept for later.
FrameAdvanceError error_at(const Simulation& world, std::string cause, std::uint64_t id) {
  return FrameAdvanceError{std::move(cause), world.session.tick, id, world.session.binary_frame};
}

// Scatters without a source, forced, then applies the follow-ups; an error
// comes back with the unit's id.
StepResult<> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool unconditional,
                     UnitCellEntryServices& services) {
  // The empty source and the first `true` (forced) are fixed here; only `unconditional` varies. A
  // refused entry passes true, while the refused dock and the factory clearance pass false.
  const auto scattered =
      world_scatter::scatter(world, inputs, id, std::nullopt, true, unconditional, services.scatter(world));
  // A scatter error has to be wrapped to carry the unit's id, whereas an error from the follow-ups
  // is handed up unchanged.
  if (!scattered) return std::unexpected(error_at(world, scattered.error().message(), id));
  return frame_hosts::apply_pending_follow_ups(world, inputs);
}

// A stored object that is alive counts as live.
const GameEntity* live(const Simulation& world, std::optional<std::uint64_t> id) {
  // No id, an id that is no longer stored and a dead object all come out as null, so callers can
  // pass an optional id straight in.
  if (!id) return nullptr;
  const GameEntity* e = world.substrate.store.get(*id);
  return e != nullptr && e->is_object_alive() ? e : nullptr;
}

// The id in the first contact slot, while it names a live object.
std::optional<std::uint64_t> first_contact(const Simulation& world, const GameEntity& unit) {
  // Only slot 0 counts. With slots {none, 7} the answer is none even if 7 is alive, and a dead
  // object in slot 0 is not skipped in favour of a later slot.
  const auto& slots = unit.seldom->radio_contacts->slots;
  if (slots.empty() || !slots.front() || live(world, slots.front()) == nullptr) return std::nullopt;
  return slots.front();
}

// The id is returned without asking whether the object still exists; a caller that needs a live
// target passes the result through live(). A cell NavCom gives none.
std::optional<std::uint64_t> nav_object(const GameEntity& unit) {
  if (!unit.navigation.nav_com) return std::nullopt;
  if (const auto* object = std::get_if<NavTargetRef::Object>(&unit.navigation.nav_com->value)) return object->id;
  return std::nullopt;
}

// False also when there is no NavCom at all, so a caller that treats an empty NavCom differently
// must test for it separately, as the clearance does for `stays`.
bool nav_com_is(const GameEntity& unit, const NavTargetRef& target) {
  return unit.navigation.nav_com && unit.navigation.nav_com->same_pointer(target);
}

NavTargetRef as_nav_target(const TargetKind& target) {
  if (const auto* object = std::get_if<EntityTarget>(&target)) return NavTargetRef::object(object->id);
  // std::get throws on any other alternative, so this relies on a target that is not an entity
  // being a cell.
  const auto& cell = std::get<CellTarget>(target);
  return NavTargetRef::cell(cell.x, cell.y);
}

bool stands_on_ground_in(const occupancy::OccupancyGrid& grid, Cell cell, std::uint64_t id) {
  // Both the id and the Ground layer must match, so the same object listed in this cell on another
  // layer does not count. A cell without a list holds nobody.
  const auto* list = grid.get(cell.x, cell.y);
  if (list == nullptr) return false;
  for (const auto& occupant : list->occupants()) {
    if (occupant.entity_id == id && occupant.layer == MovementLayer::Ground) return true;
  }
  return false;
}

bool building_in(const occupancy::OccupancyGrid& grid, Cell cell) {
  return grid.first_building_on_layer(cell.x, cell.y, MovementLayer::Ground).has_value();
}

// An unknown type counts as not harvesting, which sends such a unit down the ordinary path in
// no_reply().
bool harvests(const rules::object_type::ObjectType* type) {
  return type != nullptr && (type->building_services.harvester || type->building_services.weeder);
}

// Whether the unit docks at its first contact, and with which NavCom.
enum class Dock { No, Headed, Repair };

// Only decides; unit_dock_now() makes the changes. The checks run from mission to contact to dock
// cell to NavCom, and the first that fails answers No.
Dock dock_kind(Simulation& world, FrameInputs& inputs, const GameEntity& unit, std::uint64_t id,
               UnitCellEntryServices& services) {
  const std::int32_t mission = unit.mission.current_or_queued();
  if (mission != kMissionPatrol && mission != kMissionEnter) return Dock::No;
  const auto contact = first_contact(world, unit);
  if (!contact) return Dock::No;
  // No null test is needed: first_contact() has just found this id stored and alive, and nothing
  // has run since.
  const GameEntity* building = world.substrate.store.get(*contact);
  if (building->category != EntityCategory::Structure) return Dock::No;
  const auto dock =
      movement::building_coordinate::building_dock_cell(world.substrate.store, services.dock_host(world), *contact, id);
  const Cell cell = foot_cell_process::lepton_cell(unit);
  if (!dock || dock->first != cell.x || dock->second != cell.y) return Dock::No;
  // Tested before the repair case, so a unit already headed for the building is Headed whatever
  // the building's type. A hover unit whose NavCom names something else gets No, even at a
  // UnitRepair building.
  if (nav_com_is(unit, NavTargetRef::object(*contact))) return Dock::Headed;
  const auto* type = world_reads::type_of(world, inputs.rules, *contact);
  const bool hover = unit.locomotor && unit.locomotor->kind == LocomotorKind::Hover;
  if (type != nullptr && type->behaviour.unit_repair && hover && !unit.navigation.nav_com) return Dock::Repair;
  return Dock::No;
}

}  // namespace

movement::locomotor::LocomotorState* WorldLocomotorPowerHost::locomotor_mut(std::uint64_t id) {
  // The pointer leads into the stored record, so it must not be kept past a call that may remove
  // the unit. An absent unit and one without a locomotor both give null.
  GameEntity* e = world_.substrate.store.get_mut(id);
  return e != nullptr && e->locomotor ? &*e->locomotor : nullptr;
}

StepResult<bool> unit_dock_now(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                               UnitCellEntryServices& services) {
  const GameEntity* e = world.substrate.store.get(unit);
  if (e == nullptr) return false;
  const Dock dock = dock_kind(world, inputs, *e, unit, services);
  if (dock != Dock::No) {
    // dock_kind() answers other than No only after finding this same contact, and nothing has
    // changed in between, so the optional holds a value.
    const std::uint64_t building = *first_contact(world, *e);
    if (dock == Dock::Repair) {
      // The building must become the NavCom before the arrival tail runs, so that the tail already
      // sees the unit as headed there, just as in the Headed case.
      movement::navcom::publish_nav_com(*world.substrate.store.get_mut(unit), NavTargetRef::object(building));
      services.set_assigned_navigation(world, unit);
    }
    ENTRY_TRY(foot_cell_process::foot_per_cell_process(world, inputs, unit, true, services.foot_cell(world)));
    // The tail may have removed the unit or its contact.
    if (const GameEntity* now = world.substrate.store.get(unit)) {
      // The contact is read again rather than reusing `building`: the message goes to whichever
      // object is in the first slot after the tail, and to nobody if that slot no longer names a
      // live object.
      if (const auto contact = first_contact(world, *now)) {
        // Only an error matters here. The reply itself is dropped, because the unit counts as
        // docked whatever the building answers.
        ENTRY_TRY(services.transmit(world, inputs, unit, *contact, kRadioEnterBuilding));
      }
    }
    WorldLocomotorPowerHost power(world, services);
    movement::locomotor::locomotor_power_off(power, unit);
    ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
    return true;
  }
  // From here on the answer is false whatever happens. Patrol is enough for docking above, but
  // this path needs Enter and a tether partner.
  if (!e->seldom->tether.partner || e->mission.current_or_queued() != kMissionEnter) return false;
  const auto contact = first_contact(world, *e);
  if (!contact) return false;
  // A unit in cell (40, 30) goes on only if its contact's own cell is (40, 29). In row 0 the
  // subtraction wraps, so the row looked for is 65535.
  const Cell cell = foot_cell_process::lepton_cell(*e);
  const Cell there = foot_cell_process::lepton_cell(*world.substrate.store.get(*contact));
  // Directly north: the same x, y - 1 (the cell coordinates wrap as 16 bits).
  if (there.x != cell.x || there.y != static_cast<std::uint16_t>(cell.y - 1)) return false;
  const auto reply = services.transmit(world, inputs, unit, *contact, kRadioEnterBuilding);
  if (!reply) return std::unexpected(reply.error());
  ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  // A yes leaves the unit where it is. The follow-ups of the message come first, so the scatter
  // works on the world as the exchange left it.
  if (*reply != kReplyYes) ENTRY_TRY(scatter(world, inputs, unit, false, services));
  return false;
}

StepResult<> unit_per_cell_board(Simulation& world, FrameInputs& inputs, std::uint64_t unit, std::uint64_t transport,
                                 std::uint8_t mode, UnitCellEntryServices& services) {
  if (world.substrate.store.get(unit) == nullptr || world.substrate.store.get(transport) == nullptr) return {};
  const auto reply = services.transmit(world, inputs, unit, transport, kRadioBoarding);
  if (!reply) return std::unexpected(reply.error());
  // Applied before the reply is tested, because the message may have queued follow-ups on a
  // refusal too.
  ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  if (*reply != kReplyYes) return {};
  ENTRY_TRY(services.board_passenger(world, inputs, unit, transport, mode));
  return frame_hosts::apply_pending_follow_ups(world, inputs);
}

StepResult<> unit_per_cell_enter_refused(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                                         UnitCellEntryServices& services) {
  if (world.substrate.store.get(unit) == nullptr) return {};
  // The destination goes first: the mission test and the scatter below must both see the unit
  // without its old target.
  services.assign_null_destination(world, inputs, unit);
  ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world, inputs));
  // Looked up again because the follow-ups may have removed the unit. Whether it keeps its
  // missions is judged on its state after they ran.
  if (GameEntity* e = world.substrate.store.get_mut(unit);
      e != nullptr && !foot_cell_process::refusal_keeps_missions(*e)) {
    // Queued as the mission layer queues: the queued mission, the handler
    // state reset.
    e->mission.queued = kMissionGuard;
    e->mission.handler_state = 0;
  }
  return scatter(world, inputs, unit, true, services);
}

namespace {

// Runs one clearance from the gates in run() through the radio reply to the building scatter. It
// holds the unit's id, not a pointer, because messages and follow-ups between the steps may change
// or remove the record.
class FactoryClearance {
 public:
  FactoryClearance(Simulation& world, FrameInputs& inputs, std::uint64_t id, UnitCellEntryServices& services)
      : world_(world), inputs_(inputs), id_(id), services_(services) {}

  StepResult<> run();

 private:
  // A fresh lookup on each call; use it again after follow-ups instead of a pointer fetched before
  // them.
  const GameEntity* entity() const { return world_.substrate.store.get(id_); }
  // Steps 5 and 6; each answers whether step 7 follows.
  StepResult<bool> reply_steps(const GameEntity& e);
  // Handles the let-go reply. False means the clearance ends without the building scatter and its
  // follow-ups.
  StepResult<bool> let_go(const GameEntity& e);
  // Has no say over step 7: unless it fails, reply_steps() goes on to the scatter.
  StepResult<> no_reply(const GameEntity& e);

  Simulation& world_;
  FrameInputs& inputs_;
  std::uint64_t id_;
  UnitCellEntryServices& services_;
  // Set in step 3 of run() and read in let_go(), which therefore compares with the cell the unit
  // stood in before the radio exchange.
  Cell cell_;
};

StepResult<> FactoryClearance::run() {
  const GameEntity* e = entity();
  // 1
  if (e == nullptr || !e->seldom->tether.partner) return {};
  // 2
  const std::int32_t mission = e->mission.current_or_queued();
  if (mission == kMissionUnload) return {};
  const auto contact = first_contact(world_, *e);
  if (mission == kMissionEnter) {
    const auto target = nav_object(*e);
    // An entering unit goes on only if its NavCom is a live object other than its contact. With
    // contact 40, NavCom object 50 continues and object 40 stops; a cell NavCom or none gives no
    // target and stops as well.
    if (live(world_, target) == nullptr || contact == target) return {};
  }
  // 3
  cell_ = foot_cell_process::lepton_cell(*e);
  // A unit that stays has nowhere else to go and skips both occupancy tests below, so it contacts
  // the factory even while a building is in its cell. A unit on its way waits, with no message
  // sent, until the cell is clear.
  const bool stays = !e->navigation.nav_com || nav_com_is(*e, NavTargetRef::cell(cell_.x, cell_.y));
  const auto& grid = world_.substrate.occupancy;
  if (!stays && building_in(grid, cell_)) return {};
  // 4
  if (!stays && contact && services_.is_weapons_factory(world_, *contact) &&
      stands_on_ground_in(grid, cell_, *contact)) {
    return {};
  }
  // 5, 6
  const auto scatter_follows = reply_steps(*e);
  // An error and a plain false both end the run, but only the error is passed up.
  if (!scatter_follows) return std::unexpected(scatter_follows.error());
  if (!*scatter_follows) return {};
  // 7
  if (entity() != nullptr) {
    // The unit is checked again because the reply steps may have removed it. `grid` is a reference
    // into the world, so the scatter sees the occupancy as it is after those steps.
    movement::per_cell::unit_per_cell_building_scatter(grid, world_.substrate.store,
                                                       services_.foot_cell(world_).cell_entry(world_), id_);
  }
  return frame_hosts::apply_pending_follow_ups(world_, inputs_);
}

// Turns the reply into an action: 10 goes straight to the scatter, 23 goes to let_go(), and any
// other reply, a yes included, is treated like having no contact and goes to no_reply().
StepResult<bool> FactoryClearance::reply_steps(const GameEntity& e) {
  const auto contact = first_contact(world_, e);
  if (!contact) {
    ENTRY_TRY(no_reply(e));
    return true;
  }
  const auto reply = services_.transmit(world_, inputs_, id_, *contact, kRadioTetheredArrival);
  if (!reply) return std::unexpected(reply.error());
  ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
  // `e` must not be used past this point, as the follow-ups may have removed the record it refers
  // to.
  const GameEntity* now = entity();
  if (now == nullptr) return false;
  if (*reply == kReplyNo) return true;
  if (*reply == kReplyLetGo) return let_go(*now);
  ENTRY_TRY(no_reply(*now));
  return true;
}

StepResult<bool> FactoryClearance::let_go(const GameEntity& e) {
  if (const auto target = nav_object(e)) {
    if (live(world_, target) != nullptr) {
      // Asks the object the unit is headed for to let it dock; the reply is not read. If that
      // object is dead, nothing is sent and step 7 still follows.
      ENTRY_TRY(services_.transmit(world_, inputs_, id_, *target, kRadioDockingRequest));
      ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
    }
    return true;
  }
  // A unit already sent to another cell needs no new order, only the scatter. Past this line it
  // has no NavCom or is headed for its own cell.
  if (e.navigation.nav_com && !nav_com_is(e, NavTargetRef::cell(cell_.x, cell_.y))) return true;
  const auto* type = world_reads::type_of(world_, inputs_.rules, id_);
  // A type the rules do not hold ends the clearance here.
  if (type == nullptr) return false;
  if (harvests(type)) {
    // Mode 1 here, while no_reply() queues the same mission with mode 0.
    services_.mission_queue_exact(world_, inputs_, id_, kMissionHarvest, 1);
    ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
    return true;
  }
  if (e.seldom->slave.is_present() && e.seldom->slave->owner) {
    services_.begin_slave_hunt(world_, inputs_, id_);
    ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
    return true;
  }
  const auto house = services_.house(world_, e.owner);
  if (!house) return false;
  // Read again, since the follow-ups of the tethered-arrival message may have changed the first
  // slot.
  const auto contact = first_contact(world_, e);
  // `!contact` has to come before the weapons factory test, which dereferences it. Only a unit of
  // a house not counted as human, still in contact with a weapons factory, goes to the factory
  // post.
  const bool on_its_own = house->is_human ||
                          (services_.counts_player_control_as_human(inputs_) && house->player_control) || !contact ||
                          !services_.is_weapons_factory(world_, *contact);
  if (!on_its_own) {
    movement::per_cell::unit_factory_post(world_.substrate.store, services_.foot_cell(world_).cell_entry(world_), id_);
  } else if (const auto& stored = e.archive_target(); stored && !nav_com_is(e, as_nav_target(*stored))) {
    // Taken by value before the call, as the setter may change the archive target that `stored`
    // stands for.
    const NavTargetRef target = as_nav_target(*stored);
    ENTRY_TRY(services_.set_unit_destination(world_, inputs_, id_, target, true));
  } else {
    GameEntity& w = *world_.substrate.store.get_mut(id_);
    w.names_unread = true;
    // With no new place to go, the unit loses its NavCom and the data kept beside it before the
    // scatter, so the scatter starts from a unit with no destination.
    w.navigation.clear_nav_com_aux();
    w.navigation.nav_com.reset();
    ENTRY_TRY(scatter(world_, inputs_, id_, false, services_));
  }
  ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
  return true;
}

StepResult<> FactoryClearance::no_reply(const GameEntity& e) {
  if (const auto& stored = e.archive_target(); stored && harvests(world_reads::type_of(world_, inputs_.rules, id_))) {
    // Copied first, because the calls below run follow-ups and the archive target is cleared at
    // the end.
    const NavTargetRef target = as_nav_target(*stored);
    services_.mission_queue_exact(world_, inputs_, id_, kMissionHarvest, 0);
    ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
    // ENTRY_TRY looks only for an error, not at the bool inside, so the steps below also run when
    // the destination was not taken.
    ENTRY_TRY(services_.set_unit_destination(world_, inputs_, id_, target, true));
    ENTRY_TRY(frame_hosts::apply_pending_follow_ups(world_, inputs_));
    if (GameEntity* w = world_.substrate.store.get_mut(id_)) {
      services_.set_assigned_navigation(world_, id_);
      w->names_unread = true;
      // Dropped once used; otherwise the next clearance without a usable reply would send the
      // harvester to the same place again.
      w->seldom->base_defense_response.archive_target.reset();
    }
    return {};
  }
  // A unit that already has a NavCom is left to follow it; only one without is scattered.
  if (!e.navigation.nav_com) return scatter(world_, inputs_, id_, false, services_);
  return {};
}

}  // namespace

StepResult<> unit_per_cell_factory_clearance(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                                             UnitCellEntryServices& services) {
  return FactoryClearance(world, inputs, unit, services).run();
}

}  // namespace sim::world::unit_cell_entry
