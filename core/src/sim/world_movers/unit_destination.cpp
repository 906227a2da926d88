/*
 * Gives a unit a new destination or takes its destination away. An order passes admission, the
 * release of old radio contacts, classification of the target, the exchange with a dockable
 * building, the burrowing adjustment and a handshake; what is left either arms the locomotor and
 * starts the move or ends in a null destination. The steps share the unit's stored record, a local
 * `destination` that they may replace or clear, and the notes taken in `Classified`. Service calls
 * can change the unit, so its record is fetched again after them. Smaller functions assign the
 * null destination and turn targets into coordinates.
 */
#include "sim/world_movers/unit_destination.h"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/ground_pose.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/movement/locomotor_owner.h"
#include "sim/movement/movement_commands.h"
#include "sim/movement/track_path.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/navigation_intake.h"
#include "util/log.h"
#include "util/panic.h"

namespace sim::world::unit_destination {

namespace {

using game_entity::EntityCategory;
using game_entity::GameEntity;
using map::resolved_terrain::native_cell::NativeCellQuery;
using rules::locomotor_type::LocomotorKind;
using rules::mission_data::MissionType;
using world_null_destination::first_contact;
using world_null_destination::first_live_contact;
using world_null_destination::has_live_contact;
using world_null_destination::resolve_type;
using world_null_destination::WorldNullDestination;
namespace track_path = movement::track_path;

constexpr std::int32_t kSleep = static_cast<std::int32_t>(MissionType::Sleep);
constexpr std::int32_t kEnter = static_cast<std::int32_t>(MissionType::Enter);

// Radio messages.
constexpr std::uint8_t kHello = 2;
constexpr std::uint8_t kOverAndOut = 3;
constexpr std::uint8_t kDockingRequest = 14;
constexpr std::uint8_t kCarryallRelease = 25;
constexpr std::uint8_t kYes = 1;

// A building's dock class: 1 a repair dock (UnitRepair), 0 an unloading dock
// (DockUnload without UnitRepair, or Bunker alone), 2 not dockable.
constexpr std::uint8_t kRepairDock = 1;
constexpr std::uint8_t kUnloadDock = 0;
constexpr std::uint8_t kNotDockable = 2;

// Once a unit is admitted it must stay stored until the setter returns. Losing it in between
// counts as a broken invariant, not as an error for the caller.
GameEntity& actor_of(Simulation& world, std::uint64_t actor) {
  GameEntity* e = world.substrate.store.get_mut(actor);
  if (e == nullptr) util::invariant_failed("same Unit setter");
  return *e;
}

bool admitted(const GameEntity& e, const rules::object_type::ObjectType* type) {
  if (e.category != EntityCategory::Unit) return false;
  // Teleporter units pass before their locomotor is looked at, so later steps cannot assume that
  // an admitted unit went through the switch below.
  if (track_path::teleporter_unit(e, type)) return true;
  if (!e.locomotor) return false;
  switch (e.locomotor->kind) {
    case LocomotorKind::Drive:
    case LocomotorKind::Hover:
    case LocomotorKind::Ship:
    case LocomotorKind::Walk:
    case LocomotorKind::Teleport:
    case LocomotorKind::Tunnel:
    case LocomotorKind::Mech:
      return true;
    case LocomotorKind::Jumpjet:
      // Without its runtime state a jumpjet is turned away. The setter tests this again before
      // moving, since a teleporter unit skips this check.
      return e.locomotor->jumpjet_runtime() != nullptr;
    default:
      return false;
  }
}

bool same_target(const NavTargetRef& a, const NavTargetRef& b,
                 const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  return a.same_pointer(b, terrain);
}

bool in_contacts(const GameEntity& e, std::uint64_t id) {
  const auto& slots = e.seldom->radio_contacts->slots;
  // Searches all slots, unlike first_contact(). Comparing with a filled optional keeps empty slots
  // from matching.
  return std::find(slots.begin(), slots.end(), std::optional<std::uint64_t>(id)) != slots.end();
}

void set_archive_target(GameEntity& e, std::optional<std::uint64_t> id) {
  e.names_unread = true;
  if (id) {
    e.seldom->base_defense_response.archive_target = combat::attack_target::EntityTarget{*id};
  } else {
    e.seldom->base_defense_response.archive_target.reset();
  }
}

// Below the type's strength: a strength of 0 only at health 0 or less, a
// negative strength whenever health exceeds it (the retail ratio's signs).
bool needs_service(const GameEntity& e, const rules::object_type::ObjectType* type) {
  // Needs service at full health too.
  if (e.foot_speed.limpeted) return true;
  // An unknown type counts as strength 0. With strength 300, health 299 needs service and 300 does
  // not; with strength -5, health 1 does.
  const std::int32_t strength = type != nullptr ? type->role.strength : 0;
  const std::int32_t health = e.health.current;
  if (strength == 0) return health <= 0;
  if (strength < 0) return health > strength;
  return health < strength;
}

// What beginning a foot destination asks of the world.
class FootDestination final : public movement::navcom::FootDestinationHost {
 public:
  explicit FootDestination(UnitDestinationServices& services) : services_(services) {}
  // Being inside a transport and sitting in a bunker are tracked in different places, but either
  // one holds the unit.
  bool held_aboard(const GameEntity& object) override {
    return object.passenger_role->is_inside_transport() || services_.in_bunker(object.stable_id);
  }
  void queue_lift_release(std::uint64_t id) override { services_.queue_lift_release(id); }

 private:
  UnitDestinationServices& services_;
};

class MoveTo final : public movement::movement_commands::MoveToHost {
 public:
  MoveTo(const entity_store::EntityStore& store, UnitDestinationServices& services)
      : store_(store), services_(services) {}
  std::uint8_t hover_move_to(std::uint64_t id, const DriveCoord& destination) override {
    return services_.hover_move_to(id, destination);
  }
  // A unit that is no longer stored counts as not warping.
  bool owner_is_warping(std::uint64_t id) override {
    const GameEntity* e = store_.get(id);
    return e != nullptr && movement::locomotor_owner::owner_is_warping(*e);
  }

 private:
  const entity_store::EntityStore& store_;
  UnitDestinationServices& services_;
};

// What the classification of the destination noted.
struct Classified {
  // Set for any structure target, even one that is not dockable, so `dock` must be checked as well
  // before talking to it.
  std::optional<std::uint64_t> building;
  std::uint8_t dock = kNotDockable;
  bool bunker = false;
  // Set only for dockable buildings. The handshake step narrows this further and leaves out an
  // unloading dock that is not a bunker.
  bool handshake = false;
};

// The building's first live contact is another object.
bool building_busy(const entity_store::EntityStore& store, std::uint64_t building, std::uint64_t actor) {
  const GameEntity* b = store.get(building);
  if (b == nullptr) return false;
  // The actor being the first live contact itself does not make the building busy; neither does a
  // missing building or one without a live contact.
  const auto first = first_live_contact(*b);
  return first && *first != actor;
}

// Unlike building_busy(), this does not tell the actor's contact from anyone else's.
bool building_has_live_contact(const entity_store::EntityStore& store, std::uint64_t building) {
  const GameEntity* b = store.get(building);
  return b != nullptr && has_live_contact(*b);
}

}  // namespace

// True means the order was dealt with, which includes an unchanged destination and one that ended
// as a null destination. False means it was turned away or the move did not start. Errors come
// from follow-ups, the burrowing adjustment and the carryall's release.
frame_hosts::StepResult<bool> set_unit_destination(Simulation& world, std::uint64_t actor,
                                                   const std::optional<NavTargetRef>& requested,
                                                   frame_inputs::FrameInputs& inputs, bool reset_queue,
                                                   UnitDestinationServices& services) {
  const rules::ruleset::RuleSet& rules = inputs.rules;
  entity_store::EntityStore& store = world.substrate.store;
  const auto* terrain = world.resolved_terrain_grid();
  const std::int32_t frame = static_cast<std::int32_t>(world.session.binary_frame);
  // One host serves all the arming and null-destination steps below.
  WorldNullDestination null_host(world, rules, services);
  const auto follow_ups = [&]() { return frame_hosts::apply_pending_follow_ups(world, inputs); };

  // Admission.
  {
    const GameEntity* e = store.get(actor);
    // The only place where a missing unit is an ordinary answer; past admission actor_of() treats
    // it as a broken invariant.
    if (e == nullptr) return false;
    if (!admitted(*e, resolve_type(world, rules, *e)) || e->death.dying) return false;
  }
  GameEntity* e = &actor_of(world, actor);

  // An unchanged destination stays unless the latch forces it through.
  if (e->navigation.nav_com && requested && same_target(*e->navigation.nav_com, *requested, terrain) &&
      !e->seldom->setter_force_reassign) {
    // Leaves path, timers and radio contacts alone, so repeating an order does not restart the
    // move.
    return true;
  }
  // An off-map cell from a command never becomes a NavCom.
  if (navigation_intake::refuse_off_map_target(world, actor, requested)) return false;
  // Cleared only after the off-map refusal, so an order turned away there leaves the latch set for
  // the next one.
  e->seldom->setter_force_reassign = false;

  // A deployed unit refuses, unless a lifter holds it.
  if (e->is_deployed()) {
    const auto* leaf = std::get_if<mission::leaf::UnitMissionLeaf>(&e->mission_leaf);
    // The exception needs both a non-zero `deployed` in the unit's mission leaf and a lift source.
    // Without them the unit also loses the NavCom it already had, not just the new order.
    if (!(leaf != nullptr && leaf->deployed != 0 && e->lift->source)) {
      e->names_unread = true;
      e->navigation.clear_nav_com_aux();
      e->navigation.nav_com.reset();
      return false;
    }
  }

  const rules::object_type::ObjectType* type = resolve_type(world, rules, *e);
  const bool harvester = type != nullptr && type->building_services.harvester;

  // Passenger contact release.
  const auto* requested_object = requested ? std::get_if<NavTargetRef::Object>(&requested->value) : nullptr;
  // Applies only to a stored object as target. Example: a transport whose first contact is an
  // infantryman is sent to a building not among its contacts, so it signs off from the infantryman
  // first. An order to a cell leaves the contact alone.
  if (requested_object != nullptr && store.contains(requested_object->id)) {
    const auto first = first_contact(*e);
    const GameEntity* passenger = first ? store.get(*first) : nullptr;
    if (passenger != nullptr && !in_contacts(*e, requested_object->id) && type != nullptr &&
        type->transport.passengers >= 1 && passenger->category == EntityCategory::Infantry) {
      services.transmit_to_contact(actor, kOverAndOut);
      e = &actor_of(world, actor);
    }
  }

  // Carryall release.
  if (e->seldom->tether.partner && e->mission.current_or_queued() == kSleep) {
    if (const auto first = first_contact(*e); first && services.is_carryall(*first)) {
      // The carryall loses its own destination before it is told to release the unit, and an error
      // there stops the order before any message is sent.
      if (auto released = services.assign_aircraft_destination(*first, std::nullopt); !released) {
        return std::unexpected(released.error());
      }
      services.transmit_to_contact(actor, kCarryallRelease);
      // Comes after the release message because both go to the unit's current contact, which this
      // one gives up.
      services.transmit_to_contact(actor, kOverAndOut);
      e = &actor_of(world, actor);
    }
  }

  // Read after the two releases above, so a contact given up there no longer counts. Enter may be
  // either the current or the queued mission.
  const bool entering =
      (e->mission.queued == kEnter || e->mission.current_or_queued() == kEnter) && !has_live_contact(*e);

  // Happens for orders that are refused further down too: from here on the old path is no longer
  // followed.
  movement::movement_commands::clear_destination_path_head(*e);
  services.clear_unload_anim_for_destination(actor);
  e = &actor_of(world, actor);

  // Classification.
  std::optional<NavTargetRef> destination = requested;
  Classified noted;
  bool compare_after_reply = false;
  bool entry_exchange = false;
  // Turns the order into a pending entry: the target is noted, the archive target dropped and an
  // empty destination passed on to the later steps.
  const auto enter_instead = [&](std::uint64_t target) {
    GameEntity& a = actor_of(world, actor);
    a.pending_entry.id = target;
    set_archive_target(a, std::nullopt);
    destination.reset();
  };
  // Null for a cell, for no request and for an object no longer stored; none of these is
  // classified, so `noted` keeps its defaults.
  const GameEntity* target = requested_object != nullptr ? store.get(requested_object->id) : nullptr;
  if (target != nullptr && target->category == EntityCategory::Unit) {
    if (entering) enter_instead(target->stable_id);
  } else if (target != nullptr && target->category == EntityCategory::Structure) {
    const rules::object_type::ObjectType* btype = resolve_type(world, rules, *target);
    const bool repair = btype != nullptr && btype->behaviour.unit_repair;
    const bool unload = btype != nullptr && btype->building_services.dock_unload;
    const bool bunker = btype != nullptr && btype->behaviour.bunker;
    // A tunnel makes a building absorb units only under rules that read the Onyx Way extension.
    const bool absorbs = btype != nullptr && (btype->transport.unit_absorb ||
                                              (rules.reads_onyx_way && btype->building_type_ext().tunnel.has_value()));
    noted.building = target->stable_id;
    noted.bunker = bunker;
    // UnitRepair wins: with DockUnload as well the class is still 1. DockUnload or Bunker without
    // UnitRepair gives 0, none of the three gives 2.
    noted.dock = repair ? kRepairDock : (unload || bunker) ? kUnloadDock : kNotDockable;
    // True for DockUnload, with or without UnitRepair or Bunker; false for UnitRepair without
    // DockUnload and for Bunker alone. It is also true for a building with none of them, but that
    // one never reaches the entry exchange.
    compare_after_reply = (!repair || unload) && !(bunker && !repair && !unload);
    if (absorbs) {
      noted.handshake = noted.dock != kNotDockable;
      // An absorbing building gets no entry exchange; an entering unit is noted as pending
      // instead.
      if (entering) enter_instead(target->stable_id);
    } else if (noted.dock != kNotDockable) {
      noted.handshake = true;
      entry_exchange = entering;
    }
  }

  // Entry exchange with a dockable building.
  if (entry_exchange) {
    const std::uint64_t building = *noted.building;
    // An occupied building is not asked at all. The branches below only decide whether the unit
    // waits, remembers the building or gives up.
    if (building_has_live_contact(store, building)) {
      if (noted.bunker) {
        services.transmit_to_contact(actor, kOverAndOut);
        destination.reset();
      } else {
        // Keeps the building in mind while the destination stays, so a unit bound for an occupied
        // unloading dock still drives towards it.
        set_archive_target(actor_of(world, actor), building);
      }
      // A separate test, not an else: a building with both UnitRepair and Bunker runs the bunker
      // branch and this one. The destination is cleared whether or not the unit needs service.
      if (noted.dock == kRepairDock) {
        GameEntity& a = actor_of(world, actor);
        if (needs_service(a, type)) {
          a.pending_entry.id = building;
        } else {
          services.transmit_to_contact(actor, kOverAndOut);
        }
        destination.reset();
      }
    } else {
      // Saved before the message because the exchange itself may give the unit a new NavCom. If it
      // differs afterwards, it replaces the requested destination; if it was cleared, the
      // destination becomes empty.
      const std::optional<NavTargetRef> remembered = actor_of(world, actor).navigation.nav_com;
      const std::uint8_t reply = services.transmit(actor, building, kDockingRequest);
      if (reply == kYes) {
        if (compare_after_reply) {
          const std::optional<NavTargetRef> after = actor_of(world, actor).navigation.nav_com;
          if (after != remembered) destination = after;
        }
      } else {
        // The destination is kept here, so the handshake below can still try the building. Only a
        // repair dock is remembered as archive target.
        services.transmit_to_contact(actor, kOverAndOut);
        if (noted.dock == kRepairDock) set_archive_target(actor_of(world, actor), building);
      }
    }
  }

  // Burrowing adjustment.
  auto adjusted = services.burrowing_setter_destination(actor, destination, reset_queue);
  if (!adjusted) {
    return std::unexpected(frame_error::FrameAdvanceError{
        fmt::format("Unit {} burrowing destination: {}", actor, adjusted.error().message()), world.session.tick, actor,
        world.session.binary_frame});
  }
  // The service has the last word and may return another target or none, so the request must not
  // be read as the destination from here on.
  destination = adjusted->target;
  // Queued legs belong to the old route and are dropped when nothing is left to drive to or the
  // unit is going to burrow.
  if (!destination || adjusted->burrow) null_host.clear_nav_queue(actor);

  // A surfacing tunneller keeps the destination queued and drives to its
  // own cell first.
  if (reset_queue && destination) {
    GameEntity& a = actor_of(world, actor);
    const auto* tunnel = a.locomotor ? a.locomotor->tunnel_runtime() : nullptr;
    using locomotion::tunnel_movement::TunnelState;
    if (tunnel != nullptr && (tunnel->state == TunnelState::PreDigOut || tunnel->state == TunnelState::DiggingOut)) {
      // Pushed before `destination` is overwritten, and to the front, so the real target is the
      // next leg once the unit has reached its own cell.
      movement::navcom::push_nav_queue_front(a, *destination);
      const auto at = movement::ground_pose::object_location(
          {.position = a.position, .on_bridge = a.on_bridge.value, .category = map::entities::EntityCategory::Unit},
          terrain);
      // There are 256 leptons to a cell: a unit at x 2690, y 1300 is sent to cell (10, 5).
      destination = NavTargetRef::cell(static_cast<std::uint16_t>(at.x / 256), static_cast<std::uint16_t>(at.y / 256));
    }
  }

  // Handshake.
  bool accepted = false;
  // Needed beside `destination`, which a refusing bunker leaves filled; the flag is what sends the
  // order to the refusal path.
  bool bunker_refused = false;
  // An unloading dock that is not a bunker skips the handshake and is left to the dock arming
  // below.
  if (noted.handshake && noted.building && !(noted.dock == kUnloadDock && !noted.bunker)) {
    const std::uint64_t building = *noted.building;
    if (noted.dock == kRepairDock) {
      if (building_busy(store, building, actor)) {
        // If an earlier step has emptied the destination, the archive target is cleared instead of
        // naming the busy building.
        set_archive_target(actor_of(world, actor), destination ? std::optional(building) : std::nullopt);
      } else if (services.transmit(actor, building, kHello) == kYes) {
        // The docking request goes out only after a yes to Hello. If it is refused, the contact is
        // ended and the order falls to the refusal path; a refused Hello leaves the destination as
        // it was, with `accepted` still false.
        if (services.transmit_to_contact(actor, kDockingRequest) == kYes) {
          accepted = true;
        } else {
          services.transmit_to_contact(actor, kOverAndOut);
          destination.reset();
        }
      }
    }
    // Not an else of the repair case: a building with both UnitRepair and Bunker can go through a
    // second handshake here.
    if (noted.bunker && !building_busy(store, building, actor) && services.transmit(actor, building, kHello) == kYes) {
      if (services.transmit_to_contact(actor, kDockingRequest) == kYes) {
        accepted = true;
      } else {
        services.transmit_to_contact(actor, kOverAndOut);
        bunker_refused = true;
      }
    }
  }

  const bool teleporter = track_path::teleporter_unit(actor_of(world, actor), type);
  if (destination && !bunker_refused) {
    // Main arming.
    bool teleported = false;
    if (teleporter) {
      const auto* cell = std::get_if<NavTargetRef::Cell>(&destination->value);
      // An object destination is passed as no cell. The answer decides whether the unit teleports
      // instead of using its locomotor's own move.
      teleported = track_path::unit_teleporter_arm(
          store, null_host, actor, cell ? std::optional<track_path::Cell>({cell->rx, cell->ry}) : std::nullopt);
    }
    if (auto applied = follow_ups(); !applied) return std::unexpected(applied.error());
    services.unit_tunnel_arm(actor, *destination);
    // A building that accepted the handshake has already arranged the approach, so the factory
    // exit and dock arming would only redirect the unit.
    if (!accepted) {
      const auto exit = track_path::unit_factory_exit_arm(store, null_host, actor, destination);
      // When the factory exit takes over, the order ends here with true and no move is started;
      // the target it answers, if any, goes to the navigation list.
      if (exit.took_over) {
        if (exit.answer) {
          services.queue_navigation_list(actor, *exit.answer);
          if (auto applied = follow_ups(); !applied) return std::unexpected(applied.error());
        }
        return true;
      }
      const auto* object = std::get_if<NavTargetRef::Object>(&destination->value);
      const GameEntity* dock = object != nullptr ? store.get(object->id) : nullptr;
      if (dock != nullptr && dock->category == EntityCategory::Structure) {
        const auto answer = track_path::unit_dock_arm(store, null_host, actor, object->id, destination);
        // Code 1 with a cell replaces the building by that cell, and code 0 keeps the building as
        // the target. Anything else, code 1 without a cell included, ends in a null destination.
        if (answer.code == 1 && answer.cell) {
          destination = NavTargetRef::cell(static_cast<std::uint16_t>(answer.cell->first),
                                           static_cast<std::uint16_t>(answer.cell->second));
        } else if (answer.code != 0) {
          track_path::unit_destination_power_on(store, null_host, actor);
          null_host.foot_null_destination(actor);
          if (auto applied = follow_ups(); !applied) return std::unexpected(applied.error());
          return true;
        }
      }
    }
    track_path::unit_destination_power_on(store, null_host, actor);

    // Start and move-to.
    FootDestination foot(services);
    const bool began = movement::navcom::begin_foot_destination(store, foot, actor, true);
    if (auto applied = follow_ups(); !applied) return std::unexpected(applied.error());
    // The unit does not move, yet what was done before stays done: released contacts, the cleared
    // path head and the power-on are not undone.
    if (!began) {
      if (noted.bunker) actor_of(world, actor).navigation.path_replay.clear_live_head();
      return false;
    }
    std::optional<DriveCoord> coordinate;
    // A teleported unit gets no coordinate. The branches below rely on this: they must test
    // `teleported` before the locomotor switch, whose cases dereference the coordinate.
    if (!teleported) {
      auto found = navigation_target_coordinate(world, *destination, actor, services);
      if (!found) {
        util::invariant_failed(fmt::format("Unit destination for {}: {}", actor, found.error().message()));
      }
      coordinate = *found;
    }
    GameEntity& a = actor_of(world, actor);
    bool result = false;
    const bool jumpjet =
        a.locomotor && a.locomotor->kind == LocomotorKind::Jumpjet && a.locomotor->jumpjet_runtime() != nullptr;
    if (jumpjet && !teleported) {
      if (!coordinate) util::invariant_failed("captured destination +4C");
      // A jumpjet that is unpowered or warping, or a world without terrain, publishes no NavCom
      // here and answers false.
      if (a.locomotor->powered && !movement::locomotor_owner::owner_is_warping(a) && terrain != nullptr) {
        movement::navcom::publish_nav_com(a, *destination);
        // Only the answer 2 counts as not taken.
        result = services.jumpjet_move_to(actor, *coordinate) != 2;
      }
    } else if (teleported) {
      movement::navcom::publish_nav_com(a, *destination);
      result = true;
    } else if (a.locomotor) {
      switch (a.locomotor->kind) {
        case LocomotorKind::Drive:
        case LocomotorKind::Hover:
        case LocomotorKind::Walk:
        case LocomotorKind::Ship:
        case LocomotorKind::Mech: {
          if (!coordinate) util::invariant_failed("accepted Move_To captures target +4C");
          MoveTo move_to(store, services);
          // The result is true whatever this answers; it decides only whether the hover path step
          // runs. A failure of that step is logged and does not fail the order.
          if (movement::movement_commands::ground_foot_move_to(store, move_to, terrain, frame, actor, *destination,
                                                               *coordinate)) {
            if (const auto error = services.hover_move_to_path_step(actor)) {
              util::log::warn(kLogTarget, "Unit Hover MoveTo {}: {}", actor, *error);
            }
          }
          result = true;
          break;
        }
        case LocomotorKind::Teleport: {
          movement::navcom::publish_nav_com(a, *destination);
          auto moved = services.teleport_move_to(actor, *coordinate, harvester);
          // Applied before `moved` is looked at, so follow-ups the attempt queued also run when it
          // failed. The failure itself is only logged and leaves the result false.
          if (auto applied = follow_ups(); !applied) return std::unexpected(applied.error());
          if (moved) {
            result = *moved;
          } else {
            util::log::debug(kLogTarget, "Unit Teleport MoveTo {}: {}", actor, moved.error().message());
          }
          break;
        }
        case LocomotorKind::Tunnel:
          movement::navcom::publish_nav_com(a, *destination);
          services.tunnel_move_to(actor, *coordinate);
          result = true;
          break;
        default:
          break;
      }
    }
    // Fetched again because the move calls above may have changed the record.
    GameEntity& after = actor_of(world, actor);
    auto& runtime = after.navigation.path_runtime;
    // Both timers restart from this frame even if the result is false: the movement timer with
    // length 0, the blocked timer with the rules' blockage delay.
    runtime.movement_timer = timer::CdTimer::started(frame, 0);
    runtime.blocked_timer = timer::CdTimer::started(frame, rules.general.blockage_path_delay);
    runtime.path_blocked = false;
    if (noted.bunker) after.navigation.path_replay.clear_live_head();
    return result;
  }

  // Refusal: no destination is left.
  if (teleporter) {
    // The teleporter step is also told that there is no destination, so it does not act on an
    // earlier one.
    track_path::unit_teleporter_arm(store, null_host, actor, std::nullopt);
    if (auto applied = follow_ups(); !applied) return std::unexpected(applied.error());
  }
  // A factory exit that takes over ends the order before the null destination is assigned. It is
  // not asked once a handshake has been accepted.
  if (!accepted && track_path::unit_factory_exit_arm(store, null_host, actor, std::nullopt).took_over) return true;
  track_path::unit_destination_power_on(store, null_host, actor);
  null_host.foot_null_destination(actor);
  if (auto applied = follow_ups(); !applied) return std::unexpected(applied.error());
  // True although the unit ends without a destination: the order was handled, not turned away.
  return true;
}

// Goes straight to the null destination with no admission test. It applies no follow-ups, so the
// caller has to do that next.
void assign_null_destination(Simulation& world, std::uint64_t actor, const rules::ruleset::RuleSet& rules,
                             world_null_destination::NullDestinationServices& services) {
  WorldNullDestination host(world, rules, services);
  track_path::assign_null_destination(world.substrate.store, host, actor);
}

util::Result<DriveCoord> navigation_target_coordinate(const Simulation& world, const NavTargetRef& target,
                                                      std::optional<std::uint64_t> actor,
                                                      movement::foot_coordinate::NavCoordinateHost& host) {
  const auto* terrain = world.resolved_terrain_grid();
  if (terrain == nullptr) {
    // Without terrain the lookup still runs, only with no cell query to consult.
    return movement::foot_coordinate::nav_target_coordinate(target, world.substrate.store, nullptr, host, actor);
  }
  const auto query = NativeCellQuery::canonical(*terrain);
  // `query` lives on this stack frame, so the pointer is good only for the length of this call.
  return movement::foot_coordinate::nav_target_coordinate(target, world.substrate.store, &query, host, actor);
}

util::Result<DriveCoord> foot_navigation_coordinate(const Simulation& world, std::uint64_t actor) {
  return movement::foot_coordinate::foot_navigation_coordinate(world.substrate.store, world.resolved_terrain_grid(),
                                                               actor);
}

}  // namespace sim::world::unit_destination
