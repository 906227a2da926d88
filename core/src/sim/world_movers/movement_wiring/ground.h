/*
 * Adapts the infantry arrival and building entry rules to the running simulation. An arrival works
 * through WorldInfantryArrival, which hands building entry and C4 sabotage to
 * building_infiltration together with the WorldBuildingEntry it holds; that object in turn answers
 * the rules' questions. Both classes keep a reference to the same module services and route each
 * request either to those or to the neighbours' services, fetched anew through their private
 * rest(). They hold no game state, so results live in the world, and neither object may outlive
 * the module services.
 */
#pragma once

// The ground side of the wiring: the infantry arrival's services whose
// building entry and C4 sabotage are building_infiltration's, and the
// entry's services over the world's marks and null destinations. Built with
// the module services for one frame; owns nothing.

#include <cstdint>
#include <optional>

#include "sim/object_pass/building_infiltration.h"
#include "sim/world_movers/infantry_arrival.h"

namespace sim::world::movement_wiring {

using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

// Declarations are enough because this header only names these types by reference. The bodies that
// call into them are in ground.cpp, which includes movement_wiring.h; an inline body here that
// used services_ would need that include and could make the headers depend on each other.
class MovementNeighbours;
class WorldModuleServices;

// The building entry's services: the occupation marks and the null
// destination are the module services', the foot stop the neighbours'; the
// rest is the neighbours' entry services.
class WorldBuildingEntry final : public building_infiltration::BuildingInfiltrationServices {
 public:
  // Only binds the reference and calls nothing on it. Keep it so: the constructor then makes no
  // demand on how far the module services have been set up when they are passed in.
  explicit WorldBuildingEntry(WorldModuleServices& services) : services_(services) {}

  void raise_tag_event(Simulation& world, FrameInputs& inputs, std::uint64_t object, std::int32_t event,
                       std::uint64_t source) override;
  void transfer_object_tag(Simulation& world, std::uint64_t from, std::uint64_t to) override;
  // The outcome is a StepResult, so two things can come back: an error that should end the step,
  // or a bool answer. Check for the error before reading the bool.
  StepResult<bool> infantry_per_cell_infiltrator_entry(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                                       std::uint64_t building, bool infiltrates) override;
  void announce_bridge_repair(Simulation& world, intern::InternedId house, foot_cell_process::Cell engineer_cell,
                              foot_cell_process::Cell hut_cell) override;
  StepResult<bool> repair_bridge_from_engineer(Simulation& world, FrameInputs& inputs, std::uint64_t engineer) override;
  StepResult<> expire_infantry_bridge_hut_targets(Simulation& world, FrameInputs& inputs, std::uint64_t hut) override;
  // Does not go through rest(): the scatter is carried out in the body with a ForcedScatter, and
  // its errors are given the building's id and the current tick.
  StepResult<bool> scatter_building_infantry(Simulation& world, FrameInputs& inputs, std::uint64_t building) override;
  bool is_allied(const Simulation& world, intern::InternedId a, intern::InternedId b) const override;
  std::optional<bool> multiplay_passive(const Simulation& world, intern::InternedId house) const override;
  void set_building_capture_notified(Simulation& world, intern::InternedId house) override;
  std::int32_t network_kind(const Simulation& world) const override;
  bool multi_engineer(const Simulation& world) const override;
  bool uses_multiplayer_rules(const Simulation& world) const override;
  std::int32_t onyx_engineer_enemy_building_action(const Simulation& world, std::uint64_t building) const override;
  // The empty case is part of the answer and must be handled; it is not the same as zero damage.
  std::optional<std::int32_t> multi_engineer_damage(std::int32_t health, std::int32_t strength,
                                                    util::native_x87::NativeF32Bits capture_level) const override;
  void announce_building_capture(Simulation& world, intern::InternedId house, std::uint64_t building) override;
  StepResult<bool> commit_direct_damage(Simulation& world, FrameInputs& inputs, std::uint64_t receiver,
                                        std::uint64_t source, std::int32_t damage) override;
  void change_owner(Simulation& world, FrameInputs& inputs, std::uint64_t object, intern::InternedId house) override;
  bool onyx_engineer_rebuilds_rubble(Simulation& world, FrameInputs& inputs, std::uint64_t building,
                                     std::uint64_t engineer) override;
  bool set_building_online(Simulation& world, std::uint64_t building) override;
  bool engineer_repair(Simulation& world, FrameInputs& inputs, std::uint64_t building, std::uint64_t engineer) override;
  void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> turn_away_from_building(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                       std::uint64_t building) override;
  StepResult<> scatter_from_building(Simulation& world, FrameInputs& inputs, std::uint64_t infantry) override;
  // Served by the module services like foot_mark_put, so an entry changes the same destination and
  // marks that ground movement uses. Moving either to rest() would break that.
  void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  void mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission) override;
  void rearm_c4_planter(Simulation& world, FrameInputs& inputs, std::uint64_t planter) override;
  void c4_cell_blast(Simulation& world, FrameInputs& inputs, movement::ground_pose::WorldCoord at,
                     std::optional<std::uint64_t> planter) override;
  bool nav_com_cell_is_water(const Simulation& world, std::uint64_t id) const override;
  bool invulnerable(const Simulation& world, std::uint64_t id, std::uint32_t frame) const override;
  void flash_building(Simulation& world, std::uint64_t building, std::int32_t frames, std::uint32_t now) override;
  void start_uncloaking_to_fire(Simulation& world, std::uint64_t id) override;
  StepResult<> infantry_scatter_from(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t source_x,
                                     std::int32_t source_y) override;
  StepResult<> scatter_from(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                            movement::ground_pose::WorldCoord source) override;
  // Returns a reference owned by the neighbours; use it for the call at hand and do not store it.
  movement::foot_path::FootStopWorld& stop_world(Simulation& world) override;
  void foot_mark_put(Simulation& world, std::uint64_t id) override;

 private:
  // The default target for requests this class does not answer itself. It is fetched on each use
  // and not cached, so a new forward should call it afresh in the same way.
  building_infiltration::BuildingInfiltrationServices& rest() const;

  // A reference member cannot be reseated, so the object stays tied to one set of module services
  // and cannot be assigned to.
  WorldModuleServices& services_;
};

// The infantry arrival's services: the building entry and the C4 sabotage
// are building_infiltration's over WorldBuildingEntry; the rest is the
// neighbours' infantry arrival services.
class WorldInfantryArrival final : public infantry_arrival::InfantryArrivalServices {
 public:
  // Passes the same services to both members, which keeps the arrival and its building entry on
  // one world and one set of marks.
  explicit WorldInfantryArrival(WorldModuleServices& services) : services_(services), entry_(services) {}

  // Comes from the module services and not from rest(), so the arrival runs the same foot cell
  // process as they do.
  foot_cell_process::FootCellServices& foot_cell(Simulation& world) override;
  bool is_1x1_with_undeploy(const Simulation& world, const FrameInputs& inputs, std::uint64_t building) const override;
  StepResult<infantry_arrival::VehicleCapture> onyx_capture_vehicle(Simulation& world, FrameInputs& inputs,
                                                                    std::uint64_t infantry,
                                                                    std::uint64_t object) override;
  void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  bool building_can_be_occupied_by(const Simulation& world, std::uint64_t building,
                                   std::uint64_t infantry) const override;
  StepResult<> add_garrison_occupant(Simulation& world, FrameInputs& inputs, std::uint64_t building,
                                     std::uint64_t infantry) override;
  StepResult<> turn_away_from_building(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                       std::uint64_t building) override;
  StepResult<bool> foot_per_cell_eaten(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Not const although it takes a const world, so a caller needs a mutable services object just to
  // ask.
  infantry_arrival::AdmissionAnswer infantry_per_cell_building_admission(const Simulation& world,
                                                                         std::uint64_t infantry) override;
  // Runs building_infiltration's entry with entry_ as its services. The building is chosen by the
  // caller, and the EntryOutcome comes back unchanged.
  StepResult<infantry_arrival::EntryOutcome> infantry_per_cell_building_entry(Simulation& world, FrameInputs& inputs,
                                                                              std::uint64_t infantry,
                                                                              std::uint64_t building) override;
  void infantry_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Fails with util::Error, while most fallible calls here return a StepResult, so its error
  // cannot be passed on as a frame error without converting it.
  std::expected<void, util::Error> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  std::int32_t transmit_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                   std::int32_t message) override;
  std::int32_t transmit(Simulation& world, FrameInputs& inputs, std::uint64_t from, std::uint64_t to,
                        std::int32_t message) override;
  void transmit_object_message_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                          std::int32_t message) override;
  std::optional<std::int32_t> onyx_tunnel_index(const Simulation& world, std::uint64_t building) const override;
  bool onyx_can_enter_tunnel(const Simulation& world, std::uint64_t infantry, std::uint64_t building) const override;
  StepResult<bool> onyx_enter_tunnel(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                     std::uint64_t building, intern::InternedId house) override;
  StepResult<> board_passenger(Simulation& world, FrameInputs& inputs, std::uint64_t infantry, std::uint64_t transport,
                               bool direct_contact) override;
  // The second path that uses entry_. Like the building entry it is non-const, because the rules
  // act on the world through that object.
  StepResult<infantry_arrival::EntryOutcome> c4_sabotage(Simulation& world, FrameInputs& inputs,
                                                         std::uint64_t infantry) override;
  StepResult<> refresh_object_sight(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  StepResult<> refresh_object_sight_border_on(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;

 private:
  // Returns the arrival's own neighbour interface, not the building entry's. A method present in
  // both classes, such as uninit or turn_away_from_building, therefore goes to a different service
  // depending on which object is asked.
  infantry_arrival::InfantryArrivalNeighbours& rest() const;

  WorldModuleServices& services_;
  // Held by value, so it lives exactly as long as the arrival and needs no allocation per entry.
  // It is handed out by reference during a call, so the rules must not keep it afterwards.
  WorldBuildingEntry entry_;
};

}  // namespace sim::world::movement_wiring
