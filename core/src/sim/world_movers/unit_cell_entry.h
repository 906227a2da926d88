#pragma once

// The four questions a vehicle's arrival in a cell asks of the world: does
// it dock at its tethered building now, does a transport take it aboard,
// what happens to a unit whose entry was refused, and how a unit tied to
// its factory clears the factory cell. All four talk to the other object by
// radio and act on its replies.
//
// The entity store, the rules' object types and the unit's navigation and
// mission records and the occupancy grid are the world's own; the
// subsystems not held by the world are reached through
// UnitCellEntryServices. After every call that may queue follow-ups the
// world's pending follow-ups are applied.

#include <cstdint>
#include <optional>

#include "sim/components/components.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/intern/intern.h"
#include "sim/movement/building_coordinate.h"
#include "sim/movement/per_cell.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/foot_cell_process.h"
#include "sim/world_movers/world_scatter.h"

namespace sim::occupancy {
class OccupancyGrid;
}

namespace sim::world::unit_cell_entry {

using components::NavTargetRef;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

inline constexpr std::int32_t kMissionRetreat = 4;
inline constexpr std::int32_t kMissionGuard = 5;
inline constexpr std::int32_t kMissionEnter = 7;
inline constexpr std::int32_t kMissionHarvest = 10;
inline constexpr std::int32_t kMissionUnload = 16;
inline constexpr std::int32_t kMissionPatrol = 25;

// Radio messages sent here and the replies tested.
inline constexpr std::int32_t kRadioTetheredArrival = 8;
inline constexpr std::int32_t kRadioDockingRequest = 14;
inline constexpr std::int32_t kRadioBoarding = 15;
inline constexpr std::int32_t kRadioEnterBuilding = 21;
inline constexpr std::int32_t kReplyYes = 1;
inline constexpr std::int32_t kReplyNo = 10;
inline constexpr std::int32_t kReplyLetGo = 23;

// The owner's house as the factory clearance reads it.
struct OwnerHouse {
  bool is_human = false;
  bool player_control = false;
};

// The subsystems cell entry reaches beyond the world's own stores. Calls
// run on the simulation thread; each takes an object id the caller has just
// found stored unless said otherwise. Calls marked "queues follow-ups" may
// leave call follow-ups, which the caller applies next.
class UnitCellEntryServices {
 public:
  virtual ~UnitCellEntryServices() = default;

  // The dock facts of buildings, for their dock cell.
  virtual movement::building_coordinate::DockHost& dock_host(Simulation& world) = 0;
  // The common cell-arrival tail's services, also the cell-entry
  // neighbours of the factory exit and the building scatter.
  virtual foot_cell_process::FootCellServices& foot_cell(Simulation& world) = 0;
  // The scatter's services.
  virtual world_scatter::ScatterServices& scatter(Simulation& world) = 0;

  // Radio: sends the numbered message from one object to another and
  // answers the receiver's reply (1 yes, 10 no); queues follow-ups.
  virtual StepResult<std::int32_t> transmit(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                            std::uint64_t to, std::int32_t message) = 0;
  // Transports: boards the passenger on the carrier with the mode; queues
  // follow-ups.
  virtual StepResult<> board_passenger(Simulation& world, FrameInputs& inputs, std::uint64_t passenger,
                                       std::uint64_t carrier, std::uint8_t mode) = 0;
  // Locomotor power-off of a hovering and of a flying object; each answers
  // whether it handled the object.
  virtual bool hover_power_off(Simulation& world, std::uint64_t id) = 0;
  virtual bool fly_power_off(Simulation& world, std::uint64_t id) = 0;

  // Destinations: the null destination (queues follow-ups) and a new
  // destination with the queue-reset flag, which answers whether it was
  // taken (queues follow-ups).
  virtual void assign_null_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<bool> set_unit_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                const NavTargetRef& target, bool queue_reset) = 0;
  // Sets the record's assigned-navigation flag: the unit was given its
  // NavCom here, of its own accord.
  virtual void set_assigned_navigation(Simulation& world, std::uint64_t id) = 0;

  // Missions: queues the mission with the mission layer's exact queue call
  // in the mode (0 or 1); starts a slave's hunt. Both queue follow-ups.
  virtual void mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission,
                                   std::uint8_t mode) = 0;
  virtual void begin_slave_hunt(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Factories: whether the building is a weapons factory.
  virtual bool is_weapons_factory(const Simulation& world, std::uint64_t building) const = 0;
  // Houses: the house, if any, and the rule policy that counts player
  // control as human.
  virtual std::optional<OwnerHouse> house(const Simulation& world, intern::InternedId house) const = 0;
  virtual bool counts_player_control_as_human(const FrameInputs& inputs) const = 0;
};

// The locomotor power-off over the world: the locomotor is the stored
// record's; the hover and fly power-offs are the services'.
class WorldLocomotorPowerHost final : public movement::locomotor::LocomotorPowerHost {
 public:
  WorldLocomotorPowerHost(Simulation& world, UnitCellEntryServices& services) : world_(world), services_(services) {}
  bool hover_power_off(std::uint64_t id) override { return services_.hover_power_off(world_, id); }
  bool fly_power_off(std::uint64_t id) override { return services_.fly_power_off(world_, id); }
  movement::locomotor::LocomotorState* locomotor_mut(std::uint64_t id) override;

 private:
  Simulation& world_;
  UnitCellEntryServices& services_;
};

// Docks the unit at its first radio contact when it stands in that
// building's dock cell in a Patrol or Enter mission, headed there (or, a
// hover unit with no NavCom, at a UnitRepair building, which becomes its
// NavCom); true when it docked. Not docking, a tethered unit entering the
// building just north of it asks that building in and is scattered unless
// let in. False for an absent unit.
StepResult<bool> unit_dock_now(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                               UnitCellEntryServices& services);

// Asks the transport to take the unit (message 15) and boards it with the
// mode on a yes; any other reply is a refusal, which changes nothing here.
StepResult<> unit_per_cell_board(Simulation& world, FrameInputs& inputs, std::uint64_t unit, std::uint64_t transport,
                                 std::uint8_t mode, UnitCellEntryServices& services);

// A refused unit: a null destination, Guard queued unless its missions keep
// it, then a forced and unconditional scatter.
StepResult<> unit_per_cell_enter_refused(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                                         UnitCellEntryServices& services);

// How a tethered unit clears its factory's cell, by the reply of its first
// radio contact to message 8, ending in the building scatter of its cell.
StepResult<> unit_per_cell_factory_clearance(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                                             UnitCellEntryServices& services);

}  // namespace sim::world::unit_cell_entry
