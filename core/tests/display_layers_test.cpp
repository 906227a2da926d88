/*
 * Checks the five display layers: how identities enter, move and leave, and how the layers are
 * hashed, saved and restored. A submission gives an identity a key from a shared counter, and
 * members returns the layer's current order. Identities from 1 << 56 upwards are local: they take
 * part in drawing lists but stay out of the shared layers, the hash and the saved bytes. A restore
 * therefore rebuilds only the shared part and gives out new keys.
 */
#include "sim/world/display_layers.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "util/save_codec/save_codec.h"
#include "util/state_hasher.h"

namespace {

namespace sc = util::save_codec;
using sim::world::display_layers::DisplayLayer;
using sim::world::display_layers::DisplayLayers;
using util::state_hasher::StateHasher;
using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint64_t>;

constexpr std::uint8_t kGround = 2;
constexpr std::uint8_t kAir = 3;
// The lowest local identity; the hash test submits this very value and expects no trace of it.
constexpr std::uint64_t kLocal = std::uint64_t{1} << 56;

Ids ids(std::span<const std::uint64_t> members) { return {members.begin(), members.end()}; }

// A shared identity gets the key 2 * counter + 1 and advances the counter. The first submission
// gives 1, the move gives 3, and next_order is then 2.
TEST(DisplayLayers, AMoveToAnotherLayerTakesANewKeyAndLeavesTheOldLayer) {
  DisplayLayers layers;
  EXPECT_TRUE(layers.submit(7, true, kAir));
  EXPECT_EQ(layers.submission_order(7), 1u);
  EXPECT_TRUE(layers.submit(7, true, kGround));
  EXPECT_TRUE(layers.members(kAir).empty());
  EXPECT_EQ(ids(layers.members(kGround)), Ids{7});
  EXPECT_EQ(layers.layer_of(7), DisplayLayer::Ground);
  EXPECT_EQ(layers.submission_order(7), 3u);
  EXPECT_EQ(layers.next_order(), 2u);

  EXPECT_FALSE(layers.submit(0, true, kGround));
  // A false flag takes the identity out of its layer, so the remove that follows finds nothing.
  // Identity 0 is refused outright.
  EXPECT_FALSE(layers.submit(7, false, kGround));
  EXPECT_FALSE(layers.layer_of(7));
  EXPECT_FALSE(layers.remove(7));
}

// A local identity gets the key 2 * counter and leaves the counter alone. After one shared
// submission both locals get 2, and the next shared one gets 3, so locals never shift the shared
// keys.
TEST(DisplayLayers, LocalIdentitiesTakeEvenKeysBetweenTheSharedOnesAndStayOutOfTheSharedLayers) {
  DisplayLayers layers;
  layers.submit(1, true, kAir);
  layers.submit(kLocal + 1, true, kAir);
  layers.submit(kLocal + 2, true, kAir);
  layers.submit(2, true, kAir);
  layers.submit(kLocal + 3, true, kGround);
  EXPECT_EQ(layers.submission_order(1), 1u);
  EXPECT_EQ(layers.submission_order(kLocal + 1), 2u);
  EXPECT_EQ(layers.submission_order(kLocal + 2), 2u);
  EXPECT_EQ(layers.submission_order(2), 3u);
  EXPECT_EQ(ids(layers.members(kAir)), (Ids{1, kLocal + 1, kLocal + 2, 2}));
  // A local in the ground layer goes to a list of its own, while a local in the air layer stays
  // among the members there.
  EXPECT_EQ(ids(layers.local_ground()), Ids{kLocal + 3});
  EXPECT_TRUE(layers.members(kGround).empty());
  EXPECT_EQ(layers.shared_layers()[kAir], (Ids{1, 2}));

  // A hinted removal inside a run of equal keys.
  EXPECT_TRUE(layers.remove(kLocal + 2));
  EXPECT_EQ(ids(layers.members(kAir)), (Ids{1, kLocal + 1, 2}));
  EXPECT_TRUE(layers.remove(kLocal + 3));
  EXPECT_TRUE(layers.local_ground().empty());
}

// Taking 10 out of {10, 11, 12} gives {12, 11}, so the ground layer doesn't keep the order of
// submission after a removal.
TEST(DisplayLayers, RemovingAGroundMemberMovesTheLastIntoItsPlace) {
  DisplayLayers layers;
  for (const std::uint64_t id : {10u, 11u, 12u}) layers.submit(id, true, kGround);
  EXPECT_TRUE(layers.remove(10));
  EXPECT_EQ(ids(layers.members(kGround)), (Ids{12, 11}));
  EXPECT_TRUE(layers.remove(12));
  EXPECT_TRUE(layers.remove(11));
  EXPECT_TRUE(layers.members(kGround).empty());
}

TEST(DisplayLayers, TheHashFoldsTheCountFiveAndEachSharedLayerAsOneWrite) {
  DisplayLayers layers;
  layers.submit(5, true, kGround);
  layers.submit(kLocal, true, kGround);
  layers.submit(6, true, 4);
  StateHasher folded;
  layers.fold_hash(folded);

  StateHasher by_hand;
  by_hand.write_u64(5);
  // Writes the number of identities, at eight bytes each, and then their bytes in one call.
  const auto layer = [&by_hand](const Bytes& words) {
    by_hand.write_u64(words.size() / 8);
    by_hand.write(words);
  };
  layer({});
  layer({});
  layer({5, 0, 0, 0, 0, 0, 0, 0});
  layer({});
  layer({6, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(folded.finish(), by_hand.finish());
}

TEST(DisplayLayers, TheSavedFormHoldsTheSharedLayersAndARestoreNumbersThemInLayerOrder) {
  // Five empty layers are five counts of eight bytes, which makes 40 zero bytes.
  EXPECT_EQ(*sc::serialize(DisplayLayers{}), Bytes(40, 0));

  DisplayLayers layers;
  // Submitted from a high layer to a low one, so the keys before saving run against the layer
  // order that a restore uses.
  layers.submit(9, true, kAir);
  layers.submit(kLocal + 4, true, kAir);
  layers.submit(4, true, kGround);
  layers.submit(3, true, 0);
  const Bytes bytes = *sc::serialize(layers);
  Bytes expected = {1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0,  // Underground: 3
                    0, 0, 0, 0, 0, 0, 0, 0,                          // Surface
                    1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,  // Ground: 4
                    1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0,  // Air: 9
                    0, 0, 0, 0, 0, 0, 0, 0};                         // Top
  EXPECT_EQ(bytes, expected);

  auto read = sc::deserialize<DisplayLayers>(bytes);
  ASSERT_TRUE(read) << read.error().message();
  const DisplayLayers& back = read->value;
  // Keys aren't saved. Identity 3 had key 5 and comes back with 1, because its layer is read
  // first, while 9 goes from 1 to 5.
  EXPECT_EQ(back.submission_order(3), 1u);
  EXPECT_EQ(back.submission_order(4), 3u);
  EXPECT_EQ(back.submission_order(9), 5u);
  EXPECT_EQ(back.next_order(), 3u);
  EXPECT_FALSE(back.layer_of(kLocal + 4));
  EXPECT_EQ(*sc::serialize(back), bytes);
}

TEST(DisplayLayers, ARestoreRefusesANullOrRepeatedIdentity) {
  // The repeated 8 sits in two different layers, so the check has to span all five and not each
  // layer alone.
  const std::array<sim::world::display_layers::SharedLayers, 2> bad = {{
      {std::vector<std::int64_t>{0}, {}, {}, {}, {}},
      {std::vector<std::int64_t>{8}, {}, {}, {8}, {}},
  }};
  for (const auto& layers : bad) {
    auto read = sc::deserialize<DisplayLayers>(*sc::serialize(layers));
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().message().find("null or duplicate display identity"), std::string::npos)
        << read.error().message();
  }
}

// Both entry points check the index before using it, since only 0 to 4 name a layer.
TEST(DisplayLayersDeathTest, ALayerAboveFourIsABrokenInvariant) {
  DisplayLayers layers;
  EXPECT_DEATH(layers.submit(1, true, 5), "a display layer index is at most 4");
  EXPECT_DEATH((void)layers.members(5), "a display layer index is at most 4");
}

}  // namespace
