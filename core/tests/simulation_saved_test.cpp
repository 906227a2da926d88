// The world's saved form: a running match saved as a whole game, read back
// into a fresh match on the same map, the stores that refuse a save, and
// crafted bytes.

#include "sim/snapshot/simulation_saved.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "mixed_crowd_support.h"
#include "sim/snapshot/game_snapshot.h"
#include "sim/world/lifecycle/deferred_delete.h"
#include "util/save_codec/entry_points.h"
#include "wall_field_support.h"

namespace {

namespace gs = sim::snapshot::game_snapshot;
namespace ss = sim::snapshot::simulation_saved;
namespace sc = util::save_codec;
using frame_match::Match;
using rules::locomotor_type::LocomotorKind;
using sim::world::Simulation;
using Snapshot = gs::GameSnapshot<Simulation>;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t kMapHash = 0x5A;

// The crowd with every other locomotor standing by, and control grants, so
// that the saved generators are kept.
void start(Match& match) {
  mixed_crowd::start(match);
  sim::world::frame_inputs::FrameInputs inputs{match.rules, {}, 0, {}};
  const std::vector<std::pair<LocomotorKind, frame_match::Cell>> others = {
      {LocomotorKind::Ship, {8, 8}},    {LocomotorKind::Teleport, {9, 8}}, {LocomotorKind::Rocket, {10, 8}},
      {LocomotorKind::Tunnel, {11, 8}}, {LocomotorKind::Mech, {8, 9}},
  };
  std::uint64_t id = 600;
  for (const auto& [kind, at] : others) {
    wall_field::add_vehicle(match.world, inputs, match.movement, id, at, "ROVER", 300, kind);
    match.world.logic.join(id++);
  }
  match.world.session.control_authority.delegated = sim::session::ControlGrantTable{{}, 2};
}

Snapshot snapshot_of(const Simulation& world) {
  Snapshot s;
  s.sim = world.clone();
  s.local_view.emplace();
  s.scenario_resources.emplace().map.map_hash = kMapHash;
  return s;
}

std::expected<Bytes, sc::Error> save(const Simulation& world) {
  Snapshot s = snapshot_of(world);
  return gs::save_validated_with_presentation(s, {"Crowd", kMapHash, 0x22, 7},
                                              [] { return sim::snapshot::SnapshotContinuation{}; });
}

gs::SnapshotResult<Snapshot> load(const Bytes& bytes) {
  return gs::load_with_resources<Simulation>(bytes, [](Simulation&, sim::snapshot::manager_stores::ManagerStores&&) {});
}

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

TEST(SimulationSaved, CraftedEntityMapBytesGetClearErrors) {
  Match match;
  match.add_tank({2, 3}, 3);
  auto bytes = save(match.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // The entity map: one entry, key 3, whose record begins with its id 3.
  Bytes entry(24, 0);
  entry[0] = 1;
  entry[8] = 3;
  entry[16] = 3;
  const auto at = std::search(bytes->begin(), bytes->end(), entry.begin(), entry.end());
  ASSERT_NE(at, bytes->end());
  const std::size_t offset = static_cast<std::size_t>(at - bytes->begin());
  const std::vector<std::pair<std::function<void(Bytes&)>, std::string>> cases = {
      {[&](Bytes& b) { b[offset + 8] = 4; }, "entity record under id 4 holds id 3"},
      {[&](Bytes& b) { std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(offset), 8, 0xFF); }, ""},
  };
  for (const auto& [craft, message] : cases) {
    Bytes crafted = *bytes;
    craft(crafted);
    auto read = load(crafted);
    ASSERT_FALSE(read) << message;
    EXPECT_NE(read.error().message().find(message), std::string::npos) << read.error().message();
  }
}

TEST(SimulationSaved, TruncatedSavesGetClearErrors) {
  Match match;
  start(match);
  for (int f = 0; f < 5; ++f) ASSERT_TRUE(match.frame()) << f;
  auto bytes = save(match.world);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // Every byte of the header and the record's first fields, then a sample
  // through the entities and the map.
  std::vector<std::size_t> cuts;
  for (std::size_t n = 0; n < 4096 && n < bytes->size(); ++n) cuts.push_back(n);
  for (std::size_t n = 4096; n < bytes->size(); n += 997) cuts.push_back(n);
  cuts.push_back(bytes->size() - 1);
  for (const std::size_t n : cuts) {
    const Bytes cut(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(n));
    auto read = load(cut);
    ASSERT_FALSE(read) << n;
    EXPECT_FALSE(read.error().message().empty()) << n;
  }
}

}  // namespace
