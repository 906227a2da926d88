/*
 * Checks the frame profiler from the bottom up: duration arithmetic, the clock that charges time
 * to numbered areas, the finer split inside the object pass, and the totals kept by a world. Fixed
 * instants are used where exact sums matter, and real time where only the switching matters.
 */
#include "sim/diagnostics/frame_profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "sim/world/simulation.h"

namespace {

namespace profile = sim::frame_profile;
using profile::Duration;
using profile::Instant;
using std::chrono::nanoseconds;

// An instant a fixed number of nanoseconds after the clock's epoch, which makes the sums below
// exact.
Instant at(std::int64_t ns) { return Instant(nanoseconds(ns)); }

TEST(FrameProfile, DurationsCarryNanosecondsIntoSeconds) {
  Duration d{1, 999'999'999};
  // 999,999,999 + 2 passes one second by 1 ns, so the seconds go from 1 to 2 and 1 ns is left.
  d += Duration{0, 2};
  EXPECT_EQ(d, (Duration{2, 1}));
  EXPECT_EQ(Duration::between(at(5), at(3'000'000'007)), (Duration{3, 2}));
  EXPECT_EQ(d.total_nanos(), profile::Nanos{2'000'000'001});
  Duration full{UINT64_MAX, 999'999'999};
  // The extra nanosecond carries into seconds that are already at their maximum. The process must
  // die there instead of wrapping to zero.
  EXPECT_DEATH(full += (Duration{0, 1}), "overflow when adding durations");
}

TEST(FrameProfile, FrameClockChargesSpansToAreas) {
  profile::FrameClock clock = profile::FrameClock::start_at(at(100));
  // A charge covers the time since the previous one: 50 ns to area 0, 30 to area 3, then 20 more
  // to area 0, which makes 70.
  clock.charge_at(0, at(150));
  clock.charge_at(3, at(180));
  clock.charge_at(0, at(200));
  const auto [areas, measured] = clock.finish();
  EXPECT_EQ(areas[0], (Duration{0, 70}));
  EXPECT_EQ(areas[3], (Duration{0, 30}));
  EXPECT_EQ(measured, (Duration{0, 100}));
  // Finishing also empties the clock's areas.
  EXPECT_EQ(clock.areas, profile::Areas{});
}

TEST(FrameProfile, ObjectPassSplitsIntoSubAreas) {
  profile::FrameClock clock = profile::FrameClock::start_at(profile::now());
  EXPECT_FALSE(profile::has_area_clock());
  const int result = clock.split_object_pass([] {
    EXPECT_TRUE(profile::has_area_clock());
    {
      const profile::Area outer = profile::area(15);
      EXPECT_TRUE(outer.switched());
      // Already current: nothing switches.
      const profile::Area same = profile::area(15);
      EXPECT_FALSE(same.switched());
      {
        const profile::ParticleArea first;
        const profile::ParticleArea nested;
      }
    }
    return 7;
  });
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(profile::has_area_clock());
  // Outside a split there is no clock to switch.
  EXPECT_FALSE(profile::area(15).switched());
  // With no clock to switch, building and destroying this must do nothing harmful.
  const profile::ParticleArea ignored;
}

TEST(FrameProfile, ParticleStepKeepsTheMark) {
  profile::FrameClock clock = profile::FrameClock::start_at(profile::now());
  const Instant mark = clock.mark;
  clock.split_particle_step([] {
    // The step's clock does not switch.
    EXPECT_FALSE(profile::area(3).switched());
  });
  EXPECT_EQ(clock.mark, mark);
}

TEST(FrameProfile, TotalsAddFramesAndResetOnlyOnAChange) {
  sim::world::Simulation world = sim::world::Simulation::construct({});
  profile::Areas areas{};
  areas[2] = Duration{1, 5};
  world.set_frame_profiling(true);
  world.profile.record(areas, Duration{2, 0}, Duration{0, 9});
  world.profile.record(areas, Duration{1, 0}, Duration{0, 1});
  const auto [frames, totals] = world.frame_profile().totals_ns();
  EXPECT_EQ(frames, 2u);
  EXPECT_EQ(totals[2], profile::Nanos{2'000'000'010});
  EXPECT_EQ(world.frame_profile().total, profile::Nanos{3'000'000'000});
  EXPECT_EQ(world.frame_profile().longest, profile::Nanos{2'000'000'000});
  EXPECT_EQ(world.frame_profile().last_particles, (Duration{0, 1}));
  // Profiling is already on, so the two recorded frames must survive.
  world.set_frame_profiling(true);
  EXPECT_EQ(world.frame_profile().frames, 2u);
  world.set_frame_profiling(false);
  EXPECT_EQ(world.frame_profile(), profile::FrameProfile{});
}

}  // namespace
