/*
 * Pins down how a Drive or Ship unit moves along a track, from spending budget on points to the
 * facing and speed helpers beside it. A payment moves a TrackProcess out of Ready into a callback
 * phase, and that phase decides which call may follow: chaining after an ordinary point, the
 * budget adjustment after the end. Leftover budget becomes a partial step toward the next point,
 * checked here against a second calculation in emulated x87 arithmetic. The later tests cover
 * installing a track on an entity, reading its motion state, timed turns and the speed ramp.
 * Expected values are mostly exact, down to the bits of a double.
 */
#include "sim/locomotion/track_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/drive_locomotion.h"
#include "sim/locomotion/drive_track.h"
#include "sim/locomotion/track_head.h"
#include "util/native_coord.h"
#include "util/native_x87.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::track_process::PaidPoint;
using sim::locomotion::track_process::ProcessPhase;
using sim::locomotion::track_process::TrackFamily;
using sim::locomotion::track_process::TrackProcess;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;
using util::native_x87::NativeF64Bits;

TrackProgress at(std::uint32_t turn_index, std::uint32_t cursor, std::int32_t residual = 0, bool reversed = false) {
  return TrackProgress{.turn_index = turn_index, .cursor = cursor, .reversed = reversed, .residual = residual};
}

// Sets the phase directly, so a test can reach accept_chain or adjust_terminal_budget without
// paying a point first. With no track given, pay_current has nothing to walk and answers 255.
TrackProcess process(std::int32_t budget, ProcessPhase phase = ProcessPhase::Ready,
                     std::optional<std::uint8_t> track = std::nullopt, bool ground_rows = false) {
  TrackProcess p;
  p.budget = budget;
  p.phase = phase;
  p.track = track;
  p.ground_rows = ground_rows;
  return p;
}

TEST(TrackProcess, PayingPointsCostsSevenAndEndsOnTheVirtualPoint) {
  TrackProcess p = process(7, ProcessPhase::Ready, 1);
  // A budget of exactly 7 is refused with outcome 2 and stays whole. The next payment starts from
  // 8 and leaves 1, so the budget has to exceed the price, not just match it.
  EXPECT_EQ(p.pay_current(at(0, 0)).outcome, 2);
  EXPECT_EQ(p.budget, 7);
  p.budget = 8;
  EXPECT_EQ(p.pay_current(at(0, 4)), (PaidPoint{0, 201, 4, 1, 0, 0}));
  EXPECT_EQ(p.budget, 1);
  // The payment itself leaves Ready, so a second one is not allowed until the callbacks of this
  // point are done.
  EXPECT_EQ(p.phase, ProcessPhase::PointCallbacks);

  TrackProcess end = process(20, ProcessPhase::Ready, 3);
  // Cursor 54 on track 3 is the closing point at (0, 0). It is paid like the others but leads to
  // TerminalCallbacks, and one cursor further the answer is 255.
  EXPECT_EQ(end.pay_current(at(1, 54)), (PaidPoint{0, 0, 54, 3, 32, 1}));
  EXPECT_EQ(end.phase, ProcessPhase::TerminalCallbacks);
  TrackProcess past = process(20, ProcessPhase::Ready, 3);
  EXPECT_EQ(past.pay_current(at(1, 55)).outcome, 255);
  TrackProcess none = process(20);
  EXPECT_EQ(none.pay_current(at(1, 0)).outcome, 255);
}

TEST(TrackProcessDeathTest, PhasesGuardTheCalls) {
  // The budget of 20 would cover a point and track 1 is set, so the phase alone can stop this
  // payment.
  TrackProcess p = process(20, ProcessPhase::PointCallbacks, 1);
  EXPECT_DEATH(p.pay_current(at(0, 0)), "complete the paid point's callbacks before another payment");
  TrackProgress progress = at(0, 0);
  // Both follow-up calls need a callback phase: accept_chain the one after a point,
  // adjust_terminal_budget the one after the end. A process still in Ready has paid nothing, so
  // each call dies.
  TrackProcess ready = process(20);
  EXPECT_DEATH(ready.accept_chain(progress, 1), "point's callbacks");
  EXPECT_DEATH(ready.adjust_terminal_budget({0, 0}, {0, 0}), "end's callbacks");
}

TEST(TrackProcess, ChainingAcceptsOnlyTheCurves) {
  for (std::uint32_t row : {0u, 9u, 18u, 64u, 71u}) {  // tracks 1, 2, 1, 11, 15
    TrackProcess p = process(0, ProcessPhase::PointCallbacks);
    TrackProgress progress = at(5, 7);
    EXPECT_FALSE(p.accept_chain(progress, row)) << row;
    // A refusal must not write half of a change: row 5 and cursor 7 are still there for the caller
    // to go on with.
    EXPECT_EQ(progress, at(5, 7));
  }
  // The budget is 0 here, so accepting a chain costs nothing by itself; only the phase and the row
  // count.
  TrackProcess p = process(0, ProcessPhase::PointCallbacks);
  TrackProgress progress = at(5, 7, 3, true);
  EXPECT_TRUE(p.accept_chain(progress, 1));
  // Row 1 is entered at cursor 11 rather than at its start. The residual of 3 is carried over,
  // while the reversed flag is cleared.
  EXPECT_EQ(progress, at(1, 11, 3));
  // The process takes over the new track and its end facing too, so it agrees with the progress
  // that was just rewritten.
  EXPECT_EQ(p.track, std::optional<std::uint8_t>(3));
  EXPECT_EQ(p.end_facing, 32);
  // Ground rows only: the further rows are refused.
  TrackProcess ground = process(0, ProcessPhase::PointCallbacks, std::nullopt, true);
  EXPECT_FALSE(ground.accept_chain(progress, 72));
}

TEST(TrackProcess, TerminalRefundByFinalStep) {
  struct Case {
    std::int32_t dx;
    std::int32_t dy;
    std::int32_t refund;
  };
  // The adjustment shrinks as the last step gets longer and then turns negative. With 7 already
  // paid for the end point, a refund of 7 makes a step of no length free, while -7 for 22 leptons
  // brings its price to 14.
  const Case cases[] = {{0, 0, 7}, {5, 0, 3}, {-3, 2, 3}, {10, 0, 0}, {6, 6, 0}, {13, 0, -1}, {0, -22, -7}};
  for (const Case& c : cases) {
    // Starting from 100 leaves room on both sides, so refunds and extra charges both show up in
    // the budget.
    TrackProcess p = process(100, ProcessPhase::TerminalCallbacks);
    // The second point is offset from the first by dx and dy; the large base coordinates keep the
    // result tied to the difference and not to the position.
    p.adjust_terminal_budget({1000, 2000}, {1000 + c.dx, 2000 + c.dy});
    EXPECT_EQ(p.budget, 100 + c.refund) << c.dx << ", " << c.dy;
  }
}

TEST(TrackProcess, ResidualStepMovesTowardThePoint) {
  // Row 2 (track 4, flags 8): the point at cursor 0 is (-256, 245).
  const auto full = at(2, 0, 7).residual_step(true, {0, 0, 30}, {256, -245});
  ASSERT_TRUE(full);
  EXPECT_EQ(full->target, (TrackProgress::Xyz{0, 0, 30}));
  // A residual of 7 covers the whole step; the factor is just below 1 in
  // single precision, so each coordinate stops one lepton short.
  const auto moved = at(2, 0, 7).residual_step(true, {-100, 50, 30}, {256, -245});
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->target, (TrackProgress::Xyz{0, 0, 30}));
  // Products are cut toward zero: just under 100 becomes 99, so x is -100 + 99 = -1, and just
  // under 50 becomes 49, so y is 50 - 49 = 1.
  EXPECT_EQ(moved->after, (TrackProgress::Xyz{-1, 1, 30}));
  const auto half = at(0, 1, 3).residual_step(false, {128, 500, 0}, {128, 256});
  ASSERT_TRUE(half);
  // Track 1's point 1 is (0, 234): 3/7 of the 10 leptons left.
  EXPECT_EQ(half->target, (TrackProgress::Xyz{128, 490, 0}));
  // y has to go from 500 to 490. Three sevenths of -10 is about -4.29, cut to -4, which gives 496.
  EXPECT_EQ(half->after, (TrackProgress::Xyz{128, 496, 0}));

  // No residual means no step at all, not a step of length zero.
  EXPECT_FALSE(at(0, 1, 0).residual_step(false, {0, 0, 0}, {0, 0}));
  // Row 64 is refused when the first argument restricts the step to ground rows, and works in the
  // next line without that limit.
  EXPECT_FALSE(at(64, 1, 7).residual_step(true, {0, 0, 0}, {0, 0}));
  EXPECT_TRUE(at(64, 1, 7).residual_step(false, {0, 0, 0}, {0, 0}));
  // Row 0 has no further point to step to at cursor 23, even with a full residual.
  EXPECT_FALSE(at(0, 23, 7).residual_step(false, {0, 0, 0}, {0, 0}));
  EXPECT_FALSE(at(0, 0, 7, true).residual_step(false, {0, 0, 0}, {0, 0}));  // no reversed straight track
}

TEST(TrackProcess, ResidualStepIsTheInterpolationOfTheSeventhsFactor) {
  using util::native_x87::X87Chop53;
  // Where the step lands as the full interpolation from the origin gives it.
  const auto interpolated = [](const TrackProgress::Xyz& current, const TrackProgress::Xyz& target,
                               std::int32_t residual) {
    // The constant is one seventh as a double, cut rather than rounded. The product is narrowed to
    // single precision and loaded again before use, since the expected landing point depends on
    // that loss.
    const auto seventh = X87Chop53::load_f64(0x3FC2492492492492ull);
    const auto factor =
        X87Chop53::load_f32(*X87Chop53::store_f32(X87Chop53::mul(*seventh, X87Chop53::load_i32(residual))));
    // Subtracting as unsigned lets an extreme difference wrap instead of overflowing a signed
    // integer, which would be undefined. The zero in z keeps the height out of the interpolation.
    const TrackProgress::Xyz delta = {
        static_cast<std::int32_t>(static_cast<std::uint32_t>(target[0]) - static_cast<std::uint32_t>(current[0])),
        static_cast<std::int32_t>(static_cast<std::uint32_t>(target[1]) - static_cast<std::uint32_t>(current[1])), 0};
    const auto step = util::native_coord::interpolate(TrackProgress::Xyz{0, 0, 0}, delta, *factor);
    return TrackProgress::Xyz{static_cast<std::int32_t>(static_cast<std::uint32_t>(current[0]) + step[0]),
                              static_cast<std::int32_t>(static_cast<std::uint32_t>(current[1]) + step[1]), current[2]};
  };
  // The fixed seed gives the same coordinates in each run, so a failing row, cursor and residual
  // can be reproduced.
  std::uint32_t seed = 0x2545F491u;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The shift keeps the upper 20 bits, and subtracting 2^19 centres them: values run from
    // -524288 to 524287.
    return static_cast<std::int32_t>(seed >> 12) - (1 << 19);
  };
  int steps = 0;
  for (std::uint32_t row = 0; row < sim::locomotion::drive_track::kTrackControlRows; ++row) {
    for (std::uint32_t cursor = 0; cursor < 24; ++cursor) {
      // Residuals above 7 are included on purpose: 12 gives a factor of about 1.71, which carries
      // the step beyond the target.
      for (std::int32_t residual = 1; residual <= 12; ++residual) {
        // Elements of a braced list are evaluated from left to right, so the order of the two
        // draws is fixed. As plain function arguments they could be drawn in either order.
        const TrackProgress::Xyz current = {next(), next(), 30};
        const auto step = at(row, cursor, residual).residual_step(false, current, {next(), next()});
        if (!step) continue;
        ++steps;
        EXPECT_EQ(step->after, interpolated(current, step->target, residual))
            << row << " " << cursor << " " << residual;
      }
    }
  }
  // Combinations without a step are skipped above, so this count keeps the test from passing with
  // next to nothing compared.
  EXPECT_GT(steps, 1000);
}

TEST(TrackProcess, FamiliesOfTheKinds) {
  EXPECT_EQ(sim::locomotion::track_process::track_family_from_kind(LocomotorKind::Drive), TrackFamily::Drive);
  EXPECT_EQ(sim::locomotion::track_process::track_family_from_kind(LocomotorKind::Ship), TrackFamily::Ship);
  for (auto kind : {LocomotorKind::Hover, LocomotorKind::Walk, LocomotorKind::Fly, LocomotorKind::Teleport,
                    LocomotorKind::Jumpjet, LocomotorKind::Rocket, LocomotorKind::Tunnel, LocomotorKind::Mech}) {
    EXPECT_FALSE(sim::locomotion::track_process::track_family_from_kind(kind));
  }
}

sim::game_entity::GameEntity vehicle(LocomotorKind kind) {
  sim::game_entity::GameEntity e;
  // The payload is built for the same kind as the locomotor, because the track calls below behave
  // differently for Drive, Ship and the other kinds.
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  return e;
}

TEST(TrackHead, FreshProgressInstallsAndStartsTheTrack) {
  auto e = vehicle(LocomotorKind::Drive);
  const auto fresh = sim::locomotion::track_head::select_fresh_progress(*e.locomotor, 9);
  ASSERT_TRUE(fresh);
  // The cursor of 0xFFFFFFFF marks a track that is chosen but not started. The same progress is
  // stored in the locomotor, yet no family counts as active until accept_fresh_progress runs.
  EXPECT_EQ(*fresh, at(9, 0xFFFFFFFFu));
  EXPECT_EQ(e.locomotor->track_progress(false), fresh);
  EXPECT_FALSE(sim::locomotion::track_head::active_track_family(e));

  e.locomotor->store_track_progress(false, at(9, 12, 4));
  sim::locomotion::track_head::accept_fresh_progress(*e.locomotor, 17);
  // Accepting swaps the row and sets the cursor to 0 but keeps the residual of 4, so movement left
  // over from the previous track is not lost.
  EXPECT_EQ(e.locomotor->track_progress(false), at(17, 0, 4));
  EXPECT_EQ(e.locomotor->track_valid(false), true);
  EXPECT_EQ(sim::locomotion::track_head::active_track_family(e), TrackFamily::Drive);

  auto hover = vehicle(LocomotorKind::Hover);
  // For a hover unit selecting just returns nothing, while accepting is a broken precondition and
  // dies. Callers have to check the selection first.
  EXPECT_FALSE(sim::locomotion::track_head::select_fresh_progress(*hover.locomotor, 3));
  EXPECT_DEATH(sim::locomotion::track_head::accept_fresh_progress(*hover.locomotor, 3), "drive or ship");
  EXPECT_DEATH(sim::locomotion::track_head::select_fresh_progress(*e.locomotor, 64),
               "a fresh selector is one of the 64 from/to entries");
}

TEST(TrackHead, MotionStateFromHeadAndDestination) {
  auto e = vehicle(LocomotorKind::Ship);
  EXPECT_EQ(sim::locomotion::track_head::motion_state(e, true), (sim::locomotion::track_head::MotionState{}));
  // Until this call the state is the default one. The track state must exist before a head or
  // destination is stored for the assertions below.
  e.locomotor->ensure_installed_track_state();
  e.position.rx = 2;
  e.position.ry = 3;
  e.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(128);
  e.position.sub_y = sim::movement::ground_pose::FixedI32::from_int(128);
  // The head equals the position: 2 * 256 + 128 = 640 and 3 * 256 + 128 = 896. One lepton of
  // difference, as in 641 below, is enough to turn the first member on.
  e.locomotor->store_track_head(true, sim::components::DriveCoord{640, 896, 0});
  EXPECT_EQ(sim::locomotion::track_head::motion_state(e, true),
            (sim::locomotion::track_head::MotionState{false, true}));
  e.locomotor->store_track_head(true, sim::components::DriveCoord{641, 896, 0});
  EXPECT_EQ(sim::locomotion::track_head::motion_state(e, true), (sim::locomotion::track_head::MotionState{true, true}));
  // A head of all zeros turns the second member off, while the first is on with a destination set.
  e.locomotor->store_track_head(true, sim::components::DriveCoord{0, 0, 0});
  e.locomotor->store_track_destination(true, sim::components::DriveCoord{1, 0, 0});
  EXPECT_EQ(sim::locomotion::track_head::motion_state(e, true),
            (sim::locomotion::track_head::MotionState{true, false}));
}

TEST(DriveLocomotion, BodyTurnFollowsTheTimedFacing) {
  sim::game_entity::GameEntity e;
  e.body_facing.current = 0x1000;
  e.body_facing.prev = 0x1000;
  e.body_facing.rot_per_frame = 0x200;
  sim::locomotion::drive_locomotion::drive_do_turn(e, 0x2000, 50);
  // The turn covers 0x1000 at 0x200 a frame, so it lasts 8 frames from frame 50. The target is
  // stored at once as current, and prev keeps the starting facing.
  EXPECT_EQ(e.body_facing, (sim::movement::facing_class::FacingClass{50u, 0x2000, 0x1000, 8, 0x200}));
  // Half way through, a new turn starts from the facing reached.
  sim::locomotion::drive_locomotion::drive_do_turn(e, 0x1000, 54);
  // After 4 of 8 frames the body has reached 0x1800. Going back to 0x1000 covers 0x800, which
  // takes 4 frames.
  EXPECT_EQ(e.body_facing, (sim::movement::facing_class::FacingClass{54u, 0x1000, 0x1800, 4, 0x200}));
  // Setting the target already held reports no change. With a rate of 0, as below, a new target is
  // still accepted.
  EXPECT_FALSE(e.body_facing.set(0x1000, 60));
  e.body_facing.rot_per_frame = 0;
  EXPECT_TRUE(e.body_facing.set(0x3000, 60));
  EXPECT_EQ(e.body_facing.prev, 0x1000);
  EXPECT_EQ(e.body_facing.current, 0x3000);
}

// Returns a constant distance, so a case picks by hand which side of braking_limit it falls on.
class FixedBraking : public sim::locomotion::drive_locomotion::BrakingContext {
 public:
  explicit FixedBraking(std::int32_t d) : d_(d) {}
  std::int32_t braking_distance() const override { return d_; }

 private:
  std::int32_t d_;
};

// Passes the bits through unchanged, so the comparisons below demand the exact double and not a
// close one.
NativeF64Bits f64(double v) { return NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v)); }

TEST(DriveLocomotion, SpeedRamp) {
  using sim::locomotion::drive_locomotion::SpeedInputs;
  using sim::locomotion::drive_locomotion::SpeedStep;
  using sim::locomotion::drive_locomotion::track_speed_prefix;
  const SpeedInputs base{.acceleration = f64(0.25),
                         .deceleration = f64(0.0625),
                         .turn_index = 3,
                         .speed = 2,
                         .braking_limit = 100,
                         .on_track = true};
  // Against the limit of 100, a distance of 500 leaves the unit free to speed up and 50 makes it
  // brake.
  const FixedBraking far(500);
  const FixedBraking near(50);
  struct Case {
    SpeedInputs in;
    const FixedBraking* braking;
    double wanted;
    double current;
    std::optional<SpeedStep> step;
  };
  SpeedInputs off = base;
  off.on_track = false;
  SpeedInputs held = base;
  held.hold = true;
  SpeedInputs crush = base;
  crush.crush_slowdown = true;
  SpeedInputs slow = base;
  slow.slow_ramp = true;
  SpeedInputs high_row = base;
  high_row.turn_index = 64;
  // Rising adds the acceleration: 0.5 + 0.25 = 0.75, capped at the wanted fraction. Falling takes
  // off deceleration times speed: 0.9 - 0.0625 * 2 = 0.775, but not below the wanted one. Braking
  // lowers the fraction the same way while the wanted 1.0 is kept, whereas crushing limits both to
  // 0.2 at once.
  const Case cases[] = {
      {off, &far, 0.5, 0.1, SpeedStep{f64(0.5), f64(0.5)}},
      {held, &far, 0.5, 0.1, std::nullopt},
      {high_row, &far, 0.5, 0.1, std::nullopt},
      {base, &far, 1.0, 0.5, SpeedStep{f64(0.75), f64(1.0)}},
      {base, &far, 0.6, 0.5, SpeedStep{f64(0.6), f64(0.6)}},
      {base, &far, 0.5, 0.9, SpeedStep{f64(0.775), f64(0.5)}},
      {base, &far, 0.5, 0.55, SpeedStep{f64(0.5), f64(0.5)}},
      {base, &far, 0.5, 0.5, std::nullopt},
      {base, &near, 1.0, 0.9, SpeedStep{f64(0.775), f64(1.0)}},
      // Braking stops at the single-precision 0.3.
      {base, &near, 1.0, 0.31, SpeedStep{NativeF64Bits::from_bits(0x3FD3333340000000ull), f64(1.0)}},
      {crush, &near, 1.0, 0.9, SpeedStep{f64(0.2), f64(0.2)}},
      {crush, &far, 0.1, 0.9, SpeedStep{f64(0.1), f64(0.1)}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(track_speed_prefix(c.in, *c.braking, f64(c.wanted), f64(c.current)), c.step) << "case " << i;
  }
  // The slow ramp takes 0.0015 a lepton of speed off, down to 0.1.
  const auto ramped = track_speed_prefix(slow, far, f64(1.0), f64(0.5));
  ASSERT_TRUE(ramped);
  // With a speed of 2 the ramp removes 0.003 from 0.5. A tolerance is used here because the result
  // need not equal the double 0.497.
  EXPECT_NEAR(std::bit_cast<double>(ramped->fraction.bits()), 0.497, 1e-6);
  EXPECT_EQ(ramped->wanted, f64(1.0));
  // The floor is the single-precision 0.1, slightly above the double 0.1 passed in, so the result
  // is the floor itself and not the input.
  const auto floored = track_speed_prefix(slow, far, f64(1.0), f64(0.1));
  EXPECT_EQ(floored->fraction, NativeF64Bits::from_bits(0x3FB99999A0000000ull));
  // An unordered current fraction takes the rising branch and yields the wanted one.
  EXPECT_EQ(track_speed_prefix(base, far, f64(0.5), NativeF64Bits::from_bits(0x7FF8000000000000ull)),
            (SpeedStep{f64(0.5), f64(0.5)}));
}

}  // namespace
