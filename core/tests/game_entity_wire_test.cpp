/*
 * Checks that a game entity and its hot row survive being written as save bytes and read back,
 * both in the current layout and in older ones. Most tests build an entity with make, wrap it in a
 * GameEntityWireRef for writing, read a GameEntityWire and split that again with into_parts. The
 * older-layout tests tell the reader which fields the bytes lack or hold in excess, and look at
 * the insertions and removals it reports. Two pieces of state outlive a single call: the
 * historical-layout flag, set through a scoped guard, and the legacy bomb maps, which must be
 * cleared before use.
 */
#include "sim/game_entity/wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/game_entity/saved_codec.h"
#include "util/save_codec/entry_points.h"
#include "util/save_codec/json.h"
#include "util/save_codec/layout_describer.h"

namespace {

using sim::entity_store::HotRow;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::game_entity::wire::GameEntityWire;
using sim::game_entity::wire::GameEntityWireRef;
using sim::intern::InternedId;
namespace save_codec = util::save_codec;

// Later tests rely on these numbers: 42 comes back as stable_id, InternedId 3 as owner, and
// InternedId 9 is the type_ref that the saved-id walk refuses.
GameEntity make(EntityCategory category) {
  return GameEntity::new_at_frame_from_constructor_word(42, 7, 10, 20, 1, 64, InternedId{3}, 300, InternedId{9},
                                                        category, 0, 6, false, 500, 0xBEEF);
}

// Writes through the borrowing form and reads through the owning one, so the source entity stays
// available for comparison. The checks are EXPECT because gtest's ASSERT macros work only in
// functions returning void.
std::pair<GameEntity, HotRow> round_trip(const GameEntity& e, const HotRow& hot, std::uint32_t owed = 0) {
  auto bytes = save_codec::serialize(GameEntityWireRef::from_parts(e, hot, owed));
  EXPECT_TRUE(bytes) << bytes.error().message();
  auto back = save_codec::deserialize<GameEntityWire>(*bytes);
  EXPECT_TRUE(back) << back.error().message();
  // Bytes left over would mean that writer and reader disagree about the record's length.
  EXPECT_TRUE(back->rest.empty());
  return std::move(back->value).into_parts();
}

TEST(GameEntityWire, RoundTripsTheEntityAndItsHotRow) {
  GameEntity e = make(EntityCategory::Unit);
  e.emp.write().remaining = 9;
  e.seldom->object_group = 2;
  // Cleared on purpose: the flag must come back set, so the value held here does not pass through
  // the save.
  e.names_unread = false;
  HotRow hot;
  hot.body_frame_counter = 5;
  hot.ion_blast_lift = -2;
  hot.cached_spatial_threat = 77;
  auto [back, row] = round_trip(e, hot);
  EXPECT_EQ(row, hot);
  EXPECT_EQ(back.stable_id, 42u);
  EXPECT_EQ(back.owner, InternedId{3});
  EXPECT_EQ(back.emp->remaining, 9);
  EXPECT_EQ(back.seldom->object_group, 2);
  EXPECT_EQ(back.being_warped_out, e.being_warped_out);
  EXPECT_TRUE(back.names_unread);
}

TEST(GameEntityWire, FootAirBoxOnlyWhenItDiffersFromTheDerivedDefault) {
  GameEntity e = make(EntityCategory::Aircraft);
  auto [plain, r1] = round_trip(e, {});
  EXPECT_FALSE(plain.foot_air);
  // The default state is built from the entity's own stable id, 42. Changing one cell below makes
  // it differ from that default, which is what lets the box come back.
  e.foot_air.emplace(sim::game_entity::foot_air::FootAirState::absent_for(42));
  e.foot_air->air_tracker_cell = {3, 4};
  auto [boxed, r2] = round_trip(e, {});
  ASSERT_TRUE(boxed.foot_air);
  EXPECT_EQ(boxed.foot_air->air_tracker_cell, (sim::game_entity::foot_air::AirCell{3, 4}));
}

TEST(GameEntityWire, RareLinksAndOwedVisits) {
  GameEntity e = make(EntityCategory::Unit);
  e.mission.ai_counter = 10;
  // Three owed visits are folded into the counter on the way through: 10 + 3 reads back as 13.
  auto [none, r1] = round_trip(e, {}, 3);
  EXPECT_FALSE(none.rare_links.is_present());
  EXPECT_EQ(none.mission.ai_counter, 13u);
  // Retaining a link is what makes rare_links present. The other link in the same box stays empty
  // after the round trip.
  e.retain_behind_anim(88);
  auto [linked, r2] = round_trip(e, {});
  ASSERT_TRUE(linked.rare_links.is_present());
  EXPECT_EQ(linked.rare_links->behind_anim, 88u);
  EXPECT_FALSE(linked.rare_links->onyx_super_weapon);
  // The owed visits were added to the saved copy, not to the source entity.
  EXPECT_EQ(e.mission.ai_counter, 10u);
}

TEST(GameEntityWire, StructureWithDefaultPartComesBackWithout) {
  GameEntity e = make(EntityCategory::Structure);
  // The part is present but holds default values. It reads back as absent, so presence alone is
  // not kept.
  e.building = {};
  auto [back, row] = round_trip(e, {});
  EXPECT_FALSE(back.building.is_present());
}

TEST(GameEntityWire, CurrentLayoutSkipsTheHistoricalElements) {
  const GameEntity e = make(EntityCategory::Unit);
  auto json = save_codec::to_json_text(GameEntityWireRef::from_parts(e, {}, 0));
  ASSERT_TRUE(json);
  // The quotes are part of each search text, so a longer key that merely contains one of these
  // words does not match.
  for (const char* name :
       {"\"miner\"", "\"slave_manager\"", "\"cloak\"", "\"capture_manager\"", "\"spawn_manager\"", "\"bomb\""}) {
    EXPECT_EQ(json->find(name), std::string::npos) << name;
  }
  // Shows that the text does carry named elements, without which the absence checks above would
  // pass on empty output.
  EXPECT_NE(json->find("\"being_warped_out\""), std::string::npos);
}

TEST(GameEntityWire, TruncatedRecordIsRefused) {
  const GameEntity e = make(EntityCategory::Infantry);
  auto bytes = save_codec::serialize(GameEntityWireRef::from_parts(e, {}, 0));
  ASSERT_TRUE(bytes);
  // The cuts run from no bytes at all to one byte short, the closest a truncated record can come
  // to a complete one.
  for (std::size_t cut : {std::size_t{0}, std::size_t{7}, bytes->size() / 2, bytes->size() - 1}) {
    EXPECT_FALSE(save_codec::deserialize<GameEntityWire>(std::span(bytes->data(), cut))) << cut;
  }
}

TEST(GameEntityWire, SavedIdWalkChecksTheEntityIds) {
  GameEntity e = make(EntityCategory::Unit);
  // The second argument bounds the ids: with 9, ids 0 to 8 are known, so owner 3 passes and
  // type_ref 9 is refused. With 10, id 9 is admitted too.
  auto walked = sim::game_entity::wire::walk_saved_ids(GameEntityWireRef::from_parts(e, {}, 0), 9);
  ASSERT_FALSE(walked);
  EXPECT_EQ(walked.error().owner(), "GameEntity");
  EXPECT_EQ(walked.error().field(), "type_ref");
  EXPECT_TRUE(sim::game_entity::wire::walk_saved_ids(GameEntityWireRef::from_parts(e, {}, 0), 10));
}

TEST(GameEntityWire, OlderLayoutWithoutBeingWarpedOut) {
  GameEntity e = make(EntityCategory::Unit);
  e.being_warped_out = true;
  static constexpr std::string_view kLacked[] = {"being_warped_out"};
  const save_codec::FieldList lists[] = {{"GameEntity", kLacked}};
  // The field is left out of these bytes although the entity holds true, so the reader has to
  // supply a value itself.
  auto older = save_codec::serialize_older(GameEntityWireRef::from_parts(e, {}, 0), lists);
  ASSERT_TRUE(older);
  const save_codec::PreviousLayout previous{.lacking_fields = lists};
  std::vector<save_codec::Insertion> insertions;
  std::vector<save_codec::Removal> removals;
  auto back = save_codec::deserialize_previous_with_removals<GameEntityWire>(*older, previous, insertions, removals);
  ASSERT_TRUE(back) << back.error().message();
  // An absent field reads as nullopt, not false, which keeps "not saved" apart from a saved value.
  // The one insertion recorded below marks the place where it was lacking.
  EXPECT_EQ(back->value.entity.being_warped_out, std::nullopt);
  ASSERT_EQ(insertions.size(), 1u);
  EXPECT_TRUE(removals.empty());

  static constexpr std::string_view kUnknown[] = {"no_such_element"};
  const save_codec::FieldList unknown[] = {{"GameEntity", kUnknown}};
  const save_codec::PreviousLayout bad{.lacking_fields = unknown};
  // A field list naming an element the reader does not have is an error, so a misspelt name cannot
  // pass unnoticed.
  auto refused = save_codec::deserialize_previous_with_removals<GameEntityWire>(*older, bad, insertions, removals);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "missing GameEntity.no_such_element in reader");
}

TEST(GameEntityWire, OlderLayoutWithManagerStatesLoadsThemIntoTheCaches) {
  namespace legacy = sim::game_entity::legacy_bomb_wire;
  // Both maps outlive a single test, so entries from earlier work could otherwise reach this one.
  legacy::offered().clear();
  legacy::clear_decoded();
  GameEntity e = make(EntityCategory::Unit);
  e.miner.emplace().cargo = {{2, sim::miner::ResourceType::Gem, 40}};
  e.slave_manager.emplace();
  e.cloak.emplace().depth = 7;
  e.capture_manager.emplace().max_control = 3;
  e.spawn_manager.emplace();
  sim::bomb::Bomb bomb;
  bomb.planter = 77;
  bomb.end_frame = 450;
  // The bomb is not set on the entity. The writer finds it in this map under the entity's stable
  // id, 42.
  legacy::offered().emplace(42, bomb);
  // The lambda limits the guard to this one serialize call, and the flag is clear again before the
  // reading starts.
  const auto older = [&] {
    auto guard = save_codec::HistoricalLayoutGuard::enter(true);
    return save_codec::serialize(GameEntityWireRef::from_parts(e, {}, 0));
  }();
  // Emptied before the read, so the bomb taken later must have come from the bytes.
  legacy::offered().clear();
  ASSERT_TRUE(older);

  static constexpr std::string_view kRemoved[] = {"miner",           "slave_manager", "cloak",
                                                  "capture_manager", "spawn_manager", "bomb"};
  const save_codec::FieldList lists[] = {{"GameEntity", kRemoved}};
  const save_codec::PreviousLayout previous{.removed_fields = lists};
  std::vector<save_codec::Insertion> insertions;
  std::vector<save_codec::Removal> removals;
  auto back = save_codec::deserialize_previous_with_removals<GameEntityWire>(*older, previous, insertions, removals);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(back->rest.empty());
  // A flag left set by the reader would change what the later serialize calls write, including the
  // final comparison.
  EXPECT_FALSE(save_codec::historical_layout());
  EXPECT_TRUE(insertions.empty());
  ASSERT_EQ(removals.size(), 6u);

  auto [entity, row] = std::move(back->value).into_parts();
  ASSERT_TRUE(entity.miner && entity.slave_manager && entity.cloak && entity.capture_manager && entity.spawn_manager);
  EXPECT_EQ(*entity.miner, *e.miner);
  EXPECT_EQ(entity.cloak->depth, 7u);
  EXPECT_EQ(entity.capture_manager->max_control, 3);
  // The decoded bomb arrives through the map, keyed by stable id, and not through the entity
  // returned by into_parts.
  EXPECT_EQ(legacy::take_decoded(), (legacy::BombMap{{42, bomb}}));

  // Cutting the removed spans leaves the current layout's bytes.
  std::vector<std::uint8_t> migrated;
  std::uint64_t at = 0;
  // Starts are offsets into the older bytes and must ascend. A removal with start 10 and length 4
  // copies bytes 0 to 9 and resumes at 14.
  for (const save_codec::Removal& cut : removals) {
    migrated.insert(migrated.end(), older->begin() + at, older->begin() + cut.start);
    at = cut.start + cut.length;
  }
  migrated.insert(migrated.end(), older->begin() + at, older->end());
  // The entity still holds its manager states here, but the current layout does not write them, so
  // both sides match.
  EXPECT_EQ(migrated, save_codec::serialize(GameEntityWireRef::from_parts(e, {}, 0)));
}

TEST(GameEntityWire, OlderLayoutWithoutManagerStatesReadsNoneOfThem) {
  GameEntity e = make(EntityCategory::Unit);
  e.miner.emplace();
  auto bytes = save_codec::serialize(GameEntityWireRef::from_parts(e, {}, 0));
  ASSERT_TRUE(bytes);
  // Only being_warped_out is declared as lacking. The manager states are in neither set of bytes,
  // so the reader must not expect them or report removals.
  static constexpr std::string_view kLacked[] = {"being_warped_out"};
  const save_codec::FieldList lists[] = {{"GameEntity", kLacked}};
  auto older = save_codec::serialize_older(GameEntityWireRef::from_parts(e, {}, 0), lists);
  ASSERT_TRUE(older);
  EXPECT_LT(older->size(), bytes->size());
  const save_codec::PreviousLayout previous{.lacking_fields = lists};
  std::vector<save_codec::Insertion> insertions;
  std::vector<save_codec::Removal> removals;
  auto back = save_codec::deserialize_previous_with_removals<GameEntityWire>(*older, previous, insertions, removals);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_TRUE(back->rest.empty());
  EXPECT_TRUE(removals.empty());
  auto [entity, row] = std::move(back->value).into_parts();
  // The source had a miner, so its absence here shows that the current layout drops it.
  EXPECT_FALSE(entity.miner || entity.slave_manager || entity.cloak || entity.capture_manager || entity.spawn_manager);
}

TEST(GameEntityWire, DescriberKeepsTheHistoricalElementsAsMarkersWhileTheFlagIsClear) {
  const std::string_view names[] = {"miner", "slave_manager", "cloak", "capture_manager", "spawn_manager", "bomb"};
  auto current = save_codec::layout::describe<GameEntityWire>();
  ASSERT_TRUE(current) << current.error().message();
  // With the flag clear, the six elements share one empty struct as their type: they stay visible
  // in the description while adding no fields.
  EXPECT_NE(current->find("\nManagerCache struct{}\n"), std::string::npos) << *current;
  for (std::string_view name : names) {
    EXPECT_NE(current->find(std::string(name) + ":ManagerCache"), std::string::npos) << name;
  }
  // The description depends on the flag at the time of the call, so the guard has to cover
  // describe and is released straight after it.
  auto historical = [] {
    auto guard = save_codec::HistoricalLayoutGuard::enter(true);
    return save_codec::layout::describe<GameEntityWire>();
  }();
  ASSERT_TRUE(historical) << historical.error().message();
  EXPECT_EQ(historical->find("ManagerCache"), std::string::npos);
  for (std::string_view name : names) {
    EXPECT_NE(historical->find(std::string(name) + ":option<"), std::string::npos) << name;
  }
}

}  // namespace
