/*
 * Races eight threads to fill one cell and checks that one fill succeeds and its value stays.
 */
#include "util/hook_cell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(HookCell, FirstFillWinsAcrossThreads) {
  util::hook_cell::HookCell<int> cell;
  EXPECT_EQ(cell.get(), nullptr);
  std::atomic<int> winners{0};
  std::vector<std::thread> threads;
  for (int i = 1; i <= 8; ++i) {
    // Captures i by value, because the loop changes it while threads run.
    threads.emplace_back([&, i] {
      if (cell.fill(i)) ++winners;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(winners.load(), 1);
  ASSERT_NE(cell.get(), nullptr);
  const int value = *cell.get();
  EXPECT_FALSE(cell.fill(99));
  EXPECT_EQ(*cell.get(), value);
}

}  // namespace
