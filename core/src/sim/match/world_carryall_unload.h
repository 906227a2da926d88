#pragma once

// The carryall unload's services over the world's modules: the bridges, the
// per-cell arrival, the radio, the record's change mark, the mission queue
// and the aircraft destination are answered by those modules. Departure
// placement, the refused-drop destruction, sight, the nearby-cell search and
// teams are not built; their answers are the neutral ones below.

#include <cstdint>
#include <optional>

#include "sim/world_movers/carryall_unload.h"

namespace sim::world::aircraft_destination {
class AircraftDestinationServices;
}
namespace sim::world::movement_wiring {
class WorldModuleServices;
}

namespace sim::match::world_carryall_unload {

using sim::components::NavTargetRef;
using world::Simulation;
using world::carryall_unload::CellXy;
using world::carryall_unload::DropPlacement;
using world::frame_inputs::FrameInputs;

// Borrows the frame's module services and the aircraft destination's
// services for as long as it lives.
class WorldCarryallUnload final : public world::carryall_unload::CarryallUnloadServices {
 public:
  WorldCarryallUnload(world::movement_wiring::WorldModuleServices& module,
                      world::aircraft_destination::AircraftDestinationServices& air)
      : module_(module), air_(air) {}

  const pathfinding::core::PathGrid* bridges() const override;
  // Departure: cargo placement is not built; no cargo leaves.
  util::Result<std::optional<std::uint64_t>> depart_cargo_head(Simulation&, FrameInputs&, std::uint64_t, std::int32_t,
                                                               const DropPlacement&) override {
    return std::nullopt;
  }
  // Carryall transport: the refused drop's destruction is not built.
  util::Result<void> destroy_refused_carryall(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // Sight: the sight refresh is not built.
  void refresh_object_sight(Simulation&, std::uint64_t) override {}
  void refresh_object_sight_border_on(Simulation&, std::uint64_t) override {}
  util::Result<void> per_cell_process(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Nearby cells: the free-location search is not built; (0, 0), no place.
  CellXy techno_nearby_location(Simulation&, std::uint64_t) override { return {0, 0}; }
  // A message past 255 is no radio message; it gets no reply (0).
  std::uint32_t transmit_to_contact(Simulation& world, FrameInputs& inputs, std::uint64_t sender,
                                    std::uint32_t message) override;
  // A write access: the store records the touch.
  void mark_changed(Simulation& world, std::uint64_t id) override;
  void mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id, std::int32_t mission,
                           std::int32_t frame) override;
  // Teams: membership is not kept; no object is in a team, none joins one.
  std::optional<std::uint64_t> team_of(const Simulation&, std::uint64_t) const override { return std::nullopt; }
  void team_add_member(Simulation&, FrameInputs&, std::uint64_t, std::uint64_t) override {}
  util::Result<void> assign_aircraft_destination(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                                 const std::optional<NavTargetRef>& destination) override;

 private:
  world::movement_wiring::WorldModuleServices& module_;
  world::aircraft_destination::AircraftDestinationServices& air_;
};

}  // namespace sim::match::world_carryall_unload
