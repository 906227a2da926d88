#include "sim/combat/object_health/commit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "sim/game_entity/game_entity.h"

namespace {

using sim::combat::object_health::commit;
using sim::combat::object_health::CommitInputs;
using sim::combat::object_health::DamageOutcome;
using sim::combat::object_health::HealthAction;
using sim::combat::object_health::HealthInvocation;
namespace oh = sim::combat::object_health;

util::native_x87::NativeF64Bits real(double v) {
  return util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v));
}

// A victim of the given strength whose type has `type_strength`; records
// every event and can end the victim's life at the n-th event.
class Host final : public oh::ObjectHealthHost {
 public:
  Host(std::int32_t strength, std::optional<std::int32_t> type_strength) : type_strength_(type_strength) {
    victim.health.current = strength;
    victim.lifecycle.object_alive = true;
  }
  std::int32_t decide_damage(std::int32_t damage) override { return decided.value_or(damage); }
  std::optional<std::int32_t> current_strength() const override { return type_strength_; }
  bool culls() override { return cull; }
  void invoke(const HealthInvocation& action) override {
    events.push_back(action);
    if (end_after && events.size() == *end_after) victim.lifecycle.object_alive = false;
  }
  sim::game_entity::GameEntity* object() override { return &victim; }
  void committed(std::int32_t amount) override { applied = amount; }

  sim::game_entity::GameEntity victim;
  std::vector<HealthInvocation> events;
  std::optional<std::int32_t> decided;
  std::optional<std::size_t> end_after;
  std::optional<std::int32_t> applied;
  bool cull = false;

 private:
  std::optional<std::int32_t> type_strength_;
};

HealthInvocation tag(std::uint32_t event, bool flag = false) { return {HealthAction::TagInput, event, flag}; }

CommitInputs inputs(std::int32_t max, bool npatch = false) {
  return {.max_strength = max, .npatch_fixes = npatch, .red_ratio = real(0.25)};
}

TEST(HealthCommit, TheHalfAndRedLinesDependOnTheFixesSwitch) {
  struct Case {
    std::int32_t strength, damage;
    bool npatch;
    DamageOutcome expected;
  };
  const Case cases[] = {
      {150, 1, false, DamageOutcome::BelowHalf},   {150, 1, true, DamageOutcome::Damaged},
      {151, 1, false, DamageOutcome::Damaged},     {151, 1, true, DamageOutcome::BelowHalf},
      {200, 150, false, DamageOutcome::BelowRed},  // 50 < 75: the red line replaces the half line
      {76, 1, false, DamageOutcome::Damaged},      {76, 2, false, DamageOutcome::BelowRed},
      {100, 500, false, DamageOutcome::Destroyed},
  };
  for (const Case& c : cases) {
    Host host(c.strength, 300);
    std::int32_t damage = c.damage;
    EXPECT_EQ(commit(host, damage, inputs(300, c.npatch)), c.expected) << c.strength << " - " << c.damage;
    EXPECT_EQ(host.victim.health.current, std::max(0, c.strength - c.damage));
    EXPECT_EQ(damage, std::min(c.damage, c.strength));
    EXPECT_EQ(host.applied, damage);
  }
}

TEST(HealthCommit, EventsFollowInTheirFixedOrder) {
  // From full strength with a known attacker: first-damaged twice (the
  // second with the flag), then the attacked events.
  Host first(300, 300);
  std::int32_t d = 10;
  auto in = inputs(300);
  in.combat = true;
  EXPECT_EQ(commit(first, d, in), DamageOutcome::Damaged);
  EXPECT_EQ(first.events, (std::vector<HealthInvocation>{
                              tag(oh::kFirstDamagedCombat), tag(oh::kFirstDamagedAny), tag(oh::kFirstDamagedAny, true),
                              tag(oh::kAttackedByAnyHouse, true), tag(oh::kAttackedByHouse, true)}));
  // Without an attacker: first-damaged once, nothing else.
  Host quiet(300, 300);
  d = 10;
  EXPECT_EQ(commit(quiet, d, inputs(300)), DamageOutcome::Damaged);
  EXPECT_EQ(quiet.events, (std::vector<HealthInvocation>{tag(oh::kFirstDamagedAny)}));
  // A kill with the attacked events: the kill, the detach, then only the
  // attacked-or-destroyed pair.
  Host kill(40, 300);
  d = 99;
  in.attacked_events = true;
  EXPECT_EQ(commit(kill, d, in), DamageOutcome::Destroyed);
  EXPECT_EQ(kill.events, (std::vector<HealthInvocation>{{HealthAction::RecordKill, 0, false},
                                                        {HealthAction::Detach, 0, false},
                                                        tag(oh::kAttackedOrDestroyedByHouse, true),
                                                        tag(oh::kAttackedOrDestroyedByAnybody, true)}));
  EXPECT_EQ(tag(oh::kAttackedByHouse, true).code(), (44ull << 32) | 0x101ull);
  // A victim that stops being live during its events: Gone before the
  // kill, the outcome so far after it.
  Host gone(200, 300);
  gone.end_after = 1;
  d = 150;
  EXPECT_EQ(commit(gone, d, in), DamageOutcome::Gone);
  EXPECT_EQ(gone.events.size(), 1u);
  Host after_kill(10, 300);
  after_kill.end_after = 3;
  d = 10;
  EXPECT_EQ(commit(after_kill, d, in), DamageOutcome::Destroyed);
  EXPECT_EQ(after_kill.events.size(), 3u);
}

TEST(HealthCommit, MinimumsCullsDecisionsAndHealing) {
  // At least one: a zero or negative hit takes a point.
  for (const std::int32_t given : {0, -20}) {
    Host host(100, 300);
    auto in = inputs(300);
    in.at_least_one = true;
    std::int32_t d = given;
    EXPECT_EQ(commit(host, d, in), DamageOutcome::Damaged);
    EXPECT_EQ(host.victim.health.current, 99);
  }
  // A cull takes the whole strength; a module's zero leaves the victim be.
  Host culled(120, 300);
  culled.cull = true;
  std::int32_t d = 5;
  EXPECT_EQ(commit(culled, d, inputs(300)), DamageOutcome::Destroyed);
  EXPECT_EQ(d, 120);
  Host spared(120, 300);
  spared.decided = 0;
  d = 50;
  EXPECT_EQ(commit(spared, d, inputs(300)), DamageOutcome::Unharmed);
  EXPECT_EQ(spared.victim.health.current, 120);
  // Healing flashes, never passes the maximum and raises no trigger event.
  Host healed(290, 300);
  d = -50;
  EXPECT_EQ(commit(healed, d, inputs(300)), DamageOutcome::Unharmed);
  EXPECT_EQ(healed.victim.health.current, 300);
  EXPECT_EQ(healed.events, (std::vector<HealthInvocation>{{HealthAction::Flash, 0, false}}));
  // Nothing for a dead victim or a commit not allowed.
  Host dead(0, 300);
  d = 10;
  EXPECT_EQ(commit(dead, d, inputs(300)), DamageOutcome::Unharmed);
  Host barred(100, 300);
  auto in = inputs(300);
  in.allowed = false;
  EXPECT_EQ(commit(barred, d, in), DamageOutcome::Unharmed);
  EXPECT_EQ(barred.victim.health.current, 100);
}

TEST(HealthCommit, CategoriesAndFullness) {
  const auto yellow = real(0.5);
  const auto red = real(0.25);
  EXPECT_EQ(oh::health_category(0, 100, yellow, red), 2);  // a dead object reads green
  EXPECT_EQ(oh::health_category(25, 100, yellow, red), 0);
  EXPECT_EQ(oh::health_category(50, 100, yellow, red), 1);
  EXPECT_EQ(oh::health_category(51, 100, yellow, red), 2);
  EXPECT_TRUE(oh::is_full(100, 100));
  EXPECT_FALSE(oh::is_full(99, 100));
  EXPECT_TRUE(oh::is_full(-5, -3));
  EXPECT_TRUE(oh::is_full(1, 0));
  EXPECT_FALSE(oh::is_full(0, 0));
}

// Against a zero strength the ratio is +inf, -inf or NaN by the health's
// sign: 0 Less, 1 Equal, 2 Greater, 3 Unordered.
TEST(HealthCommit, ZeroStrengthRatiosFollowTheHealthsSign) {
  const auto half = real(0.5);
  EXPECT_EQ(oh::compare_ratio(7, 0, half), 2);
  EXPECT_EQ(oh::compare_ratio(-7, 0, half), 0);
  EXPECT_EQ(oh::compare_ratio(0, 0, half), 3);
  EXPECT_EQ(oh::compare_ratio(7, 0, real(std::numeric_limits<double>::infinity())), 1);
  EXPECT_EQ(oh::compare_ratio(7, 0, real(std::numeric_limits<double>::quiet_NaN())), 3);
  // A live object of zero strength sits above every line; a dead one below.
  EXPECT_EQ(oh::health_category(5, 0, half, real(0.25)), 2);
  EXPECT_EQ(oh::health_category(-5, 0, half, real(0.25)), 2);
  EXPECT_EQ(oh::compare_ratio(50, 100, half), 1);
}

}  // namespace
