/*
 * Gives infantry a new destination and finds infantry a free spot inside a cell. An order is first
 * checked against the actor's type, locomotor, owner and current action. The actor may then be
 * stopped, stood up or made to ask by radio for entry, and only after that is the move handed to
 * the teleport, jumpjet or ground path. The small host classes let the shared movement code read
 * the world and its services without knowing either. Services and their follow-ups can change or
 * remove the actor, so it is looked up again by id after them rather than kept by pointer.
 */
#include "sim/world_movers/infantry_destination.h"

#include "sim/world/world_reads.h"

#include <variant>

#include "map/resolved_terrain/native_cell_query.h"
#include "rules/object_type/category.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/navcom.h"
#include "sim/movement/foot_coordinate.h"
#include "sim/movement/motion_query.h"
#include "sim/movement/movement_commands.h"
#include "sim/rng/sim_rng.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/navigation_intake.h"
#include "util/lepton.h"
#include "util/panic.h"

namespace sim::world::infantry_destination {

namespace {

using game_entity::GameEntity;
using map::entities::EntityCategory;
using map::resolved_terrain::native_cell::NativeCellQuery;
using movement::scatter::Moving;
using movement::scatter_cell::ScatterSource;
using rules::locomotor_type::LocomotorKind;

constexpr std::int32_t kMissionAttack = 1;

ScatterSource source_of(const DriveCoord& c) { return {c.x, c.y, c.z}; }

using world_reads::frame_of;

// Empty when the object's mission leaf is not the infantry one, so callers can tell "no action
// state" from an action number.
std::optional<std::int32_t> infantry_doing(const GameEntity& object) {
  const auto* leaf = std::get_if<mission::leaf::InfantryMissionLeaf>(&object.mission_leaf);
  if (leaf == nullptr) return std::nullopt;
  return leaf->doing;
}

// Coordinates of object targets that the world answers from its store.
class WorldNavCoordinateHost final : public movement::foot_coordinate::NavCoordinateHost {
 public:
  // Holds references only, so the world and the services must outlive the host; it is built on the
  // stack for a single query.
  WorldNavCoordinateHost(const Simulation& world, InfantryDestinationServices& services)
      : world_(world), services_(services) {}
  std::optional<DriveCoord> target_get_coords(std::uint64_t id) override {
    return services_.target_get_coords(world_, id);
  }
  util::Result<DriveCoord> structure_navigation_coordinate(const GameEntity& building,
                                                           std::optional<std::uint64_t> requester) override {
    return services_.structure_navigation_coordinate(world_, building, requester);
  }

 private:
  const Simulation& world_;
  InfantryDestinationServices& services_;
};

// Passes the two questions of the shared ground move on to the services. It needs the world
// mutable because a hover move may change it, unlike the coordinate host above.
class WorldMoveToHost final : public movement::movement_commands::MoveToHost {
 public:
  WorldMoveToHost(Simulation& world, InfantryDestinationServices& services) : world_(world), services_(services) {}
  std::uint8_t hover_move_to(std::uint64_t id, const DriveCoord& destination) override {
    return services_.hover_move_to(world_, id, destination);
  }
  bool owner_is_warping(std::uint64_t id) override { return services_.owner_is_warping(world_, id); }

 private:
  Simulation& world_;
  InfantryDestinationServices& services_;
};

// Starts path timing afresh for a new destination: the movement timer gets zero length from this
// frame, while the blocked timer gets the full blockage delay of the rules. Without this, a
// blocked state left from the previous path would carry over to the new one.
void reset_foot_path_runtime(GameEntity& object, const FrameInputs& inputs, std::int32_t frame) {
  auto& runtime = object.navigation.path_runtime;
  runtime.movement_timer = timer::CdTimer::started(frame, 0);
  runtime.blocked_timer = timer::CdTimer::started(frame, inputs.rules.general.blockage_path_delay);
  runtime.path_blocked = false;
}

// A radio contact is live while the object it names is stored.
std::optional<std::uint64_t> first_live_contact(const Simulation& world, const GameEntity& object) {
  // Slots are searched in order, and both empty slots and ids no longer stored are passed over.
  // The object must have its radio contact record, since it is read without a check.
  for (const auto& slot : object.seldom->radio_contacts->slots) {
    if (slot && world.substrate.store.get(*slot) != nullptr) return *slot;
  }
  return std::nullopt;
}

// Gives a null destination and applies its follow-ups.
util::Result<bool> null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                    InfantryDestinationServices& services) {
  services.foot_null_destination(world, inputs, id);
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied)
    return std::unexpected(std::move(applied.error()));
  // True means the order was dealt with, the same answer as for a destination that was set, so the
  // caller cannot tell the two apart by the result.
  return true;
}

}  // namespace

bool same_target(const Simulation& world, const std::optional<NavTargetRef>& current, const NavTargetRef& target) {
  // An actor without a current target matches nothing, so its first order is never taken for a
  // repeated one.
  if (!current) return false;
  const auto* grid = world.resolved_terrain ? &*world.resolved_terrain : nullptr;
  return current->same_pointer(target, grid);
}

util::Result<DriveCoord> target_coordinate(const Simulation& world, InfantryDestinationServices& services,
                                           const NavTargetRef& target, std::optional<std::uint64_t> requester) {
  WorldNavCoordinateHost host(world, services);
  // Without a terrain grid there is no cell query to build, so a null one is passed and the callee
  // decides which targets it can still answer.
  if (!world.resolved_terrain) {
    return movement::foot_coordinate::nav_target_coordinate(target, world.substrate.store, nullptr, host, requester);
  }
  const auto query = NativeCellQuery::canonical(*world.resolved_terrain);
  return movement::foot_coordinate::nav_target_coordinate(target, world.substrate.store, &query, host, requester);
}

// --- The destination checks -------------------------------------------------

std::optional<movement::infantry_scatter::DestinationFacts> WorldDestinationHost::destination_facts(
    std::uint64_t id) const {
  // No facts at all when the actor is not stored or its type does not resolve; a missing
  // locomotor, by contrast, still yields facts, with the teleport flag false.
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr || world_reads::type_of(world_, inputs_.rules, id) == nullptr) return std::nullopt;
  const auto* active = object->locomotor ? &*object->locomotor : nullptr;
  movement::infantry_scatter::DestinationFacts facts;
  facts.receiver =
      movement::infantry_scatter::infantry_setter_receiver(object->category == EntityCategory::Infantry, true, active);
  facts.infantry_runtime = object->infantry.has_value();
  facts.doing = infantry_doing(*object);
  facts.owner_human = services_.owner_human(world_, inputs_, id);
  facts.teleport_locomotor = active != nullptr && active->kind == LocomotorKind::Teleport;
  return facts;
}

util::Result<ScatterSource> WorldDestinationHost::nav_target_coordinate(const NavTargetRef& target) const {
  // Asks without a requester, whereas the assignment itself passes the actor's id, so an answer
  // that depends on who asks can differ between the two.
  auto coordinate = target_coordinate(world_, services_, target, std::nullopt);
  if (!coordinate) return std::unexpected(std::move(coordinate.error()));
  return source_of(*coordinate);
}

bool WorldDestinationHost::has_map_cells() const { return world_.resolved_terrain.has_value(); }

std::optional<std::int32_t> WorldDestinationHost::cell_overlay(CellXy cell) const {
  return services_.cell_overlay(world_, cell);
}

bool WorldDestinationHost::has_overlay_registry() const { return services_.has_overlay_registry(world_); }

std::uint32_t WorldDestinationHost::overlay_flags(std::int32_t overlay) const {
  return services_.overlay_flags(world_, overlay);
}

Moving WorldDestinationHost::is_moving(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr) return Moving::NoLocomotor;
  // The cast relies on the enumerators of Moving having the same numbers as the results of
  // motion_query::is_moving; change them together.
  return static_cast<Moving>(movement::motion_query::is_moving(*object));
}

std::optional<std::int32_t> WorldDestinationHost::cell_passability(std::uint64_t id, CellXy cell,
                                                                   std::uint8_t class_byte) const {
  // The service is only asked about a stored actor; an unknown id gives no value instead of a
  // passability number.
  if (world_.substrate.store.get(id) == nullptr) return std::nullopt;
  return services_.cell_passability(world_, id, cell, class_byte);
}

std::optional<ScatterSource> WorldDestinationHost::coordinate(std::uint64_t id) const {
  const GameEntity* object = world_.substrate.store.get(id);
  if (object == nullptr) return std::nullopt;
  return source_of(movement::foot_coordinate::current_coordinate(*object));
}

// --- Assigning a destination ------------------------------------------------

util::Result<bool> assign_infantry_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                               const NavTargetRef& target, InfantryDestinationServices& services) {
  // True means the order was handled, even where the actor does not move, as when a deployed
  // human-owned infantryman ignores it. False means it was not taken on: wrong category,
  // unsuitable locomotor, off-map target, or an actor gone once the destination had begun. Errors
  // report missing data or a failed step.
  auto& store = world.substrate.store;
  const GameEntity* object = store.get(id);
  if (object == nullptr) return util::fail("Infantry destination lost actor");
  const rules::object_type::ObjectType* type = world_reads::type_of(world, inputs.rules, id);
  if (type == nullptr) return util::fail("Infantry destination requires type");
  if (object->category != EntityCategory::Infantry || !object->locomotor ||
      !movement::infantry_scatter::receiver_locomotor(*object->locomotor)) {
    return false;
  }
  // An off-map cell from a command never becomes a NavCom.
  if (navigation_intake::refuse_off_map_target(world, id, target)) return false;
  const bool human = services.owner_human(world, inputs, id);
  // Only human-owned actors are held back by a deployed action; for other owners the same action
  // does not end the assignment here.
  if (const auto doing = infantry_doing(*object);
      human && doing && movement::infantry_scatter::deployed_doing(*doing)) {
    return true;
  }
  const bool jumpjet = type->movement.jump_jet;
  if (jumpjet) {
    // A target whose coordinate cannot be found lies in no cell.
    const auto at = target_coordinate(world, services, target, id);
    const std::optional<ScatterSource> where = at ? std::optional(source_of(*at)) : std::nullopt;
    const movement::infantry_scatter::OwnCellObject own{
        source_of(movement::foot_coordinate::current_coordinate(*object))};
    // Leaves before the driver is stopped or the NavCom touched, so a jumpjet ordered to the cell
    // it is already in keeps its current state.
    if (movement::infantry_scatter::jumpjet_destination_in_own_cell(where, own)) return true;
  }
  const WorldDestinationHost checks(world, inputs, services);
  // Has to come before the steps below that stop the driver, stand the actor up and clear its
  // path; a failure here then leaves no half-made change of destination.
  if (!movement::infantry_scatter::infantry_destination_inputs_available(checks, id, target)) {
    return util::fail("Infantry destination requires available class inputs");
  }
  const bool stand_up_allowed = human && !type->combat.fraidycat && !type->behaviour.cyborg;

  // Only a definite "moving" enters this block; the other answers of is_moving, such as that for a
  // missing locomotor, go straight on.
  if (movement::motion_query::is_moving(*object) == movement::motion_query::kTrue) {
    const auto clear = movement::infantry_scatter::infantry_destination_current_cell_clear(
        checks, id, static_cast<std::uint8_t>(type->movement.speed_type));
    if (!clear) return std::unexpected(std::move(clear.error()));
    // The driver is stopped only when the actor's present cell is clear. Otherwise it stays in
    // motion while the new destination is being set.
    if (*clear) {
      object = store.get(id);
      if (object == nullptr) util::invariant_failed("the moving infantryman is stored while its destination changes");
      // Repeating an attack order on the same target must not halt the approach: with mission 1
      // and a NavCom equal to the target, Stop_Driver is skipped. With another mission or target
      // it runs, and for a moving jumpjet on a clear cell it always runs.
      const bool keeps_attack = !jumpjet && object->mission.current == kMissionAttack &&
                                same_target(world, object->navigation.nav_com, target);
      if (!keeps_attack) {
        auto stopped = services.stop_driver(world, inputs, id);
        // Follow-ups are applied before the result of the stop is examined, so those queued by a
        // failed stop still take effect. If both fail, the follow-up error is the one returned.
        if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied) {
          return std::unexpected(std::move(applied.error()));
        }
        if (!stopped) return std::unexpected(std::move(stopped.error()));
      }
    }
  }

  object = store.get(id);
  if (object == nullptr) return util::fail("destination lost infantry after Stop_Driver");
  // Compares with the old NavCom, so this must run before the new destination is published. A
  // first order leaves a prone actor prone; ordering the same target again makes it stand up, if
  // its owner and type allow that.
  if (stand_up_allowed && same_target(world, object->navigation.nav_com, target) && object->infantry &&
      object->infantry->is_prone) {
    auto stood = services.do_action(world, inputs, id, kDoUp, false, false);
    if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied)
      return std::unexpected(std::move(applied.error()));
    if (!stood) return std::unexpected(std::move(stood.error()));
  }

  GameEntity* writable = store.get_mut(id);
  if (writable == nullptr) return util::fail("destination lost infantry after DoAction");
  // Read before the path head is cleared and before any radio message, because the radio exchange
  // below can itself create a contact.
  const bool entering = movement::movement_commands::enter_without_contact(*writable);
  movement::movement_commands::clear_destination_path_head(*writable);

  // Only a living object can be asked for entry; a cell target, or an object already gone, is
  // treated as a plain destination.
  if (const auto* named = std::get_if<components::NavObject>(&target.value); named != nullptr && entering) {
    const GameEntity* entered = store.get(named->id);
    if (entered != nullptr && entered->is_object_alive()) {
      // Taken ends the order with no destination set, as the contact has taken charge. Wait clears
      // the destination, the target being remembered as the pending entry. NotArmed goes on to the
      // ordinary move.
      switch (infantry_enter_radio_arm(world, inputs, id, named->id, services)) {
        case EntryArm::Taken:
          return true;
        case EntryArm::Wait:
          return null_destination(world, inputs, id, services);
        case EntryArm::NotArmed:
          break;
      }
    }
  }

  // A jumpjet may be sent somewhere other than the ordered target, so the steps from here on must
  // use this copy and not the parameter.
  NavTargetRef destination = target;
  if (jumpjet) {
    auto prepared = services.prepare_jumpjet_destination(world, inputs, id, target, type->movement.hover_attack);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    // An empty answer is not an error: no suitable place was prepared, and the actor's destination
    // is cleared instead.
    if (!*prepared) return null_destination(world, inputs, id, services);
    destination = **prepared;
  }

  const bool begun = services.begin_foot_destination(world, inputs, id, destination);
  if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied)
    return std::unexpected(std::move(applied.error()));
  // A refusal by the foot step still counts as a handled order, so no locomotor is given a move.
  if (!begun) return true;

  writable = store.get_mut(id);
  if (writable == nullptr || !writable->locomotor) return false;
  // Read once, so that the move and the timers reset after it work from the same frame.
  const std::int32_t frame = frame_of(world);
  switch (writable->locomotor->kind) {
    case LocomotorKind::Teleport: {
      // The NavCom is published before the move, so the teleport step and its follow-ups already
      // see the new destination.
      movement::navcom::publish_nav_com(*writable, destination);
      const auto coordinate = target_coordinate(world, services, destination, id);
      if (!coordinate) return std::unexpected(coordinate.error());
      const auto moved = services.teleport_move_to(world, inputs, id, *coordinate);
      if (!moved) return std::unexpected(moved.error());
      if (auto applied = world_reads::apply_follow_ups(world, inputs); !applied)
        return std::unexpected(std::move(applied.error()));
      writable = store.get_mut(id);
      if (writable == nullptr) util::invariant_failed("the teleporting infantryman is stored after its move");
      reset_foot_path_runtime(*writable, inputs, frame);
      return *moved;
    }
    case LocomotorKind::Jumpjet:
      // Returns the service's answer directly; the path timers are not reset here as they are for
      // the teleport and ground cases.
      return services.jumpjet_foot_destination(world, inputs, id, destination);
    default:
      break;
  }
  const auto coordinate = target_coordinate(world, services, destination, id);
  if (!coordinate) return std::unexpected(coordinate.error());
  WorldMoveToHost move_to(world, services);
  const auto* terrain = world.resolved_terrain ? &*world.resolved_terrain : nullptr;
  // A true answer calls for one more step, the hover path step, which needs the whole world and so
  // cannot run inside the shared ground move.
  if (movement::movement_commands::ground_foot_move_to(store, move_to, terrain, frame, id, destination, *coordinate)) {
    if (auto stepped = services.hover_move_to_path_step(world, inputs, id); !stepped) {
      return std::unexpected(std::move(stepped.error()));
    }
  }
  // The actor may be gone after the hover step; that is accepted here, and the order still counts
  // as handled.
  if (GameEntity* after = store.get_mut(id)) reset_foot_path_runtime(*after, inputs, frame);
  return true;
}

// --- Arming an entry by radio -----------------------------------------------

EntryArm infantry_enter_radio_arm(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::uint64_t target,
                                  InfantryDestinationServices& services) {
  auto& store = world.substrate.store;
  // A target that already has a live contact is not called at all. Infantry and aircraft targets
  // are noted as the archive target and the actor walks on; for other categories the target
  // becomes the pending entry and the actor waits.
  if (const GameEntity* entered = store.get(target); entered != nullptr && first_live_contact(world, *entered)) {
    const EntityCategory category = entered->category;
    GameEntity* object = store.get_mut(id);
    if (object == nullptr) return EntryArm::NotArmed;
    object->names_unread = true;
    if (category == EntityCategory::Infantry || category == EntityCategory::Aircraft) {
      object->seldom->base_defense_response.archive_target = combat::attack_target::EntityTarget{target};
      return EntryArm::NotArmed;
    }
    object->pending_entry.id = target;
    // Cleared so that the actor does not hold a pending entry and an older archive target
    // together.
    object->seldom->base_defense_response.archive_target.reset();
    return EntryArm::Wait;
  }
  // Any reply but yes ends the attempt without a docking request, and the caller then sends the
  // actor to the target as an ordinary destination.
  if (services.transmit_radio(world, inputs, id, target, kRadioHello) != kRadioYes) return EntryArm::NotArmed;
  const GameEntity* object = store.get(id);
  // The contact is read back from the actor after the greeting instead of assuming the target,
  // because the request below goes to whatever its first live slot names.
  const std::optional<std::uint64_t> contact = object ? first_live_contact(world, *object) : std::nullopt;
  if (!contact) return EntryArm::NotArmed;
  // A plain yes keeps the contact and lets the actor walk there. A docking request sent back means
  // the contact takes over, so no destination is set. With any other reply the contact is ended
  // below and the actor walks on without it.
  switch (services.receive_radio(world, inputs, *contact, id, kRadioDockingRequest)) {
    case kRadioYes:
      return EntryArm::NotArmed;
    case kRadioDockingRequest:
      return EntryArm::Taken;
    default:
      break;
  }
  // The reply may have dropped the contact.
  object = store.get(id);
  if (const auto still = object ? first_live_contact(world, *object) : std::nullopt) {
    services.transmit_radio(world, inputs, id, *still, kRadioOverAndOut);
  }
  return EntryArm::NotArmed;
}

// --- Placement --------------------------------------------------------------

namespace {

movement::bump_crush::Placement place_in(const Simulation& world, rng::SimRng& generator,
                                         const movement::bump_crush::CrushHost& gates, occupancy::RawCell cell,
                                         movement::ground_pose::WorldXy position) {
  // Both placements below go through this one call, so they share the same flags and the same
  // random generator. Placement may draw from that generator, so adding, dropping or reordering
  // calls can change later random results.
  movement::bump_crush::PlacementWorld placement{world.substrate.raw_occupation, world.substrate.occupancy, gates,
                                                 generator};
  return movement::bump_crush::place_infantry_in_native_cell(placement, cell, false, position.x, position.y, false);
}

}  // namespace

util::Result<std::optional<DriveCoord>> place_infantry_spot_in_cell(
    const Simulation& world, rng::SimRng& generator, const movement::bump_crush::CrushHost& gates,
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, occupancy::RawCell cell,
    movement::ground_pose::WorldXy position) {
  if (terrain == nullptr) return util::fail("PlaceInfantryInCell requires map cells");
  const auto placed = place_in(world, generator, gates, cell, position);
  // No free spot is a successful, empty answer; errors are kept for missing terrain or an
  // unreadable height.
  if (!placed.found) return std::optional<DriveCoord>{};
  const auto query = NativeCellQuery::canonical(*terrain);
  // The height is that of the requested position, while x and y of the result come from the chosen
  // spot.
  const auto height = movement::ground_pose::query_ground_height(query, position);
  if (!height) return util::fail("{}", height.error().message());
  const auto offset = util::lepton::subcell_offset(placed.spot);
  const auto corner = [](std::uint16_t c, std::int32_t o) {
    // A cell is 256 leptons wide, so cell 10 with offset 128 gives 2688. The sum is done unsigned
    // so that a negative offset wraps to the right value without signed overflow: cell 2 with
    // offset -64 gives 448.
    return static_cast<std::int32_t>(std::uint32_t{c} * 256u + static_cast<std::uint32_t>(o));
  };
  return std::optional(DriveCoord{corner(cell.x, offset[0]), corner(cell.y, offset[1]), *height});
}

movement::bump_crush::Placement place_infantry_in_ground_cell(
    const Simulation& world, rng::SimRng& generator, const movement::bump_crush::CrushHost& gates,
    const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain, movement::ground_pose::WorldXy position) {
  // Fallback for a world without terrain: plain division by the cell width, so x 2700 lies in cell
  // 10. With terrain, the grid's own lookup replaces it.
  occupancy::RawCell cell = occupancy::RawCell::at(static_cast<std::uint16_t>(position.x / 256),
                                                   static_cast<std::uint16_t>(position.y / 256));
  if (terrain != nullptr) {
    const auto query = NativeCellQuery::canonical(*terrain);
    const auto identity = query.lookup_world(position.x, position.y);
    if (identity.is_dummy()) {
      // A position outside the real cells is still passed on, marked as off the map, so the
      // placement code and not this function decides the outcome.
      cell = occupancy::RawCell::off_map();
    } else {
      const auto [x, y] = query.coord(identity);
      cell = occupancy::RawCell::at(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    }
  }
  return place_in(world, generator, gates, cell, position);
}

}  // namespace sim::world::infantry_destination
