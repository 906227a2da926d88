// The Onyx EMP warhead on the tank field: who a detonation switches off,
// the count-down of the AI turns that brings it back, and a fight under
// EMP shots that hashes the same at every worker count.

#include "sim/combat/onyx_emp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "forced_workers.h"
#include "quiet_emp.h"
#include "shell_landing.h"
#include "sim/combat/damage_area.h"
#include "sim/combat/detonation.h"
#include "sim/combat/receiver_run.h"
#include "sim/projectile/store.h"
#include "sim/superweapon/invulnerability.h"
#include "sim/unit_ai/common_steps.h"
#include "tank_field_support.h"

namespace {

namespace projectile = sim::projectile;
namespace detonation = sim::combat::detonation;
namespace onyx_emp = sim::combat::onyx_emp;
using sim::world::Simulation;

constexpr std::uint64_t kShot = 90;
constexpr std::uint64_t kFirer = 5;
constexpr std::uint64_t kVictim = 20;
constexpr std::uint64_t kImmune = 21;
constexpr std::uint64_t kFar = 22;
constexpr std::uint64_t kSparkle = 77;

using tank_field::centre;

// Records the calls that matter here as "name(arguments)".
class RecordingEmp final : public quiet_emp::QuietEmp {
 public:
  std::vector<std::string> calls;

  void raise_event(Simulation&, std::uint64_t id, std::int32_t event, std::optional<std::uint64_t> source) override {
    calls.push_back("event(" + std::to_string(id) + "," + std::to_string(event) + "," +
                    (source ? std::to_string(*source) : "none") + ")");
  }
  void destroy(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t id) override {
    calls.push_back("destroy(" + std::to_string(id) + ")");
  }
  std::optional<std::uint64_t> spawn_sparkle(Simulation& world, std::uint64_t owner, sim::intern::InternedId anim,
                                             onyx_emp::SparklePlace) override {
    calls.push_back("sparkle(" + std::to_string(owner) + "," + std::string(world.interner.name(anim)) + ")");
    return kSparkle;
  }
  void release_sparkle(Simulation&, std::uint64_t anim) override {
    calls.push_back("release(" + std::to_string(anim) + ")");
  }
  void deactivate_with_reselection(Simulation&, std::uint64_t id) override {
    calls.push_back("switch_off(" + std::to_string(id) + ")");
  }
  void mission_queue_exact(Simulation&, std::uint64_t id, std::optional<std::int32_t> mission, bool forced) override {
    calls.push_back("mission(" + std::to_string(id) + "," + (mission ? std::to_string(*mission) : "none") +
                    (forced ? ",forced)" : ")"));
  }
};

class Neighbours final : public sim::combat::damage_area::AreaDamageNeighbours {
 public:
  explicit Neighbours(onyx_emp::EmpNeighbours& emp) : emp_(emp) {}
  bool allied(const Simulation&, sim::intern::InternedId a, sim::intern::InternedId b) override { return a == b; }
  void queue_deletion(Simulation&, std::uint8_t, std::uint64_t) override {}
  onyx_emp::EmpNeighbours* onyx_emp() override { return &emp_; }

 private:
  onyx_emp::EmpNeighbours& emp_;
};

class OnyxEmpTest : public tank_field::TankFieldTest {
 protected:
  // The cannon's warhead carries EMP frames over one cell; the tanks take
  // EMP, the "SHIELDED" type is immune to it.
  struct Emp {
    std::int32_t duration = 0;
    std::int32_t cap = -1;
    std::optional<bool> affects_owner{};
    std::int32_t threshold = -1;
  };
  void build_emp(Emp emp) {
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules.onyx_plays = true;
      for (auto& w : rules.warheads) {
        if (w.name != "AP") continue;
        w.cell_spread = tank_field::real(1.0);
        auto& onyx = w.onyx_combat_rules.emplace();
        onyx.duration = emp.duration;
        onyx.cap = emp.cap;
        onyx.affects_owner = emp.affects_owner;
        onyx.sparkles = "Zap";
      }
      for (auto& t : rules.objects) {
        if (t.id == "TANK") t.bound.emp.emplace().threshold = emp.threshold;
      }
      auto& added = wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "SHIELDED", 300, 8);
      added.bound.emp.emplace().immune = true;
    });
  }
  void build_emp(std::int32_t duration) { build_emp(Emp{.duration = duration}); }

  const sim::entity_store::GameEntity& get(std::uint64_t id) { return *match_->world().substrate.store.get(id); }

  void detonate_at_victim(Neighbours& neighbours) {
    shell_landing::land(match_->world(), match_->rules(),
                        {.id = kShot, .source = kFirer, .target = kVictim, .x = centre(10), .y = centre(10)},
                        neighbours);
  }
};

// The pulse switches off the tank in reach, not the one two cells off nor
// the immune one; the AI turns count it down and bring it back.
TEST_F(OnyxEmpTest, APulseSwitchesOffWhatItReachesUntilTheFramesRunOut) {
  build_emp(3);
  tank(kFirer, {3, 3}, "Alpha");
  tank(kVictim, {10, 10}, "Beta").mission.current = 5;
  tank(kImmune, {11, 10}, "Beta").type_ref = match_->world().interner.intern("SHIELDED");
  tank(kFar, {12, 10}, "Beta");
  RecordingEmp emp;
  Neighbours neighbours(emp);
  detonate_at_victim(neighbours);

  EXPECT_EQ(get(kVictim).emp->remaining, 3);
  EXPECT_EQ(get(kVictim).emp->last_mission, 5);
  EXPECT_EQ(get(kVictim).emp->sparkle, kSparkle);
  EXPECT_EQ(get(kImmune).emp->remaining, 0);
  EXPECT_EQ(get(kFar).emp->remaining, 0);
  EXPECT_EQ(emp.calls,
            (std::vector<std::string>{"switch_off(20)", "event(20,63,5)", "event(20,62,none)", "sparkle(20,ZAP)"}));

  emp.calls.clear();
  sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
  for (const std::int32_t left : {2, 1}) {
    sim::unit_ai::techno_common_post(match_->world(), inputs, kVictim, &emp);
    EXPECT_EQ(get(kVictim).emp->remaining, left);
  }
  EXPECT_TRUE(emp.calls.empty());
  sim::unit_ai::techno_common_post(match_->world(), inputs, kVictim, &emp);
  EXPECT_EQ(get(kVictim).emp->remaining, 0);
  EXPECT_FALSE(get(kVictim).emp->sparkle.has_value());
  // A computer house's tank hunts again.
  EXPECT_EQ(emp.calls, (std::vector<std::string>{"release(77)", "mission(20,15)"}));
}

// What one pulse does to a tank by the frames it has left, the cap, the
// firer's house and the type's threshold. A changed count shows the
// warhead's sparkle on a tank that holds none.
TEST_F(OnyxEmpTest, OnePulseByFramesCapHouseAndThreshold) {
  using Calls = std::vector<std::string>;
  const Calls switched_off{"switch_off(20)", "event(20,63,5)", "event(20,62,none)"};
  struct Case {
    std::string_view name;
    Emp emp;
    std::int32_t before;
    std::string_view firer_house;
    std::int32_t after;
    Calls calls;
  };
  const std::vector<Case> cases{
      {"a longer pulse keeps the frames left", {.duration = 50}, 80, "Alpha", 80, {}},
      {"cap 0 adds up", {.duration = 50, .cap = 0}, 80, "Alpha", 130, {"sparkle(20,ZAP)"}},
      {"a cap above the frames left stops there", {.duration = 50, .cap = 100}, 80, "Alpha", 100, {"sparkle(20,ZAP)"}},
      {"a negative pulse ends the EMP",
       {.duration = -30},
       20,
       "Alpha",
       0,
       {"mission(20,15)", "event(20,65,5)", "event(20,64,none)"}},
      {"the owner's own pulse, allies allowed", {.duration = 50}, 0, "Beta", 50, {}},
      {"the owner's own pulse, owner excluded", {.duration = 50, .affects_owner = false}, 0, "Beta", 0, {}},
      {"past the threshold the tank is destroyed", {.duration = 50, .threshold = 10}, 0, "Alpha", 50, {}},
  };
  for (const Case& c : cases) {
    build_emp(c.emp);
    tank(kFirer, {3, 3}, c.firer_house);
    tank(kVictim, {10, 10}, "Beta").mission.current = 5;
    if (c.before != 0) match_->world().substrate.store.get_mut(kVictim)->emp.write().remaining = c.before;
    RecordingEmp emp;
    Neighbours neighbours(emp);
    detonate_at_victim(neighbours);
    EXPECT_EQ(get(kVictim).emp->remaining, c.after) << c.name;
    Calls expected = c.calls;
    if (c.before == 0 && c.after > 0) {
      expected = switched_off;
      expected.push_back(c.emp.threshold > 0 ? "destroy(20)" : "sparkle(20,ZAP)");
    }
    EXPECT_EQ(emp.calls, expected) << c.name;
  }
}

// An Alpha tank keeps shooting EMP shells at a Beta tank: each shot brings
// the victim's frames back up, its AI turns count them down, a bystander is
// untouched, and the frames hash the same at every worker count.
class OnyxEmpFightTest : public OnyxEmpTest {
 protected:
  // A guarding tank in the playfield that takes its AI turns.
  sim::entity_store::GameEntity& fighter(std::uint64_t id, tank_field::Cell at, std::string_view owner) {
    auto& e = tank(id, at, owner);
    e.mission.current = 5;
    e.in_playfield.value = true;
    match_->world().logic.join(id);
    return e;
  }

  // `least` is the fewest frames left seen while under EMP: the AI turns
  // count them down between the shots.
  std::vector<std::uint64_t> fight(std::size_t workers, std::int32_t* most_frames, std::int32_t* least) {
    build_emp(40);
    const ForcedWorkers use(workers);
    match_->world().native_unique_ids.emplace();
    fighter(kFirer, {10, 7}, "Alpha").attack_target.target = sim::combat::attack_target::EntityTarget{kVictim};
    fighter(kVictim, {10, 10}, "Beta");
    fighter(kFar, {14, 10}, "Beta");
    std::vector<std::uint64_t> hashes;
    *most_frames = 0;
    *least = 40;
    for (std::uint32_t i = 0; i < 90; ++i) {
      auto advanced = match_->world().advance_app_frame({}, match_->rules(), 0, false, {});
      EXPECT_TRUE(advanced) << advanced.error().message();
      hashes.push_back(match_->world().state_hash());
      if (const auto* victim = match_->world().substrate.store.get(kVictim)) {
        *most_frames = std::max(*most_frames, victim->emp->remaining);
        if (victim->emp->remaining > 0) *least = std::min(*least, victim->emp->remaining);
      }
      EXPECT_EQ(get(kFar).emp->remaining, 0);
    }
    return hashes;
  }
};

TEST_F(OnyxEmpFightTest, TheSameAtEveryWorkerCount) {
  std::int32_t most = 0;
  std::int32_t least = 0;
  const std::vector<std::uint64_t> serial = fight(0, &most, &least);
  EXPECT_EQ(most, 40);
  EXPECT_LT(least, 40);
  EXPECT_EQ(fight(1, &most, &least), serial);
  EXPECT_EQ(fight(3, &most, &least), serial);
}

// The same fight with the victim under the iron curtain: every pulse that
// reaches it skips it (without the curtain it is switched off for 40 frames,
// above).
TEST_F(OnyxEmpFightTest, ACurtainedTankIsNotSwitchedOff) {
  build_emp(40);
  match_->world().native_unique_ids.emplace();
  fighter(kFirer, {10, 7}, "Alpha").attack_target.target = sim::combat::attack_target::EntityTarget{kVictim};
  sim::superweapon::invulnerability::InvulnerabilityState curtain;
  curtain.timer = sim::timer::CdTimer::started(0, 100000);
  fighter(kVictim, {10, 10}, "Beta").invulnerability = curtain;
  std::int32_t most = 0;
  for (std::uint32_t i = 0; i < 60; ++i) {
    auto advanced = match_->world().advance_app_frame({}, match_->rules(), 0, false, {});
    ASSERT_TRUE(advanced) << advanced.error().message();
    most = std::max(most, get(kVictim).emp->remaining);
  }
  EXPECT_EQ(most, 0);
}

}  // namespace
