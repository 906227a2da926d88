/*
 * Checks a house's power account: output, drain, low power, blackout, radar, batteries and the
 * state hash. The tests build plain building records and pass them with rules and a frame number
 * to the assessment functions, so no world is needed. An assessment does its work when its account
 * is dirty and returns whether it did, which is why many tests call it twice. Power comes first
 * and leaves the radar dirty, because radar availability depends on low power.
 */
#include "sim/house/power_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/state_hasher.h"

namespace {

using namespace sim::house::power_system;

// Positive power is output and negative power is drain. With the default health equal to strength,
// the building counts in full; plant(200, 333) gives 200 * 333 / 1000 = 66.6, cut to 66.
PowerBuilding plant(std::int32_t power, std::int32_t health = 1000, std::int32_t strength = 1000) {
  PowerBuilding b;
  b.qualifies = true;
  b.power = power;
  b.health = health;
  b.strength = strength;
  return b;
}

struct PowerCase {
  const char* name;
  std::vector<PowerBuilding> buildings;
  PowerRules rules;
  std::int32_t aux_power;
  std::int32_t output;
  std::int32_t drain;
  bool low;
};

TEST(HousePowerTest, OutputDrainAndLowPower) {
  PowerBuilding absorber = plant(150);
  // Each passenger adds the extra output once: 150 + 3 * 100 = 450.
  absorber.extra_output = 100;
  absorber.absorbs_passengers = true;
  absorber.passengers = 3;
  PowerBuilding offline = plant(300);
  offline.qualifies = false;
  // A building being warped out drops its drain as well as its output, so these 40 are not
  // charged.
  PowerBuilding warped = plant(-40);
  warped.being_warped_out = true;
  PowerBuilding upgraded = plant(-20);
  // Upgrades are sorted by their own sign, not netted against the building: 50 goes to output,
  // while 20 + 15 = 35 goes to drain.
  upgraded.upgrade_powers = {50, -15};
  PowerBuilding charged = plant(-10);
  charged.supercharged = true;
  // The extra drain is charged on top of the building's own while it is supercharged: 10 + 25 =
  // 35.
  charged.extra_drain = 25;
  PowerBuilding under_emp = plant(100);
  under_emp.emp_remaining = 5;
  const PowerRules onyx{.onyx_form = true};
  // Low power needs drain strictly above output, so 100 against 100 and 0 against 0 are both fine.
  // A negative aux power becomes drain, and it counts just in onyx form.
  const std::vector<PowerCase> cases = {
      {"no buildings", {}, {}, 0, 0, 0, false},
      {"onyx negative aux power drains", {}, onyx, -50, 0, 50, true},
      {"aux power outside onyx is ignored", {}, {}, -50, 0, 0, false},
      {"health scales and truncates", {plant(200, 333)}, {}, 0, 66, 0, false},
      {"passengers add extra output", {absorber}, {}, 0, 450, 0, false},
      {"drain equal to output is not low", {plant(100), plant(-100)}, {}, 0, 100, 100, false},
      {"drain above output is low", {plant(100), plant(-101)}, {}, 0, 100, 101, true},
      {"offline and warped out count nothing", {offline, warped}, {}, 0, 0, 0, false},
      {"upgrades add output and drain", {upgraded}, {}, 0, 50, 35, false},
      {"supercharge adds extra drain", {charged}, {}, 0, 0, 35, true},
      {"emp stops output in onyx form", {under_emp}, onyx, 0, 0, 0, false},
      {"emp is ignored outside onyx", {under_emp}, {}, 0, 100, 0, false},
  };
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(c.name);
    PowerState state;
    state.onyx.aux_power = c.aux_power;
    // A new state starts dirty, so the first call must recompute. It clears the power flag but
    // leaves the radar flag for the radar assessment.
    ASSERT_TRUE(assess_house_power(state, c.buildings, c.rules, 10));
    EXPECT_EQ(state.total_output, c.output);
    EXPECT_EQ(state.total_drain, c.drain);
    EXPECT_EQ(state.low_power(), c.low);
    EXPECT_FALSE(state.power_dirty);
    EXPECT_TRUE(state.radar_dirty);
    EXPECT_FALSE(assess_house_power(state, c.buildings, c.rules, 11)) << "clean accounts are not recomputed";
  }
}

// A drained plant outside onyx form, or without a local drainer, silences the whole house,
// including the healthy plant of 100. A local drainer takes a share instead: amount 0 takes all
// 200, amount 50 caps the loss at 50 (300 - 50 = 250), and amount -30 raises a loss of 20 to 30
// (120 - 30 = 90).
TEST(HousePowerTest, DrainedPlants) {
  struct Case {
    const char* name;
    bool onyx;
    std::int32_t plant_power;
    DrainFacts drain;
    std::int32_t output;
    bool source_drained;
  };
  const std::vector<Case> cases = {
      {"outside onyx the whole house loses output", false, 200, {}, 0, true},
      {"onyx without local drain", true, 200, {}, 0, true},
      {"local drain of amount 0 takes the plant's share", true, 200, {.drainer_local = true}, 100, false},
      {"local drain of 50 takes at most 50", true, 200, {.drainer_local = true, .drainer_amount = 50}, 250, false},
      {"local drain of -30 takes at least 30", true, 20, {.drainer_local = true, .drainer_amount = -30}, 90, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PowerBuilding drained = plant(c.plant_power);
    // Even a default DrainFacts marks the plant as drained; the other plant never gets one and
    // stays undrained.
    drained.drained = c.drain;
    const std::vector<PowerBuilding> list = {plant(100), drained};
    PowerState state;
    assess_house_power(state, list, PowerRules{.onyx_form = c.onyx}, 0);
    EXPECT_EQ(state.total_output, c.output);
    EXPECT_EQ(state.has_drained_power_source, c.source_drained);
  }
}

// The timer covers 100 to 110. At 105 the account is clean and the blackout still runs, so nothing
// happens; at 109 the last remaining frame counts as over and forces a recompute although nobody
// marked the account dirty.
TEST(HousePowerTest, BlackoutEndsOneFrameEarlyWithAReassessment) {
  PowerState state;
  state.blackout_timer = sim::timer::CdTimer::started(100, 10);
  const std::vector<PowerBuilding> list = {plant(100), plant(-50)};
  ASSERT_TRUE(assess_house_power(state, list, {}, 100));
  EXPECT_EQ(state.total_output, 0);
  EXPECT_TRUE(state.low_power());
  EXPECT_FALSE(assess_house_power(state, list, {}, 105));
  // One frame left: the blackout is over and power is recomputed.
  ASSERT_TRUE(assess_house_power(state, list, {}, 109));
  EXPECT_EQ(state.blackout_remaining(109), 0);
  EXPECT_EQ(state.total_output, 100);
  EXPECT_FALSE(state.low_power());
}

TEST(HousePowerTest, Radar) {
  PowerBuilding radar = plant(0);
  radar.radar = true;
  radar.owned_by_house = true;
  PowerBuilding selling = radar;
  selling.selling = true;
  PowerBuilding jammed = radar;
  jammed.jammed = true;
  PowerBuilding warping = radar;
  warping.being_warped_out = true;
  struct Case {
    const char* name;
    std::vector<PowerBuilding> buildings;
    bool onyx;
    bool free_radar;
    bool low_power;
    std::int32_t batteries;
    bool available;
  };
  // Order matters in this table. A jammed radar in onyx form lets the search go on to the next
  // one, but a first radar that is warping out ends it, even with a working radar behind it.
  const std::vector<Case> cases = {
      {"a radar building", {radar}, false, false, false, 0, true},
      {"no radar building", {plant(100)}, false, false, false, 0, false},
      {"free radar in low power", {}, false, true, true, 0, true},
      {"low power switches radar off", {radar}, false, false, true, 0, false},
      {"an onyx battery keeps radar in low power", {radar}, true, false, true, 1, true},
      {"a selling radar gives none", {selling}, false, false, false, 0, false},
      {"a jammed onyx radar is passed over", {jammed, radar}, true, false, false, 0, true},
      {"the first radar warping out decides", {warping, radar}, false, false, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PowerState state;
    state.power_dirty = false;
    // The flag is set by hand and the totals are left alone, so the result shows that radar
    // follows is_low_power.
    state.is_low_power = c.low_power;
    state.onyx.battery_count = c.batteries;
    ASSERT_TRUE(assess_house_radar_projection(state, c.buildings, PowerRules{.onyx_form = c.onyx}, c.free_radar, 0));
    EXPECT_EQ(state.radar_available, c.available);
    // The first call cleared the radar flag, so the second has nothing to do.
    EXPECT_FALSE(assess_house_radar_projection(state, c.buildings, {}, c.free_radar, 0));
  }
  PowerState outage;
  outage.radar_outage_timer = sim::timer::CdTimer::started(0, 50);
  assess_house_radar_projection(outage, std::vector<PowerBuilding>{radar}, {}, true, 10);
  EXPECT_FALSE(outage.radar_available) << "an outage beats free radar";
}

// Activation adds up: aux power is -40 + 25 = -15, and the list is A, B, A, A. Deactivating takes
// -40 back out, which gives 25, and removes one entry per name, the earliest A. C is not in the
// list and is ignored.
TEST(HousePowerTest, BatteriesAndPoweredBuildings) {
  PowerState state;
  state.power_dirty = false;
  const std::vector<std::string> keep = {"A", "B", "A"};
  state.activate_battery(-40, keep, {});
  state.activate_battery(25, std::vector<std::string>{"A"}, {});
  EXPECT_TRUE(state.power_dirty);
  state.deactivate_battery(-40, std::vector<std::string>{"A", "C"}, {});
  EXPECT_EQ(state.onyx.aux_power, 25);
  EXPECT_EQ(state.onyx.battery_count, 1);
  EXPECT_EQ(state.onyx.keep_online, (std::vector<std::string>{"B", "A", "A"}));

  PowerState short_power;
  short_power.total_output = 10;
  short_power.total_drain = 20;
  // With drain above output the last argument alone decides the answer. A building without any
  // account counts as powered.
  EXPECT_FALSE(is_building_powered(&short_power, true, true));
  EXPECT_TRUE(is_building_powered(&short_power, true, false));
  EXPECT_TRUE(is_building_powered(nullptr, true, true));
}

std::uint64_t hash_of(const PowerStates& states) {
  util::state_hasher::StateHasher h;
  states.hash_state(h);
  return h.finish();
}

// The low-power flag stays out of the hash because it can be worked out from the totals. Any other
// field tried here must change the hash, or two differing games could compare equal.
TEST(HousePowerTest, HashFoldsOnlyWhatDiffersFromTheDefaults) {
  PowerStates a;
  EXPECT_EQ(hash_of(a), hash_of(PowerStates{}));
  a.house_mut(sim::intern::InternedId{3});
  PowerStates b = a;
  EXPECT_EQ(hash_of(a), hash_of(b));
  b.house_mut(sim::intern::InternedId{3}).is_low_power = true;
  EXPECT_EQ(hash_of(a), hash_of(b)) << "low power follows from the totals";
  // The unary plus turns each lambda into a plain function pointer, so the list has a single
  // element type to loop over.
  for (auto change :
       {+[](PowerState& s) { s.radar_outage_timer.duration = 1; },
        +[](PowerState& s) { s.onyx.keep_online.push_back("A"); }, +[](PowerState& s) { s.surplus_drain = 4; },
        +[](PowerState& s) { s.has_drained_power_source = true; }, +[](PowerState& s) { s.total_drain = 1; }}) {
    PowerStates c = a;
    change(c.house_mut(sim::intern::InternedId{3}));
    EXPECT_NE(hash_of(a), hash_of(c));
  }
}

}  // namespace
