#pragma once

// The aircraft enter mission's services over the world's modules: the
// occupation marks, the dock coordinates, the target coordinates, the
// marked moves, the aircraft destination, the mission queue, the radio, the
// limbo and the carryall unload are answered by those modules. Cargo chains
// and airfields are not built; their answers are the neutral ones below.

#include <cstdint>
#include <optional>

#include "sim/world_movers/aircraft_enter.h"

namespace sim::world::aircraft_destination {
class AircraftDestinationServices;
}
namespace sim::world::movement_wiring {
class WorldModuleServices;
}

namespace sim::match::world_aircraft_enter {

using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using world::Simulation;
using world::frame_inputs::FrameInputs;

// Borrows the frame's module services, the aircraft destination's services
// and the dock host for as long as it lives.
class WorldAircraftEnter final : public world::aircraft_enter::AircraftEnterServices {
 public:
  WorldAircraftEnter(world::movement_wiring::WorldModuleServices& module,
                     world::aircraft_destination::AircraftDestinationServices& air,
                     movement::building_coordinate::DockHost& docks)
      : module_(module), air_(air), docks_(docks) {}

  movement::foot_mark::FootMarkHost& mark_host() override;
  movement::building_coordinate::DockHost& dock_host() override { return docks_; }
  // A cell's ground coordinate, a stored object's current coordinate, else
  // what the NavCom coordinates answer for an id no store holds.
  std::optional<DriveCoord> target_get_coords(const Simulation& world, const NavTargetRef& target) override;
  void foot_set_location_marked(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                                const DriveCoord& at) override;
  util::Result<void> assign_aircraft_destination(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                                 const std::optional<NavTargetRef>& destination) override;
  void mission_queue_exact(Simulation& world, FrameInputs& inputs, std::uint64_t id,
                           std::optional<std::int32_t> mission, bool commence, std::int32_t frame) override;
  // A message past 255 is no radio message; it gets no reply (0).
  std::uint32_t transmit_radio(Simulation& world, FrameInputs& inputs, std::uint64_t from, std::uint64_t to,
                               std::uint32_t message) override;
  util::Result<void> techno_limbo(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Passengers: cargo chains are not built; nothing enters the cargo.
  void add_cargo_passenger_chain(Simulation&, std::uint64_t, std::uint64_t, util::native_x87::NativeF64Bits) override {}
  // Over the world's carryall unload services.
  util::Result<void> carryall_unload(Simulation& world, FrameInputs& inputs, std::uint64_t carryall) override;
  // Airfields: the airfield search is not built; no airfield is found.
  std::optional<NavTargetRef> nearest_friendly_airfield_cell(const Simulation&, std::uint64_t) override {
    return std::nullopt;
  }

 private:
  world::movement_wiring::WorldModuleServices& module_;
  world::aircraft_destination::AircraftDestinationServices& air_;
  movement::building_coordinate::DockHost& docks_;
};

}  // namespace sim::match::world_aircraft_enter
