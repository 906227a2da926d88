#pragma once

// The aircraft move mission's services over the world's air modules: the
// fly orders, the fire locations, the landing check, the aircraft
// destination and the limbo are answered by those modules. Teams and cargo
// boarding are not built; their answers are the neutral ones below.

#include <cstdint>
#include <optional>

#include "sim/world_movers/aircraft_move.h"

namespace rules::ruleset {
class RuleSet;
}
namespace sim::world::aircraft_destination {
class AircraftDestinationServices;
}
namespace sim::world::aircraft_fire_location {
class AircraftFireLocationServices;
}
namespace sim::pathfinding::passability {
class OverlayGridHost;
}

namespace sim::match::world_aircraft_move {

using sim::components::DriveCoord;
using sim::components::NavCell;
using sim::components::NavTargetRef;
using world::Simulation;
using world::frame_inputs::FrameInputs;

// The rules and the modules' services the answers run through, borrowed for
// as long as the answers live: the aircraft destination's (also the fly orders' and
// the NavCom coordinates'), the fire locations', the occupation marks', the
// overlays of the landing check and the world's scenario_init value.
struct AirModules {
  const rules::ruleset::RuleSet& rules;
  world::aircraft_destination::AircraftDestinationServices& air;
  world::aircraft_fire_location::AircraftFireLocationServices& fire;
  movement::foot_mark::FootMarkHost& marks;
  const pathfinding::passability::OverlayGridHost* overlays = nullptr;
  std::uint32_t scenario_init = 0;
};

class WorldAircraftMove final : public world::aircraft_move::AircraftMoveServices {
 public:
  explicit WorldAircraftMove(AirModules modules) : modules_(modules) {}

  movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() override;
  movement::foot_mark::FootMarkHost& mark_host() override { return modules_.marks; }
  util::Result<bool> aircraft_locomotor_move_to(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                                const DriveCoord& to) override;
  std::optional<NavCell> aircraft_nav_cell(const Simulation& world, std::uint64_t aircraft) override;
  std::optional<DriveCoord> fire_location_center(const Simulation& world, const NavTargetRef& target) override;
  bool foot_land_zone_clear(const Simulation& world, std::uint64_t aircraft, const NavTargetRef& zone) override;
  // Draws from the world's scenario generator.
  std::optional<NavTargetRef> aircraft_find_attack_cell(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                                        const std::optional<NavTargetRef>& target) override;
  util::Result<void> assign_aircraft_destination(Simulation& world, FrameInputs& inputs, std::uint64_t aircraft,
                                                 const std::optional<NavTargetRef>& destination) override;
  // Teams: membership is not kept; no object is in a team.
  std::optional<std::int32_t> member_team(const Simulation&, std::uint64_t) override { return std::nullopt; }
  // Teams: no team takes a mission target.
  void team_assign_mission_target(Simulation&, FrameInputs&, std::int32_t,
                                  const std::optional<NavTargetRef>&) override {}
  // The limbo with the frame's effects and the occupation marks.
  util::Result<void> techno_limbo(Simulation& world, FrameInputs& inputs, std::uint64_t id) override;
  // Carryall transport: boarding is not built; no unit boards.
  std::optional<util::native_x87::NativeF64Bits> carryall_board_unit(Simulation&, std::uint64_t) override {
    return std::nullopt;
  }
  // Carryall transport: with no unit boarding, no cargo is added.
  void add_cargo_member(Simulation&, std::uint64_t, std::uint64_t, util::native_x87::NativeF64Bits) override {}

 private:
  AirModules modules_;
};

}  // namespace sim::match::world_aircraft_move
