// The object pass's drive-track entry question in whole frames: a tank
// whose next cell must be waited for is planned by the movement batch, and
// the batched frames give the world of the serial pass every frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "path_search_world.h"
#include "sim/object_pass/object_pass_wiring.h"
#include "sim/world/frame_wiring.h"
#include "sim/world/late_stages.h"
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

// A match whose object pass runs batched or serially, with turn streams.
struct Match : frame_match::Match {
  explicit Match(bool batched) {
    world.separate_turn_streams(true);
    world.serial_path = batched ? 0 : 1;
  }

  // Every cell of the field must be waited for in the frames [from, until).
  void hold_every_cell(std::uint32_t from, std::uint32_t until) {
    for (int y = 0; y < static_cast<int>(wall_field::kGappedWall.size()); ++y) {
      for (int x = 0; x < static_cast<int>(wall_field::kGappedWall[0].size()); ++x) movement.held.insert({x, y});
    }
    movement.held_from = from;
    movement.held_until = until;
  }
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
      const std::uint64_t applied = batched.root->logic().applied_movement_plans();
      const sim::movement::ground_pose::Position before = batched.tank().position;
      auto a = serial.frame();
      auto b = batched.frame();
      ASSERT_TRUE(a && b) << name << " frame " << frames << ": " << (a ? b.error().message() : a.error().message());
      ASSERT_EQ(hash_of_play(batched.world), hash_of_play(serial.world)) << name << " frame " << frames;
      // A frame the tank waited in place for its held cell, by a plan.
      const GameEntity& after = batched.tank();
      if (batched.root->logic().applied_movement_plans() > applied && after.navigation.path_runtime.path_blocked &&
          after.position == before) {
        ++blocked_plans;
      }
    }
    EXPECT_EQ(batched.cell(), (Cell{9, 3})) << name << " after " << frames << " frames";
    EXPECT_GT(blocked_plans, 0) << name;
    EXPECT_EQ(serial.root->logic().applied_movement_plans(), 0u) << name;
  }
}

}  // namespace
