#pragma once

// What happens when a mover comes to a cell: the dispatch by category and a
// vehicle's arrival (deployment, tunnels, absorbing buildings, docking,
// transports, factory clearance, sight, ice, stranding and crushing), which
// ends in the foot per-cell process. An infantryman's arrival is
// infantry_arrival's.
//
// The entity store, the occupancy grid, the terrain grid and the crush
// decisions are the world's own; the subsystems not held by the world are
// reached through CellArrivalServices. After every service that may
// queue call follow-ups the world's pending follow-ups are applied.

#include <cstdint>
#include <expected>
#include <optional>

#include "sim/intern/intern.h"
#include "sim/movement/bump_crush.h"
#include "sim/world/frame_hosts.h"
#include "sim/world/frame_inputs.h"
#include "sim/world_movers/foot_cell_process.h"
#include "util/error.h"

namespace sim::occupancy {
class OccupancyGrid;
}

namespace sim::world::infantry_arrival {
class InfantryArrivalServices;
}

namespace sim::world::cell_arrival {

using foot_cell_process::Cell;
using foot_cell_process::WorldCoord;
using frame_hosts::StepResult;
using frame_inputs::FrameInputs;

inline constexpr std::int32_t kMissionEnter = 7;
// The boarding modes of an absorbing building and of a transport.
inline constexpr std::uint8_t kBoardAbsorbingBuilding = 2;
inline constexpr std::uint8_t kBoardTransport = 3;
// The can-enter verdict of a cell the object may not stand in.
inline constexpr std::uint8_t kNoEntry = 7;
// The bridge bit of a cell class's flags that marks an intact bridge.
inline constexpr std::uint32_t kBridgeMarkBit = 0x100;

// The subsystems the arrival reaches beyond the world's own stores, and
// the foot per-cell process's. Calls run on the simulation thread; each
// takes an object id the caller has just found stored unless said
// otherwise. Calls marked "queues follow-ups" may leave call follow-ups,
// which the caller applies next.
class CellArrivalServices : public foot_cell_process::FootCellServices {
 public:
  // Queues the deployment follow-up of a unit marked for deployment that
  // is not dying.
  virtual void mcv_deploy_per_cell(Simulation& world, std::uint64_t id) = 0;
  // Merges the unit with another visceroid; true when it merged. Queues
  // follow-ups.
  virtual StepResult<bool> onyx_visceroid_merge(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Queues follow-ups.
  virtual StepResult<> powered_unit_arrival(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // True when the unit was taken in (an Eaten arrival); queues follow-ups.
  virtual StepResult<bool> foot_per_cell_eaten(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Building entry. The tunnel index of an Onyx tunnel building, if it is
  // one; whether its tunnel lets the unit in; taking the unit into the
  // tunnel network of the house (true when taken).
  virtual std::optional<std::int32_t> onyx_tunnel_index(const Simulation& world, std::uint64_t building) const = 0;
  virtual bool onyx_can_enter_tunnel(const Simulation& world, std::uint64_t unit, std::uint64_t building) const = 0;
  virtual StepResult<bool> onyx_enter_tunnel(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                                             std::uint64_t building, intern::InternedId house) = 0;
  // The building's type has UnitAbsorb.
  virtual bool absorbs_units(const Simulation& world, std::uint64_t building) const = 0;

  // Docking, boarding and the factory: the unit's refused entry, boarding
  // the other object with the mode, docking now (true when docked) and
  // clearing the factory cell. Each queues follow-ups.
  virtual StepResult<> unit_per_cell_enter_refused(Simulation& world, FrameInputs& inputs, std::uint64_t unit) = 0;
  virtual StepResult<> unit_per_cell_board(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                                           std::uint64_t other, std::uint8_t mode) = 0;
  virtual StepResult<bool> unit_dock_now(Simulation& world, FrameInputs& inputs, std::uint64_t unit) = 0;
  virtual StepResult<> unit_per_cell_factory_clearance(Simulation& world, FrameInputs& inputs, std::uint64_t unit) = 0;

  // Sight and missions.
  virtual StepResult<> refresh_object_sight(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual StepResult<> refresh_object_sight_border_on(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // A queued mission that may commence becomes current from the frame.
  virtual void mission_host_promote(Simulation& world, std::uint64_t id, std::uint32_t frame) = 0;

  // Ice and docks. Starts an ice explosion under the unit: none when none
  // starts, else whether the explosion asks for sinking.
  virtual std::optional<bool> unit_arrival_ice_start(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  virtual void begin_ice_sinking(Simulation& world, std::uint64_t id) = 0;
  // Completes the explosion started last; queues follow-ups.
  virtual void finish_explosion_ice(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // Queues follow-ups.
  virtual void release_dock_contact(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;

  // Stranding. The can-enter verdict for the unit's canonical cell.
  virtual StepResult<std::uint8_t> foot_can_enter(const Simulation& world, std::uint64_t id, Cell cell) const = 0;
  // Scatters the unit with forced and unconditional set; queues follow-ups.
  virtual std::expected<void, util::Error> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The rules' C4 warhead, if they have one.
  virtual std::optional<intern::InternedId> c4_warhead(const FrameInputs& inputs) const = 0;
  // Produces the landing place and explosion effect of the warhead at the
  // coordinate, admitting the effect when there is one; queues follow-ups.
  virtual void explosion_effect(Simulation& world, FrameInputs& inputs, intern::InternedId warhead,
                                const WorldCoord& coordinate) = 0;
  // Records the explosion in the frame's explosion list.
  virtual void record_explosion(Simulation& world, intern::InternedId warhead, std::int32_t damage,
                                const WorldCoord& coordinate) = 0;

  // Crushing. The crush-permission answers of the movement subsystem's
  // crush rule, and the crush sound neighbours.
  virtual const movement::bump_crush::CrushHost& crush_host(const Simulation& world) const = 0;
  virtual movement::bump_crush::CrushSoundHost& crush_sounds(Simulation& world) = 0;
  // True when an extension module listening to CrushAllowed vetoes the
  // crush; false when none listens.
  virtual StepResult<bool> crush_vetoed(Simulation& world, FrameInputs& inputs, std::uint64_t unit,
                                        std::uint64_t victim) = 0;
  // The crushed occupant's consequences, each queues follow-ups: its death
  // explosion (a Unit), freeing what it mind-controls, the Crushed module
  // event, the module record of a death without damage, the kill with the
  // killer, and its removal.
  virtual StepResult<> unit_death_explosion(Simulation& world, FrameInputs& inputs, std::uint64_t victim) = 0;
  virtual void free_all_captures(Simulation& world, FrameInputs& inputs, std::uint64_t victim) = 0;
  virtual StepResult<> raise_crushed_event(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                           std::uint64_t crusher) = 0;
  virtual StepResult<> module_fatal_without_damage(Simulation& world, FrameInputs& inputs, std::uint64_t victim) = 0;
  virtual StepResult<> record_kill(Simulation& world, FrameInputs& inputs, std::uint64_t victim,
                                   std::uint64_t killer) = 0;
  virtual void uninit(Simulation& world, FrameInputs& inputs, std::uint64_t victim) = 0;
  // Tilts the unit's rocking state after it crushed a unit.
  virtual void tilt_after_unit_crush(Simulation& world, std::uint64_t id) = 0;

  // The services of the infantry arrival.
  virtual infantry_arrival::InfantryArrivalServices& infantry_arrival_services(Simulation& world) = 0;
};

// The per-cell arrival process. `arrived` is false when the mover only
// turned in place at the end of a drive track. Answers false on every
// vehicle path and for an absent mover, the infantry arrival's flag for
// infantry. An error of a step ends the process and travels up unchanged,
// except the error of a stranded unit's scatter, which is dropped.
StepResult<bool> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool arrived,
                                  CellArrivalServices& services);

// The per-cell step in a ground mover's mode (0 after a track turn, so not
// arrived; any other mode arrived), its flag as a byte.
StepResult<std::uint8_t> per_cell_process_in_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                                  std::uint8_t mode, CellArrivalServices& services);

}  // namespace sim::world::cell_arrival
