/*
 * Checks how an entity is turned into another type in place. The first tests cover the helpers on
 * their own: the surface of a cell, the ammunition and the barrel. The rest run the whole
 * conversion against a host that logs each world call, so that both the order of the steps and the
 * resulting entity can be compared. The host writes to the same store that the conversion works
 * on, which is why the fixture links the two before anything runs.
 */
#include "sim/game_entity/type_conversion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sim/entity_store/entity_store.h"

namespace {

using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::intern::InternedId;
namespace tc = sim::game_entity::type_conversion;

// Id 42 and type 9 matter later: the conversions look the entity up by 42, and 9 is the type they
// must see as the previous one.
GameEntity make(EntityCategory category) {
  return GameEntity::new_at_frame_from_constructor_word(42, 7, 10, 20, 1, 64, InternedId{3}, 300, InternedId{9},
                                                        category, 0, 6, false, 0, 0);
}

TEST(TypeConversion, SurfaceOfTheCell) {
  // The same number 2 is water when the flag is false, so a true flag overrides the water beneath.
  // Without the flag, a missing number gives no surface instead of a default.
  EXPECT_EQ(tc::conversion_surface(true, 2), tc::Surface::Land);
  EXPECT_EQ(tc::conversion_surface(false, 2), tc::Surface::Water);
  EXPECT_EQ(tc::conversion_surface(false, 6), tc::Surface::Water);
  EXPECT_EQ(tc::conversion_surface(false, 0), tc::Surface::Land);
  EXPECT_EQ(tc::conversion_surface(false, std::nullopt), std::nullopt);
}

TEST(TypeConversion, AmmunitionFollowsTheNewType) {
  GameEntity e = make(EntityCategory::Unit);
  // An entity without an ammunition record does not gain one.
  tc::carry_ammo(e, 4);
  EXPECT_FALSE(e.seldom->ammo);
  e.seldom->ammo.emplace();
  e.seldom->ammo->current = 6;
  e.seldom->ammo->max = 8;
  tc::carry_ammo(e, 4);
  // The count is cut to the new maximum, min(6, 4) = 4. Raising the maximum to 10 afterwards
  // refills nothing.
  EXPECT_EQ(e.seldom->ammo->current, 4);
  EXPECT_EQ(e.seldom->ammo->max, 4);
  tc::carry_ammo(e, 10);
  EXPECT_EQ(e.seldom->ammo->current, 4);
  EXPECT_EQ(e.seldom->ammo->max, 10);
}

TEST(TypeConversion, BarrelKeptGainedOrLost) {
  GameEntity aircraft = make(EntityCategory::Aircraft);
  aircraft.barrel_facing.reset();
  // An aircraft gets a barrel even with the turret flag false, starting at the body's facing. The
  // rate of 200 is capped at 127 and scaled by 256.
  tc::refit_barrel(aircraft, false, 200);
  ASSERT_TRUE(aircraft.barrel_facing);
  EXPECT_EQ(aircraft.barrel_facing->current, aircraft.body_facing.current);
  EXPECT_EQ(aircraft.barrel_facing->rot_per_frame, 127 * 256);

  GameEntity vehicle = make(EntityCategory::Unit);
  vehicle.barrel_facing = sim::movement::facing_class::FacingClass{};
  // For a vehicle the flag decides: false takes the existing barrel away, true gives one back.
  tc::refit_barrel(vehicle, false, 5);
  EXPECT_FALSE(vehicle.barrel_facing);
  tc::refit_barrel(vehicle, true, 5);
  ASSERT_TRUE(vehicle.barrel_facing);
  EXPECT_EQ(vehicle.barrel_facing->rot_per_frame, 5 * 256);
}

}  // namespace

namespace {

using rules::object_type::ObjectCategory;
using sim::entity_store::EntityStore;
using sim::entity_store::HotRow;
using Calls = std::vector<std::string>;

tc::ConversionType of_strength(std::int32_t strength) {
  tc::ConversionType type;
  type.strength = strength;
  return type;
}

// Records every world call in order; the record swap sets the new name's
// id as a world would.
struct FakeConversionHost : tc::ConversionHost {
  // The type before the conversion, with strength 300. Emptying it makes the conversion refuse.
  std::optional<tc::ConversionType> old_type = of_strength(300);
  std::map<std::string, tc::ConversionType> types;
  bool nothing_to_remove = false;
  EntityStore* store = nullptr;
  Calls calls;

  std::optional<tc::ConversionType> target_type(const tc::ConversionTarget& target) const override {
    const auto found = types.find(target.name);
    if (found == types.end()) return std::nullopt;
    return found->second;
  }
  std::optional<tc::ConversionType> current_type(const GameEntity&) const override { return old_type; }
  void temporal_clear_linked_list(std::uint64_t) override { calls.push_back("temporal_clear"); }
  void run_follow_ups() override { calls.push_back("follow_ups"); }
  // The return value tells whether a removal was begun that still has to be finished; the full run
  // below shows follow-ups between the two halves.
  bool begin_house_removed_from_game(std::uint64_t) override {
    calls.push_back("begin_removed");
    return !nothing_to_remove;
  }
  void finish_house_removed_from_game(std::uint64_t) override { calls.push_back("finish_removed"); }
  void track_house(std::uint64_t, std::int32_t delta) override {
    calls.push_back("track(" + std::to_string(delta) + ")");
  }
  void register_house_tracking(std::uint64_t) override { calls.push_back("register_tracking"); }
  bool replace_live_type(std::uint64_t id, const tc::ConversionTarget& target) override {
    calls.push_back("replace(" + target.name + ")");
    // Changes the id in the live record, so any step that reads the type after this sees 77. The
    // pointer must be set and the entity stored.
    store->get_mut(id)->type_ref = InternedId{77};
    return true;
  }
  void remove_from_auto_death(std::uint64_t) override { calls.push_back("leave_auto_death"); }
  void change_miner_type(std::uint64_t, const tc::ConversionTarget&) override { calls.push_back("miner"); }
  void house_added_to_game(std::uint64_t) override { calls.push_back("added"); }
  void set_tech_recheck(InternedId) override { calls.push_back("tech_recheck"); }
  // Logs the id it is handed: 9 shows that the old type was noted before the swap, where 77 would
  // mean that it was read too late.
  void reset_attach_effects_for_type_change(std::uint64_t, InternedId previous) override {
    calls.push_back("attach_effects(" + std::to_string(previous.value) + ")");
  }
  void rebuild_spotlight(std::uint64_t) override { calls.push_back("spotlight"); }
  void set_body_rot(std::uint64_t, std::int32_t rate) override {
    calls.push_back("body_rot(" + std::to_string(rate) + ")");
  }
  void create_locomotor(std::uint64_t, const tc::ConversionTarget&) override { calls.push_back("new_locomotor"); }
  void rebind_locomotor(std::uint64_t, std::uint32_t old_kind, const tc::ConversionTarget&) override {
    calls.push_back("rebind_locomotor(" + std::to_string(old_kind) + ")");
  }
  void jumpjet_move_to_own_coords(std::uint64_t) override { calls.push_back("jumpjet_move"); }
};

// Sets up a vehicle with 150 health outside limbo, and a HOVER type with strength 200, ammunition
// 2 and a turret. GoogleTest builds a new fixture for each test, so edits to the store or the host
// do not carry over.
struct Converting : ::testing::Test {
  void SetUp() override {
    host.store = &store;
    tc::ConversionType hover = of_strength(200);
    hover.ammo = 2;
    hover.turret = true;
    hover.turn_rate = 6;
    host.types["HOVER"] = hover;
    GameEntity e = make(EntityCategory::Unit);
    e.health.current = 150;
    e.lifecycle.in_limbo = false;
    store.insert_with_hot(std::move(e), HotRow{});
  }
  bool convert(std::string name, ObjectCategory category = ObjectCategory::Vehicle) {
    return tc::convert_techno_type(store, 42, {std::move(name), category}, host);
  }
  EntityStore store;
  FakeConversionHost host;
};

TEST_F(Converting, RefusalsChangeNothing) {
  // HOVER is known and the id exists, so only the category stands in the way: the entity is a
  // Unit, which goes with Vehicle.
  EXPECT_FALSE(convert("HOVER", ObjectCategory::Infantry));
  EXPECT_FALSE(convert("MISSING"));
  host.old_type.reset();
  EXPECT_FALSE(convert("HOVER"));
  EXPECT_FALSE(tc::convert_techno_type(store, 43, {"HOVER", ObjectCategory::Vehicle}, host));
  EntityStore buildings;
  buildings.insert_with_hot(make(EntityCategory::Structure), HotRow{});
  EXPECT_FALSE(tc::convert_techno_type(buildings, 42, {"HOVER", ObjectCategory::Building}, host));
  // No host call with an effect may come before the refusal, or the world would be left half
  // converted.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(store.get(42)->type_ref, InternedId{9});
}

TEST_F(Converting, StepsRunInOrderAndCarryTheRecord) {
  // A head in the temporal list brings the first two calls, temporal_clear and its follow-ups; the
  // limbo test sets none and logs neither.
  store.get_mut(42)->temporal.write().head = 5;
  store.get_mut(42)->seldom->ammo.emplace().current = 6;
  store.get_mut(42)->seldom->auto_death_timer = sim::timer::CdTimer::started(3, 50);
  // The old type has auto death and HOVER does not, so the entity leaves that list and its running
  // timer is reset.
  host.old_type->auto_death = true;
  host.old_type->locomotor_kind = 4;
  // With a locomotor present it is rebound, and the old kind 4 is passed along. The limbo test
  // adds none and logs a new locomotor instead.
  store.get_mut(42)->locomotor.emplace();
  ASSERT_TRUE(convert("HOVER"));
  // The house count goes down before the record is replaced and is registered again after it, so
  // each side is counted under its own type.
  EXPECT_EQ(host.calls,
            (Calls{"temporal_clear", "follow_ups", "begin_removed", "follow_ups", "finish_removed", "track(-1)",
                   "replace(HOVER)", "leave_auto_death", "miner", "register_tracking", "added", "tech_recheck",
                   "attach_effects(9)", "spotlight", "body_rot(6)", "rebind_locomotor(4)"}));
  const GameEntity& e = *store.get(42);
  EXPECT_EQ(e.health.current, 100);  // 150 of 300 into 200
  // The hot row keeps its own estimate of health, which has to be scaled along with the entity's.
  EXPECT_EQ(store.hot_of(42)->estimated_health.value, 100);
  EXPECT_EQ(e.seldom->auto_death_timer, sim::timer::CdTimer{});
  // min(6, 2): the ammunition carries over up to what HOVER holds.
  EXPECT_EQ(e.seldom->ammo->current, 2);
  EXPECT_TRUE(e.barrel_facing);
}

TEST_F(Converting, LimboSkipsTheHouseCountsAndAJumpJetBalloonMovesToItself) {
  store.get_mut(42)->lifecycle.in_limbo = true;
  store.get_mut(42)->barrel_facing.emplace();
  tc::ConversionType balloon = of_strength(300);
  // All three flags are set together, and the run ends with the move to its own coordinates.
  balloon.balloon_hover = balloon.deploy_to_land = balloon.jump_jet = true;
  host.types["BALLOON"] = balloon;
  ASSERT_TRUE(convert("BALLOON"));
  // In limbo the removal from the game and the adding back are left out, but the count still goes
  // down and is registered again.
  EXPECT_EQ(host.calls, (Calls{"track(-1)", "replace(BALLOON)", "miner", "register_tracking", "tech_recheck",
                               "attach_effects(9)", "spotlight", "body_rot(0)", "new_locomotor", "jumpjet_move"}));
  EXPECT_FALSE(store.get(42)->barrel_facing);  // no Turret
  // Both types have strength 300, so 150 * 300 / 300 leaves the health as it was.
  EXPECT_EQ(store.get(42)->health.current, 150);
}

}  // namespace
