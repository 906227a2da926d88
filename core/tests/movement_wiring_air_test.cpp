#include "sim/world/movement_wiring_air.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "fly_orders_fake.h"
#include "movement_neighbours_fake.h"
#include "sim/world/active_locomotor.h"
#include "sim/world/aircraft_destination.h"
#include "sim/world/jumpjet_cruise.h"
#include "sim/world/simulation.h"

namespace {

using namespace fly_orders_fake;
using sim::world::Simulation;
namespace mw = sim::world::movement_wiring;

constexpr std::uint64_t kPlane = 5;

// Moves an object where the flight puts it; the crash fall and the
// landing checks fail when told to.
class Neighbours final : public mw::QuietNeighbours {
 public:
  explicit Neighbours(const Simulation& world) : QuietNeighbours(world) {}

  std::vector<std::pair<int, int>> cells;
  std::vector<std::optional<NavTargetRef>> queued_destinations;
  std::optional<sim::world::frame_error::FrameAdvanceError> crash_error;
  std::optional<sim::world::frame_error::FrameAdvanceError> phase_error;

  std::int32_t module_scaled_speed(const Simulation&, std::uint64_t, std::int32_t speed) const override {
    return speed;
  }
  void foot_set_location(Simulation& world, std::uint64_t id, const DriveCoord& at) override {
    auto& position = world.substrate.store.get_mut(id)->position;
    position.put_location({at.x, at.y, at.z});
    const std::pair<int, int> cell{position.rx, position.ry};
    if (cells.empty() || cells.back() != cell) cells.push_back(cell);
  }
  void queue_aircraft_destination(std::uint64_t, const std::optional<NavTargetRef>& target) override {
    queued_destinations.push_back(target);
  }
  sim::world::frame_hosts::StepResult<bool> fly_crash_fall(Simulation&, FrameInputs&, std::uint64_t) override {
    if (crash_error) return std::unexpected(*crash_error);
    return false;
  }
  sim::world::frame_hosts::StepResult<> complete_fly_phase(Simulation&, FrameInputs&, std::uint64_t) override {
    if (phase_error) return std::unexpected(*phase_error);
    return {};
  }
};

struct Sky : FlyWorld {
  Neighbours neighbours{world};

  Sky() {
    auto& kestrel = type(ObjectCategory::Aircraft, "Kestrel");
    kestrel.movement.landable = true;
    kestrel.movement.speed = 12;
    GameEntity& e = add_flyer(kPlane, EntityCategory::Aircraft, centre(2, 4, 600), "Kestrel");
    e.mission_leaf = sim::mission::leaf::AircraftMissionLeaf{};
    fly(kPlane).moving = false;
  }

  sim::world::frame_hosts::StepResult<> send_to(const NavTargetRef& target) {
    mw::WorldModuleServices module(world, inputs, neighbours);
    mw::WorldAirServices air(module);
    return sim::world::aircraft_destination::assign_aircraft_destination(world, kPlane, target, inputs, air);
  }
  sim::world::frame_hosts::StepResult<sim::world::object_turn::MovementOutcome> frame() {
    ++world.session.binary_frame;
    mw::WorldMovement movement(world, inputs, neighbours);
    return sim::world::active_locomotor::turn_movement_step(world, inputs, kPlane, movement.hosts());
  }
  std::pair<int, int> cell() { return {entity(kPlane).position.rx, entity(kPlane).position.ry}; }
};

// An aircraft given a cell through the aircraft destination flies there
// frame by frame through the wired movement step, cell after cell along
// its row, and starts its landing over the cell.
TEST(MovementWiringAir, AnAircraftSentToACellFliesThereThroughTheMovementStep) {
  Sky s;
  ASSERT_TRUE(s.send_to(NavTargetRef::cell(9, 4)));
  ASSERT_EQ(s.entity(kPlane).navigation.nav_com, NavTargetRef::cell(9, 4));
  EXPECT_EQ(s.fly(kPlane).destination.x, 9 * 256 + 128);
  EXPECT_TRUE(s.fly(kPlane).moving);

  for (int frame = 0; frame < 200 && s.cell() != std::pair{9, 4}; ++frame) ASSERT_TRUE(s.frame()) << frame;
  EXPECT_EQ(s.cell(), (std::pair{9, 4}));
  EXPECT_EQ(s.neighbours.cells,
            (std::vector<std::pair<int, int>>{{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}}));
  for (int frame = 0; frame < 100 && !s.fly(kPlane).landing; ++frame) ASSERT_TRUE(s.frame()) << frame;
  EXPECT_TRUE(s.fly(kPlane).landing);
}

// The null destination's Fly stop is the fly orders' stop over the air
// services: nothing for an aircraft at rest; a flying one gets the attack
// cell near its own cell queued as its destination.
TEST(MovementWiringAir, TheModuleServicesStopAFlyingAircraftThroughTheFlyOrders) {
  Sky s;
  {
    mw::WorldModuleServices module(s.world, s.inputs, s.neighbours);
    EXPECT_TRUE(module.fly_stop(kPlane));
  }
  EXPECT_TRUE(s.neighbours.queued_destinations.empty());
  ASSERT_TRUE(s.send_to(NavTargetRef::cell(9, 4)));
  for (int frame = 0; frame < 200 && s.cell() != std::pair{5, 4}; ++frame) ASSERT_TRUE(s.frame()) << frame;
  s.neighbours.queued_destinations.clear();
  mw::WorldModuleServices module(s.world, s.inputs, s.neighbours);
  EXPECT_TRUE(module.fly_stop(kPlane));
  ASSERT_EQ(s.neighbours.queued_destinations.size(), 1u);
  ASSERT_TRUE(s.neighbours.queued_destinations[0]);
  EXPECT_TRUE(std::holds_alternative<NavTargetRef::Cell>(s.neighbours.queued_destinations[0]->value));
}

// An error of the flight step or of the landing phase ends the frame's
// movement step with the error.
TEST(MovementWiringAir, ErrorsOfTheFlightAndLandingStepsTravelUp) {
  for (const bool in_phase : {false, true}) {
    Sky s;
    ASSERT_TRUE(s.send_to(NavTargetRef::cell(9, 4)));
    (in_phase ? s.neighbours.phase_error : s.neighbours.crash_error) =
        sim::world::frame_error::FrameAdvanceError{"neighbour broke", 0, kPlane, 0};
    const auto moved = s.frame();
    ASSERT_FALSE(moved) << in_phase;
    EXPECT_EQ(moved.error().cause, "neighbour broke") << in_phase;
  }
}

// A jumpjet descending onto its destination cell touches down in one
// frame of the wired movement step (its arrival is the ground modules'):
// it stops and gives its air slot back.
TEST(MovementWiringAir, AJumpjetTouchesDownThroughTheWiredCellArrival) {
  Sky s;
  GameEntity e = object_at(kPlane + 1, EntityCategory::Unit, centre(3, 3, 0).x, centre(3, 3, 0).y, 0);
  e.health.current = 100;
  e.locomotor = LocomotorState{.kind = LocomotorKind::Jumpjet,
                               .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0)};
  s.world.substrate.store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  auto& runtime =
      *s.entity(kPlane + 1).locomotor->runtime_payload.get_if<sim::locomotion::jumpjet_movement::JumpjetRuntime>();
  runtime.phase = 4;
  runtime.moving = true;
  runtime.destination = centre(3, 3, 0);
  ASSERT_TRUE(s.world.substrate.set_cell_air_slot({3, 3}, true, kPlane + 1));

  mw::WorldMovement movement(s.world, s.inputs, s.neighbours);
  auto moved = sim::world::active_locomotor::turn_movement_step(s.world, s.inputs, kPlane + 1, movement.hosts());
  ASSERT_TRUE(moved) << moved.error().message();
  const auto after = sim::world::jumpjet_cruise::jumpjet_cruise_runtime(s.world, kPlane + 1);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->phase, 0u);
  EXPECT_FALSE(after->moving);
  EXPECT_FALSE(s.world.substrate.air_slots.holder(3, 3));
}

}  // namespace
