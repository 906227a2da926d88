// The manager stores: their bytes, and how they are gathered from and handed
// back to the objects and the bomb list.

#include "sim/snapshot/manager_stores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "entity_store_test_support.h"
#include "util/save_codec/entry_points.h"

namespace {

using namespace store_test;
using sim::snapshot::manager_stores::ManagerStores;
namespace save_codec = util::save_codec;
using Bytes = std::vector<std::uint8_t>;

sim::bomb::Bomb bomb_ending(std::int32_t end) {
  sim::bomb::Bomb b;
  b.end_frame = end;
  return b;
}

TEST(ManagerStores, BytesOrderEntriesByTheirKeyBytes) {
  auto empty = save_codec::serialize(ManagerStores{});
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Bytes(48, 0));

  ManagerStores stores;
  stores.bombs = {{1, bomb_ending(5)}, {256, bomb_ending(6)}};
  stores.cloaks[9] = {};
  auto bytes = save_codec::serialize(stores);
  ASSERT_TRUE(bytes);
  // The miners' count, then the bombs' count 2 and the key 256 first.
  EXPECT_EQ(Bytes(bytes->begin() + 8, bytes->begin() + 24),
            (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0, 0, 0}));
  auto read = save_codec::deserialize<ManagerStores>(*bytes);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(read->value, stores);
  auto again = save_codec::serialize(read->value);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *bytes);
}

TEST(ManagerStores, CaptureAndInstallKeepOnlyLiveObjects) {
  EntityStore store;
  for (std::uint64_t id : {2, 3, 4}) insert(store, id);
  store.get_mut(2)->miner.emplace().capacity_bales = 7;
  store.get_mut(3)->cloak.emplace();
  store.get_mut(4)->spawn_manager.emplace();
  const sim::bomb::BombList world_bombs{{3, bomb_ending(40)}};

  ManagerStores captured = ManagerStores::capture(store, world_bombs);
  EXPECT_EQ(captured.miners.size(), 1u);
  EXPECT_EQ(captured.miners.at(2).capacity_bales, 7);
  EXPECT_EQ(captured.cloaks.size(), 1u);
  EXPECT_EQ(captured.spawn_managers.size(), 1u);
  EXPECT_EQ(captured.bombs, world_bombs);

  // An older save's caches with a decoded bomb that replaces the world's.
  const ManagerStores migrated = ManagerStores::from_entity_caches(
      store, world_bombs, sim::bomb::BombList{{3, bomb_ending(90)}, {4, bomb_ending(91)}});
  EXPECT_EQ(migrated.bombs.at(3).end_frame, 90);
  EXPECT_EQ(migrated.bombs.at(4).end_frame, 91);
  EXPECT_EQ(migrated.miners, captured.miners);

  // Installing hands each object its states, drops what names no object and
  // clears what the stores do not hold.
  captured.miners[77] = {};
  captured.bombs[78] = bomb_ending(1);
  captured.cloaks.clear();
  sim::bomb::BombList installed_bombs{{9, bomb_ending(2)}};
  captured.install(store, installed_bombs);
  EXPECT_EQ(store.get(2)->miner->capacity_bales, 7);
  EXPECT_FALSE(store.get(3)->cloak);
  EXPECT_TRUE(store.get(4)->spawn_manager);
  EXPECT_EQ(installed_bombs, (sim::bomb::BombList{{3, bomb_ending(40)}}));
  const ManagerStores recaptured = ManagerStores::capture(store, installed_bombs);
  EXPECT_FALSE(recaptured.miners.contains(77));
  EXPECT_FALSE(recaptured.bombs.contains(78));
}

}  // namespace
