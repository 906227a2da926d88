// The world's store folds written out by hand: the empty forms of the stores
// that hold nothing yet, the tunnels and the deferred deletions.

#include "sim/world/world_hash_stores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "sim/house/house_hash.h"
#include "sim/house/houses.h"
#include "sim/subsystem_records/onyx_tunnel.h"
#include "sim/superweapon/registry.h"
#include "sim/vision/radiation.h"
#include "sim/world/simulation.h"
#include "sim/world/substrate.h"
#include "sim/world/world_hash.h"

namespace {

using util::state_hasher::StateHasher;
using util::state_hasher::write_tag;
namespace world_hash = sim::world::world_hash;

// Runs a fold on a new hasher and returns the digest, so the fold under test and the writes made
// by hand compare as two plain numbers. The hasher is local, so nothing carries over from one fold
// to the next.
template <class F>
std::uint64_t hash_of(F&& fold) {
  StateHasher h;
  fold(h);
  return h.finish();
}

TEST(WorldStoreFolds, EmptyStoresFoldTheirEmptyForms) {
  StateHasher trigger;
  trigger.write_u64(0);                              // globals
  trigger.write_u64(0);                              // locals
  for (int i = 0; i < 4; ++i) trigger.write_u64(0);  // team types, team tags, trigger types, tag types
  for (int i = 0; i < 9; ++i) trigger.write_u64(0);  // tags, triggers, four orders, house tags, attachments, cells
  trigger.write_u64(4);
  for (int i = 0; i < 4; ++i) trigger.write_u8(0);
  trigger.write_i32(0);
  trigger.write_i32(0);
  trigger.write_u8(0);
  trigger.write_u8(0);
  EXPECT_EQ(hash_of([](StateHasher& h) { world_hash::hash_trigger_runtime(h); }), trigger.finish());

  StateHasher crates;
  write_tag(crates, "crate-authority-v1");
  // An empty store still folds its full table: 256 slots of five values each, 1280 writes after
  // the tag. An empty slot holds 0xFFFFFFFF in its first value, not 0.
  for (int slot = 0; slot < 256; ++slot) {
    crates.write_u32(0xFFFFFFFF);
    crates.write_u32(0);
    crates.write_u32(0);
    crates.write_u16(0);
    crates.write_u16(0);
  }
  EXPECT_EQ(hash_of([](StateHasher& h) { world_hash::hash_crate_authority(h, {}); }), crates.finish());

  // Each row pairs a fold with the writes expected of it. Lambdas without captures convert to
  // function pointers, so named functions and adapters for folds with more arguments share one
  // array type.
  const std::pair<void (*)(StateHasher&), void (*)(StateHasher&)> single_writes[] = {
      {world_hash::hash_team_script_vm, [](StateHasher& h) { h.write_u64(0); }},
      {[](StateHasher& h) { world_hash::hash_bridge_state(h, std::nullopt); }, [](StateHasher& h) { h.write_u8(0); }},
      {[](StateHasher& h) { world_hash::hash_radiation(h, sim::vision::radiation::RadiationState{}); },
       [](StateHasher& h) { h.write_u64(0); }},
      // The empty animation and particle system stores: their counts 0.
      {[](StateHasher& h) { sim::anim_class::store::AnimStore{}.hash_state(h); },
       [](StateHasher& h) { h.write_u64(0); }},
      {[](StateHasher& h) { sim::particles::store::ParticleSystemStore{}.hash_state(h); },
       [](StateHasher& h) { h.write_u64(0); }},
  };
  for (const auto& [fold, expected] : single_writes) EXPECT_EQ(hash_of(fold), hash_of(expected));
}

TEST(WorldStoreFolds, TunnelsFoldTheirOccupiedNetworksBeforeTheStorm) {
  sim::onyx_tunnel::OnyxTunnels tunnels;
  StateHasher storm_only;
  storm_only.write_u8(0);
  EXPECT_EQ(hash_of([&](StateHasher& h) { world_hash::hash_super_weapons(h, tunnels, {}); }), storm_only.finish());

  // Network 4 has an empty list and must leave no trace, so the expected writes start with network
  // 5 right after the tag. No count of networks goes in front.
  tunnels.networks = {{sim::intern::InternedId{4}, 9, {}}, {sim::intern::InternedId{5}, 2, {30, 31}}};
  StateHasher by_hand;
  write_tag(by_hand, "onyx-tunnels-v1");
  by_hand.write_u32(5);
  by_hand.write_u64(2);
  by_hand.write_u64(2);
  // The ids go in as one write of 16 bytes, each id widened to eight little-endian bytes: 30
  // becomes 30 and seven zeros, 31 likewise.
  const std::array<std::uint8_t, 16> ids = {30, 0, 0, 0, 0, 0, 0, 0, 31, 0, 0, 0, 0, 0, 0, 0};
  by_hand.write(ids);
  // The same 0 that is the whole fold when there are no networks, so the storm part comes last and
  // is there with or without them.
  by_hand.write_u8(0);
  EXPECT_EQ(hash_of([&](StateHasher& h) { world_hash::hash_super_weapons(h, tunnels, {}); }), by_hand.finish());
}

TEST(WorldStoreFolds, DeferredDeletionsFoldTheirCountAndTickets) {
  sim::world::substrate::ObjectSubstrate substrate;
  StateHasher empty;
  empty.write_u64(0);
  EXPECT_EQ(hash_of([&](StateHasher& h) { substrate.fold_pending_delete(h); }), empty.finish());

  using sim::world::lifecycle::DeferredDeleteKind;
  // The two kinds fold differently: the Object entry adds just its 7, while the Trigger entry adds
  // a text, an end byte and then 3 twice. The count of 2 covers both.
  substrate.pending_delete.append({DeferredDeleteKind::Object, 7});
  substrate.pending_delete.append({DeferredDeleteKind::Trigger, 3});
  StateHasher by_hand;
  by_hand.write_u64(2);
  by_hand.write_u64(7);
  constexpr std::string_view kText = "AbstractDeferredTicket";
  by_hand.write(std::span(reinterpret_cast<const std::uint8_t*>(kText.data()), kText.size()));
  // 0xFF never occurs in UTF-8 text, so as an end mark it keeps the text from running into the
  // values after it.
  by_hand.write_u8(0xFF);
  by_hand.write_u64(3);
  by_hand.write_u64(3);
  EXPECT_EQ(hash_of([&](StateHasher& h) { substrate.fold_pending_delete(h); }), by_hand.finish());
}

TEST(WorldStoreFolds, OwnerDigestsOfEmptyStoresFoldTheirEmptyForms) {
  const sim::world::Simulation world = sim::world::Simulation::construct({});
  const std::pair<std::string_view, void (*)(StateHasher&)> expected[] = {
      {"trigger_globals", world_hash::hash_trigger_globals},
      {"trigger_locals", world_hash::hash_trigger_locals},
      {"trigger_definitions", world_hash::hash_trigger_definitions},
      {"trigger_live", world_hash::hash_trigger_live},
      {"team_script_vm", world_hash::hash_team_script_vm},
      {"super_weapons", [](StateHasher& h) { h.write_u8(0); }},
      {"projectiles", [](StateHasher& h) { h.write_u64(0); }},
  };
  const auto owners = world.state_hash_owners();
  for (const auto& [name, fold] : expected) {
    // Binding the result to a plain pointer works only while the list's iterators are pointers.
    // The ASSERT below must come before the digest is read, since a missing name gives the end.
    const auto* owner = std::ranges::find_if(owners, [&](const auto& o) { return o.name == name; });
    ASSERT_NE(owner, owners.end()) << name;
    EXPECT_EQ(owner->digest, hash_of(fold)) << name;
  }
}

TEST(WorldStoreFolds, AFreshHouseFoldsItsAlwaysWrittenValues) {
  sim::world::Simulation world = sim::world::Simulation::construct({});
  const sim::intern::InternedId name = world.interner.intern("ALPHA");
  // The arguments come back in the writes below: the name id, 500 as credits, 1 as side, true as
  // the human byte and 7 as tech level. The ASSERT stops the test before the lookup if adding
  // failed.
  ASSERT_TRUE(sim::house::add_house(world, sim::house::HouseState::fresh(name, 1, std::nullopt, true, 500, 7)));
  const sim::house::HouseState& house = world.houses.at_mut(name);

  StateHasher x;
  x.write_u32(name.value);
  x.write_i32(500);  // credits, spent credits, score
  x.write_i32(0);
  x.write_i32(0);
  x.write_i32(1);  // side, human, left the game (not a network game), tech level
  x.write_u8(1);
  x.write_u8(0);
  x.write_i32(7);
  x.write_u64(0);  // the double and the byte after the bench handicap
  x.write_u8(0);
  x.write_u8(0);  // won, lost, no outcome, map clear, spy satellite
  x.write_u8(0);
  x.write_u64(0);
  x.write_u8(0);
  x.write_u8(0);
  write_tag(x, "house-initial-sight-refresh-v1");
  // The house's own tracking code folds these counters, so the test pins their place between the
  // two tags, not their contents. The same holds for the AI team counters at the end.
  house.tracking.hash_defeat_counters(x);
  write_tag(x, "house-tech-recheck-v1");
  x.write_i32(0);  // the current IQ, three bytes, the authored IQ
  x.write_u8(1);
  x.write_u8(0);
  x.write_u8(0);
  x.write_i32(0);
  x.write_i32(0);  // the emergency state at its defaults
  x.write_u8(0);
  x.write_i32(0);
  x.write_i32(-1);
  x.write_u64(0);  // no grudges, no enemy, no base centre, the alternate centre
  x.write_u64(0);
  x.write_u8(0);
  x.write_u16(0);
  x.write_u16(0);
  x.write_i32(0);  // the base projection, plan and reservation, empty
  x.write_u64(0);
  x.write_u16(0);
  x.write_u16(0);
  for (int i = 0; i < 4; ++i) x.write_i32(0);
  x.write_u64(0);
  x.write(std::span<const std::uint8_t>{});
  x.write_u8(0);
  x.write_u8(0);
  x.write_u64(0);
  x.write_i32(0);
  x.write_u8(0);
  x.write_u64(0);  // after the superweapon targets
  x.write_u8(0);
  x.write_u64(0);
  x.write_i32(0);
  house.tracking.hash_ai_team_counters(x);

  StateHasher houses;
  // One house folds as the writes above and nothing else: no count of houses precedes the name id.
  sim::house::hash_houses(houses, world.session, world.houses);
  EXPECT_EQ(houses.finish(), x.finish());
}

}  // namespace
