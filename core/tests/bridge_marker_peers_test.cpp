// The bridge marker search's peers as the live entity store holds them.
#include "sim/world/bridge_marker_peers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "live_object_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/world/simulation.h"
#include "wall_field_builders.h"

namespace {

using rules::object_type::ObjectCategory;
using sim::entity_store::EntityCategory;
using sim::world::bridge_marker_peers::kUnknownType;
using sim::world::bridge_marker_peers::StorePeers;

// Covers three stored objects and one absent id, so that each fallback of a peer shows: a path
// start taken from the position or from the queue, a known or unknown type, with or without a
// locomotor.
TEST(BridgeMarkerPeers, APeerCarriesItsPendingPathItsTypeAndItsStart) {
  rules::ruleset::RuleSet rules;
  wall_field::add_type(rules, ObjectCategory::Infantry, "SCOUT", 100, 4);
  wall_field::add_type(rules, ObjectCategory::Vehicle, "ROVER", 300, 6);
  sim::world::Simulation world = sim::world::Simulation::construct({.seed = 5});

  // A walker at (5, 7) with two steps before its end mark.
  auto& rover = live_object::add(world, 1, EntityCategory::Unit);
  rover.type_ref = world.interner.intern("ROVER");
  rover.position.rx = 5;
  rover.position.ry = 7;
  wall_field::give_locomotor(rover, rules::locomotor_type::LocomotorKind::Walk);
  // The 255 ends the path, so the 4 behind it must not reach the peer: pending comes out as {2,
  // 2}.
  rover.navigation.path_replay.directions = {2, 2, 255, 4};
  // An infantry whose queue starts from its reference cell, past the cursor,
  // with more steps than a peer carries.
  auto& scout = live_object::add(world, 2, EntityCategory::Infantry);
  // SCOUT was added to the rules first and ROVER second, which is why the type indices expected
  // below are 0 and 1.
  scout.type_ref = world.interner.intern("SCOUT");
  scout.navigation.path_replay.directions = std::vector<std::uint8_t>(30, 1);
  // The first step differs from the rest so that a peer ignoring the cursor would show a leading
  // 7. Cursor 1 leaves 29 steps of the 30, and the peer keeps the first 24 of them.
  scout.navigation.path_replay.directions[0] = 7;
  scout.navigation.path_replay.cursor = 1;
  // With a reference cell set, the path start is (3, 4); the walker has none and starts from its
  // own position, (5, 7).
  scout.navigation.path_replay.reference_cell = {{3, 4}};
  // A building of a type the rules lack, without a locomotor.
  live_object::add(world, 3, EntityCategory::Structure).type_ref = world.interner.intern("NOSUCH");

  const StorePeers peers(world.substrate.store, rules, world.interner);
  const auto walker = peers.peer(1);
  ASSERT_TRUE(walker);
  EXPECT_TRUE(walker->at_coord);
  EXPECT_EQ(walker->pending, (std::vector<std::uint8_t>{2, 2}));
  EXPECT_EQ(walker->type_index, 1u);
  EXPECT_EQ(walker->speed, 6);
  EXPECT_EQ(walker->path_start_x, 5);
  EXPECT_EQ(walker->path_start_y, 7);
  EXPECT_TRUE(walker->movable);
  EXPECT_EQ(walker->category, rules::object_type::EntityCategory::Unit);

  const auto infantry = peers.peer(2);
  ASSERT_TRUE(infantry);
  EXPECT_EQ(infantry->pending, std::vector<std::uint8_t>(24, 1));
  EXPECT_EQ(infantry->type_index, 0u);
  EXPECT_EQ(infantry->speed, 4);
  EXPECT_EQ(infantry->path_start_x, 3);
  EXPECT_EQ(infantry->path_start_y, 4);
  EXPECT_EQ(infantry->category, rules::object_type::EntityCategory::Infantry);

  const auto building = peers.peer(3);
  ASSERT_TRUE(building);
  EXPECT_FALSE(building->at_coord);
  EXPECT_TRUE(building->pending.empty());
  // An unknown type does not drop the peer. It is still returned, with the marker index and a
  // speed of 0.
  EXPECT_EQ(building->type_index, kUnknownType);
  EXPECT_EQ(building->speed, 0);
  EXPECT_FALSE(building->movable);

  // An id the store does not hold gives an empty result, unlike the building above, whose type
  // alone is missing.
  EXPECT_FALSE(peers.peer(99));
}

}  // namespace
