/*
 * Checks how a unit's body and barrel facings are turned each frame, and how the turret rotation
 * latch is worked out along the way. Pure steps on bare facings come first, then the same logic on
 * units in a simulation, where the written result must match what the pure form answers. The order
 * of events matters throughout: whether the latch is read before or after a new barrel target is
 * set decides its value for that frame. Facings are 16-bit, with 0x10000 as a full turn, and a
 * turn rate of 1 means 256 of those units a frame.
 */
#include "sim/object_pass/unit_post.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "live_object_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/fire_error_world.h"
#include "sim/movement/turret.h"
#include "sim/object_pass/turret_world.h"
#include "sim/world/simulation.h"

namespace {

namespace unit_post = sim::world::unit_post;
using unit_post::FacingClass;
using unit_post::FacingUpdate;

constexpr std::int32_t kFrame = 100;

// A facing at rest at the value, turning at the rate.
FacingClass resting(std::uint16_t at, std::uint16_t rate = 0) {
  FacingClass f;
  f.current = at;
  f.prev = at;
  f.rot_per_frame = rate;
  return f;
}

// A facing halfway through a turn from 0 to 0x4000 at 5 x 256 a frame.
FacingClass mid_turn() {
  // The turn covers 16384 units at 1280 a frame, about 12.8 frames, and begins 6 frames before
  // kFrame. Tests that read it at kFrame therefore see it well clear of both ends.
  FacingClass f = resting(0, 5 * 256);
  f.set(0x4000, kFrame - 6);
  return f;
}

TEST(UnitPostSteps, TheBarrelTurnsAtTheCappedRateAndFollowsTheBody) {
  FacingClass body = resting(0);
  std::optional<FacingClass> barrel = resting(0);
  // A turn rate of 200 is held to 127, giving 32512 units a frame. Without a body target the
  // barrel goes to its own.
  unit_post::apply_steps(body, barrel, {1, 0x4000, std::nullopt, false, false}, false, 200, kFrame);
  EXPECT_EQ(barrel->rot_per_frame, 127 * 256);
  EXPECT_EQ(barrel->current, 0x4000);
  // A new body target sends the barrel after it.
  unit_post::apply_steps(body, barrel, {1, std::nullopt, 0x8000, false, false}, false, 3, kFrame);
  EXPECT_EQ(body.current, 0x8000);
  EXPECT_EQ(barrel->current, 0x8000);
  EXPECT_EQ(barrel->rot_per_frame, 3 * 256);
}

TEST(UnitPostSteps, ANewBodyTargetRestartsAMidTurnBarrelFromItsFacingNowAtTheNewRate) {
  // The rate changes where a turn in progress is reckoned to be, so writing the new rate before or
  // after sampling the barrel gives different starting points. The test works out both positions
  // first, then shows that the new turn starts from the one reckoned at the new rate.
  FacingClass body = resting(0);
  std::optional<FacingClass> barrel = mid_turn();
  const std::uint16_t before = barrel->reached(kFrame);
  // 0x800 is 8 x 256, the same rate that the turn rate of 8 passed below produces.
  barrel->rot_per_frame = 0x800;
  const std::uint16_t at_new_rate = barrel->reached(kFrame);
  barrel = mid_turn();
  unit_post::apply_steps(body, barrel, {1, std::nullopt, 0x8000, false, false}, false, 8, kFrame);
  // If the two positions happened to agree, the next check could not tell which rate was used.
  EXPECT_NE(before, at_new_rate);
  EXPECT_EQ(barrel->prev, at_new_rate);
  EXPECT_EQ(barrel->start_frame, std::optional<std::uint32_t>(kFrame));
}

// Each row gives the incoming latch and the one that should come back. Without spin the answer
// depends on whether a barrel is turning, whatever came in; with spin an incoming true is kept.
// The last flag in the update moves the barrel's set to after the read, so a barrel at rest sent
// to 0x4000 answers true with the flag clear and false with it set.
TEST(UnitPostSteps, TheLatchFollowsTheSpinTheBarrelAndTheOrderOfTheSet) {
  struct Case {
    std::string_view name;
    bool has_barrel;
    bool mid;
    FacingUpdate update;
    bool latch;
    bool answer;
  };
  const std::vector<Case> cases{
      {"no barrel, spinning: the latch stays", false, false, {1, 0x4000, std::nullopt, true, false}, true, true},
      {"no barrel, not spinning", false, false, {1, 0x4000, std::nullopt, false, false}, true, false},
      {"no barrel, spinning, target after the latch", false, false, {1, 0x4000, std::nullopt, true, true}, true, true},
      {"a set turn is read after it", true, false, {1, 0x4000, std::nullopt, false, false}, false, true},
      {"a turn is read before the set after the latch",
       true,
       false,
       {1, 0x4000, std::nullopt, false, true},
       false,
       false},
      {"a mid-turn barrel read before the set", true, true, {1, 0x100, std::nullopt, false, true}, false, true},
      {"no target: the barrel turns", true, true, {1, std::nullopt, std::nullopt, false, false}, false, true},
      {"no target, at rest", true, false, {1, std::nullopt, std::nullopt, false, false}, true, false},
      {"spinning keeps the incoming latch", true, false, {1, std::nullopt, std::nullopt, true, false}, true, true},
  };
  for (const Case& c : cases) {
    FacingClass body = resting(0);
    std::optional<FacingClass> barrel;
    // Each row builds its own barrel, since apply_steps changes the facings it is given.
    if (c.has_barrel) barrel = c.mid ? mid_turn() : resting(0);
    EXPECT_EQ(unit_post::apply_steps(body, barrel, c.update, c.latch, 5, kFrame), c.answer) << c.name;
  }
}

TEST(UnitPostSteps, ASpinningBarrelAimsAThirtySecondOfATurnAheadEvenAtItsOwnTarget) {
  FacingClass body = resting(0);
  std::optional<FacingClass> barrel = resting(0x1234);
  const std::optional<FacingClass> before = barrel;
  // Setting a barrel to the facing it already has must not restart it, so its start frame stays as
  // it was.
  unit_post::apply_steps(body, barrel, {1, 0x1234, std::nullopt, false, false}, false, 5, kFrame);
  EXPECT_EQ(barrel->current, before->current) << "its own target changes nothing";
  EXPECT_EQ(barrel->start_frame, before->start_frame);
  // Spinning drops the exact target: 4660 is rounded to 4608, and 2048 more gives 6656. The target
  // therefore stays ahead of the barrel even when it already points the right way. The mask wraps
  // the sum past a full turn.
  unit_post::apply_steps(body, barrel, {1, 0x1234, std::nullopt, true, false}, false, 5, kFrame);
  // 0x1234 is 18.2 in 256ths, nearest 18, then 8 ahead.
  EXPECT_EQ(barrel->current, (18 * 256 + 2048) & 0xFFFF);
}

TEST(UnitPostSteps, AnIdleReturnIsAppliedAfterTheLatchIsReadAndTheDecisionsBodyWins) {
  sim::movement::turret::TurretFacingRequest request;
  request.turret = 0x100;
  request.body = 0x200;
  request.spin = true;
  // The idle return flag ends up as the update's last field, the one that puts the barrel's set
  // after the latch is read.
  EXPECT_EQ(unit_post::facing_update_of(7, request), (FacingUpdate{7, 0x100, 0x200, true, false}));
  request.idle_return = true;
  // The third argument replaces the body facing in the request, so 0x300 is used and not 0x200.
  EXPECT_EQ(unit_post::facing_update_of(7, request, 0x300), (FacingUpdate{7, 0x100, 0x300, true, true}));
}

// The rule set is left at its defaults, so the units' types don't resolve and the world-level
// calls fall back to kUnresolvedRot.
class UnitPostWorldTest : public ::testing::Test {
 protected:
  sim::world::Simulation world = sim::world::Simulation::construct({.seed = 1});
  rules::ruleset::RuleSet rules;

  sim::entity_store::GameEntity& unit(std::uint64_t id, std::optional<FacingClass> barrel) {
    auto& e = live_object::add(world, id, sim::entity_store::EntityCategory::Unit);
    e.body_facing = resting(0);
    e.barrel_facing = barrel;
    return e;
  }
  // The latch is kept in the store's hot data, apart from the entity, so comparing entities says
  // nothing about it. The id must be in the store, as the result is dereferenced unchecked.
  bool latch(std::uint64_t id) { return world.substrate.store.hot_of(id)->turret_rotation_latch; }
};

TEST_F(UnitPostWorldTest, AnUpdateWritesWhatThePureFormAnswersAndOnlyTheLatchWhenOnlyItChanges) {
  // A barrel turning toward its own target: only the latch changes.
  unit(1, mid_turn());
  // Copied before the update, so the pure form and the final comparison both work from the state
  // the unit had before anything was written.
  const sim::entity_store::GameEntity before = *world.substrate.store.get(1);
  const FacingUpdate latch_only{1, 0x4000, std::nullopt, false, false};
  const auto pure = unit_post::compute_pure_unit_facing(before, false, false, 0, latch_only, 5, kFrame);
  ASSERT_TRUE(pure);
  EXPECT_FALSE(pure->facings_changed);
  EXPECT_TRUE(pure->latch_changed);
  // The barrel is already on its way to 0x4000, so its turn must be left untouched; only the latch
  // goes from false to true.
  unit_post::apply_unit_facing(world, rules, std::span(&latch_only, 1), kFrame);
  EXPECT_EQ(world.substrate.store.get(1)->barrel_facing, before.barrel_facing);
  EXPECT_TRUE(latch(1));

  // A new barrel target: both forms give the same facings and latch; an
  // unresolved type turns at ROT 5.
  unit(2, resting(0));
  const sim::entity_store::GameEntity second = *world.substrate.store.get(2);
  const FacingUpdate turn{2, 0x2000, std::nullopt, false, false};
  const auto written =
      unit_post::compute_pure_unit_facing(second, false, false, 0, turn, unit_post::kUnresolvedRot, kFrame);
  ASSERT_TRUE(written);
  unit_post::apply_unit_facing(world, rules, std::span(&turn, 1), kFrame);
  EXPECT_EQ(world.substrate.store.get(2)->barrel_facing, written->barrel);
  EXPECT_EQ(world.substrate.store.get(2)->barrel_facing->rot_per_frame, 5 * 256);
  EXPECT_EQ(latch(2), written->latch);

  // Nothing to change: no answer, and a gone unit is skipped.
  unit(3, resting(0));
  // With no targets, a barrel at rest and a latch that is already false, there is nothing to
  // write, and the pure form says so with an empty answer.
  EXPECT_FALSE(unit_post::compute_pure_unit_facing(*world.substrate.store.get(3), false, false, 0,
                                                   {3, std::nullopt, std::nullopt, false, false}, 5, kFrame));
  const std::vector<FacingUpdate> gone{{99, 0x100, std::nullopt, false, false}};
  unit_post::apply_unit_facing(world, rules, gone, kFrame);
  EXPECT_FALSE(world.substrate.store.contains(99));
}

TEST_F(UnitPostWorldTest, TheFireTailAimsTheBarrelHoldsTheLatchWhileItTurnsAndReturnsItToTheBody) {
  auto& e = unit(1, resting(0));
  e.position.rx = 10;
  e.position.ry = 10;
  e.body_facing = resting(0x4000);
  const sim::combat::attack_target::TargetKind cell = sim::combat::attack_target::CellTarget{14, 3};
  e.attack_target.target = cell;
  const sim::world::turret_world::WorldTurret turret(world, rules);
  const auto point = sim::combat::fire_error_world::target_point(world, rules, cell);
  ASSERT_TRUE(point);
  const std::uint16_t aim = sim::movement::turret::facing_toward_point(e.position, {point->x, point->y});
  // The barrel starts at 0, so an aim of 0 would need no turn and the latch check below would have
  // nothing to show.
  ASSERT_NE(aim, 0);

  unit_post::turn_unit_facing(world, rules, turret, 1, std::nullopt, kFrame);
  const FacingClass aimed = *world.substrate.store.get(1)->barrel_facing;
  EXPECT_EQ(aimed.current, aim);
  EXPECT_EQ(aimed.rot_per_frame, unit_post::kUnresolvedRot * 256);
  EXPECT_TRUE(latch(1)) << "turning toward the target";

  // Once there the latch falls; without a target, long after its last shot,
  // the barrel swings back along the body.
  const std::int32_t there = kFrame + aimed.duration_frames + 1;
  unit_post::turn_unit_facing(world, rules, turret, 1, std::nullopt, there);
  EXPECT_FALSE(latch(1));
  world.substrate.store.get_mut(1)->attack_target.target.reset();
  // The barrel returns to the body only after the targeting delay has gone by, so the frame is
  // placed 200 beyond it.
  const std::int32_t later = there + rules.general.guard_area_targeting_delay + 200;
  unit_post::turn_unit_facing(world, rules, turret, 1, std::nullopt, later);
  EXPECT_EQ(world.substrate.store.get(1)->barrel_facing->current, 0x4000);
  EXPECT_FALSE(latch(1)) << "read before the return was set";
}

TEST_F(UnitPostWorldTest, APresetTurnsTheBarrelFirstAtItsOwnRate) {
  unit(1, resting(0));
  // The preset facing of 0x3000 is applied even though the update holds no target. The turn rate
  // of 5 is passed in too, but the barrel keeps its own rate of 0 and so gets there immediately.
  const auto pure = unit_post::compute_pure_unit_facing(*world.substrate.store.get(1), false, true, 0x3000,
                                                        {1, std::nullopt, std::nullopt, false, false}, 5, kFrame);
  ASSERT_TRUE(pure);
  EXPECT_EQ(pure->barrel->current, 0x3000);
  EXPECT_EQ(pure->barrel->rot_per_frame, 0) << "at once at rate 0";
}

// A barrel at rest at 0x6000 over a body at 0x2000 still doesn't count as resting, since it isn't
// lined up with the body. Without a barrel only the body and the busy flag are left to decide, and
// being busy rules out rest by itself.
TEST(UnitPostRest, FacingsRestOnlyWhenIdleStillAndTheBarrelIsAlongTheBody) {
  struct Case {
    std::string_view name;
    std::optional<FacingClass> barrel;
    bool busy;
    bool rests;
  };
  const std::vector<Case> cases{
      {"along the body", resting(0x2000, 5 * 256), false, true},
      {"off the body", resting(0x6000, 5 * 256), false, false},
      {"no barrel", std::nullopt, false, true},
      {"busy", std::nullopt, true, false},
      {"turning", mid_turn(), false, false},
  };
  FacingClass body = resting(0x2000);
  for (const Case& c : cases) {
    EXPECT_EQ(unit_post::facing_rests(body, c.barrel, c.busy, 5, kFrame), c.rests) << c.name;
  }
}

}  // namespace
