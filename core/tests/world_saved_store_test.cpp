// A running match's entity store saved and read back in the match: the
// world hashes as before and runs on frame for frame as the original.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "sim/entity_store/saved.h"
#include "wall_field_builders.h"

namespace {

using frame_match::Cell;
using frame_match::Match;
namespace saved = sim::entity_store::saved;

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
  for (int f = 0; f < 30; ++f) ASSERT_TRUE(original.frame() && restored.frame()) << f;

  auto bytes = saved::save(original.world.substrate.store);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto loaded = saved::load(*bytes, original.world.interner);
  ASSERT_TRUE(loaded) << loaded.error().message();
  // Write, read, write gives the same bytes.
  auto again = saved::save(*loaded);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *bytes);

  restored.world.substrate.store = std::move(*loaded);
  ASSERT_EQ(hash_of(restored), hash_of(original));
  for (int f = 0; f < 100; ++f) {
    ASSERT_TRUE(original.frame() && restored.frame()) << f;
    ASSERT_EQ(hash_of(restored), hash_of(original)) << "frame " << f;
  }
  bool moved = false;
  for (const Order& o : kOrders) moved = moved || original.cell(o.id) != o.from;
  EXPECT_TRUE(moved);
}

// A mixed crowd: tanks and hover units ordered across the field, walkers
// ordered between cells, and jump-jet and flying units standing by, with
// parts a running game gives some of them.
using rules::locomotor_type::LocomotorKind;

struct Mover {
  std::uint64_t id;
  LocomotorKind kind;
  Cell from;
  std::optional<Cell> to;
};

std::vector<Mover> mixed_crowd() {
  std::vector<Mover> crowd;
  std::uint64_t id = 40;
  // Column 6 holds the wall down to row 9.
  for (int x : {0, 1, 2, 3, 4, 5, 7, 8}) {
    crowd.push_back({id++, LocomotorKind::Drive, {x, 0}, Cell{11 - x, 11}});
    crowd.push_back({id++, LocomotorKind::Walk, {x, 2}, Cell{11 - x, 10}});
  }
  for (int i = 0; i < 6; ++i) crowd.push_back({id++, LocomotorKind::Hover, {i, 10}, Cell{9, i}});
  for (int i = 0; i < 4; ++i) crowd.push_back({id++, LocomotorKind::Jumpjet, {10, 4 + i}, std::nullopt});
  for (int i = 0; i < 4; ++i) crowd.push_back({id++, LocomotorKind::Fly, {11, 4 + i}, std::nullopt});
  // Ids whose low byte orders them apart from their numbers.
  crowd.push_back({256, LocomotorKind::Drive, {5, 6}, Cell{0, 5}});
  crowd.push_back({513, LocomotorKind::Walk, {7, 7}, Cell{1, 6}});
  return crowd;
}

void start_mixed(Match& match) {
  wall_field::add_type(match.rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 100, 4);
  sim::world::frame_inputs::FrameInputs inputs{match.rules, {}, 0, {}};
  for (const Mover& m : mixed_crowd()) {
    if (m.kind == LocomotorKind::Walk) {
      wall_field::add_infantry(match.world, inputs, match.movement, m.id, m.from, "TROOPER", 100, true);
    } else {
      auto& e = wall_field::add_vehicle(match.world, inputs, match.movement, m.id, m.from, "ROVER", 300, m.kind);
      if (m.kind == LocomotorKind::Hover) e.seldom->object_group = static_cast<std::int32_t>(m.id % 10);
      if (m.kind == LocomotorKind::Fly) e.category = sim::entity_store::EntityCategory::Aircraft;
    }
    match.world.logic.join(m.id);
  }
  for (const Mover& m : mixed_crowd()) {
    if (!m.to) continue;
    if (m.kind == LocomotorKind::Walk) {
      auto taken = wall_field::order_infantry(match.world, inputs, match.movement, m.id, *m.to);
      ASSERT_TRUE(taken) << m.id << ": " << taken.error().message();
    } else {
      ASSERT_TRUE(match.order(*m.to, m.id)) << m.id;
    }
  }
}

TEST(WorldSavedStore, AMixedCrowdOfEveryLocomotorReadBackRunsAsTheOriginal) {
  Match original;
  Match restored;
  start_mixed(original);
  start_mixed(restored);
  for (int f = 0; f < 20; ++f) ASSERT_TRUE(original.frame() && restored.frame()) << f;

  auto bytes = saved::save(original.world.substrate.store);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto loaded = saved::load(*bytes, original.world.interner);
  ASSERT_TRUE(loaded) << loaded.error().message();
  auto again = saved::save(*loaded);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *bytes);
  EXPECT_EQ(loaded->values().size(), mixed_crowd().size());

  restored.world.substrate.store = std::move(*loaded);
  ASSERT_EQ(hash_of(restored), hash_of(original));
  std::vector<std::uint64_t> original_hashes;
  std::vector<std::uint64_t> restored_hashes;
  for (int f = 0; f < 100; ++f) {
    ASSERT_TRUE(original.frame() && restored.frame()) << f;
    original_hashes.push_back(hash_of(original));
    restored_hashes.push_back(hash_of(restored));
  }
  EXPECT_EQ(restored_hashes, original_hashes);
  int moved = 0;
  for (const Mover& m : mixed_crowd()) moved += m.to && original.cell(m.id) != m.from ? 1 : 0;
  EXPECT_GE(moved, 10);
}

}  // namespace
