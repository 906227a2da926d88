/*
 * Checks that a folder's lock admits one holder at a time, and that failing to open the lock file
 * does not stop a start.
 */
#include "util/single_instance.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace {

TEST(SingleInstance, SecondHolderIsRefusedUntilTheFirstIsDropped) {
  test_support::TempDir dir;
  auto first = util::single_instance::acquire_in(dir.path());
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->holds_lock());
  auto second = util::single_instance::acquire_in(dir.path());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message(), "another instance is running");
  {
    // Moving hands the lock over, so the end of this scope releases it although first still
    // exists.
    util::single_instance::InstanceGuard moved = std::move(*first);
    EXPECT_FALSE(util::single_instance::acquire_in(dir.path()));
  }
  auto third = util::single_instance::acquire_in(dir.path());
  ASSERT_TRUE(third);
  EXPECT_TRUE(third->holds_lock());
  EXPECT_TRUE(std::filesystem::exists(dir / "tilmark.lock"));
}

TEST(SingleInstance, UnopenableLockStillStarts) {
  test_support::TempDir dir;
  // The folder is never created, so the guard comes back without a lock.
  auto guard = util::single_instance::acquire_in(dir / "missing folder");
  ASSERT_TRUE(guard);
  EXPECT_FALSE(guard->holds_lock());
}

}  // namespace
