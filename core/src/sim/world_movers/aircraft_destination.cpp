/*
 * Gives an aircraft its destination or takes it away, and feeds the aircraft's mission visits with
 * the facts they need. An assignment first weeds out targets that cannot be used, then lets a
 * docking exchange over the radio replace or drop the target, and finally stores the NavCom and
 * orders the locomotor to move. The small host classes connect the shared movement code to this
 * world and its services. Many calls can change or remove entities, so entities are looked up
 * again after them, and queued follow-ups are applied at set points before the next step relies on
 * them. The mission functions mostly pass their visit to the services and write back the state it
 * answers.
 */
#include "sim/world_movers/aircraft_destination.h"

#include <algorithm>
#include <variant>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/locomotion/air_movement.h"
#include "sim/movement/movement_commands.h"
#include "sim/world/simulation.h"
#include "sim/world/world_reads.h"
#include "sim/world_movers/navigation_intake.h"
#include "sim/world_movers/unit_destination.h"
#include "util/panic.h"

namespace sim::world::aircraft_destination {

namespace {

using combat::attack_target::CellTarget;
using combat::attack_target::EntityTarget;
using combat::attack_target::TargetKind;
using game_entity::EntityCategory;
using game_entity::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using world_reads::frame_of;
using world_reads::object_type_of;

constexpr std::int32_t kEnter = static_cast<std::int32_t>(MissionType::Enter);

// The entity must have its contact record, as both links are followed without a test.
const std::vector<std::optional<std::uint64_t>>& slots_of(const GameEntity& e) {
  return e.seldom->radio_contacts->slots;
}

bool holds_contact(const GameEntity& e) {
  return std::ranges::any_of(slots_of(e), [](const auto& slot) { return slot.has_value(); });
}

// The id is wrapped in an optional for the search, so an empty slot does not match, not even for
// id 0.
bool holds(const GameEntity& e, std::uint64_t id) {
  return std::ranges::find(slots_of(e), std::optional<std::uint64_t>(id)) != slots_of(e).end();
}

// Every slot holds an object; a building without slots has no room either.
bool slots_full(const GameEntity& e) {
  return std::ranges::all_of(slots_of(e), [](const auto& slot) { return slot.has_value(); });
}

// Archive writes in the docking code go through here so that names_unread is raised together with
// each one.
void set_archive(GameEntity& e, std::optional<TargetKind> target) {
  e.names_unread = true;
  e.seldom->base_defense_response.archive_target = target;
}

TargetKind as_archive(const NavTargetRef& target) {
  if (const auto* cell = std::get_if<components::NavCell>(&target.value)) return CellTarget{cell->rx, cell->ry};
  return EntityTarget{std::get<components::NavObject>(target.value).id};
}

// Fetches the entity afresh after calls that may have changed the store; a missing one fails the
// invariant. Do not keep the reference across another such call.
GameEntity& live(Simulation& world, std::uint64_t id, const char* invariant) {
  GameEntity* e = world.substrate.store.get_mut(id);
  if (e == nullptr) util::invariant_failed(invariant);
  return *e;
}

// The locomotor stops an aircraft's null destination runs: the fly orders'
// stop for real, the other processes' through the services.
class KindStops final : public movement::movement_commands::LocomotorStopHost {
 public:
  KindStops(Simulation& world, FrameInputs& inputs, AircraftDestinationServices& services)
      : world_(world), inputs_(inputs), services_(services) {}
  util::Result<void> walk_stop(std::uint64_t id) override { return services_.walk_stop(world_, inputs_, id); }
  bool fly_stop(std::uint64_t id) override { return fly_orders::fly_stop_moving(world_, inputs_, id, services_); }
  bool jumpjet_stop(std::uint64_t id) override { return services_.jumpjet_stop(world_, inputs_, id); }
  void tunnel_stop(std::uint64_t id) override { services_.tunnel_stop(world_, id); }

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  AircraftDestinationServices& services_;
};

// Gives the shared stop routine its two answers: whether the object is a train, read from its type
// (an object without a type is not one), and the actual stop, which goes on to KindStops for the
// locomotor in use.
class TrainStops final : public movement::navcom::StopHost {
 public:
  TrainStops(Simulation& world, FrameInputs& inputs, AircraftDestinationServices& services)
      : world_(world), inputs_(inputs), kinds_(world, inputs, services) {}
  bool is_train(const GameEntity& object) override {
    const auto* type = object_type_of(world_, inputs_.rules, object);
    return type != nullptr && type->movement.is_train;
  }
  util::Result<void> stop_active_locomotor(std::uint64_t id) override {
    return movement::movement_commands::stop_active_locomotor(world_.substrate.store, kinds_, id);
  }

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  KindStops kinds_;
};

// Lets the shared null-destination routine reach this world. Stopping the locomotor passes through
// TrainStops and KindStops, while the lifted case and the finishing step are left to the services.
class NullDestination final : public movement::movement_commands::NullDestinationHost {
 public:
  NullDestination(Simulation& world, FrameInputs& inputs, AircraftDestinationServices& services)
      : world_(world), inputs_(inputs), services_(services) {}
  void lifted_null_destination(std::uint64_t id) override { services_.lifted_null_destination(world_, id); }
  util::Result<void> locomotor_stop_moving(std::uint64_t id) override {
    TrainStops stops(world_, inputs_, services_);
    return movement::navcom::locomotor_stop_moving(world_.substrate.store, stops, id);
  }
  std::size_t follow_up_count() const override { return services_.follow_up_count(world_); }
  void queue_null_destination_finish(std::uint64_t id) override { services_.queue_null_destination_finish(world_, id); }
  std::int32_t blockage_path_delay() const override { return inputs_.rules.general.blockage_path_delay; }

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  AircraftDestinationServices& services_;
};

class FootDestination final : public movement::navcom::FootDestinationHost {
 public:
  FootDestination(Simulation& world, AircraftDestinationServices& services) : world_(world), services_(services) {}
  bool held_aboard(const GameEntity& object) override {
    // Either a transport or a bunker counts as holding the object; the bunker is asked only when
    // no transport does.
    return object.passenger_role->is_inside_transport() || services_.in_bunker(world_, object.stable_id);
  }
  void queue_lift_release(std::uint64_t id) override { services_.queue_lift_release(world_, id); }

 private:
  Simulation& world_;
  AircraftDestinationServices& services_;
};

// Follow-ups queued by the null destination are applied before returning, so the clearing is
// complete when the caller goes on. They may change other entities too, and pointers taken earlier
// should be fetched again.
StepResult<> clear_destination(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                               AircraftDestinationServices& services) {
  NullDestination host(world, inputs, services);
  movement::movement_commands::foot_null_destination(world.substrate.store, host, id, frame_of(world));
  return frame_hosts::apply_pending_follow_ups(world, inputs);
}

bool flying_high(const Simulation& world, const FrameInputs& inputs, const GameEntity& object) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) {
    // Without a terrain grid the test still runs, with no cell query to consult.
    return locomotion::air_movement::is_high_flying(object, nullptr, &inputs.rules, world.interner);
  }
  const auto query = NativeCellQuery::canonical(*terrain);
  return locomotion::air_movement::is_high_flying(object, &query, &inputs.rules, world.interner);
}

// What the docking decision leaves to do.
enum class Docking : std::uint8_t { GoOn, End };

// The docking decision of an entering aircraft heading for a building; it
// may replace the target.
StepResult<Docking> decide_docking(Simulation& world, std::uint64_t id, std::uint64_t building_id,
                                   std::optional<NavTargetRef>& target, FrameInputs& inputs,
                                   AircraftDestinationServices& services) {
  const GameEntity* aircraft = world.substrate.store.get(id);
  const GameEntity* building = world.substrate.store.get(building_id);
  // If either side is gone there is nothing to negotiate, and the target stays as it was given.
  if (aircraft == nullptr || building == nullptr) return Docking::GoOn;
  const auto* type = object_type_of(world, inputs.rules, *building);
  const bool repair = type != nullptr && type->behaviour.unit_repair;
  // A repair building also counts as a pad, so each rule for pads below covers it; a reload
  // building is a pad without the repair rules.
  const bool pad = repair || (type != nullptr && type->behaviour.unit_reload);
  const bool helipad = type != nullptr && type->behaviour.helipad;
  const TargetKind archive_building = EntityTarget{building_id};

  // An aircraft with no health left sends no radio message; it only archives the building and
  // keeps its target.
  if (aircraft->health.current < 1) {
    set_archive(live(world, id, "an entering aircraft"), archive_building);
    return Docking::GoOn;
  }

  if (holds_contact(*aircraft)) {
    // The building has no room for this aircraft, so it is remembered in the archive while the
    // target is kept. If the aircraft already holds one of the slots, a full building is no
    // obstacle.
    if (slots_full(*building) && !holds(*building, id)) {
      set_archive(live(world, id, "an entering aircraft"), archive_building);
      return Docking::GoOn;
    }
    if (holds(*building, id)) return Docking::GoOn;
    // The aircraft already has a contact, so the request goes to that contact and not to the
    // building. A yes ends the assignment here; any other reply breaks the contact off, and for a
    // pad the building is archived and the target dropped.
    if (services.transmit_to_contact(world, inputs, id, kRadioDockingRequest) == kRadioYes) return Docking::End;
    services.transmit_to_contact(world, inputs, id, kRadioOverAndOut);
    if (pad) {
      set_archive(live(world, id, "an entering aircraft"), archive_building);
      target.reset();
    }
    return Docking::GoOn;
  }

  // From here on the aircraft has no contact of its own. A full building is archived, and a
  // helipad also starts a search for another bay.
  if (slots_full(*building) && !holds(*building, id)) {
    set_archive(live(world, id, "an entering aircraft"), archive_building);
    if (helipad) {
      const auto bay = services.find_docking_bay(world, inputs, id);
      // The old destination is cleared before the new mission is queued, and an error from its
      // follow-ups ends the decision.
      if (auto cleared = clear_destination(world, id, inputs, services); !cleared) {
        return std::unexpected(cleared.error());
      }
      MissionType mission = MissionType::Move;
      std::optional<NavTargetRef> next;
      // Enter is chosen only if a bay was found and it answers yes; the hello then opens the
      // contact. With no bay, or with a refusal, the mission stays Move and the aircraft heads for
      // the nearest friendly airfield cell, if there is one.
      if (bay && services.transmit(world, inputs, id, *bay, kRadioBayAvailable) == kRadioYes) {
        services.transmit(world, inputs, id, *bay, kRadioHello);
        mission = MissionType::Enter;
        next = NavTargetRef::object(*bay);
      } else {
        next = services.nearest_friendly_airfield_cell(world, inputs, id);
      }
      services.queue_mission_deferred(world, id, mission);
      if (services.mission_ready_to_commence(world, id)) services.mission_commence_exact(world, inputs, id);
      // Only a building without repair takes the replacement target, and with no replacement the
      // assignment ends with the destination already cleared. A helipad that also repairs falls
      // through to the pending entry below instead.
      if (!repair) {
        if (!next) return Docking::End;
        target = next;
      }
    }
    if (repair) {
      // The building is kept as the pending entry while the target is emptied, so the caller
      // clears the destination but the aircraft still knows where it wants to go.
      live(world, id, "an entering aircraft").pending_entry.id = building_id;
      target.reset();
    }
    return Docking::GoOn;
  }

  // The NavCom is read as the reply left it.
  if (services.transmit(world, inputs, id, building_id, kRadioDockingRequest) == kRadioYes) {
    GameEntity& a = live(world, id, "an entering aircraft");
    if (!pad) {
      set_archive(a, archive_building);
    } else if (a.navigation.nav_com) {
      set_archive(a, as_archive(*a.navigation.nav_com));
    }
    return Docking::GoOn;
  }
  // The building did not say yes, so the contact is broken off. The building is archived first,
  // and for a pad an existing NavCom then takes its place there and the target is dropped.
  services.transmit_to_contact(world, inputs, id, kRadioOverAndOut);
  GameEntity& a = live(world, id, "an entering aircraft");
  set_archive(a, archive_building);
  if (pad) {
    if (a.navigation.nav_com) set_archive(a, as_archive(*a.navigation.nav_com));
    target.reset();
  }
  return Docking::GoOn;
}

// A template so that NavCom cells and attack-target cells can share the test. Coordinates are
// narrowed to 16 bits for the lookup, and a cell without an index is off the map.
template <class Cell>
bool off_map(const map::resolved_terrain::grid::ResolvedTerrainGrid& terrain, const Cell& x, const Cell& y) {
  return !terrain.native_fixed_cell_index(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)).has_value();
}

// Drops both the destination and the attack target, whichever of them was off the map, before idle
// mode is entered; idle mode would otherwise start with the bad cell still set. The last step
// applies what these calls queued.
StepResult<> drop_dummy_target(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                               AircraftDestinationServices& services) {
  if (auto cleared = assign_aircraft_destination(world, id, std::nullopt, inputs, services); !cleared) return cleared;
  if (!services.clear_attack_target(world, inputs, id)) {
    util::invariant_failed("live aircraft clears its dummy-cell target");
  }
  services.enter_idle_mode(world, inputs, id, true);
  return frame_hosts::apply_pending_follow_ups(world, inputs);
}

// An aircraft without an ammunition record gives -1, which keeps it apart from an empty one at 0.
std::int32_t ammo_count(const GameEntity& e) { return e.seldom->ammo ? e.seldom->ammo->current : -1; }

}  // namespace

StepResult<> assign_aircraft_destination(Simulation& world, std::uint64_t id, const std::optional<NavTargetRef>& target,
                                         FrameInputs& inputs, AircraftDestinationServices& services) {
  if (!target) return clear_destination(world, id, inputs, services);
  // An off-map cell from a command never becomes a NavCom.
  if (navigation_intake::refuse_off_map_target(world, id, target)) return {};
  const auto* object = std::get_if<components::NavObject>(&target->value);
  const GameEntity* named = object != nullptr ? world.substrate.store.get(object->id) : nullptr;
  // A target object that is flying high is refused as a destination, and the present destination
  // is cleared as if none had been given.
  if (named != nullptr && flying_high(world, inputs, *named)) return clear_destination(world, id, inputs, services);

  // A destination follow-up may outlive its aircraft: nothing to do then.
  const GameEntity* aircraft = world.substrate.store.get(id);
  if (aircraft == nullptr) return {};
  // Docking works on a copy, since it may swap the target for another bay or a cell, or empty it.
  std::optional<NavTargetRef> destination = target;
  // The second test also catches an Enter that waits behind another current mission.
  const bool entering = aircraft->mission.current_or_queued() == kEnter || aircraft->mission.queued == kEnter;
  if (entering && named != nullptr && named->category == EntityCategory::Structure) {
    auto docking = decide_docking(world, id, object->id, destination, inputs, services);
    if (!docking) return std::unexpected(docking.error());
    if (*docking == Docking::End) return {};
  }

  // The departure runs with the target that docking settled on, even when that is empty; only then
  // is an empty one turned into a clearing.
  fly_orders::aircraft_pad_departure(world, inputs, id, destination, services);
  if (!destination) return clear_destination(world, id, inputs, services);

  FootDestination start(world, services);
  const bool began = movement::navcom::begin_foot_destination(world.substrate.store, start, id, true);
  // Follow-ups are applied whether or not the destination began, because a refused start may have
  // queued some as well. An error comes before the refusal.
  if (auto applied = frame_hosts::apply_pending_follow_ups(world, inputs); !applied) return applied;
  if (!began) return {};

  // Fetched again because the follow-ups may have changed the store. The NavCom is written before
  // the move order, so the locomotor code finds the new destination in place.
  GameEntity& accepted = live(world, id, "an aircraft whose destination began");
  accepted.names_unread = true;
  accepted.navigation.clear_nav_com_aux();
  accepted.navigation.nav_com = *destination;
  accepted.navigation.pending_destination_setter = false;
  accepted.release_fire_particle_system();
  const auto coordinate = unit_destination::navigation_target_coordinate(world, *destination, id, services);
  if (!coordinate) util::invariant_failed("live aircraft NavCom coordinate");
  fly_orders::aircraft_locomotor_move_to(world, inputs, id, *coordinate, services);

  GameEntity& moved = live(world, id, "an aircraft given a move-to");
  const std::int32_t frame = frame_of(world);
  auto& runtime = moved.navigation.path_runtime;
  // The movement timer starts with no duration and the blocked timer with the full blockage delay,
  // so the new path begins without a wait or block left from the old one.
  runtime.movement_timer = timer::CdTimer::started(frame, 0);
  runtime.blocked_timer = timer::CdTimer::started(frame, inputs.rules.general.blockage_path_delay);
  runtime.path_blocked = false;
  return {};
}

// The result or error of the visit is passed on unchanged, as in the carryall and enter visits
// below.
StepResult<std::int32_t> aircraft_move(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                       AircraftDestinationServices& services) {
  return services.move_visit(world, inputs, id);
}

StepResult<std::int32_t> aircraft_move_carryall(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                                AircraftDestinationServices& services) {
  return services.carryall_move_visit(world, inputs, id);
}

StepResult<std::int32_t> aircraft_mission_enter(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                                AircraftDestinationServices& services) {
  return services.enter_visit(world, inputs, id);
}

StepResult<std::int32_t> aircraft_exit(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                       AircraftDestinationServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) util::invariant_failed("aircraft dispatch");
  // The attack target counts as present when the TarCom is set.
  const ExitInputs exit{.ammo = ammo_count(*e),
                        .target_present = e->attack_target.target.has_value(),
                        .mission_only = e->is_mission_only(),
                        .owner_human = services.owner_is_human(world, inputs, id),
                        .airstrike_word = services.airstrike_word(world, id)};
  auto answer = services.exit_visit(world, inputs, id, exit);
  if (!answer) return std::unexpected(answer.error());
  // The latch is written only when the visit answers one and the aircraft carries an aircraft
  // mission leaf. A visit that answers a latch must leave the aircraft in the store, or the lookup
  // fails the invariant.
  if (answer->latch) {
    GameEntity& after = live(world, id, "aircraft dispatch");
    if (auto* leaf = std::get_if<mission::leaf::AircraftMissionLeaf>(&after.mission_leaf)) {
      leaf->action_latch = *answer->latch;
    }
  }
  return answer->result;
}

StepResult<std::int32_t> aircraft_mission_hunt(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                               AircraftDestinationServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) util::invariant_failed("aircraft dispatch");
  // Team membership and the game mode are passed in beside the ammunition count, and the visit
  // itself makes the choice.
  const HuntInputs hunt{.ammo = ammo_count(*e),
                        .in_team = services.in_team(world, id),
                        .not_campaign = world.session.game_mode != scenario_session::ScenarioGameMode::Campaign};
  return services.hunt_visit(world, inputs, id, hunt);
}

StepResult<std::int32_t> aircraft_mission_patrol(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                                 AircraftDestinationServices& services) {
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) util::invariant_failed("a patrolling aircraft");
  auto answer = services.patrol_visit(world, inputs, id, e->mission.handler_state);
  if (!answer) return std::unexpected(answer.error());
  // The handler state goes into the visit and comes back only if the visit answers a step;
  // otherwise the patrol keeps its old state for the next visit.
  if (answer->step) live(world, id, "a patrolling aircraft").mission.handler_state = *answer->step;
  return answer->result;
}

StepResult<> cleanup_aircraft_dummy_cells(Simulation& world, std::uint64_t id, FrameInputs& inputs,
                                          AircraftDestinationServices& services) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) return {};
  const GameEntity* e = world.substrate.store.get(id);
  if (e == nullptr) return {};
  // Only a cell can lie off the map here; a NavCom that names an object is left alone.
  const auto* nav = e->navigation.nav_com ? std::get_if<components::NavCell>(&e->navigation.nav_com->value) : nullptr;
  if (nav != nullptr && off_map(*terrain, nav->rx, nav->ry)) {
    if (auto dropped = drop_dummy_target(world, id, inputs, services); !dropped) return dropped;
  }
  // Looked up again because the drop may have removed the aircraft or given it a new attack
  // target, which is then tested in its own right.
  e = world.substrate.store.get(id);
  if (e == nullptr || !e->attack_target.target) return {};
  const auto* cell = std::get_if<CellTarget>(&*e->attack_target.target);
  if (cell != nullptr && off_map(*terrain, cell->x, cell->y)) return drop_dummy_target(world, id, inputs, services);
  return {};
}

}  // namespace sim::world::aircraft_destination
