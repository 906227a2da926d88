/*
 * Saves stores to bytes and loads them back, checking what a load restores, what it resets and
 * what it refuses. names() supplies the interner that owner ids are checked against, while
 * entry_of and map_bytes take saved records out and put maps together, so that tests can repeat,
 * rekey or reorder them. A refusal comes back as an error value whose message the tests compare.
 * The last test covers clone(), which also resets some marks.
 */
#include "sim/entity_store/saved.h"

#include <gtest/gtest.h>

#include <string>

#include "entity_store_test_support.h"

namespace {

using namespace store_test;
namespace saved = sim::entity_store::saved;
using sim::intern::StringInterner;

// The count must exceed the highest owner id in the store: four names cover owner 3, three do not.
StringInterner names(std::size_t count) {
  StringInterner interner;
  for (std::size_t i = 0; i < count; ++i) interner.intern("N" + std::to_string(i));
  return interner;
}

TEST(EntityStoreSaved, SavesStoredEntitiesOnlyAndLoadsDense) {
  EntityStore store;
  // Inserted out of order, with 3 removed again below; the loaded store must come back in
  // ascending order with no slot for 3.
  for (std::uint64_t id : {5, 1, 9, 3})
    insert(store, id, 1, id == 9 ? EntityCategory::Structure : EntityCategory::Unit);
  store.remove(3);
  // Set before the visits are owed. A later get_mut would fold them into the counter, and this
  // assignment would then overwrite them.
  store.get_mut(5)->mission.ai_counter = 10;
  store.owe_visit(5);
  store.owe_visit(5);
  ASSERT_EQ(store.owed_visits(5), 2u);
  HotRow hot;
  hot.turret_anim_frame = 4;
  GameEntity warped = entity(7, 1);
  // Leaves the flag empty while temporal has a head. Entity 7 has to read back as true, and entity
  // 1, which got no such head, as false.
  warped.being_warped_out = std::nullopt;
  warped.temporal.write().head = 2;
  store.insert_with_hot(std::move(warped), hot);

  auto bytes = saved::save(store);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto loaded = saved::load(*bytes, names(2));
  ASSERT_TRUE(loaded) << (loaded ? "" : loaded.error().message());
  EXPECT_EQ(stored_ids(*loaded), (std::vector<std::uint64_t>{1, 5, 7, 9}));
  EXPECT_EQ(loaded->columns().slot_count(), 4u);
  expect_invariants(*loaded);
  // The saved counter already includes the owed visits, 10 + 2 = 12. The loaded store therefore
  // owes none, or they would be counted twice.
  EXPECT_EQ(loaded->get(5)->mission.ai_counter, 12u);
  EXPECT_EQ(loaded->owed_visits(5), 0u);
  EXPECT_EQ(loaded->hot_of(7)->turret_anim_frame, 4u);
  EXPECT_EQ(loaded->get(7)->being_warped_out, true);
  EXPECT_EQ(loaded->get(1)->being_warped_out, false);
  EXPECT_TRUE(loaded->get(9)->names_unread);
  EXPECT_EQ(loaded->owned_ids(InternedId{1}, EntityCategory::Structure).size(), 1u);
  // A freshly loaded store reports everything as touched, so a reader of the log takes nothing for
  // unchanged.
  EXPECT_TRUE(loaded->look_log().take().is_all());
}

TEST(EntityStoreSaved, RefusesBadInput) {
  EntityStore store;
  insert(store, 4, 3);
  auto bytes = saved::save(store);
  ASSERT_TRUE(bytes);
  // The owner id 3 was never issued by an interner of three names.
  auto unissued = saved::load(*bytes, names(3));
  ASSERT_FALSE(unissued);
  EXPECT_NE(unissued.error().message().find("entity record 4"), std::string::npos) << unissued.error().message();
  auto fine = saved::load(*bytes, names(4));
  EXPECT_TRUE(fine) << (fine ? "" : fine.error().message());
  // The same bound applied to the live store: 3 issued names do not cover owner id 3.
  EXPECT_FALSE(saved::walk_saved_ids(store, 3));

  // No input at all, the eight count bytes without a record, and a record short of its last byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{8}, bytes->size() - 1}) {
    EXPECT_FALSE(saved::load(std::span(bytes->data(), cut), names(4))) << cut;
  }

  saved::Records moved;
  // Indexing creates a default record under key 2, whose own id is then set to 6. Going through
  // from_records tests the key check without any bytes.
  moved[2].entity.stable_id = 6;
  auto mismatch = saved::from_records(std::move(moved), names(1));
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().message(), "entity record under id 2 holds id 6");
}

TEST(EntityStoreSaved, RefusesPathWordsAndTrackRowsTheMovementCannotIndex) {
  using sim::locomotion::track_process::TrackProgress;
  using sim::movement::locomotor::LocomotorKind;
  struct Case {
    std::uint8_t word;
    std::uint32_t row;
    std::string error;
  };
  // An empty error text means the load must succeed. Row 71 is the last of the 72 rows, and kNone
  // passes although it is no row.
  const std::vector<Case> cases{
      {255, 71, ""},
      {8, TrackProgress::kNone, ""},
      {9, 3, "entity record 4: path word 9 at step 1 is neither a step 0 to 8 nor the end marker 255"},
      {8, 72, "entity record 4: locomotor in force: track row 72 is outside the 72 track-control rows"},
  };
  for (const Case& c : cases) {
    GameEntity e = entity(4, 1);
    // The word under test is the second one, which the message calls step 1 because steps count
    // from 0.
    e.navigation.path_replay.directions = {2, c.word};
    sim::movement::locomotor::LocomotorState drive;
    drive.runtime_payload =
        sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0);
    // The track state is installed first, so that there is somewhere to store the progress that
    // carries the row.
    ASSERT_TRUE(drive.ensure_installed_track_state());
    ASSERT_TRUE(drive.store_track_progress(false, TrackProgress{c.row, 0, false, 0}));
    e.locomotor = std::move(drive);
    EntityStore store;
    store.insert_with_hot(std::move(e), HotRow{});
    auto bytes = saved::save(store);
    ASSERT_TRUE(bytes);
    const auto loaded = saved::load(*bytes, names(2));
    EXPECT_EQ(loaded ? "" : loaded.error().message(), c.error) << int(c.word) << " " << c.row;
  }
}

// The bytes of a saved map with its entries as given, in that order.
std::vector<std::uint8_t> map_bytes(const std::vector<std::vector<std::uint8_t>>& entries) {
  // The count takes eight bytes, lowest first. Just the lowest is filled in, so this works for up
  // to 255 entries.
  std::vector<std::uint8_t> out(8, 0);
  out[0] = static_cast<std::uint8_t>(entries.size());
  for (const auto& entry : entries) out.insert(out.end(), entry.begin(), entry.end());
  return out;
}

// One entry (key and record) of a one-entity store's bytes.
std::vector<std::uint8_t> entry_of(const GameEntity& e) {
  EntityStore store;
  store.insert_with_hot(e.clone(), HotRow{});
  auto bytes = saved::save(store);
  // ASSERT_TRUE would not compile here, because it returns void from a function that returns
  // bytes.
  EXPECT_TRUE(bytes);
  // Skips the eight count bytes, which leaves the key and its record.
  return {bytes->begin() + 8, bytes->end()};
}

TEST(EntityStoreSaved, RefusesCraftedMaps) {
  const auto four = entry_of(entity(4, 1));
  const auto five = entry_of(entity(5, 1));
  EXPECT_TRUE(saved::load(map_bytes({five, four}), names(2))) << "entries in any order";

  // The two records for id 4 are not neighbours, so comparing each key with the one before it
  // would miss the repeat.
  auto twice = saved::load(map_bytes({four, five, four}), names(2));
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message(), "entity map holds a second record for id 4");

  // A key that differs from the record's own id.
  auto rekeyed = four;
  // The entry starts with the lowest byte of its key, so this turns key 4 into key 9 and leaves
  // the record's own id alone.
  rekeyed[0] = 9;
  auto mismatch = saved::load(map_bytes({rekeyed}), names(2));
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().message(), "entity record under id 9 holds id 4");

  // A count far beyond the input fails at once, allocating nothing for it.
  auto huge = map_bytes({four});
  // This is the highest byte of the count, which becomes 0x7F00000000000001 with one entry behind
  // it.
  huge[7] = 0x7F;
  EXPECT_FALSE(saved::load(huge, names(2)));
}

TEST(EntityStoreSaved, RefusesAPathCursorPastItsSteps) {
  struct Case {
    std::vector<std::uint8_t> directions;
    std::uint16_t cursor;
    std::string error;
  };
  // A cursor equal to the number of steps is accepted, as at the end of a path: 3 of 3 loads and 4
  // of 3 does not. For an empty path that leaves 0 as the one valid cursor.
  const std::vector<Case> cases{
      {{}, 0, ""},
      {{1, 2, 255}, 3, ""},
      {{1, 2, 255}, 4, "entity record 4: path cursor 4 is past the path's 3 steps"},
      {{}, 65535, "entity record 4: path cursor 65535 is past the path's 0 steps"},
  };
  for (const Case& c : cases) {
    GameEntity e = entity(4, 1);
    e.navigation.path_replay.directions = c.directions;
    e.navigation.path_replay.cursor = c.cursor;
    const auto loaded = saved::load(map_bytes({entry_of(e)}), names(2));
    EXPECT_EQ(loaded ? "" : loaded.error().message(), c.error) << c.cursor;
  }
}

TEST(EntityStoreSaved, RefusesASubCellSpotOutsideTheCell) {
  struct Case {
    bool held;
    std::uint8_t spot;
    std::string error;
  };
  // A held spot must lie in 0 to 4. The bound does not apply to a spot that is not held, so 255
  // loads there.
  const std::vector<Case> cases{
      {true, 0, ""},
      {true, 4, ""},
      {false, 2, ""},
      {true, 5, "entity record 4: sub-cell spot 5 is none of a cell's 5 spots"},
      // A spot that is not held is not saved: it reads back as the default.
      {false, 255, ""},
  };
  for (const Case& c : cases) {
    GameEntity e = entity(4, 1);
    e.seldom->sub_cell = {c.held, c.spot};
    const auto loaded = saved::load(map_bytes({entry_of(e)}), names(2));
    EXPECT_EQ(loaded ? "" : loaded.error().message(), c.error) << int{c.spot};
  }
}

TEST(EntityStoreSaved, RefusesAPiggybackChainDeeperThanTheBound) {
  using sim::movement::locomotor::kMaxPiggybackDepth;
  using sim::movement::locomotor::LocomotorState;
  using sim::movement::locomotor::StashedLocomotor;
  // Wraps the state built so far in a new locomotor on each round. The result has depth stashed
  // locomotors below the one in force, and a depth of 0 would have none.
  const auto chained = [](std::size_t depth) {
    LocomotorState state;
    for (std::size_t i = 0; i < depth; ++i) {
      LocomotorState top;
      top.piggyback = StashedLocomotor(std::move(state));
      state = std::move(top);
    }
    GameEntity e = entity(4, 1);
    e.locomotor = std::move(state);
    return map_bytes({entry_of(e)});
  };
  // The bound itself is still allowed: 64 stashed locomotors load and 65 are refused.
  EXPECT_TRUE(saved::load(chained(kMaxPiggybackDepth), names(2)));
  auto deep = saved::load(chained(kMaxPiggybackDepth + 1), names(2));
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().message().find("piggyback chain nests more than 64 stashed locomotors"), std::string::npos)
      << deep.error().message();
}

TEST(EntityStoreClone, IsIndependentAndKeepsHandles) {
  EntityStore store;
  for (std::uint64_t id : {2, 4, 6}) insert(store, id, 1);
  // Leaves a vacant slot, so the slot count and the handle below show that the copy keeps the
  // layout and does not close gaps.
  store.remove(4);
  (void)store.look_log().take();
  // Cleared in the original so that the copy's true, checked below, can be seen to come from
  // cloning.
  store.get_mut(2)->names_unread = false;
  const auto handle = store.focused_slot(6);

  EntityStore copy = store.clone();
  expect_invariants(copy);
  EXPECT_EQ(copy.columns().slot_count(), store.columns().slot_count());
  // A handle taken from the original must find the copy's own entity, so slot index and generation
  // are both carried over.
  EXPECT_EQ(copy.get_slot(handle), copy.get(6));
  EXPECT_TRUE(copy.get(2)->names_unread);
  EXPECT_TRUE(copy.look_log().take().is_all());
  EXPECT_FALSE(store.look_log().take().is_all());

  // The write goes through seldom, which the copy must own for itself; if it were shared, the
  // original would show 9 as well.
  copy.get_mut(6)->seldom->object_group = 9;
  EXPECT_EQ(store.get(6)->seldom->object_group, -1);
  EXPECT_NE(copy.get(6), store.get(6));
}

}  // namespace
