/*
 * Checks the JSON forms of a game entity: which members are written, how single values look, and
 * the flat wire form that also takes a hot row. The tests fill one entity with full_entity and
 * pass it to to_json, whose members come out sorted, or to to_json_text, which keeps the declared
 * order. A scoped HistoricalLayoutGuard decides whether the six historical members are written, so
 * it must be alive while the conversion runs. The legacy bomb state is shared between tests, so
 * the fixture clears it before and after each one.
 */
#include "sim/game_entity/json_form.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "sim/game_entity/legacy_bomb_wire.h"
#include "sim/game_entity/saved_codec.h"
#include "util/save_codec/json.h"
#include "util/save_codec/previous_layout.h"

namespace {

namespace json_form = sim::game_entity::json_form;
namespace legacy = sim::game_entity::legacy_bomb_wire;
namespace save_codec = util::save_codec;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;

// The declared fields, the six historical ones marked.
struct Member {
  std::string_view name;
  bool historical = false;
};
// The order counts as well as the names, because the text form is searched through in this
// sequence. A new field needs an entry at its declared place and new totals in the test below (now
// 57 with the marked ones, 51 without).
constexpr Member kMembers[] = {
    {"stable_id"},
    {"emp"},
    {"position"},
    {"body_facing"},
    {"owner"},
    {"health"},
    {"type_ref"},
    {"category"},
    {"veterancy"},
    {"is_voxel"},
    {"deactivated"},
    {"lifecycle"},
    {"in_playfield"},
    {"foot_air"},
    {"locomotor"},
    {"navigation"},
    {"foot_speed"},
    {"flight_attitude"},
    {"lift"},
    {"attack_target"},
    {"barrel_facing"},
    {"gattling"},
    {"voxel_recoil"},
    {"building"},
    {"building_art"},
    {"unit_delivery_no_base"},
    {"rare_links"},
    {"damage_fires"},
    {"on_bridge"},
    {"animation"},
    {"miner", true},
    {"slave_manager", true},
    {"cloak", true},
    {"stealth_ability"},
    {"low_bridge_tube_state"},
    {"capture_manager", true},
    {"spawn_manager", true},
    {"fall"},
    {"invulnerability"},
    {"temporal"},
    {"being_warped_out"},
    {"bomb", true},
    {"berserk"},
    {"pending_entry"},
    {"death"},
    {"crash"},
    {"sinking"},
    {"passenger_role"},
    {"bunker"},
    {"door"},
    {"infantry"},
    {"rocking"},
    {"mission"},
    {"mission_leaf"},
    {"drain"},
    {"parasite"},
    {"seldom"},
};

// Gives many optional parts a value the tests can recognise later, such as 88 for the behind anim.
// The bomb is not set here; a test offers it separately through the legacy state.
GameEntity full_entity() {
  GameEntity e = GameEntity::new_at_frame_from_constructor_word(42, 7, 10, 20, 1, 64, InternedId{3}, 300, InternedId{9},
                                                                EntityCategory::Structure, 0, 6, false, 500, 0xBEEF);
  e.emp.write().remaining = 9;
  e.foot_air.emplace(sim::game_entity::foot_air::FootAirState::absent_for(42)).air_tracker_cell = {3, 4};
  e.retain_behind_anim(88);
  e.fall.write().falling = true;
  e.barrel_facing.emplace();
  e.animation.emplace();
  e.miner.emplace();
  e.slave_manager.emplace();
  e.cloak.emplace().depth = 5;
  e.capture_manager.emplace().max_control = 2;
  e.spawn_manager.emplace();
  e.being_warped_out = true;
  e.seldom->object_group = 4;
  e.names_unread = true;
  return e;
}

class EntityJsonForm : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  // A conversion leaves the id of the entity it wrote in current(), so without this a later test
  // would start with 42 and any bomb still on offer.
  static void reset() {
    legacy::offered().clear();
    legacy::current() = legacy::kNoEntity;
  }
};

TEST_F(EntityJsonForm, MembersAreTheDeclaredFieldsWithTheHistoricalOnesOnlyUnderTheFlag) {
  const GameEntity e = full_entity();
  for (const bool historical : {false, true}) {
    // Lives to the end of the loop body, so both the object form and the text form below are
    // written under the same flag.
    auto guard = save_codec::HistoricalLayoutGuard::enter(historical);
    auto json = json_form::to_json(e);
    ASSERT_TRUE(json) << json.error().message();
    std::set<std::string> expected;
    for (const Member& m : kMembers) {
      if (historical || !m.historical) expected.emplace(m.name);
    }
    std::set<std::string> found;
    // The empty string sorts before any real name, so the first comparison holds; the strict
    // compare also rules out a repeated name.
    std::string previous;
    for (const auto& [key, value] : json->items()) {
      EXPECT_LT(previous, key) << "members sorted by name";
      previous = key;
      found.insert(key);
    }
    EXPECT_EQ(found, expected) << historical;
    EXPECT_EQ(found.size(), historical ? 57u : 51u);
    EXPECT_EQ(legacy::current(), 42u);

    auto text = json_form::to_json_text(e);
    ASSERT_TRUE(text);
    std::size_t at = 0;
    for (const Member& m : kMembers) {
      if (!historical && m.historical) continue;
      // The quotes and the colon keep "mission" from matching inside "mission_leaf".
      const auto pos = text->find("\"" + std::string(m.name) + "\":", at);
      ASSERT_NE(pos, std::string::npos) << m.name;
      at = pos;
    }
    EXPECT_EQ(text->find(' '), std::string::npos);
  }
}

TEST_F(EntityJsonForm, ValuesTakeTheirTypesJsonForms) {
  GameEntity e = full_entity();
  sim::bomb::Bomb bomb;
  bomb.planter = 77;
  // The bomb is offered under the entity's stable id, 42, and must be there before the conversion
  // that picks it up.
  legacy::offered().emplace(42, bomb);
  // The lambda ends the guard as soon as the value is made, so the later conversions in this test
  // run without the flag.
  auto json = [&] {
    auto guard = save_codec::HistoricalLayoutGuard::enter(true);
    return json_form::to_json(e);
  }();
  ASSERT_TRUE(json) << json.error().message();
  const nlohmann::json& j = *json;
  EXPECT_EQ(j["stable_id"], 42u);
  EXPECT_EQ(j["owner"], 3u);
  EXPECT_EQ(j["type_ref"], 9u);
  EXPECT_EQ(j["category"], "Structure");
  EXPECT_EQ(j["emp"]["remaining"], 9);
  EXPECT_EQ(j["rare_links"].dump(), R"({"behind_anim":88,"onyx_super_target":null,"onyx_super_weapon":null})");
  EXPECT_EQ(j["being_warped_out"], true);
  EXPECT_TRUE(j["rocking"].is_null());
  EXPECT_EQ(j["cloak"]["depth"], 5u);
  EXPECT_EQ(j["capture_manager"]["max_control"], 2);
  EXPECT_EQ(j["bomb"]["planter"], 77u);
  EXPECT_EQ(j["seldom"]["object_group"], 4);
  EXPECT_TRUE(j["building"].is_object());

  // An absent sparse part writes its full default value; the text form
  // keeps the rare links' declared order.
  GameEntity plain = full_entity();
  plain.emp = {};
  plain.rare_links = {};
  GameEntity written = full_entity();
  written.emp = {};
  // Opens the part for writing but changes nothing, so its JSON must equal that of the absent
  // part.
  written.emp.write();
  auto a = json_form::to_json(plain);
  auto b = json_form::to_json(written);
  ASSERT_TRUE(a && b);
  EXPECT_EQ((*a)["emp"], (*b)["emp"]);
  EXPECT_TRUE((*a)["emp"].is_object());
  auto text = json_form::to_json_text(e);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find(R"("rare_links":{"onyx_super_weapon":null,"onyx_super_target":null,"behind_anim":88})"),
            std::string::npos);
}

TEST_F(EntityJsonForm, WireValueFormIsSortedAndCarriesTheHotRow) {
  const GameEntity e = full_entity();
  sim::entity_store::HotRow hot;
  hot.body_frame_counter = 6;
  // The wire form has no rare_links member: behind_anim stands at the top level, and
  // body_frame_counter comes from the hot row, not from the entity.
  auto json = json_form::wire_to_json(sim::game_entity::wire::GameEntityWireRef::from_parts(e, hot, 0));
  ASSERT_TRUE(json) << json.error().message();
  EXPECT_EQ(json->size(), 71u);
  EXPECT_EQ(json->begin().key(), "airstrike_tint");
  EXPECT_EQ((*json)["body_frame_counter"], 6u);
  EXPECT_EQ((*json)["behind_anim"], 88u);
  EXPECT_FALSE(json->contains("rare_links"));
}

}  // namespace
