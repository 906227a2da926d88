/*
 * Follows an entity's shot count and its reload timer through reloading, movement and damage.
 * AmmoType holds the rules, TechnoAmmo the count and capacity, and the entity's methods combine
 * the two with the current frame. Most tests start from five_shots and armed, then compare both
 * count and timer, because a step may change one without the other. The last two cover the drop
 * pod part and the saved bytes.
 */
#include "sim/components/ammo.h"

#include <gtest/gtest.h>

#include "sim/game_entity/game_entity.h"
#include "util/save_codec/save_codec.h"

namespace {

using sim::ammo::AmmoType;
using sim::ammo::TechnoAmmo;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::timer::CdTimer;

AmmoType five_shots(std::int32_t pip_wrap = 0) {
  AmmoType type;
  type.ammo = 5;
  type.reload = 100;
  type.reload_increment = 10;
  type.pip_wrap = pip_wrap;
  type.strength = 200;
  return type;
}

// Capacity is 5 whatever the count. The timer stays as the constructor leaves it, so tests that
// need a certain time left set their own.
GameEntity armed(std::int32_t current) {
  GameEntity e = GameEntity::new_at_frame_from_constructor_word(1, 1, 0, 0, 0, 0, {}, 100, {}, EntityCategory::Unit, 0,
                                                                5, false, 0, 0);
  e.seldom->ammo = TechnoAmmo{current, 5, false, std::nullopt};
  return e;
}

TEST(Ammo, ReloadDelayFollowsThePipWrap) {
  struct Case {
    std::int32_t wrap;
    std::int32_t count;
    std::int32_t delay;
  };
  // Without a wrap the delay is 100 + 10. With a wrap of 2, counts 1, 3 and 4 hold 0, 1 and 2
  // whole wraps and add 0, 10 and 40, so the extra time does not grow evenly.
  for (const Case c : {Case{0, 3, 110}, Case{2, 3, 110}, Case{2, 4, 140}, Case{2, 1, 100}}) {
    EXPECT_EQ(five_shots(c.wrap).reload_delay(c.count), c.delay) << c.wrap << " " << c.count;
  }
  AmmoType empty = five_shots();
  empty.empty_reload = 50;
  // The empty delay replaces the whole sum, but only at count 0.
  EXPECT_EQ(empty.reload_delay(0), 50);
  EXPECT_EQ(empty.reload_delay(1), 110);
}

TEST(Ammo, ReloadStepsOneShotAndRestartsTheTimer) {
  GameEntity e = armed(2);
  e.reload_techno_ammo(five_shots(), 10, false);
  EXPECT_EQ(e.ammo()->current, 3);
  // Started at 10 for 110 frames, the timer is due at 120: at frame 50 there are 70 left and
  // nothing happens.
  EXPECT_EQ(e.ammo_reload_timer(), CdTimer::started(10, 110));
  // Not before the timer runs out.
  e.reload_techno_ammo(five_shots(), 50, false);
  EXPECT_EQ(e.ammo()->current, 3);
  EXPECT_TRUE(e.techno_ammo_reloads(five_shots(), 120));
}

TEST(Ammo, AFullRecordStopsReloading) {
  GameEntity e = armed(5);
  EXPECT_FALSE(e.techno_ammo_reloads(five_shots(), 1'000'000));
  GameEntity almost = armed(4);
  almost.seldom->ammo_reload_timer = CdTimer::started(0, 0);
  almost.reload_techno_ammo(five_shots(), 10, false);
  EXPECT_EQ(almost.ammo()->current, 5);
  // The shot that fills the record does not restart the timer.
  EXPECT_EQ(almost.ammo_reload_timer(), CdTimer::started(0, 0));
}

TEST(Ammo, ExtensionAmountsClampToTheCapacity) {
  AmmoType type = five_shots();
  type.reload_amount = 4;
  GameEntity e = armed(3);
  e.reload_techno_ammo(type, 10, true);
  // 3 + 4 = 7 is cut to the capacity of 5, and below, 3 - 7 = -4 is raised to 0.
  EXPECT_EQ(e.ammo()->current, 5);

  type.reload_amount = -7;
  GameEntity drained = armed(3);
  drained.reload_techno_ammo(type, 10, true);
  EXPECT_EQ(drained.ammo()->current, 0);

  type.empty_reload_amount = 2;
  // A fresh timer keeps a delay begun at frame 10 from holding back the step at 20. At count 0 the
  // empty amount, 2, is used in place of -7.
  drained.seldom->ammo_reload_timer = CdTimer{};
  drained.reload_techno_ammo(type, 20, true);
  EXPECT_EQ(drained.ammo()->current, 2);
}

TEST(Ammo, AMovingUnitsReloadIsFrozen) {
  GameEntity e = armed(2);
  e.seldom->ammo_reload_timer = CdTimer::started(95, 10);  // 5 left at 100
  EXPECT_TRUE(e.reload_unit_ammo_writes(five_shots(), 100, true));
  ASSERT_TRUE(e.reload_unit_ammo(five_shots(), 100, false, true));
  // Five frames were left, and the timer restarts with 5 + 1. One frame later five are left again,
  // so calling this each frame while moving holds the reload in place.
  EXPECT_EQ(e.ammo_reload_timer(), CdTimer::started(100, 6));
  EXPECT_EQ(e.ammo()->current, 2);

  // Standing still, the reload goes on.
  EXPECT_FALSE(e.reload_unit_ammo_writes(five_shots(), 103, false));
  // Six frames after 100 the timer has run out, and the shot is added.
  ASSERT_TRUE(e.reload_unit_ammo(five_shots(), 106, false, false));
  EXPECT_EQ(e.ammo()->current, 3);

  AmmoType exempt = five_shots();
  exempt.reload_while_moving = true;
  GameEntity flying = armed(2);
  flying.seldom->ammo_reload_timer = CdTimer::started(95, 10);
  // A type that reloads while moving never needs the movement answer, so a missing one is no error
  // here.
  ASSERT_TRUE(flying.reload_unit_ammo(exempt, 100, false, std::nullopt));
  EXPECT_EQ(flying.ammo_reload_timer(), CdTimer::started(95, 10));
}

TEST(Ammo, AUnitWithoutALocomotorCannotReload) {
  GameEntity e = armed(2);
  const auto before = e.ammo_reload_timer();
  // The prediction says a write is due even though the reload itself then fails and leaves timer
  // and count as they were.
  EXPECT_TRUE(e.reload_unit_ammo_writes(five_shots(), 100, std::nullopt));
  const auto answer = e.reload_unit_ammo(five_shots(), 100, false, std::nullopt);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().message(), "Unit Reload736CA0 requires ILocomotion+10 (E_POINTER)");
  EXPECT_EQ(e.ammo_reload_timer(), before);
  EXPECT_EQ(e.ammo()->current, 2);
}

TEST(Ammo, DamageReducesReadiness) {
  AmmoType type = five_shots();
  type.damage_reduces_readiness = true;
  type.readiness_factor = util::native_x87::NativeF32Bits::from_bits(0x3F800000);  // 1.0
  type.empty_reload = 50;
  GameEntity e = armed(5);
  e.reduce_ammo_for_damage(type, 80, 30);  // 5 − 5 × 80 / 200 = 3
  EXPECT_EQ(e.ammo()->current, 3);
  EXPECT_EQ(e.ammo_reload_timer(), CdTimer::started(30, 110));
  // Damage above the full strength of 200 costs more than the three shots left, so the count stops
  // at 0 and the timer takes the empty delay of 50 instead of 110.
  e.reduce_ammo_for_damage(type, 500, 40);
  EXPECT_EQ(e.ammo()->current, 0);
  EXPECT_EQ(e.ammo_reload_timer(), CdTimer::started(40, 50));

  // Without the switch nothing changes.
  GameEntity plain = armed(5);
  plain.reduce_ammo_for_damage(five_shots(), 80, 30);
  EXPECT_EQ(plain.ammo()->current, 5);
}

TEST(Ammo, ReadinessWithAZeroStrengthDoesNotTrap) {
  TechnoAmmo ammo{4, 5, false, std::nullopt};
  ammo.reduce_readiness(10, 0, 5, util::native_x87::NativeF32Bits::from_bits(0x3F800000));
  // 4 − infinity converts to no usable count: the count becomes 0.
  EXPECT_EQ(ammo.current, 0);
}

TEST(Ammo, StartReloadingBelowCapacityOnly) {
  GameEntity e = armed(1);
  e.start_reloading_ammo(five_shots(), 70);
  EXPECT_EQ(e.ammo_reload_timer(), CdTimer::started(70, 110));
  GameEntity full = armed(5);
  const auto before = full.ammo_reload_timer();
  // At capacity there is nothing to reload, and the timer must not be touched.
  full.start_reloading_ammo(five_shots(), 70);
  EXPECT_EQ(full.ammo_reload_timer(), before);
}

TEST(Ammo, DropPodFlightCreatesTheExtensionPart) {
  GameEntity e = armed(0);
  EXPECT_FALSE(e.onyx_drop_pod());
  EXPECT_EQ(e.onyx_drop_pod_mut(), nullptr);
  e.begin_onyx_drop_pod();
  ASSERT_TRUE(e.onyx_drop_pod());
  EXPECT_EQ(*e.onyx_drop_pod(), sim::superweapon::drop_pod::DropPodFlight{});
  e.onyx_drop_pod_mut()->out_of_map = true;
  EXPECT_TRUE(e.onyx_drop_pod()->out_of_map);
  // Comparing the whole part shows that beginning the flight sets nothing else in it.
  sim::game_entity::OnyxPart expected;
  expected.onyx_drop_pod = sim::superweapon::drop_pod::DropPodFlight{std::nullopt, true};
  EXPECT_EQ(*e.seldom->onyx, expected);
}

TEST(Ammo, SavedForm) {
  const TechnoAmmo ammo{3, 5, true, 77};
  const auto bytes = util::save_codec::serialize(ammo);
  ASSERT_TRUE(bytes);
  // Count and capacity take four bytes each, low byte first. Then come the flag, a 1 for the
  // optional being present, and its value 77 in eight bytes: 18 in all. Reordering or resizing a
  // field changes this form.
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{3, 0, 0, 0, 5, 0, 0, 0, 1, 1, 77, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(util::save_codec::deserialize<TechnoAmmo>(*bytes)->value, ammo);
}

}  // namespace
