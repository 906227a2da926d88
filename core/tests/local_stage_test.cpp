/*
 * Checks a bounded stage of queued commands. A push is refused once the stage holds the smaller of
 * the caller's limit and the fixed capacity, so a limit of 0 refuses even the first. Removal takes
 * out one matching entry, and draining hands over the rest in order and empties the stage.
 */
#include "sim/command_queue/local_stage.h"

#include <gtest/gtest.h>

namespace {

using namespace sim::command_queue;

QueuedCommand stop(std::uint64_t id) { return SemanticCommand{{1, 0, sim::command::Stop{id}}, false}; }

TEST(LocalCommandStageTest, TheBoundIsTheSmallerOfTheLimitAndTheCapacity) {
  LocalCommandStage stage;
  EXPECT_FALSE(stage.try_push_bounded(stop(1), 0));
  for (std::uint64_t i = 0; i < kLocalStageCapacity; ++i) ASSERT_TRUE(stage.try_push_bounded(NativeCommand{}, 40'000));
  EXPECT_FALSE(stage.try_push_bounded(stop(2), 40'000));
  EXPECT_EQ(stage.slot_count(), kLocalStageCapacity);
  EXPECT_EQ(stage.entries().size(), kLocalStageCapacity);
}

TEST(LocalCommandStageTest, RemoveFirstTakesTheOlderMatchAndKeepsTheOrder) {
  LocalCommandStage stage;
  for (const std::uint64_t id : {1, 2, 1, 3}) ASSERT_TRUE(stage.try_push_bounded(stop(id), kLocalStageCapacity));
  // std::get throws on another kind of entry, so this predicate suits only a stage filled through
  // stop().
  const auto is_one = [](const QueuedCommand& e) {
    return std::get<sim::command::Stop>(std::get<SemanticCommand>(e).envelope.payload).entity_id == 1;
  };
  ASSERT_TRUE(stage.remove_first(is_one));
  EXPECT_EQ(stage.slot_count(), 3u);
  std::vector<std::uint64_t> left;
  for (const auto& e : stage.drain()) {
    left.push_back(std::get<sim::command::Stop>(std::get<SemanticCommand>(e).envelope.payload).entity_id);
  }
  EXPECT_EQ(left, (std::vector<std::uint64_t>{2, 1, 3}));
  EXPECT_EQ(stage.slot_count(), 0u);
  EXPECT_FALSE(stage.remove_first(is_one));
}

}  // namespace
