// The ground side of the wiring: lifted and dropped objects, the lift-end
// unload of a jumpjet, and the infantry arrival's building entry.

#include "sim/world_movers/movement_wiring/ground.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "sim/locomotion/jumpjet_orders.h"
#include "sim/object_pass/building_infiltration.h"
#include "sim/object_pass/building_scatter.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/dropped_objects.h"
#include "sim/world_movers/locomotor_lift_world.h"
#include "sim/world_movers/movement_wiring.h"
#include "sim/world_movers/movement_wiring/air.h"
#include "sim/world_movers/world_scatter.h"
#include "util/panic.h"

namespace sim::world::movement_wiring {

namespace {

// The lift-end unload's host: completing the Unload mission is the
// mission authority's.
class LiftEndHost final : public locomotion::jumpjet_movement::JumpjetOwnerHost {
 public:
  // World and inputs are stored because the host interface passes neither to its methods, only an
  // id and in one case a point.
  LiftEndHost(Simulation& world, FrameInputs& inputs, MovementNeighbours& neighbours)
      : world_(world), inputs_(inputs), neighbours_(neighbours) {}

  void complete_unload_by_jumpjet_move(std::uint64_t id) override {
    neighbours_.complete_unload_by_jumpjet_move(world_, inputs_, id);
  }
  // The host interface demands this method, but the lift-end unload is not expected to call it.
  // Reaching it is treated as a broken invariant and reported at once instead of being quietly
  // ignored.
  void release_raw_receiver_at(std::uint64_t, const DriveCoord&) override {
    util::invariant_failed("A jumpjet's lift-end unload releases no raw occupation");
  }

 private:
  Simulation& world_;
  FrameInputs& inputs_;
  MovementNeighbours& neighbours_;
};

// The forced scatter of the building entry, from no source; an
// infantryman moved when its destination or its place changed.
class ForcedScatter final : public building_scatter::InfantryScatter {
 public:
  // Inputs and neighbours are kept from construction because scatter() receives only the world and
  // the infantryman, while world_scatter needs both.
  ForcedScatter(FrameInputs& inputs, MovementNeighbours& neighbours) : inputs_(inputs), neighbours_(neighbours) {}

  // Works by comparison: it notes the destination and place, runs the world scatter, looks the
  // infantryman up again and reports whether either changed.
  util::Result<bool> scatter(Simulation& world, std::uint64_t infantry) override {
    const game_entity::GameEntity* before = world.substrate.store.get(infantry);
    // An id that is not in the store counts as not moved. It is not an error, so one missing
    // infantryman does not stop the building's scatter.
    if (before == nullptr) return false;
    // Both values are copied before the scatter runs. Reading them through the old pointer
    // afterwards would compare the entity with itself, or follow a pointer the scatter may have
    // made stale.
    const auto nav_com = before->navigation.nav_com;
    const auto position = before->position;
    // The empty optional stands for no source, and the true after it is the force flag. The
    // scatter's own success value is not used; the answer is worked out from the entity below.
    auto done = world_scatter::scatter(world, inputs_, infantry, std::nullopt, true, false, neighbours_.scatter(world));
    if (!done) return std::unexpected(done.error());
    // The entity is fetched again rather than reusing the first pointer, because the scatter is
    // free to change the store.
    const game_entity::GameEntity* after = world.substrate.store.get(infantry);
    // An infantryman gone from the store counts as moved. Otherwise one difference is enough: a
    // man still at his old position but with a new nav_com gives true, and one with both unchanged
    // gives false.
    return after == nullptr || after->navigation.nav_com != nav_com || !(after->position == position);
  }

 private:
  FrameInputs& inputs_;
  MovementNeighbours& neighbours_;
};

}  // namespace

// Lifted and dropped objects.

void WorldModuleServices::lifted_null_destination(std::uint64_t id) {
  // Uses the world held by the module services, as the caller passes only an id; the air services'
  // method of the same name does the same work on the world it is given.
  locomotor_lift_world::lifted_null_destination(world_.substrate, id);
}

void WorldAirServices::lifted_null_destination(Simulation& world, std::uint64_t id) {
  locomotor_lift_world::lifted_null_destination(world.substrate, id);
}

void WorldAirServices::jumpjet_lift_ends_unload(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  const game_entity::GameEntity* owner = world.substrate.store.get(id);
  // With no owner in the store there is nothing to unload, so the call ends without any effect or
  // report.
  if (owner == nullptr) return;
  LiftEndHost host(world, inputs, neighbours_);
  // The owner is handed over through a const pointer, so the unload reads it and makes its changes
  // through the host, which passes the mission's completion to the neighbours. The host lives only
  // for this call and must not be kept.
  locomotion::jumpjet_movement::jumpjet_lift_ends_unload(*owner, host);
}

// The dropped-object services are asked for afresh on each call instead of being stored, so no
// reference to them outlives the step.
StepResult<bool> WorldJumpjetServices::dropped_impact(Simulation& world, FrameInputs& inputs, std::uint64_t owner) {
  return dropped_objects::dropped_impact(world, inputs, owner, neighbours_.dropped_objects_services(world));
}

// Takes the same route as dropped_impact but has no value to return; success here says only that
// the step did not fail.
StepResult<> WorldJumpjetServices::dropped_sink(Simulation& world, FrameInputs& inputs, std::uint64_t owner) {
  return dropped_objects::dropped_sink(world, inputs, owner, neighbours_.dropped_objects_services(world));
}

// Pinned: release mode 1 is the release with the clear-target flag set; the
// holder's attack target is cleared with the hold.
StepResult<> WorldJumpjetServices::release_locomotor(Simulation& world, FrameInputs& inputs, std::uint64_t holder) {
  // The lift services are reached through the dropped-object services, the same chain the crush's
  // kill and kill record use below, so a release and a crush work on the same lift services.
  auto& lift = neighbours_.dropped_objects_services(world).lift(world);
  return locomotor_lift_world::release_locomotor(world, inputs, holder, true, lift);
}

// The crushed occupant of a cell arrival: its Crushed event and kill
// record, credited to the crusher.

StepResult<> WorldModuleServices::raise_crushed_event(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                                      std::uint64_t crusher) {
  // The event belongs to the dropped-object services themselves, whereas the two calls after it go
  // one level further, to their lift services.
  return neighbours_.dropped_objects_services(world).raise_crushed_event(world, inputs, victim, crusher);
}

StepResult<> WorldModuleServices::module_fatal_without_damage(Simulation& world, FrameInputs& inputs,
                                                              std::uint64_t victim) {
  // Only the victim is named here. The crusher is credited separately through record_kill, so a
  // caller that wants the credit has to make both calls.
  return neighbours_.dropped_objects_services(world).lift(world).module_fatal_without_damage(world, inputs, victim);
}

StepResult<> WorldModuleServices::record_kill(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                              std::uint64_t killer) {
  // The lift services take an optional killer that can be of more than one kind. A crush always
  // has an entity behind it, so the id is wrapped as an EntityKiller and the optional is never
  // empty on this path.
  const std::optional<locomotor_lift_world::Killer> credited = locomotor_lift_world::EntityKiller{killer};
  return neighbours_.dropped_objects_services(world).lift(world).record_kill(world, inputs, victim, credited);
}

// The infantry arrival and the building entry.

infantry_arrival::InfantryArrivalServices& WorldModuleServices::infantry_arrival_services(Simulation&) {
  // Returns the arrival object the module services hold, so repeated calls give the same object.
  // The reference is good only as long as the module services are.
  return arrival_;
}

// Looked up on every call, with the world taken from the module services and not from the caller.
// The forwards below also pass on their own world argument, so both have to be the same
// simulation. The method is const yet gives a mutable reference, which is what lets the const
// queries below use it.
building_infiltration::BuildingInfiltrationServices& WorldBuildingEntry::rest() const {
  return services_.neighbours().building_infiltration_services(services_.world());
}

// The foot stop comes straight from the neighbours, not through rest(), and the world argument is
// not needed to find it.
movement::foot_path::FootStopWorld& WorldBuildingEntry::stop_world(Simulation&) {
  return services_.neighbours().stop_world();
}

// Goes to the module services so that an entry lays its marks through the same bookkeeping as
// ordinary movement. Sending it through rest() would split the marks between two owners.
void WorldBuildingEntry::foot_mark_put(Simulation& world, std::uint64_t id) { services_.foot_mark_put(world, id); }

// Kept on the module services for the same reason as the marks: the destination cleared by an
// entry is the one the ground modules drive.
void WorldBuildingEntry::assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  services_.assign_null_destination(world, inputs, id);
}

// Same lookup as the building entry's rest(), but it yields the arrival's neighbours, which is a
// different interface. The two are not interchangeable even where their method names match.
infantry_arrival::InfantryArrivalNeighbours& WorldInfantryArrival::rest() const {
  return services_.neighbours().infantry_arrival_services(services_.world());
}

// The entry's rules run in building_infiltration and call back through entry_. An arrival
// therefore passes from this object to the free function, then to WorldBuildingEntry, and from
// there to the module services or the neighbours.
StepResult<infantry_arrival::EntryOutcome> WorldInfantryArrival::infantry_per_cell_building_entry(
    Simulation& world, FrameInputs& inputs, std::uint64_t infantry, std::uint64_t building) {
  return building_infiltration::infantry_per_cell_building_entry(world, inputs, infantry, building, entry_);
}

// Uses the same entry_ as the building entry, so both see the same marks and destinations. No
// building is passed; the caller gives only the infantryman.
StepResult<infantry_arrival::EntryOutcome> WorldInfantryArrival::c4_sabotage(Simulation& world, FrameInputs& inputs,
                                                                             std::uint64_t infantry) {
  return building_infiltration::infantry_per_cell_c4_sabotage(world, inputs, infantry, entry_);
}

// What the entry and the arrival ask beyond the world.

void WorldBuildingEntry::raise_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t object,
                                         std::int32_t event, std::uint64_t source) {
  // The object comes before the event and the source after it. Both ids are plain 64-bit integers,
  // so swapping them would still compile.
  rest().raise_tag_event(world, inputs, object, event, source);
}

void WorldBuildingEntry::transfer_object_tag(Simulation& world, std::uint64_t from, std::uint64_t to) {
  rest().transfer_object_tag(world, from, to);
}

// The infiltrates flag is decided by the caller and passed on untouched, as is the StepResult, so
// an error from the neighbours reaches the entry unaltered.
StepResult<bool> WorldBuildingEntry::infantry_per_cell_infiltrator_entry(Simulation& world, FrameInputs& inputs,
                                                                         std::uint64_t infantry, std::uint64_t building,
                                                                         bool infiltrates) {
  return rest().infantry_per_cell_infiltrator_entry(world, inputs, infantry, building, infiltrates);
}

void WorldBuildingEntry::announce_bridge_repair(Simulation& world, intern::InternedId house,
                                                foot_cell_process::Cell engineer_cell,
                                                foot_cell_process::Cell hut_cell) {
  rest().announce_bridge_repair(world, house, engineer_cell, hut_cell);
}

StepResult<bool> WorldBuildingEntry::repair_bridge_from_engineer(Simulation& world, FrameInputs& inputs,
                                                                 std::uint64_t engineer) {
  return rest().repair_bridge_from_engineer(world, inputs, engineer);
}

StepResult<> WorldBuildingEntry::expire_infantry_bridge_hut_targets(Simulation& world, FrameInputs& inputs,
                                                                    std::uint64_t hut) {
  return rest().expire_infantry_bridge_hut_targets(world, inputs, hut);
}

// Unlike the forwards around it, this one does its work here: it lends building_scatter a
// ForcedScatter to move each man with, then fits the outcome to the frame's error type.
StepResult<bool> WorldBuildingEntry::scatter_building_infantry(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t building) {
  // Holds references to this call's inputs, so it must stay local to the call.
  ForcedScatter scatter(inputs, services_.neighbours());
  auto scattered = building_scatter::scatter_building_infantry(world, building, scatter);
  if (!scattered) {
    // The scatter reports a plain error, but a step must fail with a FrameAdvanceError, so the
    // message is prefixed and the tick, building and binary frame are attached. For building 42
    // the text starts "infantry scatter off 42: " and the original message follows. The id carried
    // is the building's, not that of the infantryman who failed.
    return std::unexpected(frame_error::FrameAdvanceError{
        "infantry scatter off " + std::to_string(building) + ": " + scattered.error().message(), world.session.tick,
        building, world.session.binary_frame});
  }
  return *scattered;
}

bool WorldBuildingEntry::is_allied(const Simulation& world, intern::InternedId a, intern::InternedId b) const {
  return rest().is_allied(world, a, b);
}

// An empty answer is kept apart from false, so the entry can tell an unanswered question from a
// house that is not passive.
std::optional<bool> WorldBuildingEntry::multiplay_passive(const Simulation& world, intern::InternedId house) const {
  return rest().multiplay_passive(world, house);
}

void WorldBuildingEntry::set_building_capture_notified(Simulation& world, intern::InternedId house) {
  rest().set_building_capture_notified(world, house);
}

std::int32_t WorldBuildingEntry::network_kind(const Simulation& world) const { return rest().network_kind(world); }

bool WorldBuildingEntry::multi_engineer(const Simulation& world) const { return rest().multi_engineer(world); }

bool WorldBuildingEntry::uses_multiplayer_rules(const Simulation& world) const {
  return rest().uses_multiplayer_rules(world);
}

std::int32_t WorldBuildingEntry::onyx_engineer_enemy_building_action(const Simulation& world,
                                                                     std::uint64_t building) const {
  return rest().onyx_engineer_enemy_building_action(world, building);
}

// Takes numbers only and no world, so the result cannot be tied to a particular building here. The
// capture level travels as raw native float bits and is not converted on the way.
std::optional<std::int32_t> WorldBuildingEntry::multi_engineer_damage(
    std::int32_t health, std::int32_t strength, util::native_x87::NativeF32Bits capture_level) const {
  return rest().multi_engineer_damage(health, strength, capture_level);
}

void WorldBuildingEntry::announce_building_capture(Simulation& world, intern::InternedId house,
                                                   std::uint64_t building) {
  rest().announce_building_capture(world, house, building);
}

// The receiver comes first and the source second, both as bare ids. The bool and any error are
// passed back as they come.
StepResult<bool> WorldBuildingEntry::commit_direct_damage(Simulation& world, FrameInputs& inputs,
                                                          std::uint64_t receiver, std::uint64_t source,
                                                          std::int32_t damage) {
  return rest().commit_direct_damage(world, inputs, receiver, source, damage);
}

void WorldBuildingEntry::change_owner(Simulation& world, FrameInputs& inputs, std::uint64_t object,
                                      intern::InternedId house) {
  rest().change_owner(world, inputs, object, house);
}

bool WorldBuildingEntry::onyx_engineer_rebuilds_rubble(Simulation& world, FrameInputs& inputs, std::uint64_t building,
                                                       std::uint64_t engineer) {
  return rest().onyx_engineer_rebuilds_rubble(world, inputs, building, engineer);
}

bool WorldBuildingEntry::set_building_online(Simulation& world, std::uint64_t building) {
  return rest().set_building_online(world, building);
}

bool WorldBuildingEntry::engineer_repair(Simulation& world, FrameInputs& inputs, std::uint64_t building,
                                         std::uint64_t engineer) {
  return rest().engineer_repair(world, inputs, building, engineer);
}

// The entry and the arrival each have an uninit that forwards to their own neighbours. After the
// call, a pointer to this entity fetched earlier should not be relied on; look it up again by id.
void WorldBuildingEntry::uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  rest().uninit(world, inputs, id);
}

StepResult<> WorldBuildingEntry::turn_away_from_building(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                                         std::uint64_t building) {
  return rest().turn_away_from_building(world, inputs, infantry, building);
}

StepResult<> WorldBuildingEntry::scatter_from_building(Simulation& world, FrameInputs& inputs, std::uint64_t infantry) {
  return rest().scatter_from_building(world, inputs, infantry);
}

// The mission is a raw number passed through unchecked, so the caller must supply a valid one.
void WorldBuildingEntry::mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                             std::int32_t mission) {
  rest().mission_queue_exact(world, inputs, id, mission);
}

void WorldBuildingEntry::rearm_c4_planter(Simulation& world, FrameInputs& inputs, std::uint64_t planter) {
  rest().rearm_c4_planter(world, inputs, planter);
}

// An empty planter is passed on as empty, so a blast with nobody to credit stays that way.
void WorldBuildingEntry::c4_cell_blast(Simulation& world, FrameInputs& inputs, movement::ground_pose::WorldCoord at,
                                       std::optional<std::uint64_t> planter) {
  rest().c4_cell_blast(world, inputs, at, planter);
}

bool WorldBuildingEntry::nav_com_cell_is_water(const Simulation& world, std::uint64_t id) const {
  return rest().nav_com_cell_is_water(world, id);
}

bool WorldBuildingEntry::invulnerable(const Simulation& world, std::uint64_t id, std::uint32_t frame) const {
  return rest().invulnerable(world, id, frame);
}

void WorldBuildingEntry::flash_building(Simulation& world, std::uint64_t building, std::int32_t frames,
                                        std::uint32_t now) {
  rest().flash_building(world, building, frames, now);
}

void WorldBuildingEntry::start_uncloaking_to_fire(Simulation& world, std::uint64_t id) {
  rest().start_uncloaking_to_fire(world, id);
}

// The source is two bare integers here, while scatter_from below takes a full WorldCoord. The two
// calls are separate services and neither converts for the other.
StepResult<> WorldBuildingEntry::infantry_scatter_from(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                       std::int32_t source_x, std::int32_t source_y) {
  return rest().infantry_scatter_from(world, inputs, id, source_x, source_y);
}

StepResult<> WorldBuildingEntry::scatter_from(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                              movement::ground_pose::WorldCoord source) {
  return rest().scatter_from(world, inputs, id, source);
}

// The foot cell process is the module services' own.
foot_cell_process::FootCellServices& WorldInfantryArrival::foot_cell(Simulation& world) {
  // Bypasses rest() so that the arrival and the ordinary cell step share one foot cell process
  // instead of each using its own.
  return services_.foot_cell(world);
}

bool WorldInfantryArrival::is_1x1_with_undeploy(const Simulation& world, const FrameInputs& inputs,
                                                std::uint64_t building) const {
  return rest().is_1x1_with_undeploy(world, inputs, building);
}

StepResult<infantry_arrival::VehicleCapture> WorldInfantryArrival::onyx_capture_vehicle(Simulation& world,
                                                                                        FrameInputs& inputs,
                                                                                        std::uint64_t infantry,
                                                                                        std::uint64_t object) {
  return rest().onyx_capture_vehicle(world, inputs, infantry, object);
}

void WorldInfantryArrival::uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  rest().uninit(world, inputs, id);
}

// The building comes before the infantryman here and in add_garrison_occupant, while the entry,
// turn-away and tunnel calls take the infantryman first. Both are 64-bit ids, so the compiler will
// not catch a swap.
bool WorldInfantryArrival::building_can_be_occupied_by(const Simulation& world, std::uint64_t building,
                                                       std::uint64_t infantry) const {
  return rest().building_can_be_occupied_by(world, building, infantry);
}

StepResult<> WorldInfantryArrival::add_garrison_occupant(Simulation& world, FrameInputs& inputs, std::uint64_t building,
                                                         std::uint64_t infantry) {
  return rest().add_garrison_occupant(world, inputs, building, infantry);
}

StepResult<> WorldInfantryArrival::turn_away_from_building(Simulation& world, FrameInputs& inputs,
                                                           std::uint64_t infantry, std::uint64_t building) {
  return rest().turn_away_from_building(world, inputs, infantry, building);
}

StepResult<bool> WorldInfantryArrival::foot_per_cell_eaten(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  return rest().foot_per_cell_eaten(world, inputs, id);
}

// Takes the world as const, so asking for admission changes nothing through it; the entry that
// follows is a separate call.
infantry_arrival::AdmissionAnswer WorldInfantryArrival::infantry_per_cell_building_admission(const Simulation& world,
                                                                                             std::uint64_t infantry) {
  return rest().infantry_per_cell_building_admission(world, infantry);
}

void WorldInfantryArrival::infantry_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  rest().infantry_enter_idle_mode(world, inputs, id);
}

// Errors stay a plain util::Error here. Nothing adds the tick and frame as
// scatter_building_infantry does, so the caller has to do so if it needs a FrameAdvanceError.
std::expected<void, util::Error> WorldInfantryArrival::scatter(Simulation& world, FrameInputs& inputs,
                                                               std::uint64_t id) {
  return rest().scatter(world, inputs, id);
}

// Names no receiver, as the message goes to the sender's contact; transmit below takes the
// receiver explicitly. Both return a reply code, which transmit_object_message_to_contact does
// not.
std::int32_t WorldInfantryArrival::transmit_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                                       std::int32_t message) {
  return rest().transmit_to_contact(world, inputs, from, message);
}

std::int32_t WorldInfantryArrival::transmit(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                            std::uint64_t to, std::int32_t message) {
  return rest().transmit(world, inputs, from, to, message);
}

void WorldInfantryArrival::transmit_object_message_to_contact(Simulation& world, FrameInputs& inputs,
                                                              std::uint64_t from, std::int32_t message) {
  rest().transmit_object_message_to_contact(world, inputs, from, message);
}

// Test whether a value is present, not whether it is non-zero: an index of 0 is a real answer and
// differs from the empty one.
std::optional<std::int32_t> WorldInfantryArrival::onyx_tunnel_index(const Simulation& world,
                                                                    std::uint64_t building) const {
  return rest().onyx_tunnel_index(world, building);
}

bool WorldInfantryArrival::onyx_can_enter_tunnel(const Simulation& world, std::uint64_t infantry,
                                                 std::uint64_t building) const {
  return rest().onyx_can_enter_tunnel(world, infantry, building);
}

// Success carries a bool, so a caller must check for an error first and then read whether the
// infantryman entered.
StepResult<bool> WorldInfantryArrival::onyx_enter_tunnel(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                                         std::uint64_t building, intern::InternedId house) {
  return rest().onyx_enter_tunnel(world, inputs, infantry, building, house);
}

StepResult<> WorldInfantryArrival::board_passenger(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                                   std::uint64_t transport, bool direct_contact) {
  return rest().board_passenger(world, inputs, infantry, transport, direct_contact);
}

StepResult<> WorldInfantryArrival::refresh_object_sight(Simulation& world, FrameInputs& inputs, std::uint64_t id) {
  return rest().refresh_object_sight(world, inputs, id);
}

StepResult<> WorldInfantryArrival::refresh_object_sight_border_on(Simulation& world, FrameInputs& inputs,
                                                                  std::uint64_t id) {
  return rest().refresh_object_sight_border_on(world, inputs, id);
}

}  // namespace sim::world::movement_wiring
