#include "sim/combat/greatest_threat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clear_field_support.h"
#include "rules/ruleset/rule_set.h"
#include "sim/combat/greatest_threat_candidate.h"
#include "sim/combat/in_range.h"
#include "sim/match/match.h"
#include "sim/parallel/worker_pool.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"
#include "wall_field_support.h"

namespace {

using Cell = std::pair<int, int>;
using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TargetKind;
namespace gt = sim::combat::greatest_threat;

constexpr std::int32_t kRange = 5 * 256;
constexpr std::uint64_t kScanner = 3;

util::native_x87::NativeF64Bits real(double v) {
  return util::native_x87::NativeF64Bits::from_bits(std::bit_cast<std::uint64_t>(v));
}

struct Coefficients {
  double target_effectiveness = 0;
  double target_strength = 0;
};

// A clear field of 24 x 24 cells and tanks of two houses armed with one
// cannon of five cells' range.
class GreatestThreatTest : public clear_field::ClearFieldTest {
 protected:
  void SetUp() override {
    ClearFieldTest::SetUp();
    write_clear_theater();
    loose("field.map", "[Map]\nSize=0,0,24,24\nLocalSize=0,0,24,24\nTheater=TEMPERATE\n" + clear_cells(24));
  }

  void build(Coefficients c = {}) {
    auto rules = std::make_shared<rules::ruleset::RuleSet>();
    rules::warhead_type::WarheadType warhead;
    warhead.name = "AP";
    rules->warheads.push_back(warhead);
    rules->warhead_names.insert_or_assign("AP", rules->issue<rules::ruleset::WarheadHandle>(0));
    rules::weapon_type::WeaponType cannon;
    cannon.name = "Cannon";
    cannon.rof = 20;
    cannon.damage = 50;
    cannon.range_leptons = kRange;
    cannon.warhead = "AP";
    rules->weapons.push_back(cannon);
    rules->weapon_names.insert_or_assign("Cannon", rules->issue<rules::ruleset::WeaponHandle>(0));
    auto& tank = wall_field::add_type(*rules, rules::object_type::ObjectCategory::Vehicle, "TANK", 300, 8);
    tank.weapon_names[0] = "Cannon";
    tank.projected.weapon_count = 1;
    tank.projected.threat_coefficients.values[1] = real(c.target_effectiveness);
    tank.projected.threat_coefficients.values[3] = real(c.target_strength);
    rules_ = rules;
    auto store = open();
    auto built = sim::match::build_match(rules, store, "field.map", {.seed = 7});
    ASSERT_TRUE(built) << built.error().message();
    match_ = std::move(*built);
  }

  sim::entity_store::GameEntity& tank(std::uint64_t id, Cell at, std::string_view owner, std::int32_t health = 300) {
    sim::world::Simulation& world = match_->world();
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    auto& e = wall_field::add_vehicle(world, inputs, match_->movement(), id, at, "TANK", 300,
                                      rules::locomotor_type::LocomotorKind::Drive);
    e.owner = world.interner.intern(owner);
    e.health.current = health;
    return *world.substrate.store.get_mut(id);
  }

  gt::ThreatScanOutcome scan(gt::ScanRequest request = {}) {
    return gt::greatest_threat_for_entity(match_->world(), match_->rules(), kScanner, request);
  }

  std::shared_ptr<rules::ruleset::RuleSet> rules_;
  std::unique_ptr<sim::match::Match> match_;
};

struct Enemy {
  std::uint64_t id;
  Cell at;
  std::int32_t health = 300;
  bool aims_at_scanner = false;
  std::string_view owner = "Beta";
};

struct PickCase {
  std::string_view name;
  Coefficients coefficients;
  std::vector<Enemy> enemies;
  std::optional<std::uint64_t> picked;
};

TEST_F(GreatestThreatTest, RangeScanPicksByTheThreatRules) {
  const std::vector<PickCase> cases = {
      {"equal scores keep the nearer ring", {}, {{10, {10, 6}}, {11, {10, 8}}}, 11},
      {"a weaker enemy outranks a nearer healthy one", {0, -1000}, {{10, {10, 9}}, {11, {10, 6}, 150}}, 11},
      {"an enemy aiming at the scanner has its danger reversed",
       {1000, 0},
       {{10, {10, 9}, 300, true}, {11, {10, 6}}},
       11},
      {"beyond the weapon's reach nothing is found", {}, {{10, {10, 3}}}, std::nullopt},
      {"the scanner's own house is no target", {}, {{10, {10, 8}, 300, false, "Alpha"}}, std::nullopt},
      {"a dead enemy is no target", {}, {{10, {10, 8}, 0}}, std::nullopt},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.coefficients);
    tank(kScanner, {10, 10}, "Alpha");
    for (const Enemy& e : c.enemies) {
      auto& entity = tank(e.id, e.at, e.owner, e.health);
      if (e.aims_at_scanner) entity.attack_target.target = EntityTarget{kScanner};
    }
    const auto outcome = scan();
    ASSERT_EQ(outcome.target.has_value(), c.picked.has_value());
    if (c.picked) {
      EXPECT_EQ(*outcome.target, TargetKind{EntityTarget{*c.picked}});
    }
    EXPECT_TRUE(outcome.clears_retarget);
    EXPECT_FALSE(outcome.rng);
  }
}

TEST_F(GreatestThreatTest, AreaScanLooksTwiceTheReach) {
  // Twice the five-cell reach: 2560 leptons.
  for (const auto& [at, found] : std::vector<std::pair<Cell, bool>>{{{10, 1}, true}, {{10, 0}, false}}) {
    build();
    tank(kScanner, {10, 10}, "Alpha");
    tank(10, at, "Beta");
    EXPECT_EQ(scan({.kind = 1}).target.has_value(), found) << at.second;
  }
}

TEST_F(GreatestThreatTest, CommitClearsRetargetOnlyWhenNothingIsFound) {
  build();
  tank(kScanner, {10, 10}, "Alpha").seldom->foot_retarget_after_stop = true;
  auto& world = match_->world();
  EXPECT_FALSE(gt::commit_threat_scan(world, kScanner, scan()));
  EXPECT_FALSE(world.substrate.store.get(kScanner)->foot_retarget_after_stop());

  world.substrate.store.get_mut(kScanner)->seldom->foot_retarget_after_stop = true;
  tank(10, {10, 8}, "Beta");
  EXPECT_EQ(gt::commit_threat_scan(world, kScanner, scan()), TargetKind{EntityTarget{10}});
  EXPECT_TRUE(world.substrate.store.get(kScanner)->foot_retarget_after_stop());
}

// More than 256 candidates are scored on the worker pool; the answer is the
// one of a single thread whatever the number of workers.
TEST_F(GreatestThreatTest, ListScanIsTheSameAtEveryWorkerCount) {
  auto answer = [&](std::size_t workers) {
    build({0, -1000});
    tank(kScanner, {0, 0}, "Alpha");
    std::uint64_t id = 100;
    for (int y = 2; y < 22; ++y) {
      for (int x = 2; x < 22; ++x) {
        // Two equally weak tanks: the lower slot wins.
        const bool weak = (x == 17 && y == 19) || (x == 5 && y == 20);
        tank(id++, {x, y}, "Beta", weak ? 100 : 300);
      }
    }
    std::optional<sim::parallel::PoolOverride> use;
    std::unique_ptr<sim::parallel::WorkerPool> pool;
    if (workers > 0) {
      auto built = sim::parallel::WorkerPool::build({.threads = workers});
      EXPECT_TRUE(built);
      pool = std::move(*built);
      use.emplace(*pool, workers, sim::parallel::Dispatch::Always);
    }
    return scan({.kind = 2}).target;
  };
  const auto serial = answer(0);
  ASSERT_TRUE(serial);
  // (17, 19) is entity 100 + 17 * 20 + 15; (5, 20) is 100 + 18 * 20 + 3.
  EXPECT_EQ(*serial, TargetKind{EntityTarget{100 + 17 * 20 + 15}});
  EXPECT_EQ(answer(1), serial);
  EXPECT_EQ(answer(3), serial);
}

TEST(QuarryTerms, RequestedClassesScoreOrReject) {
  const gt::QuarryTerms plant{.power = 100, .structure = true};
  const gt::QuarryTerms factory{.structure = true, .factory = true};
  const gt::QuarryTerms tank{.armed = true};
  struct Case {
    std::int32_t mask;
    gt::QuarryTerms terms;
    bool not_preferred;
    gt::QuarryAnswer answer;
  };
  const std::vector<Case> cases = {
      {0, tank, false, {true, 7}},
      {0, tank, true, {true, 1}},
      {gt::kThreatPower, plant, false, {true, 100007}},
      {gt::kThreatPower, {.structure = true}, false, {true, 0}},
      {gt::kThreatFactories, plant, false, {true, 0}},
      {gt::kThreatFactories, factory, false, {true, 7}},
      {gt::kThreatOccupiable, tank, false, {false, 7}},
      {gt::kThreatTech, plant, false, {false, 7}},
      {gt::kThreatBaseDefense, plant, false, {false, 7}},
      {gt::kThreatBaseDefense, {.structure = true, .armed = true}, false, {true, 7}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gt::quarry_terms(c.mask, 7, c.not_preferred, c.terms), c.answer) << c.mask;
  }
}

TEST(RangeChecks, ReachAndMinimumRangeAtTheirEdges) {
  namespace ir = sim::combat::in_range;
  const ir::Coord a{0, 0, 0};
  const ir::Coord far{1000, 300, 0};
  const std::int32_t d = ir::length_3d(a, far);
  EXPECT_TRUE(ir::direct_reaches(a, far, d, false));
  EXPECT_FALSE(ir::direct_reaches(a, far, d - 1, false));
  // Planar ignores height.
  const ir::Coord above{1000, 300, 600};
  EXPECT_TRUE(ir::direct_reaches(a, above, d, true));
  EXPECT_FALSE(ir::direct_reaches(a, above, d, false));
  EXPECT_FALSE(ir::minimum_range_blocks(0, a, a));
  EXPECT_FALSE(ir::minimum_range_blocks(d, a, far));
  EXPECT_TRUE(ir::minimum_range_blocks(d + 1, a, far));

  rules::object_type::ObjectType type;
  type.combat.air_range_bonus = 256;
  EXPECT_EQ(ir::reach_leptons(type, true, 1280), 1536);
  EXPECT_EQ(ir::reach_leptons(type, false, 1280), 1280);

  sim::entity_store::GameEntity e;
  e.lifecycle.cell_marked = true;
  e.position.exact_z_leptons = 208;
  EXPECT_TRUE(ir::is_airborne(e));
  e.position.exact_z_leptons = 207;
  EXPECT_FALSE(ir::is_airborne(e));
  e.position.exact_z_leptons = 1000;
  e.lifecycle.cell_marked = false;
  EXPECT_FALSE(ir::is_airborne(e));
}

TEST_F(GreatestThreatTest, UnlimitedRangeReachesPastTheMinimum) {
  build();
  auto& rules = *rules_;
  rules.weapons[0].range_leptons = sim::combat::in_range::kUnlimitedRange;
  rules.weapons[0].minimum_range = 100000;
  const auto& scanner = tank(kScanner, {10, 10}, "Alpha");
  tank(10, {23, 23}, "Beta");
  const auto* type = &rules.objects[0];
  EXPECT_TRUE(sim::combat::in_range::weapon_in_range(match_->world(), rules, scanner, *type, 0, EntityTarget{10}));
  rules.weapons[0].range_leptons = kRange;
  EXPECT_FALSE(sim::combat::in_range::weapon_in_range(match_->world(), rules, scanner, *type, 0, EntityTarget{10}));
  rules.weapons[0].range_leptons = 20 * 256;
  EXPECT_FALSE(sim::combat::in_range::weapon_in_range(match_->world(), rules, scanner, *type, 0, EntityTarget{10}))
      << "nearer than the minimum range";
  EXPECT_FALSE(sim::combat::in_range::weapon_in_range(match_->world(), rules, scanner, *type, 0, EntityTarget{99}));
}

}  // namespace
