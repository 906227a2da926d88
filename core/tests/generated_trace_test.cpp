// A generated map's construction trace replayed on the staged world's
// scenario generator and native-identity cursor.

#include "sim/session/generated_trace.h"

#include <gtest/gtest.h>

#include <optional>

#include "map/rmg_construction_trace.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/scenario_session.h"

namespace {

using map::rmg_construction_trace::RmgConstructionEntry;
using map::rmg_construction_trace::RmgConstructionTrace;
using sim::native_identity::NativeUniqueIdCursor;

constexpr std::uint32_t kSeed = 77;

std::optional<NativeUniqueIdCursor> cursor_at(std::int32_t value) {
  return NativeUniqueIdCursor{value, value, sim::native_identity::NativeFreshIdPhase::MapReadReserved};
}

TEST(GeneratedTraceTest, EveryEntryDrawsAndTakesAnIdentityAndThoseWithACellBecomeInits) {
  const RmgConstructionTrace trace{{{"TREE", std::pair<std::uint16_t, std::uint16_t>{4, 5}, 7, 0},
                                    {"SMUDGE", std::nullopt, 8, 1},
                                    {"ROCK", std::pair<std::uint16_t, std::uint16_t>{9, 2}, 3, 2}},
                                   map::rmg_construction_trace::RmgLightingHeader{60, 90, 95, 100, 12}};
  sim::scenario_session::ScenarioSession session;
  const auto ground = session.lighting.normal.ground_units;
  sim::rng::SimRng rng(kSeed);
  auto cursor = cursor_at(100);
  const auto table = sim::session::replay_staged_generated_construction_trace(session, rng, cursor, trace);
  ASSERT_TRUE(table) << table.error().message();

  sim::rng::SimRng fresh(kSeed);
  const std::uint32_t draws[] = {fresh.next_u32(), fresh.next_u32(), fresh.next_u32()};
  EXPECT_TRUE(rng.same_state_as(fresh));
  EXPECT_EQ(cursor->value, 103);
  ASSERT_EQ(table->size(), 2u);
  const auto* tree = table->find(7);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->native_id, 101u);
  EXPECT_EQ(tree->constructor_word, static_cast<std::uint16_t>(draws[0]));
  const auto* rock = table->find(3);
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(rock->native_id, 103u);
  EXPECT_EQ(rock->constructor_word, static_cast<std::uint16_t>(draws[2]));
  EXPECT_EQ(rock->cell, (std::pair<std::uint16_t, std::uint16_t>{9, 2}));

  const auto& normal = session.lighting.normal;
  EXPECT_EQ((std::array{normal.ambient_percent, normal.red_percent, normal.green_percent, normal.blue_percent,
                        normal.level_units}),
            (std::array{60, 90, 95, 100, 12}));
  EXPECT_EQ(normal.ground_units, ground);
}

TEST(GeneratedTraceTest, AnOrdinalOutOfPlaceStopsTheReplayAfterTheEntriesBeforeIt) {
  const RmgConstructionTrace trace{{{"A", std::nullopt, 0, 0}, {"B", std::nullopt, 1, 1}, {"C", std::nullopt, 2, 3}},
                                   std::nullopt};
  sim::scenario_session::ScenarioSession session;
  sim::rng::SimRng rng(kSeed);
  auto cursor = cursor_at(10);
  const auto table = sim::session::replay_staged_generated_construction_trace(session, rng, cursor, trace);
  ASSERT_FALSE(table);
  EXPECT_EQ(table.error().message(), "generated construction trace expected ordinal 2, found 3");
  EXPECT_EQ(cursor->value, 12);
  sim::rng::SimRng fresh(kSeed);
  (void)fresh.next_u32();
  (void)fresh.next_u32();
  EXPECT_TRUE(rng.same_state_as(fresh));

  // An empty trace leaves everything as it was, cursor or none.
  std::optional<NativeUniqueIdCursor> none;
  const auto empty = sim::session::replay_staged_generated_construction_trace(session, rng, none, {});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size(), 0u);
  EXPECT_TRUE(rng.same_state_as(fresh));
  // Without a cursor a trace that does not start at ordinal 0 is refused.
  const RmgConstructionTrace late{{{"A", std::nullopt, 0, 4}}, std::nullopt};
  const auto refused = sim::session::replay_staged_generated_construction_trace(session, rng, none, late);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "generated construction trace expected ordinal 0, found 4");
}

}  // namespace
