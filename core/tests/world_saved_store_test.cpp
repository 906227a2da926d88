// A running match's entity store saved and read back in the match: the
// world hashes as before and runs on frame for frame as the original.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "mixed_crowd_support.h"
#include "sim/entity_store/saved.h"
#include "wall_field_builders.h"

namespace {

using frame_match::Cell;
using frame_match::Match;
namespace saved = sim::entity_store::saved;

// The id fixes which entity is meant in both matches, and from is kept so that a test can tell
// later whether the tank has left its starting cell.
struct Order {
  std::uint64_t id;
  Cell from;
  Cell to;
};

// Tanks on both sides of the wall, each ordered across it or along it.
const std::vector<Order> kOrders = {
    {3, {2, 3}, {9, 3}},     {4, {0, 0}, {11, 1}},    {7, {1, 8}, {10, 10}},
    {11, {4, 5}, {8, 7}},    {12, {9, 0}, {2, 6}},    {20, {10, 9}, {0, 9}},
    {256, {3, 11}, {9, 11}}, {300, {8, 4}, {11, 11}}, {301, {5, 2}, {4, 10}},
};

// All tanks are placed before the first order is given, so each order is made with the whole field
// in place. A failed ASSERT here returns from this helper but does not stop the calling test.
void start(Match& match) {
  for (const Order& o : kOrders) match.add_tank(o.from, o.id);
  for (const Order& o : kOrders) ASSERT_TRUE(match.order(o.to, o.id)) << o.id;
}

std::uint64_t hash_of(const Match& match) { return match.world.state_hash(); }

TEST(WorldSavedStore, AMatchReadBackHashesAndRunsAsTheOriginal) {
  Match original;
  Match restored;
  start(original);
  start(restored);
  // Both matches run to the same frame, because only the entity store is carried over later.
  // Everything else in the restored match must already stand where the original's does.
  for (int f = 0; f < 30; ++f) ASSERT_TRUE(original.frame() && restored.frame()) << f;

  auto bytes = saved::save(original.world.substrate.store);
  ASSERT_TRUE(bytes) << bytes.error().message();
  // The ids are resolved with the original's interner but used in the restored match, which works
  // because both matches were set up by the same calls.
  auto loaded = saved::load(*bytes, original.world.interner);
  ASSERT_TRUE(loaded) << loaded.error().message();
  // Write, read, write gives the same bytes.
  auto again = saved::save(*loaded);
  // The second save has to come before the loaded store is moved into the restored match.
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *bytes);

  restored.world.substrate.store = std::move(*loaded);
  // Compared before another frame runs, so a difference here comes from the saving and loading,
  // and a later one from running on.
  ASSERT_EQ(hash_of(restored), hash_of(original));
  for (int f = 0; f < 100; ++f) {
    ASSERT_TRUE(original.frame() && restored.frame()) << f;
    ASSERT_EQ(hash_of(restored), hash_of(original)) << "frame " << f;
  }
  // Equal hashes would prove little if nothing had moved, so at least one tank must have left its
  // starting cell.
  bool moved = false;
  for (const Order& o : kOrders) moved = moved || original.cell(o.id) != o.from;
  EXPECT_TRUE(moved);
}

TEST(WorldSavedStore, AMixedCrowdOfEveryLocomotorReadBackRunsAsTheOriginal) {
  Match original;
  Match restored;
  mixed_crowd::start(original);
  mixed_crowd::start(restored);
  for (int f = 0; f < 20; ++f) ASSERT_TRUE(original.frame() && restored.frame()) << f;

  auto bytes = saved::save(original.world.substrate.store);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto loaded = saved::load(*bytes, original.world.interner);
  ASSERT_TRUE(loaded) << loaded.error().message();
  auto again = saved::save(*loaded);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *bytes);
  // Matching bytes alone would not reveal an entity missing from both saves, so the number loaded
  // is compared with the crowd.
  EXPECT_EQ(loaded->values().size(), mixed_crowd::crowd().size());

  restored.world.substrate.store = std::move(*loaded);
  ASSERT_EQ(hash_of(restored), hash_of(original));
  // The hashes are gathered over all 100 frames and compared once at the end, so a mismatch does
  // not cut the run short.
  std::vector<std::uint64_t> original_hashes;
  std::vector<std::uint64_t> restored_hashes;
  for (int f = 0; f < 100; ++f) {
    ASSERT_TRUE(original.frame() && restored.frame()) << f;
    original_hashes.push_back(hash_of(original));
    restored_hashes.push_back(hash_of(restored));
  }
  EXPECT_EQ(restored_hashes, original_hashes);
  // Guards against a crowd that stands still, in which the frames would exercise little of the
  // movement state.
  EXPECT_GE(mixed_crowd::moved(original), 10);
}

}  // namespace
