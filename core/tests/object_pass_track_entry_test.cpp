// The object pass's drive-track entry question in whole frames: a tank
// whose next cell must be waited for is planned by the movement batch, and
// the batched frames give the world of the serial pass every frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "path_search_world.h"
#include "sim/world/frame_wiring.h"
#include "sim/world/late_stages.h"
#include "sim/world/object_pass_wiring.h"
#include "sim/world/simulation.h"
#include "turn_neighbours_fake.h"
#include "wall_field_support.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace opw = sim::world::object_pass_wiring;
namespace fw = sim::world::frame_wiring;
using Cell = std::pair<int, int>;

constexpr std::uint64_t kTank = 3;

// The wall's cells refuse a vehicle, held cells must be waited for, and a
// fresh track runs at full speed.
struct Match {
  rules::ruleset::RuleSet rules;
  Simulation world = path_search_world::world_on(wall_field::kGappedWall);
  wall_field::WallNeighbours movement{world};
  opw::QuietTurnNeighbours turns;
  fw::QuietStepNeighbours steps;
  fw::WorldLogicSteps logic{movement, turns, steps};
  sim::world::late_stages::LateStages late{{}};

  explicit Match(bool batched) {
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    movement.speeds.speed = 15 * 65536 * 24;
    world.hosts.steps = &logic;
    world.hosts.late = &late;
    world.separate_turn_streams(true);
    world.serial_path = batched ? 0 : 1;
  }
  Match(const Match&) = delete;

  void add_tank(Cell at) {
    FrameInputs inputs{rules, {}, 0, {}};
    wall_field::add_vehicle(world, inputs, movement, kTank, at, "ROVER", 300, LocomotorKind::Drive);
    world.logic.join(kTank);
  }
  bool order(Cell to) {
    FrameInputs inputs{rules, {}, 0, {}};
    auto taken = wall_field::order_unit(world, inputs, movement, kTank, to);
    EXPECT_TRUE(taken) << (taken ? "" : taken.error().message());
    return taken.value_or(false);
  }
  // Every cell of the field must be waited for in the frames [from, until).
  void hold_every_cell(std::uint32_t from, std::uint32_t until) {
    for (int y = 0; y < static_cast<int>(wall_field::kGappedWall.size()); ++y) {
      for (int x = 0; x < static_cast<int>(wall_field::kGappedWall[0].size()); ++x) movement.held.insert({x, y});
    }
    movement.held_from = from;
    movement.held_until = until;
  }
  Simulation::FrameResult frame() { return world.advance_app_frame({}, rules, 0, false, {}); }
  const GameEntity& tank() const { return *world.substrate.store.get(kTank); }
  Cell cell() const { return {tank().position.rx, tank().position.ry}; }
};

// The state hash without the way's serial switch.
std::uint64_t hash_of_play(const Simulation& world) {
  Simulation copy = world.clone();
  copy.serial_path = 0;
  return copy.state_hash();
}

TEST(ObjectPassTrackEntry, ABlockedTankIsPlannedAndEveryFrameEqualsTheSerialPass) {
  // Held from the start, or once the tank is under way; released in time
  // for it to arrive.
  for (const std::uint32_t held_after : {0u, 40u}) {
    Match serial(false);
    Match batched(true);
    for (Match* match : {&serial, &batched}) {
      match->add_tank({2, 3});
      ASSERT_TRUE(match->order({9, 3}));
      const std::uint32_t now = match->world.session.binary_frame;
      match->hold_every_cell(now + held_after, now + held_after + 60);
    }
    const std::string name = "held after " + std::to_string(held_after);
    int blocked_plans = 0;
    int frames = 0;
    for (; frames < 700 && batched.cell() != Cell{9, 3}; ++frames) {
      const std::uint64_t applied = batched.logic.applied_movement_plans();
      const sim::movement::ground_pose::Position before = batched.tank().position;
      auto a = serial.frame();
      auto b = batched.frame();
      ASSERT_TRUE(a && b) << name << " frame " << frames << ": " << (a ? b.error().message() : a.error().message());
      ASSERT_EQ(hash_of_play(batched.world), hash_of_play(serial.world)) << name << " frame " << frames;
      // A frame the tank waited in place for its held cell, by a plan.
      const GameEntity& after = batched.tank();
      if (batched.logic.applied_movement_plans() > applied && after.navigation.path_runtime.path_blocked &&
          after.position == before) {
        ++blocked_plans;
      }
    }
    EXPECT_EQ(batched.cell(), (Cell{9, 3})) << name << " after " << frames << " frames";
    EXPECT_GT(blocked_plans, 0) << name;
    EXPECT_EQ(serial.logic.applied_movement_plans(), 0u) << name;
  }
}

}  // namespace
