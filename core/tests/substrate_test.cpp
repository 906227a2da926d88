/*
 * Checks the object substrate's bookkeeping for air slots, cargo bales and occupancy grids. The
 * air slot tests claim, release and destroy through the substrate, then look at both sides of the
 * link: the grid's holder of a cell and the cell recorded on the entity. The grid tests write
 * coordinates inside and beyond the dense square and read them back directly, by walking and
 * through a synced copy. The fold tests compare each grid's state hash with one built by hand from
 * the expected writes, so a change in field order or width fails them.
 */
#include "sim/world/substrate.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "entity_store_test_support.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::intern::InternedId;
using sim::occupancy::HouseMask;
using sim::occupancy::MovementLayer;
using sim::occupancy::RawCell;
using sim::world::substrate::AirCell;
using sim::world::substrate::ObjectSubstrate;
using util::state_hasher::StateHasher;

// Entity 1 has the helper's default category, 2 is an aircraft and 3 a structure. The tests
// compare the entity's record with the grid's holder because the two can disagree, and several
// tests force them to.
struct AirSlots : ::testing::Test {
  ObjectSubstrate substrate;
  void SetUp() override {
    store_test::insert(substrate.store, 1);
    store_test::insert(substrate.store, 2, 0, EntityCategory::Aircraft);
    store_test::insert(substrate.store, 3, 0, EntityCategory::Structure);
  }
  // The entity must be in the store, since the lookup is dereferenced unchecked. An entity without
  // a slot reads as cell 0,0.
  AirCell recorded(std::uint64_t id) { return substrate.store.get(id)->air_slot_cell(); }
  std::optional<std::uint64_t> holder(AirCell c) { return substrate.air_slots.holder(c.first, c.second); }
};

TEST_F(AirSlots, ClaimingIsExclusiveAndMovesTheRecordedCell) {
  EXPECT_TRUE(substrate.set_cell_air_slot({5, 6}, true, 1));
  EXPECT_EQ(recorded(1), (AirCell{5, 6}));
  // A refused claim must leave both sides alone: entity 2 still records no cell and entity 1 stays
  // the holder.
  EXPECT_FALSE(substrate.set_cell_air_slot({5, 6}, true, 2));
  EXPECT_EQ(recorded(2), (AirCell{0, 0}));
  EXPECT_EQ(holder({5, 6}), 1u);

  // Claiming its own cell again keeps it.
  EXPECT_TRUE(substrate.set_cell_air_slot({5, 6}, true, 1));
  EXPECT_EQ(holder({5, 6}), 1u);

  // The new claim has to give back the old cell as well, or entity 1 would block two cells while
  // recording just one.
  EXPECT_TRUE(substrate.set_cell_air_slot({7, 1}, true, 1));
  EXPECT_EQ(holder({5, 6}), std::nullopt) << "the first cell is released";
  EXPECT_EQ(holder({7, 1}), 1u);
  EXPECT_EQ(recorded(1), (AirCell{7, 1}));
}

TEST_F(AirSlots, ASecondClaimLeavesAFirstCellHeldByAnother) {
  ASSERT_TRUE(substrate.set_cell_air_slot({5, 6}, true, 1));
  // Writing to the grid directly leaves entity 1 still recording 5,6 while entity 2 holds it. The
  // next claim by 1 must check the holder before releasing its old cell, or it would evict 2.
  substrate.air_slots.set_holder(5, 6, 2);
  ASSERT_TRUE(substrate.set_cell_air_slot({7, 1}, true, 1));
  EXPECT_EQ(holder({5, 6}), 2u);
}

TEST_F(AirSlots, ReleasingMakesTheHolderForgetItsCell) {
  ASSERT_TRUE(substrate.set_cell_air_slot({5, 6}, true, 1));
  // The release names entity 2 although 1 is the holder. It still succeeds, and it is the holder's
  // record that is reset, not that of the entity passed in.
  EXPECT_TRUE(substrate.set_cell_air_slot({5, 6}, false, 2));
  EXPECT_EQ(holder({5, 6}), std::nullopt);
  EXPECT_EQ(recorded(1), (AirCell{0, 0}));
}

TEST_F(AirSlots, DestructionFreesOnlyASlotTheEntityStillHolds) {
  ASSERT_TRUE(substrate.set_cell_air_slot({5, 6}, true, 1));
  // Destruction clears the grid side but leaves the record on the entity, unlike a normal release,
  // which resets both.
  substrate.clear_foot_air_slot_at_destruction(1);
  EXPECT_EQ(holder({5, 6}), std::nullopt);
  EXPECT_EQ(recorded(1), (AirCell{5, 6}));

  ASSERT_TRUE(substrate.set_cell_air_slot({2, 2}, true, 2));
  // Forges a stale record: entity 1 now points at a cell that entity 2 holds. Freeing by the
  // record alone would take the slot from 2.
  substrate.store.get_mut(1)->foot_air->air_slot_cell = {2, 2};
  substrate.clear_foot_air_slot_at_destruction(1);
  EXPECT_EQ(holder({2, 2}), 2u);
}

TEST_F(AirSlots, StructuresAndUnstoredEntitiesRecordNothing) {
  // The structure gains no air data from the notice, and id 99, which is not in the store, must be
  // tolerated.
  substrate.notify_foot_air_slot(3, {4, 4});
  substrate.notify_foot_air_slot(99, {4, 4});
  EXPECT_FALSE(substrate.store.get(3)->foot_air);
}

TEST(AirSlotGrid, EveryCoordinateTakesAHolder) {
  sim::occupancy::AirSlotGrid grid;
  // Inside the first dense square, past it (the square grows), far overflow
  // cells, and a negative coordinate wrapping to a far key.
  const std::array<std::pair<std::int32_t, std::int32_t>, 5> cells{{{15, 15}, {16, 3}, {700, 2}, {1024, 3}, {-1, 3}}};
  std::uint64_t id = 1;
  // Holders are numbered 1 to 5 in list order, so a wrong read also tells which cell it was
  // confused with.
  for (const auto& [x, y] : cells) grid.set_holder(x, y, id++);
  id = 1;
  for (const auto& [x, y] : cells) EXPECT_EQ(grid.holder(x, y), id++) << x << "," << y;
  // The coordinate -1 and 65535 share the same 16-bit value, so both reach holder 5.
  EXPECT_EQ(grid.holder(65535, 3), 5u);
  // This is 16,3 with its coordinates swapped; it would find holder 2 if x and y were mixed up in
  // the key.
  EXPECT_EQ(grid.holder(3, 16), std::nullopt);
  // Clears one far cell and one in the grown square, holders 4 and 2. The walk below must then
  // skip both and yield 1, 3 and 5, at x 15, 700 and 65535.
  grid.set_holder(1024, 3, std::nullopt);
  grid.set_holder(16, 3, std::nullopt);
  EXPECT_EQ(grid.holder(1024, 3), std::nullopt);
  EXPECT_EQ(grid.holder(16, 3), std::nullopt);
  // Walks visit cells in key order: x, then y.
  std::vector<std::uint64_t> order;
  grid.cells().for_each([&](auto, std::uint64_t holder) { order.push_back(holder); });
  EXPECT_EQ(order, (std::vector<std::uint64_t>{1, 3, 5}));
}

TEST(AirSlotGrid, SyncCopiesOnlyWhatChanged) {
  sim::occupancy::AirSlotGrid live;
  sim::occupancy::AirSlotGrid copy;
  live.set_holder(2, 2, 7);
  live.sync_into(copy);
  EXPECT_EQ(copy.holder(2, 2), 7u);
  live.set_holder(2, 2, std::nullopt);
  live.set_holder(5, 1, 8);
  // The second sync has to carry the release as well as the new claim. Copying only the held cells
  // would leave holder 7 behind in the copy.
  live.sync_into(copy);
  EXPECT_EQ(copy.holder(2, 2), std::nullopt);
  EXPECT_EQ(copy.holder(5, 1), 8u);
}

TEST(StorageBales, AppendsCopiesToANonHarvester) {
  ObjectSubstrate substrate;
  store_test::insert(substrate.store, 1);
  const sim::miner::CargoBale gem{2, sim::miner::ResourceType::Gem, 50};
  // A count of zero adds no bale, yet the call still creates the entity's slave data.
  substrate.add_storage_bales(1, gem, 0);
  EXPECT_TRUE(substrate.store.get(1)->seldom->slave.is_present());
  EXPECT_TRUE(substrate.store.get(1)->storage_bales().empty());
  substrate.add_storage_bales(1, gem, 3);
  // An absent bale appends nothing even with a count of 2, so only the three gems from the call
  // above remain.
  substrate.add_storage_bales(1, std::nullopt, 2);
  EXPECT_EQ(substrate.store.get(1)->storage_bales(), (std::vector<sim::miner::CargoBale>{gem, gem, gem}));
  substrate.add_storage_bales(99, gem, 1);
}

// Writes the length as 64 bits and then the raw bytes without a terminator, the form in which the
// folds write their section names.
void tag(StateHasher& h, std::string_view text) {
  h.write_u64(text.size());
  h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

using Fold = void (ObjectSubstrate::*)(StateHasher&) const;

std::uint64_t folded(const ObjectSubstrate& substrate, Fold fold) {
  StateHasher h;
  (substrate.*fold)(h);
  return h.finish();
}

// Gives the hash of a hand-written sequence of writes, starting from a fresh hasher just as folded
// does, so the two results can be compared directly.
std::uint64_t by_hand(const std::function<void(StateHasher&)>& write) {
  StateHasher h;
  write(h);
  return h.finish();
}

TEST(SubstrateFolds, EmptyGridsFoldNothingButTheReservationHeader) {
  const ObjectSubstrate substrate;
  EXPECT_TRUE(substrate.occupancy.cells().empty());
  // The hash of no writes at all. An empty grid must not even write its section name, or its hash
  // would differ from this one.
  const std::uint64_t nothing = StateHasher().finish();
  EXPECT_EQ(folded(substrate, &ObjectSubstrate::fold_raw_cell_occupation), nothing);
  EXPECT_EQ(folded(substrate, &ObjectSubstrate::fold_hidden_occupation), nothing);
  EXPECT_EQ(folded(substrate, &ObjectSubstrate::fold_air_slots), nothing);
  EXPECT_EQ(folded(substrate, &ObjectSubstrate::fold_base_reservations), by_hand([](StateHasher& h) {
              tag(h, "building-base-reservation-v1");
              // The 64-bit zero is the number of reserved cells, and the 32-bit zero is the low
              // part of the off-map mask.
              h.write_u64(0);
              h.write_u32(0);
            }));
}

// Each grid written in and past the dense square; the folds visit x, then
// y, whatever the write order.
TEST(SubstrateFolds, EachGridFoldsItsCellsInKeyOrder) {
  ObjectSubstrate substrate;
  auto& raw = substrate.raw_occupation;
  raw.write_occupant(RawCell::at(1200, 0), MovementLayer::Ground, 0x80, std::nullopt, true);
  raw.write_occupant(RawCell::at(3, 4), MovementLayer::Bridge, 0x04, InternedId{9}, true);
  raw.write_occupant(RawCell::off_map(), MovementLayer::Ground, 0x01, InternedId{2}, true);
  substrate.hidden_occupation.increment(2000, 1);
  substrate.hidden_occupation.increment(5, 5);
  // The second increment of the same cell raises its count to 2 rather than adding another entry.
  substrate.hidden_occupation.increment(5, 5);
  substrate.air_slots.set_holder(1024, 3, 7);
  substrate.air_slots.set_holder(9, 2000, 8);
  // Houses 40 and 3 reserve the same cell, so its mask spans both the low 32 bits and the part
  // above them.
  substrate.base_reservations.reserve(nullptr, 6, 1, 40);
  substrate.base_reservations.reserve(nullptr, 6, 1, 3);
  substrate.base_reservations.reserve(nullptr, 2, 9, 0);
  // A reservation at -1,-1 goes to the off-map mask instead of wrapping to a far cell as the air
  // slot grid does.
  substrate.base_reservations.reserve(nullptr, -1, -1, 33);
  ASSERT_EQ(substrate.base_reservations.off_map_mask(), HouseMask{1} << 33);

  EXPECT_EQ(folded(substrate, &ObjectSubstrate::fold_raw_cell_occupation), by_hand([](StateHasher& h) {
              tag(h, "raw-dummy-occupation-v1");
              // The off-map cell comes first, under its own section name: ground bits, deck bits,
              // then for each layer a flag for an owner, followed by the owner's id only when
              // there is one.
              h.write_u8(0x01);
              h.write_u8(0);
              h.write_i64(1);
              h.write_u32(2);
              h.write_i64(0);
              tag(h, "raw-cell-occupation-v2");
              // Counts just the two cells on the map; the off-map one was written above.
              h.write_u64(2);
              for (const auto& [x, y, ground, deck, deck_owner] :
                   {std::tuple{3, 4, 0, 0x04, true}, std::tuple{1200, 0, 0x80, 0, false}}) {
                h.write_u8(0xC1);
                h.write_u16(x);
                h.write_u16(y);
                h.write_u8(0);
                h.write_u8(ground);
                h.write_u8(1);
                h.write_u8(deck);
                // Neither cell has a ground owner, so this flag is 0 for both. Only the deck of
                // 3,4 has an owner, house 9.
                h.write_i64(0);
                h.write_i64(deck_owner);
                if (deck_owner) h.write_u32(9);
              }
            }));
  EXPECT_EQ(folded(substrate, &ObjectSubstrate::fold_hidden_occupation), by_hand([](StateHasher& h) {
              tag(h, "hidden-cell-occupation-v1");
              h.write_u64(2);
              for (const auto& [x, y, count] : {std::tuple{5, 5, 2}, std::tuple{2000, 1, 1}}) {
                h.write_u16(x);
                h.write_u16(y);
                h.write_u32(count);
              }
            }));
  EXPECT_EQ(folded(substrate, &ObjectSubstrate::fold_air_slots), by_hand([](StateHasher& h) {
              tag(h, "cell-air-slots-v1");
              h.write_u64(2);
              // Cell 9,2000 was written second but folds first, because x decides before y.
              for (const auto& [x, y, id] : {std::tuple{9, 2000, 8}, std::tuple{1024, 3, 7}}) {
                h.write_u16(x);
                h.write_u16(y);
                h.write_u64(id);
              }
            }));
  // Houses past 31 add the marker and the rest of the mask.
  EXPECT_EQ(folded(substrate, &ObjectSubstrate::fold_base_reservations), by_hand([](StateHasher& h) {
              tag(h, "building-base-reservation-v1");
              h.write_u64(2);
              h.write_u16(2);
              h.write_u16(9);
              // House 0 sets bit 0. With no house above 31 in this cell, nothing follows its
              // 32-bit mask.
              h.write_u32(1);
              h.write_u16(6);
              h.write_u16(1);
              h.write_u32(1u << 3);
              h.write_u16(0xFFFF);
              // The high part is shifted down by 32, so house 40 becomes bit 8.
              h.write_u128(HouseMask{1} << 8);
              // House 33 leaves the low 32 bits of the off-map mask empty. Its high part follows
              // under a separate section name, as bit 33 - 32 = 1.
              h.write_u32(0);
              tag(h, "extended-reservation-dummy");
              h.write_u128(HouseMask{1} << 1);
            }));
}

}  // namespace
