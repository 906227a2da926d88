/*
 * Checks that copies of a MainRng share one SimRng: a draw through any tested handle moves the
 * state that checkpoint returns. The tests advance a separate SimRng from the same seed by the
 * same number of draws and compare the two whole states.
 */
#include "sim/rng/main_rng.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using sim::rng::MainRng;
using sim::rng::SimRng;

TEST(MainRng, DrawsFollowTheSeededGenerator) {
  MainRng main(0);
  auto draws = main.draws();
  EXPECT_EQ(draws.next_u32(), 0x49466CF3u);
  SimRng expected(0);
  expected.next_u32();
  EXPECT_EQ(draws.ranged(0, 9), expected.next_range_i32_inclusive(0, 9));
  EXPECT_TRUE(main.checkpoint().same_state_as(expected));
}

TEST(MainRng, HandlesShareOneGenerator) {
  MainRng main(3);
  MainRng other_handle = main;
  auto draws = other_handle.draws();
  draws.next_u32();
  SimRng expected(3);
  expected.next_u32();
  EXPECT_TRUE(main.checkpoint().same_state_as(expected));
}

TEST(MainRng, InstallAndCheckpointCarryTheWholeGenerator) {
  MainRng main(0);
  SimRng replacement(42);
  replacement.next_u32();
  replacement.set_side_stream(11);
  replacement.set_side_stream_base(12);
  main.install(replacement);
  SimRng copy = main.checkpoint();
  EXPECT_TRUE(copy.same_state_as(replacement));
  EXPECT_EQ(copy.side_stream_base(), 12u);
  EXPECT_EQ(main.draws().next_u32(), replacement.next_u32());
}

// Thread interleaving is unpredictable, so only the end state is compared: 4 threads of 2000 draws
// must leave the generator where 8000 sequential draws do. A lost update would leave it short. The
// joins come first, so checkpoint sees finished work.
TEST(MainRng, ConcurrentDrawsAreEachAtomic) {
  MainRng main(8);
  constexpr int kThreads = 4;
  constexpr int kDraws = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([draws = main.draws()] {
      for (int i = 0; i < kDraws; ++i) draws.next_u32();
    });
  }
  for (auto& thread : threads) thread.join();
  SimRng expected(8);
  for (int i = 0; i < kThreads * kDraws; ++i) expected.next_u32();
  EXPECT_TRUE(main.checkpoint().same_state_as(expected));
}

}  // namespace
