#include "sim/locomotion/walk_step.h"

#include <gtest/gtest.h>

#include "walk_fake_host.h"
#include "walk_test_support.h"

namespace {

using namespace sim::locomotion::walk_step;
using namespace walk_fake;
using util::native_x87::NativeF64Bits;

// Writes a raw speed fraction through the saved field list (the setter
// refuses negatives and NaN).
struct RawSpeed {
  std::uint64_t bits;
  void field(std::string_view name, NativeF64Bits& v) {
    if (name == "applied_fraction") v = NativeF64Bits::from_bits(bits);
  }
  template <class T>
  void field(std::string_view, T&) {}
};

// The speed whose step is `leptons` before any reduction.
constexpr std::int32_t speed_for(std::int32_t leptons) { return leptons * 65536 * 15; }

TEST(WalkStep, StepLengthsByCrawlFlagRateAndModifier) {
  struct Case {
    std::int32_t speed;
    std::uint8_t crawl;
    std::uint8_t rate_mode;
    std::uint64_t factor;
    std::uint64_t modifier;
    std::int32_t step;
  };
  constexpr std::uint64_t kOne = 0x3FF0000000000000ull;
  constexpr std::uint64_t kHalf = 0x3FE0000000000000ull;
  constexpr std::uint64_t kNan = 0x7FF8000000000000ull;
  for (const Case c : {
           Case{speed_for(3), kCrawlTrue, 0, 0, kOne, 2},
           Case{speed_for(3), kCrawlFalse, 0, 0, kOne, 4},
           Case{speed_for(3), kCrawlUnset, 0, 0, kOne, 3},
           Case{speed_for(8), kCrawlTrue, 0, 0, kOne, 6},
           Case{speed_for(3), kCrawlTrue, 1, kHalf, kOne, 1},
           Case{speed_for(9), kCrawlUnset, 0, 0, kHalf, 4},
           Case{speed_for(9), kCrawlUnset, 0, 0, kNan, INT32_MIN},
           // 0.7 x 10 lies half a unit below 7 and rounds to it natively; a
           // cut toward zero would give 6.
           Case{speed_for(10), kCrawlUnset, 0, 0, 0x3FE6666666666666ull, 7},
           // A step whose low half is 0 or negative is only cut to 16 bits.
           Case{speed_for(-3), kCrawlFalse, 0, 0, kOne, -3},
           Case{speed_for(1), kCrawlFalse, 0, 0, 0x40F0000000000000ull, 0},
           // Below 15 the speed truncates to no step at all.
           Case{14, kCrawlUnset, 0, 0, kOne, 0},
       }) {
    StepInputs inputs;
    inputs.speed = c.speed;
    inputs.crawl = c.crawl;
    inputs.rate_mode = c.rate_mode;
    inputs.rate_factor = NativeF64Bits::from_bits(c.factor);
    inputs.modifier = NativeF64Bits::from_bits(c.modifier);
    EXPECT_EQ(step_length(inputs), c.step) << c.speed << " crawl " << int{c.crawl};
  }
}

TEST(WalkStep, AdvanceStepsTowardTheHeadInsideAndAcrossCells) {
  auto w = walker(1, LocomotorKind::Walk, {256 + 128, 128, 0});
  w.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{256 + 128, 128 + 100, 0};
  w.body_facing.rot_per_frame = 7;
  StepInputs inputs;
  inputs.speed = speed_for(10);
  const PureWalkStep south = advance_pure(w, inputs, 40, nullptr, nullptr);
  EXPECT_EQ(south.position.rx, 1);
  // The facing of a due-south delta is a hair short of south: the step
  // truncates to one lepton west.
  EXPECT_EQ(south.position.sub_x.whole(), 127);
  EXPECT_EQ(south.position.sub_y.whole(), 138);
  EXPECT_TRUE(south.same_cell);
  EXPECT_TRUE(south.moved);
  EXPECT_EQ(south.facing.start_frame, 40u);
  EXPECT_EQ(south.facing.duration_frames, 0);
  EXPECT_EQ(south.facing.rot_per_frame, 7);
  EXPECT_EQ(south.facing.current, south.facing.prev);
  EXPECT_NE(south.facing.current, 0);

  // Facing the head already: the stored facing stays as it was.
  w.body_facing = south.facing;
  w.body_facing.prev = 5;
  EXPECT_EQ(advance_pure(w, inputs, 41, nullptr, nullptr).facing.prev, 5);

  // Westward out of the cell: the offsets go negative against the same cell
  // and the old height stays.
  auto west = walker(2, LocomotorKind::Walk, {256 + 4, 128, 77});
  west.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{128, 128, 0};
  const PureWalkStep crossed = advance_pure(west, inputs, 0, nullptr, nullptr);
  EXPECT_EQ(crossed.position.rx, 1);
  EXPECT_EQ(crossed.position.sub_x.whole(), -6);
  EXPECT_FALSE(crossed.same_cell);
  EXPECT_EQ(crossed.position.exact_z_leptons, 77);

  // A zero step does not move.
  inputs.speed = 0;
  EXPECT_FALSE(advance_pure(w, inputs, 0, nullptr, nullptr).moved);

  const auto headless = walker(3, LocomotorKind::Walk, {128, 128, 0});
  EXPECT_DEATH(advance_pure(headless, inputs, 0, nullptr, nullptr), "paid Walk requires its admitted head");
}

TEST(WalkStep, IdleFinishStopsOnlyPositiveSpeeds) {
  struct Case {
    std::uint64_t bits;
    std::uint64_t after;
  };
  for (const Case c :
       {Case{0x3FF0000000000000ull, 0}, Case{0x7FF0000000000000ull, 0}, Case{0, 0},
        Case{0xBFF0000000000000ull, 0xBFF0000000000000ull}, Case{0x7FF8000000000000ull, 0x7FF8000000000000ull}}) {
    auto w = walker(1, LocomotorKind::Walk, {128, 128, 0});
    sim::components::FootSpeedState speed;
    speed.set_speed_fraction_native_bits(0x3FF0000000000000ull);
    w.foot_speed = speed;
    if (c.bits != 0x3FF0000000000000ull) {
      RawSpeed poke{c.bits};
      w.foot_speed.fields(poke);
    }
    w.navigation.path_runtime.scold_latch = 1;
    finish_idle(w);
    EXPECT_EQ(w.foot_speed.native_applied_fraction(), c.after) << std::hex << c.bits;
    EXPECT_EQ(w.navigation.path_runtime.scold_latch, 0);
  }
  // A walker with a destination is left alone.
  auto moving = walker(2, LocomotorKind::Walk, {128, 128, 0});
  moving.locomotor->runtime_payload.get_if<WalkRuntime>()->destination = DriveCoord{1, 1, 0};
  moving.navigation.path_runtime.scold_latch = 1;
  finish_idle(moving);
  EXPECT_EQ(moving.navigation.path_runtime.scold_latch, 1);
}

}  // namespace
