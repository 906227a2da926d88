/*
 * Calls the hover movement functions one at a time on hand-built state and checks the numbers they
 * leave behind. A facing and a distance become a speed request, the ramp moves the current speed
 * toward that request once per call, and a separate step works out the height and the bob velocity
 * kept for the next frame. What lasts between calls sits in the HoverRuntime; rules, position and
 * frame number come in as arguments, so no world is needed. Many results are compared exactly,
 * because the arithmetic chops and the last bit matters.
 */
#include "sim/movement/hover.h"

#include <gtest/gtest.h>

#include <bit>

#include "rules/ruleset/general.h"

namespace {

using rules::ruleset::general::GeneralRules;
using sim::components::DriveCoord;
using sim::movement::hover::altitude_step;
using sim::movement::hover::choose_request;
using sim::movement::hover::hover_draw_slope;
using sim::movement::hover::HoverRuntime;
using sim::movement::hover::ramp_speed;
using sim::movement::hover::SlopeFacts;
using sim::movement::hover::stop_moving;
using util::native_x87::NativeF64Bits;

// The cast carries the bit pattern over unchanged, so a double goes in and comes back out with no
// rounding of its own.
NativeF64Bits real(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }
double value(NativeF64Bits bits) { return std::bit_cast<double>(bits.bits()); }

constexpr DriveCoord kHere{1000, 1000, 0};
// Facing 0 points north (toward smaller y); due east reads 0x3FFF, the
// retail angle conversion's truncation.
constexpr std::uint16_t kEast = 0x3FFF;
// Both northern points lie straight ahead at facing 0. 1000 units away counts as far and 200 as
// within the last cell, which separates a request of 1.0 from one of 0.5.
constexpr DriveCoord kFarNorth{1000, 0, 0};
constexpr DriveCoord kNearNorth{1000, 800, 0};
constexpr DriveCoord kFarEast{2000, 1000, 0};

TEST(HoverRequest, SpeedRequestByFacingDistanceAndAdvance) {
  struct Case {
    const char* name;
    std::uint16_t facing;
    DriveCoord there;
    std::optional<DriveCoord> destination;
    bool advance;
    double request;
  };
  // A set destination decides the distance in place of the next step: a far step with a
  // destination 200 units off gives 0.5, a near step with one 1000 units off gives 1.0. The facing
  // limit is an eighth of 65536, and 8192 itself still passes.
  const Case cases[] = {
      {"far ahead", 0, kFarNorth, std::nullopt, true, 1.0},
      {"last cell", 0, kNearNorth, std::nullopt, true, 0.5},
      {"last cell of the destination", 0, kFarNorth, kNearNorth, true, 0.5},
      {"destination far beyond a near step", 0, kNearNorth, kFarNorth, true, 1.0},
      {"no advance", 0, kFarNorth, std::nullopt, false, 0.0},
      {"just inside 45 degrees", 8192, kFarNorth, std::nullopt, true, 1.0},
      {"just past 45 degrees", 8193, kFarNorth, std::nullopt, true, 0.0},
      {"past 45 degrees the other way", static_cast<std::uint16_t>(65536 - 8193), kFarNorth, std::nullopt, true, 0.0},
  };
  for (const Case& c : cases) {
    HoverRuntime hover;
    hover.facing.current = c.facing;
    hover.facing.prev = c.facing;
    // A turning rate that cannot close the gap in the frame of the request.
    hover.facing.rot_per_frame = 1;
    hover.destination = c.destination;
    choose_request(hover, kHere, c.there, c.advance, 10);
    EXPECT_EQ(value(hover.speed_request), c.request) << c.name;
    // Without a push only the request changes; moving the current speed is left to ramp_speed.
    EXPECT_EQ(value(hover.speed_current), 0.0) << c.name;
  }
}

TEST(HoverRequest, UnpushedFacingTurnsAtItsRate) {
  HoverRuntime hover;
  hover.facing.rot_per_frame = 0x400;
  choose_request(hover, kHere, kFarEast, true, 100);
  // current holds the target of the turn at once and prev the facing it began from, with the real
  // facing running between them. 0x3FFF / 0x400 is 16383 / 1024, chopped to 15 frames. At frame
  // 100 the hover still faces north, a quarter turn off, so the request is 0.
  EXPECT_EQ(hover.facing.current, kEast);
  EXPECT_EQ(hover.facing.prev, 0);
  EXPECT_EQ(hover.facing.duration_frames, 15);
  EXPECT_EQ(value(hover.speed_request), 0.0);
  // Halfway round the request is granted; the target set stays.
  choose_request(hover, kHere, kFarEast, true, 110);
  // Asking again for the same target must not restart the timer, or a turn requested every frame
  // would never finish. After 10 of 15 frames about 5461 units remain, inside the 8192 limit.
  EXPECT_EQ(hover.facing.start_frame, 100u);
  EXPECT_EQ(value(hover.speed_request), 1.0);

  // With no turn rate set there is nothing to spread over time: the facing jumps, no start frame
  // is recorded and the request is granted in the same call.
  HoverRuntime instant;
  choose_request(instant, kHere, kFarEast, true, 100);
  EXPECT_EQ(instant.facing.current, kEast);
  EXPECT_EQ(instant.facing.start_frame, std::nullopt);
  EXPECT_EQ(value(instant.speed_request), 1.0);
}

TEST(HoverRequest, PushedHoverSnapsAndRunsAtFullSpeed) {
  HoverRuntime hover;
  hover.pushed = true;
  hover.facing = {std::nullopt, 0x8000, 0x8000, 0, 0x100};
  // advance is false and the facing is a quarter turn off, either of which would give an unpushed
  // hover a request of 0. The push overrides both.
  choose_request(hover, kHere, kFarEast, false, 50);
  EXPECT_EQ(hover.facing.current, kEast);
  EXPECT_EQ(hover.facing.prev, kEast);
  EXPECT_EQ(hover.facing.start_frame, 50u);
  EXPECT_EQ(hover.facing.duration_frames, 0);
  EXPECT_EQ(value(hover.speed_request), 1.0);
  EXPECT_EQ(value(hover.speed_current), 1.0);

  // Within the last cell only the request is halved; the current speed stays.
  HoverRuntime near;
  near.pushed = true;
  // 0.25 differs from the values a reset, a halving or a full-speed write would leave, so a stray
  // write to the current speed would show.
  near.speed_current = real(0.25);
  choose_request(near, kHere, kNearNorth, true, 50);
  EXPECT_EQ(value(near.speed_request), 0.5);
  EXPECT_EQ(value(near.speed_current), 0.25);
}

// Acceleration and brake are the minutes needed to cross the whole speed range. At 900 frames a
// minute the step per call is 1 / (900 x minutes).
GeneralRules rules_with(double acceleration, double brake, double boost = 1.3) {
  GeneralRules rules;
  rules.hover_acceleration = real(acceleration);
  rules.hover_brake = real(brake);
  rules.hover_boost = real(boost);
  return rules;
}

TEST(HoverRamp, AcceleratesAndBrakesInWholeMinutes) {
  // 0.5 minutes: steps of 1/450. The chopped steps sum a hair short of 1.0
  // after 450 frames, so full speed comes on frame 451.
  GeneralRules rules = rules_with(0.5, 0.25);
  HoverRuntime hover;
  hover.speed_request = real(1.0);
  ramp_speed(hover, false, rules);
  EXPECT_DOUBLE_EQ(value(hover.speed_current), 1.0 / 450.0);
  // One call has already run, so the loop brings the total to 450.
  for (int frame = 1; frame < 450; ++frame) ramp_speed(hover, false, rules);
  EXPECT_LT(value(hover.speed_current), 1.0);
  EXPECT_GT(value(hover.speed_current), 0.9999);
  ramp_speed(hover, false, rules);
  EXPECT_EQ(value(hover.speed_current), 1.0);

  // 0.25 minutes: steps of 1/225 from full speed, never below 0.
  hover.speed_request = real(0.0);
  ramp_speed(hover, false, rules);
  EXPECT_DOUBLE_EQ(value(hover.speed_current), 1.0 - 1.0 / 225.0);
  // Counting the call above, this makes 224 steps, leaving about 1/225 = 0.0044, which fits
  // between the two bounds below.
  for (int frame = 1; frame < 224; ++frame) ramp_speed(hover, false, rules);
  EXPECT_GT(value(hover.speed_current), 0.0);
  EXPECT_LT(value(hover.speed_current), 0.01);
  ramp_speed(hover, false, rules);
  EXPECT_EQ(value(hover.speed_current), 0.0);
  ramp_speed(hover, false, rules);
  EXPECT_EQ(value(hover.speed_current), 0.0);
}

TEST(HoverRamp, BoostIsCappedAndKeptWhileStopping) {
  // 2^-10 minutes: a step above the whole range, so the target shows.
  GeneralRules rules = rules_with(0.0009765625, 0.0009765625, 1.3);
  struct Case {
    double request;
    bool boost;
    double current;
  };
  // 1.0 x 1.3 is capped at 1.0, while 0.5 x 1.3 = 0.65 fits. The step is about 1.14, so a single
  // call reaches the target.
  const Case cases[] = {{1.0, true, 1.0}, {0.5, true, 0.65}, {0.5, false, 0.5}};
  for (const Case& c : cases) {
    HoverRuntime hover;
    hover.speed_request = real(c.request);
    ramp_speed(hover, c.boost, rules);
    EXPECT_EQ(value(hover.speed_current), c.current) << c.request << c.boost;
    EXPECT_EQ(value(hover.speed_mult), c.boost ? 1.3 : 1.0);
  }
  // A zero request keeps the last multiplier.
  HoverRuntime stopping;
  stopping.speed_mult = real(1.3);
  ramp_speed(stopping, false, rules);
  // boost is false here, which with a nonzero request would have written 1.0, as the third case
  // above shows.
  EXPECT_EQ(value(stopping.speed_mult), 1.3);
}

TEST(HoverRamp, BrakeOvershootsTheTargetAndRecovers) {
  // 2^-7 minutes: 900 x 2^-7 = 7.03125 frames, a step of 1 / 7.03125.
  GeneralRules rules = rules_with(0.0078125, 0.0078125);
  HoverRuntime hover;
  hover.speed_request = real(0.5);
  hover.speed_current = real(0.6);
  ramp_speed(hover, false, rules);
  // 0.6 - 0.142 is about 0.458: braking stops at 0, not at the target. The next call accelerates,
  // and that direction does stop at the target, so 0.5 comes out exactly.
  EXPECT_LT(value(hover.speed_current), 0.5);
  ramp_speed(hover, false, rules);
  EXPECT_EQ(value(hover.speed_current), 0.5);
}

GeneralRules altitude_rules(double bob_minutes) {
  GeneralRules rules;  // HoverHeight 120, Gravity 3, HoverDampen 0.8
  rules.hover_bob = real(bob_minutes);
  return rules;
}

TEST(HoverAltitude, BobVelocityByHeightBand) {
  struct Case {
    const char* name;
    std::int32_t height;
    bool uphill;
    bool powered;
    double bob_before;
    std::int32_t result;
    std::uint64_t bob_after;
  };
  // The height moves by the old bob first, and the new bob only counts from the next call, which
  // is why 120 stays 120 while the bob becomes -2.4. Lift needs power and a height below 120;
  // uphill takes 120 off the height first, so 150 counts as 30. Under a quarter of the hover
  // height, 30 here, 1 is added even without power.
  const Case cases[] = {
      // (0 - 3) x 0.8, chopped.
      {"at hover height", 120, false, true, 0.0, 120, 0xC003333333333333ull},
      {"low but unpowered", 60, false, false, 0.0, 60, 0xC003333333333333ull},
      // ((240 - 30) / 120 x 3 - 3) x 0.8 = 1.8.
      {"uphill counts the hover height", 150, true, true, 0.0, 150, 0x3FFCCCCCCCCCCCCDull},
      // Below a quarter: (240 / 120 x 3 + 1 - 3) x 0.8 = 3.2, after the
      // negative height was lifted to 0 with the bob reset.
      {"never below the ground", 0, false, true, -50.0, 0, 0x400999999999999Aull},
      // Unpowered under a quarter: (0 + 1 - 3) x 0.8.
      {"unpowered under a quarter", 10, false, false, 0.0, 10, 0xBFF999999999999Aull},
  };
  for (const Case& c : cases) {
    HoverRuntime hover;
    hover.bob_offset = real(c.bob_before);
    // A HoverBob of 0 adds no swing, so the height shows the base alone.
    const std::int32_t result = altitude_step(hover, c.height, c.uphill, 7, 0, c.powered, altitude_rules(0.0));
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(hover.bob_offset.bits(), c.bob_after) << c.name;
  }
}

TEST(HoverAltitude, SwingFollowsThePeriodOfTheIdParity) {
  // HoverBob 30 minutes: an odd id swings over 27000 frames, an even one
  // over 29700; the phase starts at frame + 2 x id.
  const GeneralRules rules = altitude_rules(30.0);
  struct Case {
    std::uint64_t id;
    std::int32_t frame;
    std::int32_t result;
  };
  // The swing is 2 x sin(phase), chopped. At phase 6750 of 29700 the sine is about 0.99, so 1.98
  // adds only 1 and gives 201. An unpowered hover at 200 gets no lift, leaving the swing as the
  // only change.
  const Case cases[] = {
      {1, -2, 200},               // phase 0
      {1, 27000 - 2, 200},        // a whole period
      {1, 6750 - 2, 202},         // a quarter: sin 1
      {1, 20250 - 2, 198},        // three quarters: sin -1
      {2, 7425 - 4, 202},         // an even id's quarter
      {2, 6750 - 4, 201},         // short of it
      {0x100000001ull, -2, 200},  // only the low 32 bits of 2 x id count
  };
  for (const Case& c : cases) {
    HoverRuntime hover;
    EXPECT_EQ(altitude_step(hover, 200, false, c.id, c.frame, false, rules), c.result) << c.id << " " << c.frame;
  }
}

TEST(HoverAltitude, ZeroBobPeriodReadsNoSwing) {
  const GeneralRules rules = altitude_rules(0.0);
  for (const std::uint64_t id : {1ull, 2ull, 0xFFFFFFFFull}) {
    // The largest frame plus 2 x id passes the signed 32-bit range, so the phase sum is tried at
    // its wrap as well as with a zero period.
    for (const std::int32_t frame : {0, 6750, 2147483647}) {
      HoverRuntime hover;
      EXPECT_EQ(altitude_step(hover, 200, false, id, frame, false, rules), 200) << id << " " << frame;
      EXPECT_FALSE(hover.bob_offset.is_nan());
    }
  }
}

TEST(HoverAltitude, ZeroHoverHeightKeepsTheBobANumber) {
  GeneralRules rules = altitude_rules(0.0);
  rules.hover_height = 0;
  rules.gravity = 0;
  HoverRuntime hover;
  // (0 - (-5)) / 0 x 0 is not a number: stored as 0.
  EXPECT_EQ(altitude_step(hover, -5, false, 1, 0, true, rules), 0);
  // Comparing bits also rules out a negative zero, which would compare equal to 0.0 as a double.
  EXPECT_EQ(hover.bob_offset.bits(), 0u);
}

TEST(HoverStop, ClearsADestinationThatDiffersFromTheHead) {
  struct Case {
    std::optional<DriveCoord> destination;
    std::optional<DriveCoord> head;
    bool changed;
  };
  // The return value says whether destination and head differed, with an empty one counted as a
  // value. An empty destination beside a set head therefore reports true although nothing was left
  // to clear. The head is never touched.
  const Case cases[] = {
      {std::nullopt, std::nullopt, false}, {kFarNorth, kFarNorth, false},    {kFarNorth, kNearNorth, true},
      {kFarNorth, std::nullopt, true},     {std::nullopt, kNearNorth, true},
  };
  for (const Case& c : cases) {
    HoverRuntime hover;
    hover.destination = c.destination;
    hover.head = c.head;
    EXPECT_EQ(stop_moving(hover), c.changed);
    EXPECT_EQ(hover.destination, c.changed ? std::nullopt : c.destination);
    EXPECT_EQ(hover.head, c.head);
  }
}

TEST(HoverSlope, RampOnlyOnTheGroundUnpoweredAndUntilted) {
  // The base case draws ramp 7. Each variant below changes one fact, so a wrong result points at
  // that fact alone.
  const SlopeFacts ground{false, false, false, true, 0, 7};
  struct Case {
    const char* name;
    SlopeFacts facts;
    std::uint8_t ramp;
  };
  SlopeFacts bridge = ground;
  bridge.on_bridge = true;
  SlopeFacts tilted = ground;
  tilted.tilt_applies = true;
  SlopeFacts powered = ground;
  powered.powered = true;
  SlopeFacts no_query = ground;
  no_query.has_cell_query = false;
  SlopeFacts raised = ground;
  raised.height_above_surface = 1;
  SlopeFacts sunk = ground;
  // Only a height above 0 drops the ramp; a sunken hover and one with no height at all keep it.
  sunk.height_above_surface = -20;
  SlopeFacts level = ground;
  level.height_above_surface = std::nullopt;
  const Case cases[] = {{"ground", ground, 7},   {"bridge", bridge, 0},        {"tilted", tilted, 0},
                        {"powered", powered, 0}, {"no query", no_query, 0},    {"raised", raised, 0},
                        {"sunk", sunk, 7},       {"no exact height", level, 7}};
  for (const Case& c : cases) EXPECT_EQ(hover_draw_slope(c.facts), c.ramp) << c.name;
}

}  // namespace
