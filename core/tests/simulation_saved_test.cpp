// The world's saved form: a running match saved as a whole game and read
// into a fresh match on the same map, the stores that refuse a save, and
// crafted records.

#include "sim/snapshot/simulation_saved.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "mixed_crowd_support.h"
#include "sim/snapshot/game_snapshot.h"
#include "sim/world/lifecycle/deferred_delete.h"
#include "simulation_saved_support.h"
#include "util/save_codec/entry_points.h"

namespace {

namespace ss = sim::snapshot::simulation_saved;
namespace sc = util::save_codec;
using frame_match::Match;
using sim::world::Simulation;
using simulation_saved_support::load;
using simulation_saved_support::save;
using simulation_saved_support::Snapshot;
using simulation_saved_support::start;

TEST(SimulationSaved, AMatchSavedAndReadIntoAFreshMatchHashesAndRunsAsTheOriginal) {
  Match original;
  start(original);
  for (int f = 0; f < 20; ++f) ASSERT_TRUE(original.frame()) << f;

  auto bytes = save(original.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto read = load(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->sim.entities().values().size(), mixed_crowd::crowd().size() + 5);
  // Write, read, write gives the same bytes.
  Snapshot again = std::move(*read);
  auto rewritten = sc::serialize(again);
  ASSERT_TRUE(rewritten) << rewritten.error().message();
  EXPECT_EQ(*rewritten, *bytes);

  Match restored;
  mixed_crowd::add_types(restored);
  ASSERT_NE(restored.world.state_hash(), original.world.state_hash());
  auto adopted = ss::adopt(restored.world, std::move(again.sim), restored.rules);
  ASSERT_TRUE(adopted) << adopted.error().message();
  ASSERT_EQ(restored.world.state_hash(), original.world.state_hash());
  std::vector<std::uint64_t> original_hashes;
  std::vector<std::uint64_t> restored_hashes;
  for (int f = 0; f < 100; ++f) {
    ASSERT_TRUE(original.frame() && restored.frame()) << f;
    original_hashes.push_back(original.world.state_hash());
    restored_hashes.push_back(restored.world.state_hash());
  }
  EXPECT_EQ(restored_hashes, original_hashes);
  EXPECT_GE(mixed_crowd::moved(original), 10);
}

TEST(SimulationSaved, StoresWithoutASavedFormRefuseTheSaveWhileTheyHoldAnything) {
  const std::vector<std::pair<std::string, std::function<void(Simulation&)>>> cases = {
      {"planted bombs", [](Simulation& w) { w.bombs[3]; }},
      {"queued deletions",
       [](Simulation& w) {
         w.substrate.pending_delete.append({sim::world::lifecycle::DeferredDeleteKind::Object, 3});
       }},
      {"a frame continuation",
       [](Simulation& w) { w.frame_continuation = sim::world::frame_completion::FrameContinuation{}; }},
      {"staged local commands",
       [](Simulation& w) {
         w.local_commands.push_back({{1, 2}});
       }},
  };
  for (const auto& [store, change] : cases) {
    Match match;
    change(match.world);
    auto bytes = save(match.world);
    ASSERT_FALSE(bytes) << store;
    EXPECT_EQ(bytes.error().message(), "the world holds " + store + ", which its saved form cannot keep yet");
  }
}

TEST(SimulationSaved, CraftedRecordsAreRefusedAndLeaveTheWorldAsItWas) {
  Match match;
  match.add_tank({2, 3}, 3);
  const std::uint64_t before = match.world.state_hash();
  // Two records under one id; a logic list naming an object twice.
  ss::SimulationSaved twice = ss::capture(match.world);
  twice.substrate.read_entities.resize(2);
  twice.substrate.read_entities[0].second.entity.stable_id = 9;
  twice.substrate.read_entities[1].second.entity.stable_id = 9;
  twice.substrate.read_entities[0].first = 9;
  twice.substrate.read_entities[1].first = 9;
  auto refused = ss::put(match.world, std::move(twice));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the saved entity map holds a second record for id 9");
  ss::SimulationSaved doubled = ss::capture(match.world);
  doubled.substrate.logic = {3, 3};
  refused = ss::put(match.world, std::move(doubled));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the saved logic list holds id 3 twice");
  EXPECT_EQ(match.world.state_hash(), before);
}

}  // namespace
