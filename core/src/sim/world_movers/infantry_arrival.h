#pragma once

// What an infantryman does when it comes to a cell, in order: vehicle theft
// (Onyx), garrisoning a building, being taken in, entering a building,
// boarding a transport or a tunnel, C4 sabotage, the tethered hand-over,
// idling, sight and drowning, and last the foot per-cell process.
//
// The entity store, the terrain grid, the object types of the rules and the
// frame's sound events and the occupancy grids are the world's own; the
// subsystems not held by the world are reached through
// InfantryArrivalServices. After every service that may queue call
// follow-ups the world's pending follow-ups are applied.

#include <cstdint>
#include <expected>
#include <optional>

#include "sim/intern/intern.h"
#include "sim/world/frame_effects.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/foot_cell_process.h"
#include "util/error.h"

namespace sim::occupancy {
class OccupancyGrid;
class RawCellOccupationGrid;
}  // namespace sim::occupancy

namespace sim::world::infantry_arrival {

using foot_cell_process::Cell;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

// Missions read here, by their numbers in the rules' mission table.
inline constexpr std::int32_t kMissionEnter = 7;
inline constexpr std::int32_t kMissionCapture = 8;
inline constexpr std::int32_t kMissionAreaGuard = 11;
inline constexpr std::int32_t kMissionPatrol = 25;

// Trigger events raised here.
inline constexpr std::int32_t kEventEnteredBy = 1;
inline constexpr std::int32_t kEventDestroyedByAnything = 48;

// Radio messages sent here, and the reply that agrees.
inline constexpr std::int32_t kRadioHandOver = 8;
inline constexpr std::int32_t kRadioBoardTransport = 15;
inline constexpr std::int32_t kRadioBoardBuilding = 21;
inline constexpr std::int32_t kRadioRoger = 1;

// The answers of the building admission.
enum class Admission : std::uint8_t { None = 0, NothingToEnter = 1, UndeployingBuilding = 2, Building = 3 };

struct AdmissionAnswer {
  Admission answer = Admission::None;
  // Set with Admission::Building.
  std::optional<std::uint64_t> building;
};

// What the vehicle capture reports: whether the thief was consumed, and the
// flag the arrival ends with.
struct VehicleCapture {
  bool consumed = false;
  bool flag = false;
};

// What an entry step of engineers, infiltrators and saboteurs reports:
// whether the arrival ends there, and the flag it ORs into the arrival's.
struct EntryOutcome {
  bool ended = false;
  bool flag = false;
  friend bool operator==(const EntryOutcome&, const EntryOutcome&) = default;
};

// The subsystems the infantry arrival reaches beyond the world's own stores
// and its foot cell process. Calls run on the simulation thread; each takes
// ids the caller has just found stored unless said otherwise. Calls marked
// "queues follow-ups" may leave call follow-ups, which the caller applies
// next.
class InfantryArrivalNeighbours {
 public:
  virtual ~InfantryArrivalNeighbours() = default;

  // The building's type has a 1x1 foundation and undeploys into something.
  virtual bool is_1x1_with_undeploy(const Simulation& world, const FrameInputs& inputs,
                                    std::uint64_t building) const = 0;

  // Vehicle theft: the thief takes the object over. Queues follow-ups.
  virtual StepResult<VehicleCapture> onyx_capture_vehicle(Simulation& world, FrameInputs& inputs,
                                                          std::uint64_t infantry, std::uint64_t object) = 0;
  // Removes the object from the world; queues follow-ups.
  virtual void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Garrisons: whether the building lets the infantryman in as an
  // occupant, adding it as one (queues follow-ups), and turning it away
  // from the building (queues follow-ups).
  virtual bool building_can_be_occupied_by(const Simulation& world, std::uint64_t building,
                                           std::uint64_t infantry) const = 0;
  virtual StepResult<> add_garrison_occupant(Simulation& world, FrameInputs& inputs, std::uint64_t building,
                                             std::uint64_t infantry) = 0;
  virtual StepResult<> turn_away_from_building(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                               std::uint64_t building) = 0;

  // True when the infantryman was taken in (an Eaten arrival); queues
  // follow-ups.
  virtual StepResult<bool> foot_per_cell_eaten(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Which building, if any, the infantryman is admitted to at its cell: by
  // its effective mission, its NavCom and TarCom and the building on the
  // ground layer of its cell.
  virtual AdmissionAnswer infantry_per_cell_building_admission(const Simulation& world, std::uint64_t infantry) = 0;
  // The building entry of engineers and infiltrators after an admission;
  // queues follow-ups.
  virtual StepResult<EntryOutcome> infantry_per_cell_building_entry(Simulation& world, FrameInputs& inputs,
                                                                    std::uint64_t infantry, std::uint64_t building) = 0;
  // Switches the infantryman to idle; queues follow-ups.
  virtual void infantry_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Scatters the infantryman with forced set and unconditional clear;
  // queues follow-ups.
  virtual std::expected<void, util::Error> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Radio: the reply of the first radio contact to the message, and of the
  // object to the message; sending an object message to the first contact.
  // Each queues follow-ups.
  virtual std::int32_t transmit_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                           std::int32_t message) = 0;
  virtual std::int32_t transmit(Simulation& world, FrameInputs& inputs, std::uint64_t from, std::uint64_t to,
                                std::int32_t message) = 0;
  virtual void transmit_object_message_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t from,
                                                  std::int32_t message) = 0;

  // Boarding. The tunnel index of an Onyx tunnel building, if it is one;
  // whether its tunnel lets the infantryman in; taking it into the tunnel
  // network of the house (true when taken; queues follow-ups). Boarding the
  // transport or building, directly in contact or not (queues follow-ups).
  virtual std::optional<std::int32_t> onyx_tunnel_index(const Simulation& world, std::uint64_t building) const = 0;
  virtual bool onyx_can_enter_tunnel(const Simulation& world, std::uint64_t infantry, std::uint64_t building) const = 0;
  virtual StepResult<bool> onyx_enter_tunnel(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                             std::uint64_t building, intern::InternedId house) = 0;
  virtual StepResult<> board_passenger(Simulation& world, FrameInputs& inputs, std::uint64_t infantry,
                                       std::uint64_t transport, bool direct_contact) = 0;

  // The C4 sabotage of a saboteur on its NavCom building or cell; queues
  // follow-ups.
  virtual StepResult<EntryOutcome> c4_sabotage(Simulation& world, FrameInputs& inputs, std::uint64_t infantry) = 0;

  // Sight; each queues follow-ups.
  virtual StepResult<> refresh_object_sight(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<> refresh_object_sight_border_on(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
};
// The neighbours above with the foot per-cell process's services, which
// are the world's own.
class InfantryArrivalServices : public InfantryArrivalNeighbours {
 public:
  // The foot per-cell process's services; also the Onyx switch of the
  // rules, the cell-entry neighbours and tag input of objects.
  virtual foot_cell_process::FootCellServices& foot_cell(Simulation& world) = 0;
};

// The cell of the infantryman's lepton coordinates; none when it is not
// stored.
std::optional<Cell> current_cell(const Simulation& world, std::uint64_t id);

// The infantryman's arrival sound: the second entry of its type's MoveSound
// list at its place (cell, sub-cell offset, world height); none when the
// list has fewer than two entries or the type does not resolve. MoveSound is
// the list read because the event is a positioned world sound, not a voice,
// and MoveSound is the only list of a type's sounds that are not voices.
std::optional<frame_effects::SimSoundEvent> infantry_arrival_sound(const Simulation& world, const FrameInputs& inputs,
                                                                   std::uint64_t id);

// The infantry arrival. `arrived` is false when the infantryman only turned
// in place; then only the foot per-cell process runs (which does nothing).
// Answers the flag the steps taken report, ORed together. An error of a
// step ends the process and travels up unchanged.
StepResult<bool> infantry_per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool arrived,
                                           InfantryArrivalServices& services);

}  // namespace sim::world::infantry_arrival
