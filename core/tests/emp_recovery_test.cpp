// The EMP's follow-ups: when the reactivation of a tank whose EMP ran out
// leaves follow-ups, the recovery waits on the follow-up list and finishes
// when that list is applied; a building whose EMP ran out while it was
// switched off is queued for reactivation and its owner for a technology
// recheck in its turn.

#include "sim/combat/emp_recovery.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "live_object_support.h"
#include "quiet_emp.h"
#include "sim/combat/onyx_emp.h"
#include "sim/game_entity/emp_switch.h"
#include "sim/house/houses.h"
#include "sim/match/match.h"
#include "sim/roles/missions.h"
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

class EmpRecoveryTest : public tank_field::TankFieldTest {
 protected:
  sim::house::HouseState& house(std::string_view name) {
    Simulation& world = match_->world();
    auto added = sim::house::add_house(
        world, sim::house::HouseState::fresh(world.interner.intern(name), 0, std::nullopt, false, 0, 1));
    EXPECT_TRUE(added) << added.error().message();
    (*added)->tech_recheck = false;
    return **added;
  }
};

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

// The reactivation is the neighbours' (what it leaves is applied next), the
// technology recheck sets the flag of a house that exists, and the other
// kinds go on to the rest.
TEST_F(EmpRecoveryTest, TheReactivationAndTheRecheckAreAppliedHere) {
  build({}, [](rules::ruleset::RuleSet& rules) { rules.onyx_plays = true; });
  Simulation& world = match_->world();
  tank(kVictim, {10, 10}, "Beta");
  const sim::house::HouseState& beta = house("Beta");
  Reactivating emp(match_->rules(), false);
  emp_recovery::queue_reactivate(emp.list, kVictim);
  emp_recovery::queue_tech_recheck(emp.list, world.interner.intern("Nobody"));
  emp_recovery::queue_tech_recheck(emp.list, beta.name);
  emp.list.push({follow_ups::CallFollowUpKind::Scatter, follow_ups::payload::Object{kVictim}});
  emp.apply(world);
  EXPECT_EQ(emp.calls, std::vector<std::string>{"reactivate 20"});
  EXPECT_TRUE(beta.tech_recheck);
  EXPECT_EQ(emp.others.kinds, (std::vector<follow_ups::CallFollowUpKind>{follow_ups::CallFollowUpKind::Idle,
                                                                         follow_ups::CallFollowUpKind::Scatter}));
}

// A building's turn in the match: only a switched-off building whose EMP
// frames are used up, with Onyx in play, has its owner's technology
// rechecked (the reactivation queued with it is the Onyx features', which
// do nothing yet).
TEST_F(EmpRecoveryTest, ABuildingsTurnRechecksItsOwnerOnceItsEmpIsOver) {
  struct Case {
    std::string_view name;
    bool onyx;
    bool structure;
    bool deactivated;
    std::int32_t remaining;
    bool rechecked;
  };
  const std::vector<Case> cases{
      {"switched off, frames used up", true, true, true, 0, true},
      {"frames left", true, true, true, 5, false},
      {"not switched off", true, true, false, 0, false},
      {"a tank", true, false, true, 0, false},
      {"without Onyx", false, true, true, 0, false},
  };
  for (const Case& c : cases) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = c.onyx;
      wall_field::add_type(rules, rules::object_type::ObjectCategory::Building, "PLANT", 500, 0);
    });
    Simulation& world = match_->world();
    const sim::house::HouseState& beta = house("Beta");
    sim::entity_store::GameEntity* e = nullptr;
    if (c.structure) {
      e = &live_object::add(world, kVictim, sim::entity_store::EntityCategory::Structure, beta.name);
      e->type_ref = world.interner.intern("PLANT");
      e->health.current = 500;
      e->position.put_world_xy(wall_field::in_cell({10, 10}));
      e->mission.current = 5;
      e->mission_leaf = sim::mission::leaf::BuildingMissionLeaf{};
      e->building.write() = sim::game_entity::BuildingPart::for_structure();
    } else {
      e = &tank(kVictim, {10, 10}, "Beta");
    }
    e->deactivated.value = c.deactivated;
    if (c.remaining != 0) e->emp.write().remaining = c.remaining;
    world.logic.join(kVictim);
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    auto visited = match_->frame_roles().missions->ai_visit(world, inputs, kVictim);
    ASSERT_TRUE(visited) << c.name << ": " << visited.error().message();
    EXPECT_EQ(beta.tech_recheck, c.rechecked) << c.name;
    EXPECT_EQ(world.substrate.store.get(kVictim)->deactivated.value, c.deactivated) << c.name;
  }
}

}  // namespace
