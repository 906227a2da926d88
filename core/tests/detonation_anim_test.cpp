// Detonation animations: the pick from a warhead's animation list or the
// splash list, the placed effect's split and height level, and the landing
// kind over the tank field (air bursts, vessels, bridges, off the map).

#include "sim/combat/detonation_anim.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "sim/combat/shrapnel.h"
#include "sim/intern/intern.h"
#include "sim/rng/sim_rng.h"
#include "tank_field_support.h"

namespace {

namespace da = sim::combat::detonation_anim;
using da::AnimForm;

// One row of the pick table: what goes into select_with_context and what must come back. A row
// that names only a damage runs on land 0 at height 0.
struct Pick {
  const char* what;
  bool conventional = false;
  bool onyx = false;
  std::int32_t damage = 0;
  std::int32_t land = 0;
  std::int32_t z = 0;
  // The upper-cased name and form expected; none for no animation.
  std::optional<std::string> anim;
  AnimForm form = AnimForm::Explosion;
};

// Damage picks an entry by steps and stops at the last one: 20 gives BOOM1, 60 gives BOOM3 and
// 100000 gives BOOM4. A damage of -10 still falls in the first step, while -30 gives nothing
// unless the Onyx rule takes its size, 30, and picks BOOM2. A splash needs a conventional warhead,
// land 2 and a height under 208 together.
TEST(DetonationAnimTest, PicksTheEntryOfTheDamageFromTheAnimationOrSplashList) {
  const std::vector<Pick> cases = {
      {.what = "splash of light damage",
       .conventional = true,
       .damage = 20,
       .land = 2,
       .anim = "SPLASH1",
       .form = AnimForm::Splash},
      {.what = "splash of 50",
       .conventional = true,
       .damage = 50,
       .land = 2,
       .anim = "SPLASH2",
       .form = AnimForm::Splash},
      {.what = "splash capped at the last entry",
       .conventional = true,
       .damage = 500,
       .land = 2,
       .anim = "SPLASH3",
       .form = AnimForm::Splash},
      {.what = "208 above the water is no splash",
       .conventional = true,
       .damage = 20,
       .land = 2,
       .z = 208,
       .anim = "BOOM1"},
      {.what = "207 above the water still splashes",
       .conventional = true,
       .damage = 20,
       .land = 2,
       .z = 207,
       .anim = "SPLASH1",
       .form = AnimForm::Splash},
      {.what = "not conventional on water", .damage = 60, .land = 2, .anim = "BOOM3"},
      {.what = "conventional on land", .conventional = true, .damage = 60, .land = 0, .anim = "BOOM3"},
      {.what = "not landed", .conventional = true, .damage = 60, .land = -1, .anim = "BOOM3"},
      {.what = "no damage", .damage = 0, .anim = std::nullopt},
      {.what = "a small heal", .damage = -10, .anim = "BOOM1"},
      {.what = "a heal past the first step", .damage = -30, .anim = std::nullopt},
      {.what = "an Onyx heal counts its size", .onyx = true, .damage = -30, .anim = "BOOM2"},
      {.what = "the last entry for a big hit", .damage = 100000, .anim = "BOOM4"},
  };
  for (const Pick& c : cases) {
    rules::ruleset::RuleSet rules;
    rules.onyx_plays = c.onyx;
    rules.select_anim.splash_list = {"splash1", "splash2", "splash3"};
    rules::warhead_type::WarheadType warhead;
    warhead.name = "HE";
    warhead.conventional = c.conventional;
    // The names are in mixed case while the table expects BOOM1 to BOOM4, so a pick that skipped
    // the upper-casing would fail here.
    warhead.anim_list = {"boom1", "Boom2", "BOOM3", "boom4"};
    sim::intern::StringInterner interner;
    sim::rng::SimRng rng(3);
    const std::uint64_t before = rng.state();
    const map::resolved_terrain::native_cell::SharedCellDummy dummy;
    // No terrain grid is given, so the cell under the point has to come from the shared dummy; the
    // rows at heights 207 and 208 measure from its surface.
    da::SelectContext context{interner, rng, nullptr, dummy, rules};
    const auto choice = da::select_with_context(context, warhead, c.damage, c.land, {300, 300, c.z});
    EXPECT_EQ(rng.state(), before) << c.what << ": only an EMEffect warhead draws";
    if (!c.anim) {
      EXPECT_FALSE(choice) << c.what;
      continue;
    }
    ASSERT_TRUE(choice) << c.what;
    EXPECT_EQ(interner.name(choice->anim), *c.anim) << c.what;
    EXPECT_EQ(choice->form, c.form) << c.what;
  }
}

TEST(DetonationAnimTest, ListsThatGiveNothingAndTheLightningOverrides) {
  rules::ruleset::RuleSet rules;
  rules::warhead_type::WarheadType warhead;
  warhead.name = "Bolt";
  warhead.conventional = true;
  warhead.anim_list = {"boom1"};
  sim::intern::StringInterner interner;
  sim::rng::SimRng rng(3);
  const map::resolved_terrain::native_cell::SharedCellDummy dummy;
  // The context is built once and the rules are changed afterwards; the later expectations hold
  // only because it refers to the rules instead of copying them.
  da::SelectContext context{interner, rng, nullptr, dummy, rules};
  // An empty splash list gives no animation at all on water, whatever the
  // animation list holds.
  EXPECT_FALSE(da::select_with_context(context, warhead, 40, da::kWaterLand, {}));

  rules.select_anim.lightning_warhead = "Bolt";
  rules.select_anim.weather_con_bolt_explosion = "zap";
  auto bolt = da::select_with_context(context, warhead, 40, 0, {});
  ASSERT_TRUE(bolt);
  EXPECT_EQ(interner.name(bolt->anim), "ZAP");
  // The name is compared byte for byte.
  rules.select_anim.lightning_warhead = "BOLT";
  bolt = da::select_with_context(context, warhead, 40, 0, {});
  ASSERT_TRUE(bolt);
  EXPECT_EQ(interner.name(bolt->anim), "BOOM1");
  // A matching warhead without a bolt explosion shows nothing.
  rules.select_anim.lightning_warhead = "Bolt";
  rules.select_anim.weather_con_bolt_explosion.clear();
  EXPECT_FALSE(da::select_with_context(context, warhead, 40, 0, {}));
  // The storm's own explosion comes first.
  context.storm_bolt = "stormy";
  // The bolt explosion is still empty and the warhead still matches, the state that gave nothing
  // just above, so STORMY can come only from storm_bolt being looked at before the lightning
  // warhead.
  bolt = da::select_with_context(context, warhead, 40, 0, {});
  ASSERT_TRUE(bolt);
  EXPECT_EQ(interner.name(bolt->anim), "STORMY");
}

TEST(DetonationAnimTest, AnEmEffectWarheadDrawsItsPickWhateverTheDamage) {
  rules::ruleset::RuleSet rules;
  rules::warhead_type::WarheadType warhead;
  warhead.name = "EMP";
  warhead.em_effect = true;
  warhead.anim_list = {"a", "b", "c", "d", "e"};
  sim::intern::StringInterner interner;
  sim::rng::SimRng rng(11);
  const map::resolved_terrain::native_cell::SharedCellDummy dummy;
  da::SelectContext context{interner, rng, nullptr, dummy, rules};

  const std::uint64_t before = rng.state();
  // Zero damage must leave before the draw: one extra draw would shift the later results taken
  // from the same generator.
  EXPECT_FALSE(da::select_with_context(context, warhead, 0, 0, {}));
  EXPECT_EQ(rng.state(), before) << "damage 0 draws nothing";

  std::vector<std::string> seen;
  for (int i = 0; i < 40; ++i) {
    // A copy of the generator foretells the pick: it makes one draw over 0 to 4, the indices of
    // the five entries, and the real generator must end in the same state. A draw of 2, for
    // instance, must give C.
    sim::rng::SimRng expected = rng;
    const std::int32_t r = expected.next_range_i32_inclusive(0, 4);
    // Damage 1 would pick entry 0 by damage: the pick is the draw's.
    const auto choice = da::select_with_context(context, warhead, 1, 0, {});
    ASSERT_TRUE(choice);
    EXPECT_EQ(rng.state(), expected.state());
    EXPECT_EQ(interner.name(choice->anim), std::string(1, static_cast<char>('A' + r)));
    seen.emplace_back(interner.name(choice->anim));
  }
  // std::unique drops only neighbouring duplicates, so the names are sorted first. More than one
  // distinct name must remain after 40 picks, which rules out a pick stuck on one entry.
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_GT(seen.size(), 1u);
}

TEST(DetonationAnimTest, ThePlacedEffectSplitsThePointAndClampsItsLevel) {
  struct Case {
    da::Point at;
    std::int16_t cell_x;
    std::int32_t fraction_x;
    std::int8_t level;
  };
  // Cell and fraction truncate toward zero: -300 gives cell -1 and a remainder of -44 leptons,
  // scaled by 65536. The level counts steps of 104 rounded down, so 103 gives 0, -1 gives -1 and
  // -105 gives -2. It is then clamped to a signed byte: 20000 would be 192 and becomes 127.
  const std::vector<Case> cases = {
      {{300, 0, 0}, 1, 44 * 65536, 0}, {{256, 0, 103}, 1, 0, 0},     {{0, 0, 104}, 0, 0, 1},
      {{0, 0, -1}, 0, 0, -1},          {{0, 0, -104}, 0, 0, -1},     {{0, 0, -105}, 0, 0, -2},
      {{0, 0, 20000}, 0, 0, 127},      {{0, 0, -20000}, 0, 0, -128}, {{-300, 0, 0}, -1, -44 * 65536, 0},
  };
  for (const Case& c : cases) {
    const da::PlacedEffect effect = da::placed_effect(sim::intern::InternedId{}, c.at);
    EXPECT_EQ(effect.cell_x, c.cell_x) << c.at.x;
    EXPECT_EQ(effect.fraction_x, c.fraction_x) << c.at.x;
    EXPECT_EQ(effect.level, c.level) << c.at.z;
    EXPECT_EQ(effect.z, c.at.z);
    EXPECT_EQ(effect.z_adjust, -15);
  }
}

// Water at (10, 10), where the test floats its vessels.
class LandingTest : public tank_field::TankFieldTest {
 protected:
  // The two naval types go into the rules while the match is being built, and the cell is turned
  // to water only after that. Apart from their names, BOAT and SUB differ only in the underwater
  // flag.
  void SetUp() override {
    TankFieldTest::SetUp();
    build({}, [](rules::ruleset::RuleSet& rules) {
      auto& boat = wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "BOAT", 200, 6);
      boat.behaviour.naval = true;
      auto& sub = wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "SUB", 200, 6);
      sub.behaviour.naval = true;
      sub.behaviour.underwater = true;
    });
    world().resolved_terrain->cell_mut(10, 10)->land_type = da::kWaterLand;
  }

  sim::world::Simulation& world() { return match_->world(); }

  void float_vessel(std::uint64_t id, std::string_view type) {
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    wall_field::add_vehicle(world(), inputs, match_->movement(), id, {10, 10}, type, 200,
                            rules::locomotor_type::LocomotorKind::Drive);
  }

  // By default the shot dealt damage and the vessel test is on, the one combination in which a
  // vessel can take the splash away.
  std::int32_t land(da::Point at, bool dealt = true, bool skip_vessel = false) {
    return da::bullet_land(world(), match_->rules(), trees_, at, false, dealt, skip_vessel);
  }

  sim::combat::shrapnel::NoTerrainObjects trees_;
};

// The centre of the water cell at height 0: 10 * 256 + 128 = 2688 on both axes.
const da::Point kWater{10 * 256 + 128, 10 * 256 + 128, 0};

TEST_F(LandingTest, ADetonationLandsUpTo207LeptonsAboveTheSurface) {
  EXPECT_EQ(land({128, 128, 207}), 0);
  EXPECT_EQ(land({128, 128, 208}), da::kNotLanded);
  EXPECT_EQ(land({kWater.x, kWater.y, 207}), da::kWaterLand);
  // Off the map the dummy cell answers with its own land type.
  EXPECT_EQ(land({-5000, 128, 0}), static_cast<std::int32_t>(world().resolved_terrain->shared_cell_dummy.land_type()));
}

TEST_F(LandingTest, ASurfaceVesselTakesTheSplashAwayFromADamagingShot) {
  float_vessel(20, "BOAT");
  EXPECT_EQ(land(kWater), da::kNotLanded);
  EXPECT_EQ(land(kWater, false), da::kWaterLand) << "no damage dealt";
  EXPECT_EQ(land(kWater, true, true), da::kWaterLand) << "vessel test suppressed";
  // The same entity changes type where it stands, so its place is unchanged and only the type
  // lookup decides the result.
  world().substrate.store.get_mut(20)->type_ref = world().interner.intern("SUB");
  EXPECT_EQ(land(kWater), da::kWaterLand) << "a submarine";
  world().substrate.store.get_mut(20)->type_ref = world().interner.intern("NOSUCHTYPE");
  EXPECT_EQ(land(kWater), da::kWaterLand) << "a type that does not resolve";
}

TEST_F(LandingTest, ABridgeOverWaterShowsTheOrdinaryAnimation) {
  rules::warhead_type::WarheadType warhead;
  warhead.name = "HE";
  warhead.conventional = true;
  warhead.anim_list = {"boom"};
  // Set on rules_ but read through match_->rules(), so both must lead to the same rule set for the
  // splash to be found.
  rules_->select_anim.splash_list = {"splash"};
  da::SelectContext context{world().interner, world().scenario_rng, world().resolved_terrain_grid(),
                            world().shared_cell_dummy, match_->rules()};
  auto choice = da::select_with_context(context, warhead, 40, da::kWaterLand, kWater);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->form, AnimForm::Splash);
  // The land passed in still says water; the bridge flag is read from the cell under the point
  // during the selection, which then turns to the animation list for the same damage.
  world().resolved_terrain->cell_mut(10, 10)->bridge_facts.raw_flags = 0x100;
  choice = da::select_with_context(context, warhead, 40, da::kWaterLand, kWater);
  ASSERT_TRUE(choice);
  EXPECT_EQ(world().interner.name(choice->anim), "BOOM");
  EXPECT_EQ(choice->form, AnimForm::Explosion);
}

}  // namespace
