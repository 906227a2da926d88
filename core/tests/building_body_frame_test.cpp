// Building body frames and damage states at the health thresholds.

#include "sim/building_art/body_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

namespace ba = sim::building_art;
using util::native_x87::NativeF64Bits;

// Both thresholds are powers of two and so exact in binary. 50 of 100 gives exactly 0.5, which
// makes the case at the threshold a true equality.
const NativeF64Bits kYellow = NativeF64Bits::from_bits(0x3FE0000000000000ull);  // 0.5
const NativeF64Bits kRed = NativeF64Bits::from_bits(0x3FD0000000000000ull);     // 0.25

// The rule tested is "not above the threshold", which differs from "at or below" when the ratio is
// NaN: each ordered comparison with it is false.
TEST(BuildingBodyFrameTest, TheDamageStateSwitchesAtTheThreshold) {
  struct Case {
    std::int32_t health;
    std::int32_t strength;
    bool damaged;
  };
  const std::vector<Case> cases = {
      {51, 100, false},
      // Exactly at the threshold counts as damaged.
      {50, 100, true},
      {1, 100, true},
      // A ratio that is no number (0 / 0) is not above: damaged.
      {0, 0, true},
      // 1 / 0 is infinite, above any threshold.
      {1, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ba::requested_damage_state(c.health, c.strength, kYellow), c.damaged) << c.health << "/" << c.strength;
  }
}

TEST(BuildingBodyFrameTest, TheBodyFrameFollowsHealthStageAndKind) {
  ba::BodyFrameInputs built;
  built.body_state = 1;
  built.stage = 2;
  ba::BodyFrameInputs plain = built;
  plain.body_state = 2;
  // The largest range is the one whose two numbers add up highest: 4 + 3 = 7, against 3 for {2,
  // 1}. Damage moves stage 2 to 2 + 7 = 9.
  plain.body_ranges = {{{0, 1}, {4, 3}, {0, 1}, {2, 1}}};
  // A garrison ignores the stage: 0 is the base, damage adds 1 and occupants add 2. Tech level
  // picks the threshold: at 40 of 100, level 1 counts as damaged, while level 0 does not until
  // red.
  ba::BodyFrameInputs garrison = built;
  garrison.occupiable = true;
  ba::BodyFrameInputs gate = built;
  gate.gate = true;
  ba::BodyFrameInputs selling;
  // Selling plays the build-up backwards from its last frame: 0 + 10 - 1 - 2 = 7.
  selling.construction_control = {0, 10};
  selling.stage = 2;
  selling.selling = true;
  ba::BodyFrameInputs fence = built;
  fence.laser_fence = true;
  ba::BodyFrameInputs wall = built;
  wall.static_frame = 0;

  struct Case {
    const char* what;
    ba::BodyFrameInputs in;
    std::int32_t occupants;
    std::int32_t tech_level;
    std::int32_t health;
    std::int32_t frame;
  };
  const std::vector<Case> cases = {
      {"healthy: the stage", built, 0, 0, 80, 2},
      {"damaged, body state 1: the next stage", built, 0, 0, 50, 3},
      {"damaged otherwise: past the largest range", plain, 0, 0, 40, 2 + 7},
      {"garrison empty and healthy", garrison, 0, 1, 80, 0},
      {"garrison occupied and healthy", garrison, 2, 1, 80, 2},
      {"garrison occupied and damaged", garrison, 2, 1, 40, 3},
      {"garrison of tech level -1 damaged, occupied", garrison, 2, -1, 10, 1},
      {"garrison of tech level 0 between red and yellow stays healthy", garrison, 0, 0, 40, 0},
      {"gate at full health", gate, 0, 0, 100, 0},
      {"damaged gate", gate, 0, 0, 50, 10},
      {"selling under construction control (0, 10) at stage 2", selling, 0, 0, 100, 7},
      {"laser fence", fence, 0, 0, 10, 0},
      {"firestorm wall", wall, 0, 0, 10, 0},
  };
  // Taken by value, because the loop writes occupants and tech level into the inputs.
  for (Case c : cases) {
    c.in.occupants = c.occupants;
    c.in.tech_level = c.tech_level;
    EXPECT_EQ(ba::body_frame(c.in, c.health, 100, kYellow, kRed), c.frame) << c.what;
  }
}

TEST(BuildingBodyFrameTest, HeldGatesAndImages) {
  EXPECT_EQ(ba::gate_held_body_frame(100, 9, 100, false, kYellow), std::nullopt);
  EXPECT_EQ(ba::gate_held_body_frame(100, 9, 100, true, kYellow), 8);
  // Damage adds the same 10 frames as for the damaged gate above.
  EXPECT_EQ(ba::gate_held_body_frame(40, 9, 100, true, kYellow), 8 + 10);
  EXPECT_EQ(ba::building_image(false, 0, true, true), 0);
  EXPECT_EQ(ba::building_image(true, 0, true, true), 1);
  EXPECT_EQ(ba::building_image(true, 1, false, false), 2);
}

}  // namespace
