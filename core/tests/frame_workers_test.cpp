// Whole frames of a small match, with the batched object pass, give the same
// world frame after frame whatever the number of worker threads.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "path_search_world.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/frame_wiring.h"
#include "sim/world/late_stages.h"
#include "sim/world/object_pass_wiring.h"
#include "sim/world/path_searches.h"
#include "sim/world/simulation.h"
#include "wall_field_support.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace opw = sim::world::object_pass_wiring;
namespace fw = sim::world::frame_wiring;
using Cell = std::pair<int, int>;

// A wall down column 6 with a gap in the bottom two rows; the field's entry
// rules refuse the wall.
struct Match {
  rules::ruleset::RuleSet rules;
  Simulation world = path_search_world::world_on(wall_field::kGappedWall);
  wall_field::WallNeighbours movement{world};
  opw::QuietTurnNeighbours turns;
  fw::QuietStepNeighbours steps;
  fw::WorldLogicSteps logic{movement, turns, steps};
  sim::world::late_stages::LateStages late{{}};

  Match() {
    wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "ROVER", 300, 8);
    movement.speeds.speed = 15 * 65536 * 24;
    world.hosts.steps = &logic;
    world.hosts.late = &late;
    world.separate_turn_streams(true);
    world.serial_path = 0;
  }
  Match(const Match&) = delete;

  void add_tank(std::uint64_t id, Cell at, Cell to) {
    FrameInputs inputs{rules, {}, 0, {}};
    wall_field::add_vehicle(world, inputs, movement, id, at, "ROVER", 300, LocomotorKind::Drive);
    world.logic.join(id);
    auto taken = wall_field::order_unit(world, inputs, movement, id, to);
    ASSERT_TRUE(taken) << taken.error().message();
    EXPECT_TRUE(*taken);
  }

  Cell cell(std::uint64_t id) const {
    const GameEntity& e = *world.substrate.store.get(id);
    return {e.position.rx, e.position.ry};
  }
};

struct Played {
  std::vector<std::uint64_t> hashes;
  std::vector<Cell> ends;
};

// Three tanks cross the wall through the gap, one of them the other way,
// while their paths are searched in batches.
Played play_with(std::size_t threads, int frames) {
  Played played;
  auto pool = sim::parallel::WorkerPool::build({.threads = threads});
  EXPECT_TRUE(pool);
  if (!pool) return played;
  sim::parallel::PoolOverride use(**pool, threads);
  Match match;
  sim::world::path_searches::batch_path_searches(match.world);
  const std::vector<std::pair<Cell, Cell>> orders = {{{2, 3}, {9, 3}}, {{1, 8}, {10, 6}}, {{10, 1}, {2, 5}}};
  std::uint64_t id = 3;
  for (const auto& [from, to] : orders) match.add_tank(id++, from, to);
  for (int frame = 0; frame < frames; ++frame) {
    auto ran = match.world.advance_app_frame({}, match.rules, 0, false, {});
    if (!ran) {
      ADD_FAILURE() << threads << " threads, frame " << frame << ": " << ran.error().message();
      break;
    }
    played.hashes.push_back(match.world.state_hash());
  }
  for (std::uint64_t each = 3; each < id; ++each) played.ends.push_back(match.cell(each));
  return played;
}

TEST(FrameWorkers, OneTwoAndFourWorkersHashTheSameEveryFrame) {
  constexpr int kFrames = 300;
  const Played one = play_with(1, kFrames);
  ASSERT_EQ(one.hashes.size(), static_cast<std::size_t>(kFrames));
  // The match moves: the hash changes along the way, and a tank arrives.
  EXPECT_NE(one.hashes.front(), one.hashes.back());
  EXPECT_EQ(one.ends.front(), (Cell{9, 3}));
  for (const std::size_t threads : {2u, 4u}) {
    const Played other = play_with(threads, kFrames);
    ASSERT_EQ(other.hashes.size(), one.hashes.size()) << threads << " threads";
    for (std::size_t frame = 0; frame < one.hashes.size(); ++frame) {
      ASSERT_EQ(other.hashes[frame], one.hashes[frame]) << threads << " threads, first difference at frame " << frame;
    }
    EXPECT_EQ(other.ends, one.ends) << threads << " threads";
  }
}

}  // namespace
