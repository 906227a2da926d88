// A house repairing its buildings step by step: the step's cost and
// period, the repair switch, paying, stopping at full strength or when the
// money runs short, and the repair a match's building turn runs.

#include "sim/unit_ai/building_repair.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "frame_match_support.h"
#include "live_object_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"

namespace {

namespace building_repair = sim::unit_ai::building_repair;
using rules::object_type::ObjectCategory;
using sim::entity_store::EntityCategory;

constexpr std::uint64_t kDepot = 20;

// The rules hold their fractions as raw 64-bit patterns, so a double is passed on bit for bit,
// without rounding.
util::native_x87::NativeF64Bits real(double v) {
  return util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v));
}

// A house's damaged depot (Strength 1000, Cost 1000, health 975) with
// RepairStep 10, RepairPercent 0.2 and RepairRate 0.016: 2 credits a step
// every 14 frames.
struct Repair {
  frame_match::Match m;
  sim::intern::InternedId red = m.world.interner.intern("RED");

  // The defaults give a human house enough money for the whole repair, which costs 6 credits.
  // Tests about short money pass a smaller sum.
  explicit Repair(std::int32_t credits = 100, bool human = true) {
    m.rules.general.repair_step = 10;
    m.rules.general.repair_percent = real(0.2);
    m.rules.general.repair_rate = real(0.016);
    wall_field::add_type(m.rules, ObjectCategory::Building, "DEPOT", 1000, 0).ownership.cost = 1000;
    // A failed check here is only recorded, because the ASSERT macros return from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(
        sim::house::add_house(m.world, sim::house::HouseState::fresh(red, 0, std::nullopt, human, credits, 10)));
    auto& depot = live_object::add(m.world, kDepot, EntityCategory::Structure, red);
    depot.type_ref = m.world.interner.intern("DEPOT");
    depot.health.current = 975;
    depot.position.put_world_xy({2 * 256, 2 * 256});
    depot.mission.current = 5;
    // Enters the depot in the logic list for the test that runs whole match frames. Tests that use
    // step_at call the repair directly.
    m.world.logic.join(kDepot);
  }
  const sim::entity_store::GameEntity& depot() const { return *m.world.substrate.store.get(kDepot); }
  // The building part may be absent, so its presence is checked before the flag is read, and a
  // depot without one counts as not repairing.
  bool repairing() const { return depot().building.is_present() && depot().building->repairing; }
  std::int32_t credits() const { return m.world.houses.at(red).economy.credits(); }
  // Runs one repair step as if the world had reached the given frame. The frame is set first
  // because the step reads it to decide whether its period has come round, so a test can jump
  // between frames without playing those in between.
  void step_at(std::uint32_t frame) {
    m.world.session.binary_frame = frame;
    building_repair::repair_step(m.world, m.rules, kDepot);
  }
};

TEST(BuildingRepair, TheStepCostsTheTypesShareOfItsPriceAndRunsEveryPeriod) {
  Repair r;
  const auto& type = *r.m.rules.object("DEPOT");
  // A step restores 10 of 1000 strength, a hundredth of the building. A hundredth of the price is
  // 10 credits, and 0.2 of that is 2.
  EXPECT_EQ(building_repair::repair_step_cost(r.m.rules, type), 2);
  EXPECT_EQ(building_repair::repair_period(r.m.rules), 14);
  r.m.rules.general.repair_step = 0;
  // The cost does not drop to nothing: a step size of 0 still costs 1 credit, as does a percentage
  // of 0.01, which works out at a tenth of a credit.
  EXPECT_EQ(building_repair::repair_step_cost(r.m.rules, type), 1);
  r.m.rules.general.repair_step = 10;
  r.m.rules.general.repair_percent = real(0.01);
  EXPECT_EQ(building_repair::repair_step_cost(r.m.rules, type), 1);
}

TEST(BuildingRepair, TheSwitchTogglesAndARepairingBuildingPaysUntilFull) {
  Repair r;
  EXPECT_TRUE(building_repair::wrench_admits(r.m.world, r.m.rules, kDepot, true));
  // The last argument picks the action. Here 0 turns a resting depot on, 2 leaves a repairing one
  // on, and 1 turns it off. Further down, 2 also turns a resting depot on, so it sets the state
  // rather than flipping it.
  EXPECT_TRUE(building_repair::toggle_repair(r.m.world, kDepot, 0));
  EXPECT_TRUE(r.repairing());
  EXPECT_TRUE(building_repair::toggle_repair(r.m.world, kDepot, 2));
  EXPECT_TRUE(r.repairing());
  EXPECT_TRUE(building_repair::toggle_repair(r.m.world, kDepot, 1));
  EXPECT_FALSE(r.repairing());
  // There is no building 99, and the call reports that by returning false.
  EXPECT_FALSE(building_repair::toggle_repair(r.m.world, 99, 0));

  ASSERT_TRUE(building_repair::toggle_repair(r.m.world, kDepot, 2));
  std::vector<std::int32_t> health;
  // Only the frames that are multiples of 14 step: 0, 14 and 28 bring it
  // from 975 to full, each for 2 credits.
  for (const std::uint32_t frame : {0u, 5u, 14u, 20u, 28u, 42u}) {
    r.step_at(frame);
    health.push_back(r.depot().health.current);
  }
  // The third step has only 5 points left to restore, and health stops at 1000 instead of reaching
  // 1005. That step still costs the full 2 credits, and frame 42 costs nothing because the repair
  // has ended, so 100 falls to 94.
  EXPECT_EQ(health, (std::vector<std::int32_t>{985, 985, 995, 995, 1000, 1000}));
  EXPECT_EQ(r.credits(), 94);
  EXPECT_FALSE(r.repairing());
  // At full strength the answer depends on the last argument: with true the depot is refused, with
  // false it is still admitted.
  EXPECT_FALSE(building_repair::wrench_admits(r.m.world, r.m.rules, kDepot, true));
  EXPECT_TRUE(building_repair::wrench_admits(r.m.world, r.m.rules, kDepot, false));
}

TEST(BuildingRepair, ShortMoneyStopsTheRepairUnlessTheOnyxRulesKeepAHumansWaiting) {
  struct Case {
    bool onyx;
    bool stop_on_insufficient_funds;
    bool human;
    bool still_repairing;
  };
  // Only the third case goes on waiting: it needs the onyx rules, the stop setting off and a human
  // house together. The first case shows that the stop setting has no effect without the onyx
  // rules, and the last that a house which is not human stops even with them.
  for (const Case c : {Case{false, false, true, false}, Case{true, true, true, false}, Case{true, false, true, true},
                       Case{true, false, false, false}}) {
    // One credit is less than the 2 a step costs, so the step on frame 0 cannot be paid.
    Repair r(1, c.human);
    r.m.rules.onyx_plays = c.onyx;
    r.m.rules.onyx_globals.repair_stop_on_insufficient_funds = c.stop_on_insufficient_funds;
    ASSERT_TRUE(building_repair::toggle_repair(r.m.world, kDepot, 2));
    r.step_at(0);
    // A step that cannot be paid does nothing by halves: health stays at 975 and the single credit
    // is not taken.
    EXPECT_EQ(r.depot().health.current, 975);
    EXPECT_EQ(r.credits(), 1);
    EXPECT_EQ(r.repairing(), c.still_repairing) << c.onyx << c.stop_on_insufficient_funds << c.human;
  }
}

TEST(BuildingRepair, AMatchsBuildingTurnRepairsARepairingBuilding) {
  Repair r;
  ASSERT_TRUE(building_repair::toggle_repair(r.m.world, kDepot, 2));
  // The loop ends as soon as the repair flag clears. Sixty frames leave ample room for three steps
  // 14 frames apart, and the bound keeps a repair that never finishes from hanging the test.
  for (int f = 0; f < 60 && r.repairing(); ++f) ASSERT_TRUE(r.m.frame()) << f;
  EXPECT_EQ(r.depot().health.current, 1000);
  EXPECT_EQ(r.credits(), 94);
}

TEST(BuildingRepair, TheInterfaceFiguresCountTheStepsLeftAndWhatTheMoneyCovers) {
  Repair r(5);
  // A depot that is not repairing has no figures at all, which differs from a pair of zeros.
  EXPECT_EQ(building_repair::repair_remaining(r.m.world, r.m.rules, kDepot), std::nullopt);
  ASSERT_TRUE(building_repair::toggle_repair(r.m.world, kDepot, 2));
  // 25 short: 3 steps of 2 credits, the first in 9 frames at frame 5.
  r.m.world.session.binary_frame = 5;
  EXPECT_EQ(building_repair::repair_remaining(r.m.world, r.m.rules, kDepot), (std::pair{9 + 2 * 14, 6}));
  r.m.world.session.binary_frame = 14;
  // Frame 14 is itself a step frame, so the first step needs no wait and only two periods remain.
  // The cost stays at 6 although the house has 5 credits: it is the price of finishing, not cut
  // down to the money at hand.
  EXPECT_EQ(building_repair::repair_remaining(r.m.world, r.m.rules, kDepot), (std::pair{2 * 14, 6}));

  // Three more damaged depots with 5 credits: the first two fit, the third
  // does not; with the first depot repairing only one fits.
  for (const std::uint64_t id : {21u, 22u, 23u}) {
    auto& depot = live_object::add(r.m.world, id, EntityCategory::Structure, r.red);
    depot.type_ref = r.m.world.interner.intern("DEPOT");
    depot.health.current = 500;
  }
  ASSERT_TRUE(building_repair::toggle_repair(r.m.world, kDepot, 1));
  // Each depot is counted at one step of 2 credits: two make 4, and a third would make 6 against
  // the 5 available.
  EXPECT_EQ(building_repair::buildings_wanting_repair(r.m.world, r.m.rules, r.red),
            (std::vector<std::uint64_t>{kDepot, 21}));
  ASSERT_TRUE(building_repair::toggle_repair(r.m.world, kDepot, 2));
  // With this mission depot 21 is passed over, so the one free place goes to 22. The running
  // repair of the first depot takes 2 of the 5 credits, which is one step and not the 6 its whole
  // repair would cost.
  r.m.world.substrate.store.get_mut(21)->mission.current = 19;
  EXPECT_EQ(building_repair::buildings_wanting_repair(r.m.world, r.m.rules, r.red), (std::vector<std::uint64_t>{22}));
}

}  // namespace
