// Whole frames of a small match, with the batched object pass, give the same
// world frame after frame whatever the number of worker threads.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "path_search_world.h"
#include "sim/object_pass/object_pass_wiring.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/frame_wiring.h"
#include "sim/world/late_stages.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/path_searches.h"
#include "wall_field_builders.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace opw = sim::world::object_pass_wiring;
namespace fw = sim::world::frame_wiring;
using Cell = std::pair<int, int>;

// The match with turn streams and batched path searches; each tank takes
// its order as it is placed.
struct Match : frame_match::Match {
  Match() {
    world.separate_turn_streams(true);
    world.serial_path = 0;
  }

  void add_tank(std::uint64_t id, Cell at, Cell to) {
    frame_match::Match::add_tank(at, id);
    EXPECT_TRUE(order(to, id));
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
  sim::parallel::PoolOverride use(**pool, threads, sim::parallel::Dispatch::Always);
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
