/*
 * Exercises the shield rules directly on a ShieldState and a ShieldType, without a store or host.
 * absorb_hit takes a hit whose shield points are already worked out, changes the hit points and
 * answers what the object still receives. break_shield and tick move the state through time:
 * timers start, pause and finish against the frame passed in, so the frames in each test must be
 * read in order. Healing and respawning turn their setting into points the way heal_amount does.
 */
#include "sim/components/shield.h"

#include <gtest/gtest.h>

#include <bit>

namespace {

using rules::helios_shields::ShieldType;
using sim::shield::ShieldHit;
using sim::shield::ShieldState;
using util::native_x87::NativeF64Bits;
namespace shield = sim::shield;

NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

// Only the strength is set; each test adds the settings it needs and relies on the defaults for
// the rest.
ShieldType type_with(std::int32_t strength) {
  ShieldType type;
  type.strength = strength;
  return type;
}

ShieldState up(std::int32_t hp) {
  ShieldState state;
  state.type_name = "BUBBLE";
  state.hp = hp;
  return state;
}

TEST(Shield, HealAmounts) {
  // Up to a size of 1 the value is a share of the strength, rounded to nearest with halves away
  // from zero: 0.5 * 301 = 150.5 gives 151. Above 1 it is a number of points and is truncated, so
  // 2.7 gives 2. Exactly 1.0 still means the full strength.
  EXPECT_EQ(shield::heal_amount(f64(0.5), 301), 151);
  EXPECT_EQ(shield::heal_amount(f64(-0.5), 301), -151);
  EXPECT_EQ(shield::heal_amount(f64(0.25), 301), 75);
  EXPECT_EQ(shield::heal_amount(f64(2.7), 301), 2);
  EXPECT_EQ(shield::heal_amount(f64(1.0), 40), 40);
}

TEST(Shield, PercentagesRoundToNearest) {
  // 0.7 is 0.6999999999999999556; times 10 it rounds to 7.0 in IEEE double
  // (the truncating x87 mode would keep 6.999..., which truncates to 6).
  const ShieldType type = type_with(100);
  ShieldState state = up(100);
  // The absorbed and passed shares are both taken from the 10 and need not add up to it: the
  // shield loses 7 and the object gets 7.
  const ShieldHit hit{.damage = 10, .affects = true, .base = 10, .absorb = f64(0.7), .pass = f64(0.7)};
  const auto outcome = shield::absorb_hit(state, type, hit, 0);
  EXPECT_EQ(state.hp, 93);
  EXPECT_EQ(outcome.object_damage, 7);
}

TEST(Shield, HitsBreakAtTheRemainingPoints) {
  const ShieldType type = type_with(100);
  ShieldState exact = up(30);
  ShieldHit hit{.damage = 30, .affects = true, .base = 30};
  auto outcome = shield::absorb_hit(exact, type, hit, 7);
  EXPECT_EQ(exact.hp, 0);
  EXPECT_EQ(exact.last_break_frame, 7u);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.object_damage, 0);

  ShieldState one_less = up(30);
  // The damage stays at 30 while the base drops to 29. The shield pays the base, so one point is
  // left and it does not break.
  hit.base = 29;
  outcome = shield::absorb_hit(one_less, type, hit, 7);
  EXPECT_EQ(one_less.hp, 1);
  EXPECT_EQ(outcome.object_damage, 0);
}

TEST(Shield, OverDamagePassesUnlessAbsorbed) {
  ShieldType type = type_with(100);
  const ShieldHit hit{.damage = 100, .affects = true, .base = 100};
  ShieldState state = up(30);
  // The shield's 30 points are used up and the other 70 reach the object.
  EXPECT_EQ(shield::absorb_hit(state, type, hit, 0).object_damage, 70);
  type.absorb_over_damage = true;
  state = up(30);
  EXPECT_EQ(shield::absorb_hit(state, type, hit, 0).object_damage, 0);
}

TEST(Shield, ZeroVersesGivesNoOverDamage) {
  // The emulated division by 0 gives an infinity, stored as the integer
  // indefinite, so the object takes the passed share only.
  const ShieldType type = type_with(100);
  ShieldState state = up(30);
  const ShieldHit hit{.damage = 100, .affects = true, .base = 100, .verses = f64(0.0), .pass = f64(0.25)};
  const auto outcome = shield::absorb_hit(state, type, hit, 0);
  EXPECT_EQ(state.hp, 0);
  EXPECT_EQ(outcome.object_damage, 25);
}

TEST(Shield, MinimumDamageAppliesToUnaffectedHouses) {
  const ShieldType type = type_with(100);
  ShieldState state = up(50);
  // A house the hit does not affect costs the shield the minimum instead of the damage of 80: 50 -
  // 5 = 45.
  const auto outcome = shield::absorb_hit(state, type, ShieldHit{.damage = 80, .affects = false, .minimum = 5}, 0);
  EXPECT_EQ(state.hp, 45);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.object_damage, 0);
}

TEST(Shield, NegativeHitsHealTheShield) {
  const ShieldType type = type_with(100);
  ShieldState full = up(100);
  const ShieldHit heal{.damage = -20, .affects = true, .base = -20};
  EXPECT_EQ(shield::absorb_hit(full, type, heal, 0).object_damage, -20);
  ShieldHit armored = heal;
  armored.object_verses = f64(-1.0);
  EXPECT_EQ(shield::absorb_hit(full, type, armored, 0).object_damage, 0);
  ShieldState hurt = up(90);
  EXPECT_EQ(shield::absorb_hit(hurt, type, heal, 0).object_damage, 0);
  // 90 + 20 stops at the strength of 100, and the object gets none of the excess.
  EXPECT_EQ(hurt.hp, 100);
}

TEST(Shield, RespawnAfterTheRate) {
  ShieldType type = type_with(301);
  type.respawn = f64(0.5);
  type.respawn_rate = 10;
  ShieldState state = up(20);
  shield::break_shield(state, type, 100);
  EXPECT_TRUE(state.timers.respawn.running());
  // The break at frame 100 starts a 10-frame wait: at 109 one frame is left, and at 110 the shield
  // returns with 0.5 * 301 rounded to 151 points.
  shield::tick(state, type, {}, 109);
  EXPECT_EQ(state.hp, 0);
  shield::tick(state, type, {}, 110);
  EXPECT_EQ(state.hp, 151);
  EXPECT_FALSE(state.timers.respawn.started);

  // With a respawn share of 0 the shield stays broken however long it waits.
  type.respawn = f64(0.0);
  ShieldState gone = up(20);
  shield::break_shield(gone, type, 0);
  shield::tick(gone, type, {}, 1000);
  EXPECT_TRUE(gone.broken_non_respawning(type));
}

TEST(Shield, PowerLossPausesTheRespawn) {
  ShieldType type = type_with(100);
  type.respawn = f64(1.0);
  type.respawn_rate = 10;
  type.powered = true;
  ShieldState state = up(5);
  shield::break_shield(state, type, 0);
  shield::tick(state, type, {.unpowered = true}, 4);
  EXPECT_FALSE(state.online);
  // Pausing at frame 4 keeps the 10 - 4 = 6 frames still to run; a start of -1 marks a timer that
  // is not counting.
  EXPECT_EQ(state.timers.respawn.timer, sim::timer::CdTimer(-1, 6));
  shield::tick(state, type, {.unpowered = true}, 50);
  // Power returns at frame 60 and the 6 saved frames run from there, so 65 is one frame early and
  // 66 restores the shield. The unpowered tick at 50 uses none of them.
  shield::tick(state, type, {}, 60);
  EXPECT_TRUE(state.online);
  shield::tick(state, type, {}, 65);
  EXPECT_EQ(state.hp, 0);
  shield::tick(state, type, {}, 66);
  EXPECT_EQ(state.hp, 100);
}

TEST(Shield, SelfHealing) {
  ShieldType type = type_with(100);
  type.self_healing = f64(0.1);
  type.self_healing_rate = 5;
  ShieldState state = up(95);
  // The first tick only starts the timer. The heal comes 5 frames later, and 95 + 10 is capped at
  // 100, after which a full shield needs no timer.
  shield::tick(state, type, {}, 0);
  EXPECT_EQ(state.hp, 95);
  shield::tick(state, type, {}, 5);
  EXPECT_EQ(state.hp, 100);
  EXPECT_FALSE(state.timers.self_healing.started);

  // A negative share drains: -0.1 * 100 takes the last 10 points, and reaching 0 counts as a break
  // at that frame.
  type.self_healing = f64(-0.1);
  ShieldState draining = up(10);
  shield::tick(draining, type, {}, 0);
  shield::tick(draining, type, {}, 5);
  EXPECT_EQ(draining.hp, 0);
  EXPECT_EQ(draining.last_break_frame, 5u);
}

TEST(Shield, TemporalPausesUntilTheNextTick) {
  ShieldType type = type_with(100);
  ShieldState state = up(50);
  state.timers.self_healing.start(0, 10);
  shield::enter_temporal(state, 4);
  EXPECT_TRUE(state.temporal);
  EXPECT_EQ(state.timers.self_healing.timer, sim::timer::CdTimer(-1, 6));
  shield::tick(state, type, {}, 20);
  EXPECT_FALSE(state.temporal);
  // The tick clears the flag and resumes the timer from frame 20 with its 6 remaining frames, so
  // the time spent paused does not count.
  EXPECT_EQ(state.timers.self_healing.timer, sim::timer::CdTimer(20, 6));
}

TEST(Shield, ArmorInheritance) {
  ShieldType type;
  EXPECT_EQ(shield::shield_armor(type, 3, "TANK", 7), 3);
  type.inherit_armor_from_techno = true;
  type.inherit_armor_disallowed = {"TANK"};
  // While the allowed list is empty, the disallowed entry does not stop TANK from inheriting 7.
  EXPECT_EQ(shield::shield_armor(type, 3, "TANK", 7), 7);
  type.inherit_armor_allowed = {"tank", "JEEP"};
  // Once the allowed list is filled, TANK is on both lists and the disallowed one wins. Names
  // match without regard to case, so "jeep" inherits 7, while BIKE is on neither list and keeps
  // the shield's 3.
  EXPECT_EQ(shield::shield_armor(type, 3, "TANK", 7), 3);
  EXPECT_EQ(shield::shield_armor(type, 3, "jeep", 7), 7);
  EXPECT_EQ(shield::shield_armor(type, 3, "BIKE", 7), 3);
}

}  // namespace
