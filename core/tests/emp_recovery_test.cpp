// The deferred half of an EMP recovery: when the reactivation of a tank
// whose EMP ran out leaves follow-ups, the recovery waits on the follow-up
// list and finishes when that list is applied.

#include "sim/combat/emp_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quiet_emp.h"
#include "sim/combat/onyx_emp.h"
#include "sim/game_entity/emp_switch.h"
#include "tank_field_support.h"

namespace {

namespace emp_recovery = sim::combat::emp_recovery;
namespace follow_ups = sim::world::follow_ups;
namespace onyx_emp = sim::combat::onyx_emp;
using sim::world::Simulation;

constexpr std::uint64_t kVictim = 20;
constexpr std::uint64_t kSparkle = 77;

// The other kinds' effects: the kinds they were given.
class OtherKinds final : public follow_ups::FollowUpEffects {
 public:
  std::vector<follow_ups::CallFollowUpKind> kinds;
  follow_ups::ApplyResult apply(const follow_ups::CallFollowUp& follow_up) override {
    kinds.push_back(follow_up.kind);
    return {};
  }
};

// A reactivation that leaves follow-ups, a recovery queued on the list, and
// the list applied when the switch asks for it (when `applies_now`).
class Reactivating final : public quiet_emp::QuietEmp {
 public:
  Reactivating(const rules::ruleset::RuleSet& rules, bool applies_now) : rules_(rules), applies_now_(applies_now) {}
  follow_ups::CallFollowUps list;
  OtherKinds others;
  std::vector<std::string> calls;

  void apply(Simulation& world) {
    emp_recovery::RecoveryFollowUps effects(world, rules_, *this, others);
    ASSERT_TRUE(follow_ups::apply_left_call_follow_ups(world.substrate.store, list, effects));
  }

  void release_sparkle(Simulation&, std::uint64_t anim) override { calls.push_back("release " + std::to_string(anim)); }
  void run_follow_ups(Simulation& world) override {
    if (applies_now_) apply(world);
  }
  bool techno_reactivate(Simulation&, std::uint64_t id) override {
    calls.push_back("reactivate " + std::to_string(id));
    list.idle(id);
    return true;
  }
  void resume_slaves(Simulation&, std::uint64_t id) override { calls.push_back("resume " + std::to_string(id)); }
  void mission_queue_exact(Simulation&, std::uint64_t id, std::optional<std::int32_t> mission, bool forced) override {
    calls.push_back("mission " + std::to_string(id) + " " + (mission ? std::to_string(*mission) : "none") +
                    (forced ? " forced" : ""));
  }
  void queue_finish_recovery(Simulation&,
                             std::optional<sim::combat::base_defense_response::BaseDefenseResponseState> stash,
                             std::uint64_t id, std::int32_t mission, bool retire) override {
    emp_recovery::queue_finish_recovery(list, std::move(stash), id, mission, retire);
  }

 private:
  const rules::ruleset::RuleSet& rules_;
  bool applies_now_;
};

class EmpRecoveryTest : public tank_field::TankFieldTest {};

// A switched-off tank with two EMP frames left: the first frame counts
// down, the second switches it on; its reactivation leaves an idle follow-up,
// so the recovery (slaves resumed, sparkle retired, the computer house's
// Hunt) is queued behind it. It finishes in that frame when the switch's
// follow-up run applies the list, else at the list's next application; the
// idle follow-up goes to the other kinds' effects either way.
TEST_F(EmpRecoveryTest, TheQueuedRecoveryFinishesWhenTheListIsApplied) {
  const std::vector<std::string> recovered{"reactivate 20", "resume 20", "release 77", "mission 20 15"};
  for (const bool applies_now : {true, false}) {
    build({}, [](rules::ruleset::RuleSet& rules) { rules.onyx_plays = true; });
    Simulation& world = match_->world();
    auto& victim = tank(kVictim, {10, 10}, "Beta");
    victim.emp.write().remaining = 2;
    victim.deactivated.value = true;
    world.substrate.store.hold_emp_sparkle(kVictim, kSparkle);
    Reactivating emp(match_->rules(), applies_now);
    onyx_emp::WorldEmpSwitch host(world, match_->rules(), emp);

    sim::game_entity::emp_switch::tick_onyx_emp(world.substrate.store, kVictim, host);
    EXPECT_EQ(world.substrate.store.get(kVictim)->emp->remaining, 1);
    EXPECT_TRUE(emp.calls.empty());
    EXPECT_TRUE(emp.list.empty());

    sim::game_entity::emp_switch::tick_onyx_emp(world.substrate.store, kVictim, host);
    EXPECT_EQ(world.substrate.store.get(kVictim)->emp->remaining, 0);
    if (!applies_now) {
      EXPECT_EQ(emp.calls, std::vector<std::string>{"reactivate 20"});
      ASSERT_EQ(emp.list.size(), 2u);
      EXPECT_EQ(emp.list.left()[1].kind, follow_ups::CallFollowUpKind::FinishEmpRecovery);
      EXPECT_EQ(emp.list.left()[1].payload,
                follow_ups::FollowUpPayload(follow_ups::payload::EmpRecovery{kVictim, std::nullopt, 15, true}));
      EXPECT_TRUE(world.substrate.store.get(kVictim)->emp->sparkle.has_value());
      emp.apply(world);
    }
    EXPECT_EQ(emp.calls, recovered) << applies_now;
    EXPECT_TRUE(emp.list.empty());
    EXPECT_FALSE(world.substrate.store.get(kVictim)->emp->sparkle.has_value());
    EXPECT_EQ(emp.others.kinds, std::vector<follow_ups::CallFollowUpKind>{follow_ups::CallFollowUpKind::Idle});
  }
}

}  // namespace
