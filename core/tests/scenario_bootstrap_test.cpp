// The staging generators: fresh from the seed, the map generator's
// continuation and the prestate check against a recorded generator.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "map/mapgen_rng_continuation.h"
#include "sim/session/scenario_bootstrap.h"
#include "sim/world/simulation.h"

namespace {

using map::mapgen_rng_continuation::MapGenRngContinuation;
using map::mapgen_rng_continuation::NativeParts;
using sim::session::ScenarioBootstrapRng;

// The words run 1, 8, 15, 22 and so on, so a single entry shows whether the table was copied in
// place. The cursors go in unchecked, which lets the tests below hand bad ones to the install.
MapGenRngContinuation continuation(std::int64_t a, std::int64_t b) {
  NativeParts parts;
  for (std::size_t i = 0; i < parts.words.size(); ++i) parts.words[i] = static_cast<std::uint32_t>(i * 7 + 1);
  parts.cursor_a = a;
  parts.cursor_b = b;
  return MapGenRngContinuation::from_native_parts(parts);
}

TEST(ScenarioBootstrap, StagesTheSeedsGeneratorsAndAContinuation) {
  sim::world::Simulation plain = sim::world::Simulation::construct({.seed = 77});
  // Taken before staging, because staging writes into the world and the construction-time state
  // could not be compared afterwards.
  const sim::rng::SimRng constructed_mapgen = plain.mapgen_rng;
  ScenarioBootstrapRng(77).stage_into(plain);
  EXPECT_TRUE(plain.scenario_rng.same_state_as(sim::rng::SimRng(77)));
  EXPECT_TRUE(plain.process_main_rng.same_state_as(sim::rng::SimRng(77)));
  EXPECT_TRUE(plain.mapgen_rng.same_state_as(constructed_mapgen)) << "no continuation keeps the world's own";

  ScenarioBootstrapRng boot(77);
  ASSERT_TRUE(boot.install_process_mapgen_continuation(continuation(5, 9)));
  sim::world::Simulation world = sim::world::Simulation::construct({.seed = 77});
  std::move(boot).stage_into(world);
  EXPECT_EQ(world.mapgen_rng.index_a(), 5);
  EXPECT_EQ(world.mapgen_rng.index_b(), 9);
  // Entry 3 of the helper's table is 3 * 7 + 1 = 22.
  EXPECT_EQ(world.mapgen_rng.table()[3], 22u);

  ScenarioBootstrapRng wide(1);
  EXPECT_FALSE(wide.install_process_mapgen_continuation(continuation(std::numeric_limits<std::int32_t>::max(), 0)))
      << "a cursor the generator cannot draw from is refused";
  // 250 is refused in either position, as are a negative cursor and 2^31, which no longer fits a
  // signed 32-bit value. The refusals share one object, so a refused install does not trip the
  // install-once check.
  for (const auto& [a, b] :
       {std::pair<std::int64_t, std::int64_t>{250, 0}, {0, 250}, {-1, 0}, {std::int64_t{1} << 31, 0}})
    EXPECT_FALSE(wide.install_process_mapgen_continuation(continuation(a, b))) << a << " " << b;
  ScenarioBootstrapRng twice(1);
  ASSERT_TRUE(twice.install_process_mapgen_continuation(continuation(0, 103)));
  // The second continuation is as valid as the first and equal to it; the repeat alone ends the
  // process.
  EXPECT_DEATH(twice.install_process_mapgen_continuation(continuation(0, 103)),
               "process MapGen continuation may only be installed once");
}

TEST(ScenarioBootstrap, PrestateMustMatchTheRecordedGenerator) {
  const ScenarioBootstrapRng boot(11);
  EXPECT_TRUE(boot.check_prestate(sim::rng::SimRng(11)));
  auto other = boot.check_prestate(sim::rng::SimRng(12));
  ASSERT_FALSE(other);
  // "expected" is the state of the generator handed in, "actual" the bootstrap's own.
  EXPECT_EQ(other.error().expected, sim::rng::SimRng(12).state());
  EXPECT_EQ(other.error().actual, boot.scenario_rng().state());
  // The seed is the same but one number has been drawn, so the check compares states and not
  // seeds.
  sim::rng::SimRng drawn(11);
  (void)drawn.next_u32();
  EXPECT_FALSE(boot.check_prestate(drawn));
  // Both fingerprints are padded to sixteen hex digits.
  EXPECT_EQ((sim::session::ScenarioRngPrestateMismatch{0x1, 0xabc}).message(),
            "pre-Fill Scenario prefix expected RNG fingerprint 0x0000000000000001, got 0x0000000000000abc");
}

}  // namespace
