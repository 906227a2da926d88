/*
 * Runs the periodic search for a target on the tank field and reads its effects from the scanner,
 * its passive-scan row, the victim's estimated health and the scenario's random generator. A test
 * builds a match, places the scanner and its enemies, sets mission, frame or flags, and only then
 * scans. Random draws are predicted on a copy of the generator taken before the call, so a missing
 * or extra draw shows up as a different state.
 */
#include "sim/object_pass/techno_ai/target_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/object_pass/techno_ai/passive_scan.h"
#include "tank_field_support.h"

namespace {

using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TargetKind;
using tank_field::kScanner;
namespace ts = sim::world::techno_ai::target_scan;
namespace ps = sim::world::techno_ai::passive_scan;

class TargetScanTest : public tank_field::TankFieldTest {
 protected:
  sim::world::Simulation& world() { return match_->world(); }
  const sim::entity_store::GameEntity& scanner() { return *world().substrate.store.get(kScanner); }
  std::int32_t estimate(std::uint64_t id) { return world().substrate.store.estimated_health(id)->value; }
};

TEST_F(TargetScanTest, ScanRestartsTheTimerWithOneDrawAndTakesTheThreat) {
  // Mission 11 takes the guard-area delay and mission 5 the normal one. Each pass builds a new
  // match, so the same ids can be placed again.
  for (const std::int32_t mission : {5, 11}) {
    SCOPED_TRACE(mission);
    build();
    tank(kScanner, {10, 10}, "Alpha").mission.current = mission;
    tank(10, {10, 8}, "Beta");
    world().session.binary_frame = 40;
    // This must be a copy: drawing from the real generator here would shift the state the scan
    // starts from.
    auto expected_rng = world().scenario_rng;
    const std::int32_t r = expected_rng.next_range_i32_inclusive(0, 2);
    const std::int32_t before = estimate(10);

    ASSERT_TRUE(ts::scan(world(), kScanner, *rules_, {}));
    EXPECT_EQ(scanner().attack_target.target, TargetKind{EntityTarget{10}});
    const auto row = world().substrate.store.passive_scan(kScanner);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->last_scan_frame, 40u);
    const std::int32_t delay =
        mission == 11 ? rules_->general.guard_area_targeting_delay : rules_->general.normal_targeting_delay;
    // The timer starts at the current frame, 40, and runs for the mission's delay plus the draw of
    // 0, 1 or 2.
    EXPECT_EQ(row->timer, sim::timer::CdTimer::started(40, delay + r));
    EXPECT_TRUE(world().scenario_rng.same_state_as(expected_rng));
    // The cannon's 50 against full verses.
    EXPECT_EQ(estimate(10), before - 50);
  }
}

TEST_F(TargetScanTest, NothingFoundStillDrawsAndAnswersFalse) {
  build();
  tank(kScanner, {10, 10}, "Alpha");
  auto expected_rng = world().scenario_rng;
  // The value is dropped; only the advance of the generator counts, since a scan that finds
  // nothing must use up the same single draw.
  expected_rng.next_range_i32_inclusive(0, 2);
  EXPECT_FALSE(ts::scan(world(), kScanner, *rules_, {}));
  EXPECT_TRUE(world().scenario_rng.same_state_as(expected_rng));
  EXPECT_FALSE(ts::scan(world(), 99, *rules_, {}));
}

TEST_F(TargetScanTest, DistributedFireTakesItsOwnChoiceAndNeverDebits) {
  build({}, [](rules::ruleset::RuleSet& rules) { rules.objects[0].combat.distributed_fire = true; });
  tank(kScanner, {10, 10}, "Alpha");
  tank(10, {10, 8}, "Beta");
  const std::int32_t before = estimate(10);
  EXPECT_TRUE(ts::scan(world(), kScanner, *rules_, {}));
  EXPECT_EQ(scanner().attack_target.target, TargetKind{EntityTarget{10}});
  EXPECT_EQ(scanner().distributed_fire_candidates().size(), 1u);
  // An ordinary scan takes the cannon's 50 off the victim's estimate, whereas this path leaves it
  // untouched.
  EXPECT_EQ(estimate(10), before);
}

TEST_F(TargetScanTest, PassivelyAcquiredTargetOutOfRangeIsReplaced) {
  build();
  tank(kScanner, {10, 10}, "Alpha").attack_target.target = EntityTarget{10};
  // Eight cells are 2048 leptons, beyond the cannon's 1280, while the tank at two cells is 512
  // away and in range. Whether the far target is given up depends on the acquired flag alone.
  tank(10, {10, 2}, "Beta");
  tank(11, {10, 8}, "Beta");
  world().substrate.store.passive_scan_mut(kScanner)->acquired = true;
  EXPECT_TRUE(ts::scan(world(), kScanner, *rules_, {}));
  EXPECT_EQ(scanner().attack_target.target, TargetKind{EntityTarget{11}});

  // Acquired otherwise, the far target is kept.
  world().substrate.store.get_mut(kScanner)->attack_target.target = EntityTarget{10};
  world().substrate.store.passive_scan_mut(kScanner)->acquired = false;
  EXPECT_TRUE(ts::scan(world(), kScanner, *rules_, {}));
  EXPECT_EQ(scanner().attack_target.target, TargetKind{EntityTarget{10}});
}

TEST_F(TargetScanTest, WhoMayAcquire) {
  struct Case {
    const char* name;
    std::function<void(rules::ruleset::RuleSet&)> edit;
    bool may;
  };
  const std::vector<Case> cases = {
      {"an armed tank", {}, true},
      {"a type that may not passively acquire",
       [](rules::ruleset::RuleSet& r) { r.objects[0].combat.can_passive_aquire = false; }, false},
      {"an unarmed tank", [](rules::ruleset::RuleSet& r) { r.objects[0].weapon_names[0].reset(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case has an empty edit, which build skips, so it shows the unchanged tank as the
    // baseline for the two refusals.
    build({}, c.edit);
    tank(kScanner, {10, 10}, "Alpha");
    EXPECT_EQ(ts::can_acquire_target(world(), *rules_, kScanner), c.may);
  }
  // An id with no entity behind it gives false instead of stopping.
  EXPECT_FALSE(ts::can_acquire_target(world(), *rules_, 99));
}

TEST_F(TargetScanTest, PassiveScanMarksANewTargetAcquired) {
  build({}, [](rules::ruleset::RuleSet& r) { r.objects[0].combat.opportunity_fire = true; });
  tank(kScanner, {10, 10}, "Alpha").mission.current = 5;
  tank(10, {10, 8}, "Beta");
  world().session.binary_frame = 100;
  // The step does the scan itself and then marks the row, because the scanner had no target before
  // and now has one.
  ps::passive_acquire_step(world(), kScanner, *rules_);
  EXPECT_EQ(scanner().attack_target.target, TargetKind{EntityTarget{10}});
  EXPECT_TRUE(world().substrate.store.passive_scan(kScanner)->acquired);

  // The same target again is no new acquisition.
  world().substrate.store.passive_scan_mut(kScanner)->acquired = false;
  // The flag was cleared by hand, so it could be true afterwards only if this call had set it. The
  // call still answers true, as a target is held.
  EXPECT_TRUE(ps::passive_target_acquire(world(), kScanner, *rules_));
  EXPECT_FALSE(world().substrate.store.passive_scan(kScanner)->acquired);

  // Area guard is not a passive mission.
  world().substrate.store.get_mut(kScanner)->mission.current = 11;
  EXPECT_FALSE(ps::passive_block_acts(world(), *rules_, kScanner));
}

}  // namespace
