#pragma once

// Scattering on the world: the one entry for every object kind, the
// infantry scatter away from a source or in place, and the scatter
// destination; and the world's answers to the vehicle, infantry and cell
// scatter hosts. Random draws come from the world's scenario generator.

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/movement/infantry_scatter.h"
#include "sim/movement/scatter.h"
#include "sim/movement/scatter_cell.h"
#include "sim/world/frame_hosts.h"
#include "sim/world_movers/infantry_destination.h"
#include "util/error.h"

namespace sim::world {
class Simulation;
}

namespace sim::world::world_scatter {

using frame_inputs::FrameInputs;
using movement::scatter_cell::CellXy;
using movement::scatter_cell::ScatterRequest;
using movement::scatter_cell::ScatterSource;

inline constexpr std::int32_t kMissionMove = 2;
inline constexpr std::int32_t kMissionRetreat = 4;
inline constexpr std::int32_t kMissionSelling = 19;
inline constexpr std::int32_t kMissionParadropApproach = 26;
inline constexpr std::int32_t kMissionParadropOverfly = 27;
inline constexpr std::int32_t kMissionSpyplaneApproach = 30;
inline constexpr std::int32_t kMissionSpyplaneOverfly = 31;

// What scattering reaches outside the world's own stores, besides what the
// destination reaches. The contract of the destination services holds here.
class ScatterServices : public infantry_destination::InfantryDestinationServices {
 public:
  // Occupancy: the ids recorded in the cell on the layer, in the grid's
  // order; empty for a cell outside the map.
  virtual std::vector<std::uint64_t> cell_occupants(const Simulation& world, CellXy cell, std::int32_t layer) const = 0;
  // Houses: the owner's current IQ; 0 when the owner is not found.
  virtual std::int32_t owner_current_iq(const Simulation& world, std::uint64_t id) const = 0;
  // Teams: whether the object is a member of a team.
  virtual bool team_member(const Simulation& world, std::uint64_t id) const = 0;
  // Follow-ups: a scatter, a Move mission, a cell destination (kind 3).
  virtual void queue_scatter(Simulation& world, const ScatterRequest& request) = 0;
  virtual void queue_move_mission(Simulation& world, std::uint64_t id) = 0;
  virtual void queue_cell_destination(Simulation& world, std::uint64_t id, CellXy cell) = 0;
  // Walk admission: whether the entry code's prepared facts are present,
  // and its answer for the object stepping into the cell in the direction,
  // asked with the cell's height; 0 means it may enter.
  virtual bool has_entry_facts(const Simulation& world) const = 0;
  virtual util::Result<std::int32_t> foot_can_enter(const Simulation& world, std::uint64_t id, CellXy cell,
                                                    std::int32_t direction) const = 0;
  // Map: the cell that a point projected onto the terrain falls in.
  virtual CellXy terrain_projection_cell(const Simulation& world, const ScatterSource& point) const = 0;
  // Map substrate: the nearby passable cell search around a cell for the
  // object's type's SpeedType and its on-bridge flag.
  virtual std::optional<CellXy> nearby_passable_cell(const Simulation& world, std::uint64_t id, CellXy cell) const = 0;
  // Vehicle facts the world does not hold: the extension's scatter
  // immunity, the rotating flag.
  virtual bool scatter_immune(const Simulation& world, std::uint64_t id) const = 0;
  virtual bool rotating(const Simulation& world, std::uint64_t id) const = 0;
  // The idle self-scatter's facts of an object; none for an id that names
  // no live object.
  virtual std::optional<movement::scatter::IdleScatterFacts> idle_scatter_facts(const Simulation& world,
                                                                                std::uint64_t id) const = 0;
  // Missions: queues the mission deferred.
  virtual void queue_mission_deferred(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                      std::int32_t mission) = 0;
  // Aircraft: idle mode entry with its flag set; may queue follow-ups.
  virtual void aircraft_enter_idle_mode(Simulation& world, FrameInputs& inputs, std::uint64_t id) = 0;
  // The object turn's run of the object's locomotor once; the flag it
  // reports.
  virtual frame_hosts::StepResult<bool> process_active_locomotor(Simulation& world, FrameInputs& inputs,
                                                                 std::uint64_t id) = 0;
};

// The cell scatter's questions answered over the world, shared by the
// vehicle and infantry hosts through the virtual cell host base.
class WorldCellHost : public virtual movement::scatter_cell::ScatterCellHost {
 public:
  WorldCellHost(Simulation& world, FrameInputs& inputs, ScatterServices& services)
      : world_(world), inputs_(inputs), services_(services) {}
  std::vector<std::uint64_t> cell_occupants(CellXy cell, std::int32_t layer) const override;
  std::optional<movement::scatter_cell::ScatterTechno> scatter_techno(std::uint64_t id) const override;
  void queue_scatter(const ScatterRequest& request) override;
  bool is_map_cell(CellXy cell) const override;
  bool has_entry_context() const override;
  util::Result<ScatterSource> navigation_coordinate(std::uint64_t id) const override;
  bool in_playfield(CellXy cell) const override;
  util::Result<std::int32_t> foot_can_enter(std::uint64_t id, CellXy cell, std::int32_t direction) const override;
  CellXy terrain_projection_cell(ScatterSource point) const override;
  std::uint32_t cell_flags(CellXy cell) const override;

 protected:
  Simulation& world_;
  FrameInputs& inputs_;
  ScatterServices& services_;
};

// The vehicle scatter's host.
class WorldScatterHost final : public movement::scatter::ScatterHost, public WorldCellHost {
 public:
  using WorldCellHost::WorldCellHost;
  std::optional<movement::scatter::UnitScatterFacts> unit_scatter_facts(std::uint64_t id) const override;
  bool harvester_unloading(std::uint64_t id) const override;
  bool rotating(std::uint64_t id) const override;
  bool target_present(std::uint64_t id) const override;
  ScatterSource coordinate(std::uint64_t id) const override;
  void queue_move_mission(std::uint64_t id) override;
  void queue_cell_destination(std::uint64_t id, CellXy cell) override;
  std::optional<CellXy> nearby_passable_cell(std::uint64_t id, CellXy cell) const override;
  std::optional<movement::scatter::IdleScatterFacts> idle_scatter_facts(std::uint64_t id) const override;
  bool terrain_projection_differs(const ScatterSource& point) const override;
  std::optional<movement::scatter::DamageScatterFacts> damage_scatter_facts(std::uint64_t id) const override;
  movement::scatter::Moving is_moving(std::uint64_t id) const override;
  std::optional<bool> scatter_ability(std::uint64_t id) const override;
};

// The infantry scatter's host.
class WorldInfantryScatterHost final : public movement::infantry_scatter::InfantryScatterHost, public WorldCellHost {
 public:
  using WorldCellHost::WorldCellHost;
  bool exists(std::uint64_t id) const override;
  bool onyx_deactivated(std::uint64_t id) const override;
  std::optional<std::int32_t> doing(std::uint64_t id) const override;
  bool owner_human(std::uint64_t id) const override;
  util::Result<bool> do_action(std::uint64_t id, std::int32_t doing, bool force, bool random_start) override;
  bool type_resolves(std::uint64_t id) const override;
  movement::scatter::Moving is_moving(std::uint64_t id) const override;
  std::optional<movement::infantry_scatter::InfantryGateFacts> gate_facts(std::uint64_t id) const override;
  ScatterSource coordinate(std::uint64_t id) const override;
  void clear_destination_path_head(std::uint64_t id) override;
  bool foot_null_destination(std::uint64_t id) override;
};

// Scatters the object: a vehicle by the vehicle scatter, an infantryman by
// the infantry scatter, an aircraft into idle mode unless its mission's
// Scatter says no; a building never. A source of (0, 0, 0) counts as none;
// a missing object does nothing.
util::Result<void> scatter(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                           const std::optional<ScatterSource>& source, bool forced, bool unconditional,
                           ScatterServices& services);

// The infantry scatter away from a source.
util::Result<void> infantry_scatter_from(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                         std::int32_t source_x, std::int32_t source_y, bool forced, bool unconditional,
                                         ScatterServices& services);

// The infantry scatter in place: draws one 0-to-4 number whenever admitted,
// before the nearby-cell search. False when not admitted or no cell found,
// else the scatter destination's flag.
util::Result<bool> infantry_scatter_null(Simulation& world, FrameInputs& inputs, std::uint64_t id, bool forced,
                                         bool unconditional, ScatterServices& services);

// Gives the cell as the infantryman's destination and, when asked, runs a
// Walk, Teleport or Jumpjet locomotor once; its flag, else false.
util::Result<bool> infantry_scatter_destination(Simulation& world, FrameInputs& inputs, std::uint64_t id, CellXy cell,
                                                bool process_now, ScatterServices& services);

}  // namespace sim::world::world_scatter
