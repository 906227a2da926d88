/*
 * Pins the parity digest, a per-tick summary of a simulation, to exact values. The tests hash a
 * store directly, capture records from loose arguments or from a whole world, turn them into a
 * JSON line and pass that line to a sink. Expected hashes and text are literals, so a change to
 * the folding order, the key order or the number format fails here.
 */
#include "sim/diagnostics/parity_digest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/game_entity/game_entity.h"
#include "sim/world/simulation.h"

namespace {

using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
using sim::parity_digest::ParityDigest;
using sim::parity_digest::ParityLineSink;

GameEntity unit(std::uint64_t id, std::int32_t health) {
  GameEntity object = GameEntity::new_at_frame_from_constructor_word(
      id, 1, 2, 1, 0, 0, InternedId{0}, health, InternedId{0}, EntityCategory::Unit, 0, 4, false, 0, 0);
  // The sub-cell offsets are added to the cell's 256 leptons per step: cell x 2 gives 515, and
  // cell y 1 with offset -2 gives 254.
  object.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(3);
  object.position.sub_y = sim::movement::ground_pose::FixedI32::from_int(-2);
  return object;
}

TEST(ParityDigest, ObjectDigestIsFnvOverHealthAndLeptons) {
  EntityStore store;
  // An empty store yields the 64-bit FNV offset basis, which the JSON test below expects again in
  // decimal as 14695981039346656037.
  EXPECT_EQ(sim::parity_digest::entity_state_hash(store), 0xCBF29CE484222325ull);
  // Health 50 at x 2 * 256 + 3 and y 1 * 256 - 2.
  store.insert_with_hot(unit(1, 50), HotRow{});
  EXPECT_EQ(sim::parity_digest::entity_state_hash(store), 6452205040102624164ull);
  // A dead object still counts.
  GameEntity dead = unit(2, 0);
  dead.position = {};
  store.insert_with_hot(std::move(dead), HotRow{});
  EXPECT_EQ(sim::parity_digest::entity_state_hash(store), 13402115126819368036ull);
  EXPECT_EQ(ParityDigest::capture(0, store, {}, 0, 0, 0, 0).entity_count, 2u);
}

TEST(ParityDigest, JsonLineKeepsTheKeyOrder) {
  const std::int32_t credits[] = {1000, -5};
  const ParityDigest record = ParityDigest::capture(7, EntityStore{}, credits, 1, 104, 2, 3);
  // The house count comes from the length of the credits passed in, and -5 keeps its sign.
  EXPECT_EQ(record.to_json_line().value(),
            R"({"tick":7,"entity_count":0,"house_count":2,"house_credits":[1000,-5],"rng_index_a":1,)"
            R"("rng_index_b":104,"entity_state_hash":14695981039346656037,"scenario_rng_index_a":2,)"
            R"("scenario_rng_index_b":3})");
  // With no houses the credits key stays in the line as an empty array.
  const ParityDigest bare = ParityDigest::capture(0, EntityStore{}, {}, 0, 0, 0, 0);
  EXPECT_NE(bare.to_json_line().value().find(R"("house_count":0,"house_credits":[],)"), std::string::npos);
}

TEST(ParityDigest, WorldRecordReadsTheProcessMainGenerator) {
  sim::world::Simulation a = sim::world::Simulation::construct({.seed = 4, .tick = 9});
  sim::world::Simulation b = sim::world::Simulation::construct({.seed = 4, .tick = 9});
  // One draw on b alone moves its main generator. The state hash must not notice, while the parity
  // record must.
  b.process_main_rng.next_u32();
  EXPECT_EQ(a.state_hash(), b.state_hash());
  const ParityDigest left = a.parity_digest();
  const ParityDigest right = b.parity_digest();
  EXPECT_EQ(left.tick, 9u);
  // A draw need not move both indices, so a difference in either one is enough.
  EXPECT_TRUE(left.rng_index_a != right.rng_index_a || left.rng_index_b != right.rng_index_b);
  EXPECT_EQ(left.scenario_rng_index_a, right.scenario_rng_index_a);
  EXPECT_EQ(left.house_count, 0u);
}

TEST(ParityDigest, HandsEachLineToTheSinkWithItsTick) {
  struct Lines final : ParityLineSink {
    std::vector<std::string> lines;
    bool refuse = false;
    util::Result<> write_line(std::string_view line) override {
      if (refuse) return util::fail("disk full");
      lines.emplace_back(line);
      return {};
    }
  } sink;
  const ParityDigest record = ParityDigest::capture(5, EntityStore{}, {}, 0, 0, 0, 0);
  ASSERT_TRUE(sim::parity_digest::hand_to(sink, record).has_value());
  EXPECT_EQ(sink.lines, std::vector<std::string>{record.to_json_line().value()});
  sink.refuse = true;
  // A sink's failure comes back to the caller with the record's tick put in front of the sink's
  // own message.
  const auto refused = sim::parity_digest::hand_to(sink, record);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "parity digest of tick 5: disk full");
}

}  // namespace
