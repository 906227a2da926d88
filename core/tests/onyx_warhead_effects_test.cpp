// Onyx warhead effects: the permanent mind control's victim and the curtain
// arithmetic; and the module fire plan's entries.

#include "sim/combat/onyx_warhead_effects.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <vector>

#include "rules/warhead_type.h"
#include "sim/combat/fire_plan.h"
#include "tank_field_support.h"

namespace {

namespace ow = sim::combat::onyx_warhead_effects;
namespace fp = sim::combat::fire_plan;

class OnyxWarheadEffectsTest : public tank_field::TankFieldTest {};

TEST_F(OnyxWarheadEffectsTest, PermanentMindControlNamesVictimAndHouse) {
  build();
  tank(4, {6, 4}, "Beta");
  auto& world = match_->world();
  const auto alpha = world.interner.intern("Alpha");
  rules::warhead_type::WarheadType warhead;
  EXPECT_FALSE(ow::onyx_perma_mc_detonation_target(world.substrate.store, true, 4, alpha, warhead)) << "no Onyx rules";
  warhead.onyx_combat_rules.emplace().combat.mind_control_permanent = true;
  EXPECT_EQ(ow::onyx_perma_mc_detonation_target(world.substrate.store, true, 4, alpha, warhead),
            (std::pair<std::uint64_t, sim::intern::InternedId>{4, alpha}));
  EXPECT_FALSE(ow::onyx_perma_mc_detonation_target(world.substrate.store, false, 4, alpha, warhead));
  EXPECT_FALSE(ow::onyx_perma_mc_detonation_target(world.substrate.store, true, 4, std::nullopt, warhead));
  EXPECT_FALSE(ow::onyx_perma_mc_detonation_target(world.substrate.store, true, 99, alpha, warhead));
}

// P from the remaining time M, the duration v and the cap C, with the step
// it leads to.
TEST(CurtainTimeTest, SettlesByTheCap) {
  struct Case {
    std::int32_t m, v, c, p;
    ow::CurtainStep step;
  };
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  const std::vector<Case> cases{
      {0, 300, -1, 300, ow::CurtainStep::Curtain},
      {500, 300, -1, 500, ow::CurtainStep::Retime},  // durations do not add up
      {500, 300, 0, 800, ow::CurtainStep::Retime},
      {500, 300, 600, 600, ow::CurtainStep::Retime},
      {900, 300, 600, 900, ow::CurtainStep::Retime},  // never shortened by the cap
      {500, -200, -1, 300, ow::CurtainStep::Retime},
      {500, -600, -1, -100, ow::CurtainStep::End},
      {500, -100, 200, 200, ow::CurtainStep::Retime},
      {0, -100, -1, -100, ow::CurtainStep::Nothing},
      {top, top, 0, top, ow::CurtainStep::Retime},  // no overflow
  };
  for (const Case& c : cases) {
    const std::int32_t p = ow::settled_curtain_time(c.m, c.v, c.c);
    EXPECT_EQ(p, c.p) << c.m << " " << c.v << " " << c.c;
    EXPECT_EQ(ow::curtain_step(c.m, p), c.step) << c.m << " " << c.v << " " << c.c;
  }
  EXPECT_EQ(ow::remaining_curtain_time(-1, 100, 50), 0);
  EXPECT_EQ(ow::remaining_curtain_time(10, 100, 50), 60);
  EXPECT_EQ(ow::remaining_curtain_time(10, 100, 110), 0);
  EXPECT_EQ(ow::curtain_duration(300, std::bit_cast<std::uint64_t>(0.5)), 150);
  EXPECT_EQ(ow::curtain_duration(301, std::bit_cast<std::uint64_t>(0.5)), 150);
  EXPECT_EQ(ow::curtain_duration(-40, std::bit_cast<std::uint64_t>(0.5)), -40);
}

// Who the curtain reaches: the house rules (every house without a firer
// house), the armour factor and the object's state.
TEST_F(OnyxWarheadEffectsTest, CurtainReachesByHouseAndArmour) {
  build();
  auto& world = match_->world();
  auto& enemy = tank(4, {6, 4}, "Beta");
  auto& own = tank(5, {8, 4}, "Alpha");
  const auto alpha = world.interner.intern("Alpha");
  rules::warhead_type::WarheadType warhead = *match_->rules().warhead("AP");
  auto& onyx = warhead.onyx_combat_rules.emplace();
  onyx.affects_enemies = false;
  EXPECT_FALSE(ow::curtain_affects(world, match_->rules(), enemy, alpha, warhead));
  EXPECT_TRUE(ow::curtain_affects(world, match_->rules(), enemy, std::nullopt, warhead));
  EXPECT_TRUE(ow::curtain_affects(world, match_->rules(), own, alpha, warhead));
  onyx.affects_owner = false;
  EXPECT_FALSE(ow::curtain_affects(world, match_->rules(), own, alpha, warhead));
  own.health.current = 0;
  EXPECT_FALSE(ow::curtain_affects(world, match_->rules(), own, std::nullopt, warhead));
}

TEST(FirePlanTest, EntriesRoundTripAndAnswersAreChecked) {
  const fp::ProjectileSpec entry{.first_word = 0x1122334455667788ull,
                                 .second_word = 9,
                                 .target = 7,
                                 .projectile = 3,
                                 .weapon = -1,
                                 .flags = fp::kAbsolutePoint,
                                 .x = -5,
                                 .y = 600,
                                 .z = 70};
  const auto bytes = entry.to_bytes();
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[4], 0xFF);
  EXPECT_EQ(bytes[16], 0x88);
  EXPECT_EQ(fp::ProjectileSpec::from_bytes(bytes), entry);
  EXPECT_FALSE(fp::ProjectileSpec::from_bytes(std::span(bytes).first(47)));

  const auto answer = [&](std::int64_t count, std::size_t entries) {
    fp::DecideAnswer a{.answered = true, .count = count, .bytes = {}};
    for (std::size_t i = 0; i < entries; ++i) a.bytes.insert(a.bytes.end(), bytes.begin(), bytes.end());
    return a;
  };
  EXPECT_EQ(fp::fire_plan(answer(0, 0)), std::vector<fp::ProjectileSpec>{}) << "a plan that launches nothing";
  EXPECT_EQ(fp::fire_plan(answer(2, 3)), (std::vector<fp::ProjectileSpec>{entry, entry}));
  EXPECT_FALSE(fp::fire_plan(answer(17, 17)));
  EXPECT_FALSE(fp::fire_plan(answer(-1, 1)));
  EXPECT_FALSE(fp::fire_plan(answer(2, 1)));
  EXPECT_FALSE(fp::fire_plan(fp::DecideAnswer{}));

  rules::weapon_type::WeaponType weapon;
  const std::vector<std::uint32_t> registered{12, fp::kFirePlanDecision, 2000};
  EXPECT_TRUE(fp::asks_modules(registered, weapon));
  EXPECT_FALSE(fp::asks_modules(std::vector<std::uint32_t>{12, 2000}, weapon));
  weapon.limbo_launch = true;
  EXPECT_FALSE(fp::asks_modules(registered, weapon));
}

// A module's start point is kept on the map and never overflows.
TEST(FirePlanTest, StartPointStaysOnTheMap) {
  struct Case {
    fp::ProjectileSpec entry;
    fp::StartPoint expected;
  };
  const std::int32_t top = std::numeric_limits<std::int32_t>::max();
  const std::vector<Case> cases{
      {{.x = 10, .y = -20, .z = 5}, {1010, 980, 105}},
      {{.flags = fp::kAbsolutePoint, .x = 300, .y = 400, .z = 0}, {300, 400, 0}},
      {{.x = top, .y = -top, .z = top}, {512 * 256 - 1, 0, top}},
  };
  for (const Case& c : cases) EXPECT_EQ(fp::start_point(c.entry, {1000, 1000, 100}, 512), c.expected);
}

}  // namespace
