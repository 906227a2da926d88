/*
 * Pins down how many frames a weapon waits before its next shot. A weapon and its circumstances go
 * into get_rof, which may draw from the generator handed to it; the countdown of RearmTimer and
 * the index wrap of WeaponBurst are checked on their own. A draw advances the generator, so the
 * tests that predict a result copy it first or seed two alike.
 */
#include "sim/game_entity/combat/rof.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <set>

#include "rules/weapon_type.h"
#include "sim/game_entity/combat/burst.h"
#include "sim/rng/sim_rng.h"

namespace {

using sim::combat::rof::get_rof;
using sim::combat::rof::RearmTimer;
using sim::combat::rof::RofInputs;

rules::weapon_type::WeaponType weapon(std::int32_t rof, std::int32_t burst) {
  rules::weapon_type::WeaponType w;
  w.rof = rof;
  w.burst = burst;
  return w;
}

std::uint32_t f32(float value) { return std::bit_cast<std::uint32_t>(value); }

TEST(Rof, ABurstRearmsInThreeToFiveFramesOrItsDelaysThenInFull) {
  const auto w = weapon(60, 3);
  RofInputs in;
  in.weapon = &w;
  sim::rng::SimRng rng(5);
  std::set<std::int32_t> within;
  for (int i = 0; i < 60; ++i) {
    in.burst_index = 1 + i % 2;
    within.insert(get_rof(in, rng));
  }
  EXPECT_EQ(within, (std::set<std::int32_t>{3, 4, 5}));

  // The delay is read at burst_index - 1: index 1 gives 7, while index 2 finds -1, which counts as
  // unset and falls back to the random 3 to 5.
  in.burst_delays = std::array<std::int32_t, 4>{7, -1, 9, 9};
  in.burst_index = 1;
  EXPECT_EQ(get_rof(in, rng), 7);
  in.burst_index = 2;
  const std::int32_t unset = get_rof(in, rng);
  EXPECT_TRUE(unset >= 3 && unset <= 5) << unset;

  // Index 3 equals the burst length, so the burst is over: the 9 stored for it is ignored and the
  // full 60 plus 0 to 2 applies.
  in.burst_index = 3;
  std::set<std::int32_t> full;
  for (int i = 0; i < 60; ++i) full.insert(get_rof(in, rng));
  EXPECT_EQ(full, (std::set<std::int32_t>{60, 61, 62}));
}

TEST(Rof, ContinuousWeaponsTakeTheirRateExactlyAndDrawNothing) {
  auto w = weapon(45, 1);
  w.is_sonic = true;
  RofInputs in;
  in.weapon = &w;
  in.house_rof_bias = 2.0;
  sim::rng::SimRng rng(9);
  const sim::rng::SimRng before = rng;
  EXPECT_EQ(get_rof(in, rng), 45);
  EXPECT_TRUE(rng.same_state_as(before));
}

TEST(Rof, AGarrisonDividesIntegrallyThenByTheOccupyMultiplier) {
  const auto w = weapon(60, 1);
  RofInputs in;
  in.weapon = &w;
  in.garrison = 5;
  in.occupy_rof_multiplier = f32(2.0f);
  sim::rng::SimRng rng(3);
  for (int i = 0; i < 20; ++i) {
    // The copy makes the same draw that get_rof is about to make. With r = 2 the steps are 62 / 5
    // = 12, then 12 / 2 = 6.
    sim::rng::SimRng probe = rng;
    const auto r = static_cast<std::int32_t>(probe.next_range_u32_inclusive(0, 2));
    EXPECT_EQ(get_rof(in, rng), ((60 + r) / 5) / 2);
  }
}

TEST(Rof, ABunkerMultiplierOfZeroLeavesTheDelayANegativeOneDivides) {
  const auto w = weapon(40, 1);
  RofInputs in;
  in.weapon = &w;
  in.in_bunker = true;
  // Equal seeds give both calls the same draw, so a plain delay of 41 must come back as -20.
  sim::rng::SimRng a(11);
  sim::rng::SimRng b(11);
  in.bunker_rof_multiplier = f32(0.0f);
  const std::int32_t plain = get_rof(in, a);
  EXPECT_TRUE(plain >= 40 && plain <= 42);
  in.bunker_rof_multiplier = f32(-2.0f);
  EXPECT_EQ(get_rof(in, b), -(plain / 2));
}

TEST(Rof, AmmunitionBuildingsAndMissingWeaponsRearmInOneFrame) {
  const auto w = weapon(60, 1);
  RofInputs in;
  in.weapon = &w;
  in.building_with_ammo = true;
  in.building_ammo = 2;
  sim::rng::SimRng rng(1);
  EXPECT_EQ(get_rof(in, rng), 1);
  in.building_ammo = 1;
  EXPECT_NE(get_rof(in, rng), 1);
  in.weapon = nullptr;
  EXPECT_EQ(get_rof(in, rng), 1);
}

TEST(Rof, TheRearmTimerCountsDownAndReportsItsDurationWhileStopped) {
  RearmTimer t;
  t.timer = sim::timer::CdTimer::started(100, 30);
  EXPECT_EQ(t.remaining(100), 30u);
  EXPECT_EQ(t.remaining(129), 1u);
  EXPECT_EQ(t.remaining(130), 0u);
  EXPECT_EQ(t.remaining(5000), 0u);
  // Never started, so the frame passed in has no effect and the whole duration is reported.
  RearmTimer stopped;
  stopped.timer.duration = 12;
  EXPECT_EQ(stopped.remaining(100), 12u);
}

TEST(Burst, ACompletedShotWrapsTheIndexAtTheBurstLength) {
  sim::combat::burst::WeaponBurst b;
  b.complete_shot(1);
  EXPECT_EQ(b.index, 0);
  b.complete_shot(3);
  b.complete_shot(3);
  EXPECT_EQ(b.index, 2);
  b.complete_shot(3);
  EXPECT_EQ(b.index, 0);
  // An index already past the burst is accepted: 5 + 1 = 6, and 6 divided by -1 leaves 0.
  b.index = 5;
  b.complete_shot(-1);
  EXPECT_EQ(b.index, 0);
  b.index = 2147483647;
  b.complete_shot(4);  // wraps to the smallest value; its remainder keeps the sign
  EXPECT_EQ(b.index, 0);
}

}  // namespace
