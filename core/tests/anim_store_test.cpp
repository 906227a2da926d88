// The animation record's pure queries and the animation store: the id
// ranges, the owner counts, the touch logs and the saved form.

#include "sim/anim_class/store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "util/save_codec/entry_points.h"

namespace {

using sim::anim_class::object::AnimObject;
using sim::anim_class::object::AnimViewerHidden;
using sim::anim_class::object::AnimWorldCoord;
using sim::anim_class::object::kPresentationIdBase;
using sim::anim_class::store::AnimStore;
using sim::intern::InternedId;

AnimObject anim(std::uint64_t id, std::optional<std::uint64_t> owner = std::nullopt) {
  AnimObject a;
  a.stable_id = id;
  a.owner_entity = owner;
  return a;
}

TEST(AnimObjectTest, SplitsCoordinatesIntoCellsOffsetsAndLevels) {
  struct Case {
    AnimWorldCoord at;
    AnimWorldCoord::CellSubZ split;
  };
  const std::vector<Case> cases = {
      {{-1, 255, -5}, {.offset_x = -1, .offset_y = 255, .cell_x = 0, .cell_y = 0, .level = 0}},
      {{512 + 7, 256, 104 * 300}, {.offset_x = 7, .offset_y = 0, .cell_x = 2, .cell_y = 1, .level = 255}},
      {{-300, 0, 207}, {.offset_x = -44, .offset_y = 0, .cell_x = 0xFFFF, .cell_y = 0, .level = 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.at.to_cell_sub_z(), c.split) << c.at.x << "," << c.at.y << "," << c.at.z;
  }
}

TEST(AnimObjectTest, ViewerHidingReplacesTheHiddenFlag) {
  AnimObject a;
  a.draw_runtime.hidden = true;
  EXPECT_TRUE(a.hidden_for(InternedId{3}));
  // An empty list answers its other flag for every house, never the flag.
  a.viewer_hidden = AnimViewerHidden{{}, false};
  EXPECT_FALSE(a.hidden_for(InternedId{3}));
  EXPECT_FALSE(a.hidden_for(std::nullopt));
  // The first entry for the house wins; no viewer reads the other flag.
  a.viewer_hidden = AnimViewerHidden{{{InternedId{3}, true}, {InternedId{3}, false}}, false};
  EXPECT_TRUE(a.hidden_for(InternedId{3}));
  EXPECT_FALSE(a.hidden_for(InternedId{4}));
  EXPECT_FALSE(a.hidden_for(std::nullopt));
}

TEST(AnimObjectTest, LaterPartsFoldOnlyWhenTheyDifferFromTheirDefaults) {
  const auto hash = [](const AnimObject& a) {
    util::state_hasher::StateHasher h;
    a.hash(h);
    return h.finish();
  };
  const AnimObject plain = anim(5);
  AnimObject same = plain;
  // Unsaved, unhashed fields leave the fold alone.
  same.damage_fire_slot = std::pair<std::uint64_t, std::uint8_t>{9, 1};
  same.presentation_order = 77;
  EXPECT_EQ(hash(same), hash(plain));
  AnimObject touched = plain;
  touched.damage_accumulator = util::native_x87::NativeF64Bits::from_bits(0);
  EXPECT_NE(hash(touched), hash(plain));
  touched = plain;
  touched.building_slot = std::pair<std::uint64_t, std::uint8_t>{9, 1};
  EXPECT_NE(hash(touched), hash(plain));
}

TEST(AnimStoreTest, CountsOnlyLogicOwnersAndAnswersWhetherAnotherIsOwned) {
  AnimStore store;
  store.insert(anim(1, 40));
  const std::uint64_t shown = kPresentationIdBase + 1;
  store.insert(anim(shown));
  // A presentation animation given an owner is not counted.
  ASSERT_TRUE(store.set_owner_entity(shown, 40));
  EXPECT_EQ(store.owner_counts().at(40), 1u);

  struct Case {
    std::uint64_t id;
    std::uint64_t owner;
    bool another;
  };
  const std::vector<Case> cases = {
      {1, 40, false},     // the one that owns the count
      {2, 40, true},      // any other id, also one that is not stored
      {shown, 40, true},  // a presentation id is never the counted one
      {1, 41, false},     // an owner without an entry
  };
  for (const Case& c : cases) EXPECT_EQ(store.another_owned_by(c.id, c.owner), c.another) << c.id << " " << c.owner;

  // Moving the owner keeps the counts; removing the last drops the entry.
  EXPECT_EQ(store.set_owner_entity(1, 41), std::optional<std::optional<std::uint64_t>>(40));
  EXPECT_FALSE(store.owner_counts().contains(40));
  ASSERT_TRUE(store.remove(1));
  EXPECT_TRUE(store.owner_counts().empty());
  EXPECT_FALSE(store.set_owner_entity(1, 41).has_value());
}

TEST(AnimStoreTest, NotesChangesAndRemapsInTheirLogs) {
  AnimStore store;
  store.change_log().take();
  store.remap_log().take();
  store.insert(anim(1));
  store.insert(anim(2));
  store.change_log().take();
  store.remap_log().take();

  EXPECT_TRUE(store.set_anim_house_remap(1, InternedId{6}));
  EXPECT_TRUE(store.clear_anim_remap(2));
  EXPECT_FALSE(store.clear_anim_remap(9));
  const auto changed = store.change_log().take();
  const auto remapped = store.remap_log().take();
  ASSERT_NE(changed.listed(), nullptr);
  ASSERT_NE(remapped.listed(), nullptr);
  EXPECT_EQ(*changed.listed(), (std::vector<std::uint64_t>{1, 2}));
  // Clearing a remap leaves the remap log alone.
  EXPECT_EQ(*remapped.listed(), (std::vector<std::uint64_t>{1}));

  // Noting the same id twice in a row lists it once; the note after the log
  // holds more than 4 n + 4096 ids turns it into one for every id.
  for (std::uint64_t i = 0; i < 4 * 2 + 4096 + 1; ++i) {
    store.get_mut(1 + i % 2);
    store.get_mut(1 + i % 2);
  }
  EXPECT_FALSE(store.change_log().is_all());
  EXPECT_EQ(store.change_log().noted().size(), 4 * 2 + 4096 + 1);
  store.get_mut(2);
  EXPECT_TRUE(store.change_log().take().is_all());
}

TEST(AnimStoreTest, SavesOnlyTheLogicAnimationsAndRebuildsTheRest) {
  AnimStore store;
  AnimObject owned = anim(3, 50);
  owned.remap = sim::anim_class::object::AnimRemap{sim::anim_class::object::RemapExtraBuildingScheme{InternedId{2}, 7}};
  owned.viewer_hidden = AnimViewerHidden{{{InternedId{1}, true}}, true};
  store.insert(owned);
  store.insert(anim(kPresentationIdBase));
  store.local_delete_queue().push_back(kPresentationIdBase);

  const auto bytes = util::save_codec::serialize(store);
  ASSERT_TRUE(bytes) << bytes.error().message();
  auto decoded = util::save_codec::deserialize<AnimStore>(*bytes);
  ASSERT_TRUE(decoded) << decoded.error().message();
  const AnimStore* loaded = &decoded->value;
  EXPECT_EQ(*loaded, store);
  EXPECT_TRUE(loaded->presentation_anims().empty());
  EXPECT_TRUE(loaded->local_delete_queue().empty());
  EXPECT_EQ(loaded->owner_counts().at(50), 1u);
  EXPECT_EQ(loaded->next_presentation_id(), kPresentationIdBase);
  EXPECT_TRUE(loaded->change_log().is_all());
}

}  // namespace
