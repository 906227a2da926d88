/*
 * Checks the flight runtime one step at a time. write_target_speed chooses the speed to aim for,
 * ramp_speed moves the current speed towards it, and step_height works out the next height from
 * the target height and the landing and take-off flags. Smaller tests cover halting, the flight
 * level, the stored destination and the pitch. Speeds are compared as the bit patterns of doubles,
 * because results are chopped and a difference of one bit matters.
 */
#include "sim/locomotion/fly_height.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "sim/game_entity/motion/locomotor.h"

namespace {

using sim::locomotion::fly_height::FlyHeightInput;
using sim::locomotion::fly_height::FlyHeightStep;
using sim::locomotion::fly_height::FlyRuntime;
using sim::locomotion::fly_height::FlySpeedFacts;
using util::native_x87::NativeF64Bits;

// Bit patterns of IEEE doubles. Written this way, a test can name the very next value, such as
// kTwentieth - 1, and compare without rounding.
constexpr std::uint64_t kZero = 0;
constexpr std::uint64_t kOne = 0x3FF0000000000000ull;
constexpr std::uint64_t kTenth = 0x3FB999999999999Aull;
constexpr std::uint64_t kTwentieth = 0x3FA999999999999Aull;
constexpr std::uint64_t kQuarter = 0x3FD0000000000000ull;
constexpr std::uint64_t kHalf = 0x3FE0000000000000ull;
// 0.25 + 0.1, chopped.
constexpr std::uint64_t kQuarterPlusTenth = 0x3FD6666666666666ull;

// Everything but the two speeds keeps its default, including the destination. A test of
// write_target_speed must set one itself, or the call changes nothing.
FlyRuntime with_speeds(std::uint64_t current, std::uint64_t target) {
  FlyRuntime r;
  r.current_speed_bits = NativeF64Bits::from_bits(current);
  r.target_speed_bits = NativeF64Bits::from_bits(target);
  return r;
}

TEST(FlyHeight, RampStepsByATenthAndNeverOvershoots) {
  struct Case {
    std::uint64_t current, target, expected;
  };
  // The second row aims one bit above 0.25 + 0.1, and the ramp stops at the sum without snapping
  // to the target. In the third, 0.35 would pass 0.3125, so the target itself is stored; likewise
  // 0.05 - 0.1 would fall below 0 and gives exactly 0.
  const Case cases[] = {
      {kQuarter, kOne, kQuarterPlusTenth},  // climbs 0.1
      {kQuarter, kQuarterPlusTenth + 1, kQuarterPlusTenth},
      {kQuarter, 0x3FD4000000000000ull, 0x3FD4000000000000ull},  // 0.3125 reached, not passed
      {kOne, kZero, 0x3FECCCCCCCCCCCCCull},                      // 1 - 0.1, chopped
      {kTwentieth, kZero, kZero},                                // would pass 0
      {kHalf, kHalf, kHalf},
  };
  for (const Case& c : cases) {
    FlyRuntime r = with_speeds(c.current, c.target);
    r.ramp_speed();
    EXPECT_EQ(r.current_speed_bits.bits(), c.expected) << std::hex << c.current << " " << c.target;
    // Ramping must leave the target alone, or the next step would aim elsewhere.
    EXPECT_EQ(r.target_speed_bits.bits(), c.target);
  }
}

TEST(FlyHeight, TargetSpeedFollowsTheDistanceAndBrakesNearTheEnd) {
  struct Case {
    const char* name;
    FlySpeedFacts facts;
    bool cruise;
    std::uint64_t current;
    std::uint64_t target_after, current_after;
  };
  // The target speed is distance over slowdown distance, here 250 / 500 = 0.5, and 1 when the
  // distance is the larger or there is no slowdown distance.
  const FlySpeedFacts base{.health = 100, .height = 0, .distance = 250, .slowdown_distance = 500};
  auto with = [&](auto edit) {
    FlySpeedFacts f = base;
    edit(f);
    return f;
  };
  const Case cases[] = {
      {"half the slowdown distance", base, false, kQuarter, kHalf, kQuarter},
      {"beyond the slowdown distance", with([](auto& f) { f.distance = 900; }), false, kQuarter, kOne, kQuarter},
      {"no slowdown distance", with([](auto& f) { f.slowdown_distance = 0; }), false, kQuarter, kOne, kQuarter},
      {"86 leptons keeps a tenth", with([](auto& f) {
         // 86 / 1000 is 0.086, which the floor raises to a tenth. One lepton less falls into the
         // braking range of the next case.
         f.distance = 86;
         f.slowdown_distance = 1000;
       }),
       false, kQuarter, kTenth, kQuarter},
      {"85 leptons halves the speed", with([](auto& f) {
         // Within 85 leptons the target becomes 0 and the current speed is cut directly, from 0.5
         // to 0.25, without waiting for the ramp.
         f.distance = 85;
         f.slowdown_distance = 1000;
       }),
       false, kHalf, kZero, kQuarter},
      {"a stopped creeper gets a twentieth", with([](auto& f) {
         // Halving a speed of 0 would leave the object stuck 3 leptons short, so the current speed
         // is raised to 0.05 while the target stays 0.
         f.distance = 3;
         f.slowdown_distance = 1000;
       }),
       false, kZero, kZero, kTwentieth},
      {"at the destination the speed drops to the distance", with([](auto& f) { f.distance = 0; }), false, kHalf, kZero,
       kZero},
      {"armed cruise", with([](auto& f) { f.ammo = 2; }), true, kQuarter, kOne, kQuarter},
      {"unarmed cruise", with([](auto& f) { f.ammo = 0; }), true, kQuarter, kHalf, kQuarter},
      {"overflying aircraft", with([](auto& f) {
         // The distance alone would give 0.5; overflying raises the target to full speed.
         f.is_aircraft = true;
         f.overflying = true;
       }),
       false, kQuarter, kOne, kQuarter},
      {"cruising strafer without ammunition", with([](auto& f) {
         f.is_aircraft = true;
         f.strafes = true;
         f.ammo = 0;
       }),
       true, kQuarter, kHalf, kQuarter},
      {"cruising flyby", with([](auto& f) {
         // Ammunition is 0 as for the strafer above, which gets half speed, but a flyby keeps full
         // speed.
         f.is_aircraft = true;
         f.flyby = true;
         f.ammo = 0;
       }),
       true, kQuarter, kOne, kQuarter},
      // The hunter seeker's zero target meets the same floor as any other.
      {"hunter seeker without a target", with([](auto& f) { f.hunter_seeker = true; }), false, kQuarter, kTenth,
       kQuarter},
      {"hunter seeker with a target", with([](auto& f) {
         f.hunter_seeker = true;
         f.has_target = true;
       }),
       false, kQuarter, kOne, kQuarter},
  };
  for (const Case& c : cases) {
    FlyRuntime r = with_speeds(c.current, kHalf);
    // Any destination that counts as set will do; the distance used comes from the facts, not from
    // this coordinate.
    r.destination = {1000, 1000, 0};
    r.cruise_mode = c.cruise;
    r.write_target_speed(c.facts);
    EXPECT_EQ(r.target_speed_bits.bits(), c.target_after) << c.name;
    EXPECT_EQ(r.current_speed_bits.bits(), c.current_after) << c.name;
  }
}

TEST(FlyHeight, TargetSpeedIsLeftAloneWhileDeadLandingClimbingOrWithoutDestination) {
  // Height 49 is just under half of the take-off's target height of 100. The distance is beyond
  // the slowdown distance, so a call that did act would write full speed.
  const FlySpeedFacts facts{.health = 100, .height = 49, .distance = 900, .slowdown_distance = 500};
  FlyRuntime taking_off = with_speeds(kQuarter, kHalf);
  taking_off.destination = {1, 0, 0};
  taking_off.taking_off = true;
  taking_off.target_height = 100;
  // Copied after the destination and target height are set, so the landing flag is the reason why
  // nothing changes.
  FlyRuntime landing = taking_off;
  landing.taking_off = false;
  landing.landing = true;
  FlyRuntime nowhere = with_speeds(kQuarter, kHalf);
  FlyRuntime dead = taking_off;
  // With the take-off flag cleared and a destination kept, the health of 0 is the one reason left
  // to do nothing.
  dead.taking_off = false;
  FlySpeedFacts dead_facts = facts;
  dead_facts.health = 0;
  // The loop binds copies, so taking_off itself is unchanged and can be used again below.
  for (auto [r, f] : {std::pair{taking_off, facts}, {landing, facts}, {nowhere, facts}, {dead, dead_facts}}) {
    const FlyRuntime before = r;
    r.write_target_speed(f);
    EXPECT_EQ(r, before);
  }
  // Half way up the take-off the speed follows.
  FlySpeedFacts half_way = facts;
  half_way.height = 50;
  taking_off.write_target_speed(half_way);
  EXPECT_EQ(taking_off.target_speed_bits.bits(), kOne);
}

TEST(FlyHeight, SpeedPredicatesHaltAndFlightLevel) {
  EXPECT_TRUE(with_speeds(kTwentieth, kZero).current_speed_is_positive());
  // This is negative zero: its sign bit is set, but it must not count as a positive speed.
  EXPECT_FALSE(with_speeds(0x8000000000000000ull, kZero).current_speed_is_positive());
  // The threshold is a twentieth and is exclusive: exactly 0.05 is not below it, the double just
  // before it is.
  EXPECT_FALSE(with_speeds(kTwentieth, kZero).current_speed_below_landing_threshold());
  EXPECT_TRUE(with_speeds(kTwentieth - 1, kZero).current_speed_below_landing_threshold());

  FlyRuntime r = with_speeds(kHalf, kOne);
  // Both speeds go to 0. Had the target stayed at 1, the next ramp would speed the object up
  // again.
  r.halt();
  EXPECT_EQ(r.current_speed_bits.bits(), kZero);
  EXPECT_EQ(r.target_speed_bits.bits(), kZero);

  FlyRuntime cruising = with_speeds(kHalf, kOne);
  cruising.restore_flight_level(500);
  EXPECT_EQ(cruising.target_height, 500);
  cruising.restore_flight_level(700);  // only from 0
  EXPECT_EQ(cruising.target_height, 500);
  // Differs from cruising only in its target speed of a half. The level is restored at full target
  // speed, whatever the current speed is, and not while landing.
  FlyRuntime slow = with_speeds(kHalf, kHalf);
  slow.restore_flight_level(500);
  EXPECT_EQ(slow.target_height, 0);
  FlyRuntime landing = with_speeds(kHalf, kOne);
  landing.landing = true;
  landing.restore_flight_level(500);
  EXPECT_EQ(landing.target_height, 0);
}

TEST(FlyHeight, RetainDestinationPutsModeOneAboveTheGround) {
  FlyRuntime r;
  r.retain_destination({300, 400, 7}, 0, 500, 104);
  EXPECT_TRUE(r.moving);
  EXPECT_EQ(r.destination, (sim::components::DriveCoord{300, 400, 7}));
  // Mode 1 replaces the given z of 7 by the ground's 500 plus the extra 104, so 604; without the
  // extra it is the ground alone. Mode 0 above keeps the 7.
  r.retain_destination({300, 400, 7}, 1, 500, 104);
  EXPECT_EQ(r.destination.z, 604);
  r.retain_destination({300, 400, 7}, 1, 500, std::nullopt);
  EXPECT_EQ(r.destination.z, 500);
}

TEST(FlyHeight, StepHeightClimbsHoldsAndDescends) {
  struct Case {
    const char* name;
    FlyHeightInput in;
    std::int32_t target;
    bool landing, taking_off;
    FlyHeightStep expected;
  };
  // Height is z less the ground, here 200. The expected values are the new z, the height over the
  // base, whether it is on a deck, and whether the step took the descending path, which may be
  // true even if z stays the same.
  const FlyHeightInput air{.z = 300, .ground_z = 100, .health = 50, .flight_level = 500};
  auto with = [&](auto edit) {
    FlyHeightInput f = air;
    edit(f);
    return f;
  };
  // The rate of a dropship depends on where it goes: from 1000 it drops 16 towards its flight
  // level of 500 but 6 towards 400, and from 1100 it drops 48 when landing.
  auto dropship_at = [&](std::int32_t z) {
    return with([z](auto& f) {
      f.is_dropship = true;
      f.z = z;
    });
  };
  // The take-off flag selects between the two speeds: 300 + 7 while emerging, 300 + 30 afterwards.
  const FlyHeightInput seeker = with([](auto& f) {
    f.hunter_seeker = true;
    f.emerge_speed = 7;
    f.ascent_speed = 30;
  });
  // At z 900 the height is 800 and a twentieth of it is 40, giving 860; at 1500 it would be 70 and
  // is cut to 50. The minimum of 20 may carry an object past its target: from height 200 towards
  // 195 it ends at 180.
  const Case cases[] = {
      {"climb 20", air, 500, false, false, {320, 220, false, false}},
      {"climb the rest", air, 210, false, false, {310, 210, false, false}},
      {"passengers climb 10",
       with([](auto& f) { f.carries_passengers = true; }),
       500,
       false,
       false,
       {310, 210, false, false}},
      {"dropship climbs 16",
       with([](auto& f) {
         // Both flags are set, and the dropship's 16 wins over the 10 for passengers.
         f.is_dropship = true;
         f.carries_passengers = true;
       }),
       500,
       false,
       false,
       {316, 216, false, false}},
      {"hunter seeker emerges", seeker, 500, false, true, {307, 207, false, false}},
      {"hunter seeker ascends", seeker, 500, false, false, {330, 230, false, false}},
      {"hold", air, 200, false, false, {300, 200, false, false}},
      {"descend at least 20", air, 150, false, false, {280, 180, false, true}},
      {"descend a twentieth", with([](auto& f) { f.z = 900; }), 0, false, false, {860, 760, false, true}},
      {"descend at most 50", with([](auto& f) { f.z = 1500; }), 0, false, false, {1450, 1350, false, true}},
      {"a small excess still drops 20", air, 195, false, false, {280, 180, false, true}},
      {"never below the ground", with([](auto& f) { f.z = 110; }), 0, false, false, {100, 0, false, true}},
      {"dropship to its flight level", dropship_at(1000), 500, false, false, {984, 884, false, true}},
      {"dropship to another height", dropship_at(1000), 400, false, false, {994, 894, false, true}},
      {"dropship landing", dropship_at(1100), 0, true, false, {1052, 952, false, true}},
      {"hunter seeker descends",
       with([](auto& f) {
         // The seeker's own descent speed applies as it is, 300 - 9 = 291, without the minimum of
         // 20.
         f.hunter_seeker = true;
         f.descent_speed = 9;
       }),
       100,
       false,
       false,
       {291, 191, false, true}},
      {"dead 1 above the base stays at base + 1",
       with([](auto& f) {
         // A living object at 110 is stopped on the ground at 100, but a dead one is held 1 above
         // its base. The next case shows that a dead one also falls when it is already at its
         // target height.
         f.health = 0;
         f.z = 101;
       }),
       0,
       false,
       false,
       {101, 1, false, true}},
      {"dead at its target still falls",
       with([](auto& f) { f.health = 0; }),
       200,
       false,
       false,
       {280, 180, false, true}},
      {"boards a deck",
       with([](auto& f) {
         // A drop of 20 from 510 would end at 490, below the deck. The deck becomes the base, so z
         // stops at 500 with height 0.
         f.over_bridge = true;
         f.bridge_deck_z = 500;
         f.z = 510;
       }),
       0,
       false,
       false,
       {500, 0, true, true}},
      {"holds on a deck at ground + 416",
       with([](auto& f) {
         // No deck height is given, so the deck is taken as 100 + 416 = 516. The object is exactly
         // there, its height is 0 like its target, and it holds.
         f.on_bridge = true;
         f.z = 516;
       }),
       0,
       false,
       false,
       {516, 0, true, false}},
      {"climbing leaves the deck",
       with([](auto& f) {
         // Although it starts on the deck, the resulting height of 220 is measured from the ground
         // at 100, and the deck flag is dropped.
         f.over_bridge = true;
         f.bridge_deck_z = 200;
         f.on_bridge = true;
       }),
       500,
       false,
       false,
       {320, 220, false, false}},
  };
  for (const Case& c : cases) {
    FlyRuntime r;
    r.target_height = c.target;
    r.landing = c.landing;
    r.taking_off = c.taking_off;
    EXPECT_EQ(r.step_height(c.in), c.expected) << c.name;
  }
}

TEST(FlyHeight, SettleSinksAPositivePitchToZero) {
  struct Case {
    std::int32_t pitch, expected;
  };
  // A step takes 1311 off a positive pitch, 65536 - 1311 = 64225, and stops at 0 when less is
  // left, as with 655. Zero and negative values are left as they are.
  for (const Case c : {Case{655, 0}, {1311, 0}, {65536, 64225}, {0, 0}, {-5, -5}}) {
    sim::movement::locomotor::FlightAttitude a{c.pitch};
    sim::locomotion::fly_height::settle(a);
    EXPECT_EQ(a.pitch, c.expected) << c.pitch;
  }
}

}  // namespace
