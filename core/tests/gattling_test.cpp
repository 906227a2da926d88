#include "sim/game_entity/combat/gattling.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rules/gattling_type.h"
#include "sim/rng/sim_rng.h"

namespace {

using sim::combat::gattling::GattlingState;
using sim::combat::gattling::kRetailCycle;

class Sounds final : public sim::combat::gattling::GattlingSounds {
 public:
  std::vector<std::string> events;
  void stop_loop(std::uint64_t) override { events.push_back("stop"); }
  void report(std::uint64_t, std::string_view sound) override { events.push_back(std::string(sound)); }
};

class Reports final : public sim::combat::gattling::WeaponReports {
 public:
  std::uint32_t count = 0;
  std::uint32_t report_count(std::int32_t) const override { return count; }
};

// Three stages at 50, 100 and 150, RateUp 10, RateDown 30.
rules::gattling_type::GattlingStages three_stages() {
  rules::gattling_type::GattlingStages stages;
  stages.block[0] = 3;
  stages.block[1] = 50;
  stages.block[2] = 100;
  stages.block[3] = 150;
  stages.block[13] = 10;
  stages.block[14] = 30;
  return stages;
}

// The spin-up step (1-based) at which stage 1 is reached.
int frames_to_first_stage(std::int32_t cycle) {
  const auto stages = three_stages();
  GattlingState state;
  Sounds sounds;
  const Reports reports;
  sim::rng::SimRng rng(1);
  for (int frame = 1; frame <= 10; ++frame) {
    state.increase(stages, false, 1, cycle, reports, sounds, 1, rng);
    if (state.stage == 1) return frame;
  }
  return 0;
}

TEST(GattlingTest, TheRetailModeTestsTheStageOnTheValueBeforeTheIncrease) {
  EXPECT_EQ(frames_to_first_stage(kRetailCycle), 6);
  EXPECT_EQ(frames_to_first_stage(0), 5) << "Onyx, no cycle";
}

TEST(GattlingTest, TheSpinStopsAtTheLastThresholdOrCyclesBackToTheFirstStage) {
  const auto stages = three_stages();
  const Reports reports;
  sim::rng::SimRng rng(1);
  for (const std::int32_t cycle : {kRetailCycle, 1}) {
    GattlingState state;
    Sounds sounds;
    for (int frame = 0; frame < 15; ++frame) state.increase(stages, false, 1, cycle, reports, sounds, 1, rng);
    EXPECT_EQ(state.value, 150) << cycle;
    EXPECT_EQ(state.stage, 2) << "at most the last stage";
    sounds.events.clear();
    state.increase(stages, false, 1, cycle, reports, sounds, 1, rng);
    if (cycle == 1) {
      EXPECT_EQ(state.stage, 0);
      EXPECT_EQ(state.value, 0);
      EXPECT_EQ(sounds.events, std::vector<std::string>{"stop"});
    } else {
      EXPECT_EQ(state.stage, 2);
      EXPECT_EQ(state.value, 150) << "no longer rising";
    }
  }
}

TEST(GattlingTest, DecayLowersOneStageAStepAndARateDownOfZeroStopsAtOnce) {
  auto stages = three_stages();
  Sounds sounds;
  GattlingState state{2, 140, true};
  EXPECT_TRUE(state.update(stages, false, 3, sounds, 1)) << "the latch as it was";
  EXPECT_EQ(state.value, 50);
  EXPECT_EQ(state.stage, 1) << "below two thresholds, one stage down";
  EXPECT_FALSE(state.report_latch);
  EXPECT_EQ(sounds.events, std::vector<std::string>{"stop"});
  state.idle_decay(stages, false);
  EXPECT_EQ(state.value, 20);
  EXPECT_EQ(state.stage, 0);
  EXPECT_EQ(sounds.events.size(), 1u) << "idle decay is silent";
  stages.block[14] = 0;
  state = {1, 90, false};
  state.idle_decay(stages, false);
  EXPECT_EQ(state.value, 0);
  EXPECT_EQ(state.stage, 0);
}

TEST(GattlingTest, TheReportLoopStartsOnceAndAgainAfterAStageChange) {
  const auto stages = three_stages();
  Reports reports;
  reports.count = 3;
  sim::rng::SimRng rng(7);
  GattlingState state;
  Sounds sounds;
  const auto first = state.increase(stages, false, 1, kRetailCycle, reports, sounds, 1, rng);
  EXPECT_TRUE(first.play);
  EXPECT_EQ(first.weapon_index, 0);
  EXPECT_LT(first.report_index, 3u);
  EXPECT_TRUE(state.report_latch);
  EXPECT_FALSE(state.increase(stages, false, 1, kRetailCycle, reports, sounds, 1, rng).play) << "still looping";
  state.value = 50;
  const auto staged = state.increase(stages, false, 1, kRetailCycle, reports, sounds, 1, rng);
  EXPECT_TRUE(staged.stage_changed);
  EXPECT_TRUE(staged.play);
  EXPECT_EQ(staged.weapon_index, 2);
  EXPECT_TRUE(state.limbo(sounds, 1));
  EXPECT_EQ(state.stage, 1) << "limbo keeps the stage";
  EXPECT_FALSE(state.report_latch);
}

TEST(GattlingTest, TheLoopAddressCarriesBit61) {
  using sim::combat::gattling::gattling_loop_address;
  using sim::combat::gattling::gattling_sound_techno;
  EXPECT_EQ(gattling_loop_address(5), (std::uint64_t{1} << 61) | 5);
  EXPECT_EQ(gattling_sound_techno(gattling_loop_address(5)), std::make_pair(true, std::uint64_t{5}));
  EXPECT_EQ(gattling_sound_techno(5), std::make_pair(false, std::uint64_t{5}));
}

}  // namespace
