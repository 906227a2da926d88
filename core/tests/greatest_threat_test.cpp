/*
 * Exercises the threat scan that chooses a scanner's target, from whole scans on a small field
 * down to its scoring, range and memo helpers. A field test first calls build, which makes a new
 * match and rules, then places the scanner and its candidates, then scans. Rule changes go in
 * through build's callback or straight into rules_ afterwards. A scan returns an outcome with the
 * target, the retarget and disguise flags and perhaps an advanced generator copy;
 * commit_threat_scan is the separate step that writes to the world. Large fields are rebuilt for
 * each worker count, so that runs differ in threading alone.
 */
#include "sim/combat/greatest_threat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "forced_workers.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "rules/armor.h"
#include "rules/projectile_type.h"
#include "rules/warhead_type.h"
#include "sim/combat/fire_error_world.h"
#include "sim/combat/greatest_threat_candidate.h"
#include "sim/combat/in_range.h"
#include "sim/house/house_state.h"
#include "sim/house/houses.h"
#include "sim/parallel/worker_pool.h"
#include "sim/pathfinding/zone_grid.h"
#include "sim/subsystem_records/passenger.h"
#include "tank_field_support.h"

namespace {

using sim::combat::attack_target::EntityTarget;
using sim::combat::attack_target::TargetKind;
using tank_field::Cell;
using tank_field::Coefficients;
using tank_field::kRange;
using tank_field::kScanner;
namespace gt = sim::combat::greatest_threat;

using GreatestThreatTest = tank_field::TankFieldTest;

// One tank placed besides the scanner. The defaults make a healthy, visible tank of the other
// house, so a case spells out just what differs.
struct Enemy {
  std::uint64_t id;
  Cell at;
  // At 300 a tank counts as healthy here; at 0 it is dead and cannot be picked.
  std::int32_t health = 300;
  bool aims_at_scanner = false;
  std::string_view owner = "Beta";
  bool cloaked = false;
};

struct PickCase {
  std::string_view name;
  Coefficients coefficients;
  std::vector<Enemy> enemies;
  // The expected entity id; empty means that the scan must find nothing.
  std::optional<std::uint64_t> picked;
};

// The scanner stands at (10, 10), so an enemy at (10, 6) is four cells away. The loser of a pair
// is nearer or listed first, which keeps distance or insertion order alone from giving the
// expected answer. A strength weight of -1000 costs a healthy tank more than one at 150 health, so
// the weaker tank wins from four cells against one cell.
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
      {"a cloaked enemy is passed over", {}, {{10, {10, 9}, 300, false, "Beta", true}, {11, {10, 6}}}, 11},
  };
  for (const PickCase& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.coefficients);
    tank(kScanner, {10, 10}, "Alpha");
    for (const Enemy& e : c.enemies) {
      auto& entity = tank(e.id, e.at, e.owner, e.health);
      // With weight 1000 the reversed danger drops enemy 10, one cell away, below enemy 11, four
      // cells away.
      if (e.aims_at_scanner) entity.attack_target.target = EntityTarget{kScanner};
      if (e.cloaked) entity.cloak.emplace().state = 2;
    }
    const auto outcome = scan();
    // Fatal on a mismatch, so the target dereferenced below exists whenever the case names one.
    ASSERT_EQ(outcome.target.has_value(), c.picked.has_value());
    if (c.picked) {
      EXPECT_EQ(*outcome.target, TargetKind{EntityTarget{*c.picked}});
    }
    // The scan reports this flag whether or not it found a target; the commit decides whether the
    // scanner's own flag is really cleared.
    EXPECT_TRUE(outcome.clears_retarget);
    // No disguised candidate stands on these fields, so nothing is drawn and no generator copy
    // comes back.
    EXPECT_FALSE(outcome.rng);
  }
}

// Kind 1 selects the area scan. From (10, 10), row 1 is nine cells or 2304 leptons away and is
// found, while row 0 is ten cells or 2560 leptons, exactly the limit, and must already be missed.
TEST_F(GreatestThreatTest, AreaScanLooksTwiceTheReach) {
  // Twice the five-cell reach: 2560 leptons.
  for (const auto& [at, found] : std::vector<std::pair<Cell, bool>>{{{10, 1}, true}, {{10, 0}, false}}) {
    build();
    tank(kScanner, {10, 10}, "Alpha");
    tank(10, at, "Beta");
    EXPECT_EQ(scan({.kind = 1}).target.has_value(), found) << at.second;
  }
}

// Pinned: a healer takes a cell's occupants only while they are damaged
// allies; the first other occupant ends the cell (occupants newest first).
TEST_F(GreatestThreatTest, HealerCellWalkStopsAtTheFirstSoundOccupant) {
  for (const bool sound_in_front : {false, true}) {
    SCOPED_TRACE(sound_in_front);
    // Negative damage turns the weapon into a healing one, which makes the scan look for damaged
    // friends instead of enemies.
    build({}, [](rules::ruleset::RuleSet& rules) { rules.weapons[0].damage = -50; });
    tank(kScanner, {10, 10}, "Alpha");
    tank(10, {10, 8}, "Alpha", 100);
    // Placed after tank 10, so the walk meets it first and does not get to the damaged ally behind
    // it.
    if (sound_in_front) tank(11, {10, 8}, "Alpha");
    // A damaged enemy one ring farther out: the healer must not fall back on it when the nearer
    // cell yields nothing.
    tank(12, {10, 7}, "Beta", 100);
    const auto target = scan().target;
    if (sound_in_front) {
      EXPECT_FALSE(target);
    } else {
      EXPECT_EQ(target, TargetKind{EntityTarget{10}});
    }
  }
}

// The flag is set before both commits. The first, on a field with the scanner alone, shows it
// being cleared; the second shows it surviving a found target.
TEST_F(GreatestThreatTest, CommitClearsRetargetOnlyWhenNothingIsFound) {
  build();
  tank(kScanner, {10, 10}, "Alpha").seldom->foot_retarget_after_stop = true;
  auto& world = match_->world();
  EXPECT_FALSE(gt::commit_threat_scan(world, kScanner, scan()));
  EXPECT_FALSE(world.substrate.store.get(kScanner)->foot_retarget_after_stop());

  // The first commit cleared the flag, so it has to be set again before the second one can prove
  // anything.
  world.substrate.store.get_mut(kScanner)->seldom->foot_retarget_after_stop = true;
  tank(10, {10, 8}, "Beta");
  EXPECT_EQ(gt::commit_threat_scan(world, kScanner, scan()), TargetKind{EntityTarget{10}});
  EXPECT_TRUE(world.substrate.store.get(kScanner)->foot_retarget_after_stop());
}

// Six tanks a cell on 20 x 20 cells: more candidates than the list walk
// scores inline.
constexpr int kStack = 6;

// More than 2048 candidates are scored on the worker pool; the answer is the
// one of a single thread whatever the number of workers.
TEST_F(GreatestThreatTest, ListScanIsTheSameAtEveryWorkerCount) {
  // Builds the same field from nothing and scans it with the given number of workers, where 0 is
  // the single-threaded reference. It holds 20 * 20 * 6 = 2400 candidates, enough to pass the 2048
  // limit.
  auto answer = [&](std::size_t workers) {
    build({0, -1000});
    tank(kScanner, {0, 0}, "Alpha");
    // Ids rise with k, then x, then y, which lets an expected id be computed from a cell.
    std::uint64_t id = 100;
    for (int y = 2; y < 22; ++y) {
      for (int x = 2; x < 22; ++x) {
        for (int k = 0; k < kStack; ++k) {
          // Two equally weak tanks: the lower slot wins.
          const bool weak = k == 0 && ((x == 17 && y == 19) || (x == 5 && y == 20));
          // With a strength weight of -1000 the tanks at 100 health outscore those at 300, and the
          // two weak ones tie.
          tank(id++, {x, y}, "Beta", weak ? 100 : 300);
        }
      }
    }
    // The worker count stays forced while this object lives, so it must be in scope when scan
    // runs.
    const ForcedWorkers use(workers);
    return scan({.kind = 2}).target;
  };
  const auto serial = answer(0);
  // The weak tanks have ids 100 + 355 * 6 = 2230 and 100 + 363 * 6 = 2278, and the tie must go to
  // 2230.
  ASSERT_TRUE(serial);
  // (17, 19) is entity 100 + (17 * 20 + 15) * 6; (5, 20) is 100 + (18 * 20 + 3) * 6.
  EXPECT_EQ(*serial, TargetKind{EntityTarget{100 + (17 * 20 + 15) * kStack}});
  EXPECT_EQ(answer(1), serial);
  // With several workers a tie could be settled by whichever finished first; equality with the
  // serial answer rules that out.
  EXPECT_EQ(answer(3), serial);
}

// No houses are added, so the scanner's owner is not handled as a computer: the disguise hides
// tank 10 outright, without a draw.
TEST_F(GreatestThreatTest, DisguisedEnemiesHideFromPlayers) {
  for (const bool revealing : {false, true}) {
    SCOPED_TRACE(revealing);
    build();
    tank(kScanner, {10, 10}, "Alpha");
    auto& spy = tank(10, {10, 9}, "Beta");
    auto& disguise = spy.seldom->disguise.emplace();
    disguise.disguised = true;
    // A started reveal timer makes the disguise count for nothing, so the nearer tank 10 becomes
    // the target again.
    if (revealing) disguise.reveal_timer = sim::timer::CdTimer::started(0, 50);
    tank(11, {10, 6}, "Beta");
    const auto outcome = scan();
    EXPECT_EQ(outcome.target, TargetKind{EntityTarget{revealing ? 10u : 11u}});
    // The latch reports that a disguised candidate was passed over, hence the opposite of
    // revealing.
    EXPECT_EQ(outcome.disguise_latch, !revealing);
    EXPECT_FALSE(outcome.rng);
  }
}

// A computer owner's scanner draws once per disguised candidate; past 2048
// candidates the draws are redone in candidate order, so the generator copy
// is the same at every worker count.
TEST_F(GreatestThreatTest, ComputerDisguiseDrawsComeInCandidateOrder) {
  auto outcome_at = [&](std::size_t workers) {
    build();
    auto& world = match_->world();
    // Both owners are registered with the human flag false, which makes the scanner's owner a
    // computer and its disguise checks random.
    for (const char* name : {"Alpha", "Beta"}) {
      // A fatal gtest assertion needs a function returning void, so a lambda that returns an
      // outcome has to use EXPECT.
      EXPECT_TRUE(sim::house::add_house(
          world, sim::house::HouseState::fresh(world.interner.intern(name), 0, std::nullopt, false, 0, 10)));
    }
    tank(kScanner, {0, 0}, "Alpha");
    std::uint64_t id = 100;
    for (int y = 2; y < 22; ++y) {
      for (int x = 2; x < 22; ++x) {
        for (int k = 0; k < kStack; ++k) {
          auto& e = tank(id++, {x, y}, "Beta");
          // The two disguised tanks have ids 100 + 225 * 6 = 1450 and 100 + 53 * 6 = 418. They lie
          // far apart in the list, so different workers can get them.
          if (k == 0 && ((x == 7 && y == 13) || (x == 15 && y == 4))) e.seldom->disguise.emplace().disguised = true;
        }
      }
    }
    const ForcedWorkers use(workers);
    return scan({.kind = 2});
  };
  const auto serial = outcome_at(0);
  ASSERT_TRUE(serial.rng);
  // Copies the generator of the world just scanned, which is still at its starting state because
  // the scan advances a copy of its own.
  auto expected = match_->world().scenario_rng;
  // Two disguised candidates mean two draws from 0 to 99; an extra or missing draw would leave
  // another state.
  for (int i = 0; i < 2; ++i) expected.next_range_i32_inclusive(0, 99);
  EXPECT_TRUE(serial.rng->same_state_as(expected));
  for (const std::size_t workers : {1u, 3u}) {
    const auto again = outcome_at(workers);
    ASSERT_TRUE(again.rng);
    EXPECT_TRUE(again.rng->same_state_as(*serial.rng));
    EXPECT_EQ(again.target, serial.target);
  }
}

// The target is six cells or 1536 leptons away, past the reach of 1280, so the answer hangs on the
// extra reach of a rider in an open-topped carrier.
TEST_F(GreatestThreatTest, OpenToppedRidersReachFarther) {
  build();
  auto& rider = tank(kScanner, {10, 10}, "Alpha");
  tank(10, {10, 4}, "Beta");
  // Fetches the scanner from the store on each call, so a role change made between calls is seen.
  const auto in_range = [&] {
    return sim::combat::in_range::weapon_in_range(match_->world(), *rules_,
                                                  *match_->world().substrate.store.get(kScanner), rules_->objects[0], 0,
                                                  EntityTarget{10});
  };
  EXPECT_FALSE(in_range());
  // The second member says whether the carrier is open-topped. The test places no entity 99; the
  // flag in the role is enough.
  rider.passenger_role.write().role = sim::passenger::Inside{99, true};
  EXPECT_TRUE(in_range());
  match_->world().substrate.store.get_mut(kScanner)->passenger_role.write().role = sim::passenger::Inside{99, false};
  EXPECT_FALSE(in_range());
}

// The scanner stands at x = 1 in zone 1. The tank at x = 0 shares its zone, the one at x = 2 has
// zone 0 and passes as well, and the one at x = 3 has zone 2 and is refused.
TEST_F(GreatestThreatTest, ZonesRefuseOnlyAnotherZone) {
  build();
  const auto& scanner = tank(kScanner, {1, 0}, "Alpha");
  // A 4 x 1 map: zones 1, 1, 0 (unusable), 2.
  sim::pathfinding::zone_map::ZoneMap zones;
  zones.zones = {1, 1, 0, 2};
  zones.width = 4;
  zones.height = 1;
  gt::ScanContext context{match_->world(), *rules_, scanner, rules_->objects[0], {}};
  // The context borrows the map by pointer, so zones must outlive it.
  context.zones = &zones;
  context.zone = 1;
  for (const auto& [x, admitted] : std::vector<std::pair<int, bool>>{{0, true}, {2, true}, {3, false}}) {
    EXPECT_EQ(gt::zone_admits(context, tank(10 + x, {x, 0}, "Beta")), admitted) << x;
  }
  // Zone 0 on the scanner's side turns the restriction off: entity 13, the tank at x = 3 that was
  // just refused, now passes.
  context.zone = 0;
  EXPECT_TRUE(gt::zone_admits(context, *match_->world().substrate.store.get(13)));
}

// The scan's fire check keeps the scanner's side for the whole scan; each
// candidate gets the world's own answer.
TEST_F(GreatestThreatTest, ScanFireCheckAnswersAsTheWorldDoes) {
  constexpr std::uint32_t kUnfireable = 3;
  build({}, [](rules::ruleset::RuleSet& rules) {
    auto& hulk = wall_field::add_type(rules, rules::object_type::ObjectCategory::Vehicle, "HULK", 300, 8);
    hulk.role.armor_id = rules::armor::ArmorId::from_index(kUnfireable);
    // All bits zero is the floating-point value 0, which gives the test a vehicle type that the
    // weapon cannot harm.
    rules.warheads[0].verses[kUnfireable] = rules::warhead_type::WarheadType::F64::from_bits(0);
  });
  auto& world = match_->world();
  const auto& scanner = tank(kScanner, {10, 10}, "Alpha");
  tank(10, {10, 8}, "Beta");
  // Tanks 11, 12 and 13 are dead, in limbo and of the scanner's own house, so the two checks are
  // also compared on candidates unfit for reasons other than armour.
  tank(11, {10, 7}, "Beta", 0);
  tank(12, {11, 8}, "Beta").lifecycle.in_limbo = true;
  tank(13, {9, 8}, "Alpha");
  sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
  wall_field::add_vehicle(world, inputs, match_->movement(), 14, {12, 8}, "HULK", 300,
                          rules::locomotor_type::LocomotorKind::Drive)
      .owner = world.interner.intern("Beta");
  const gt::ScanContext context{world, *rules_, scanner, rules_->objects[0], {}};
  // One state serves the whole loop, as in a scan, so an answer wrongly kept for one candidate
  // would show up at a later one.
  gt::ScanState state;
  std::vector<bool> answers;
  // Tank 10 comes first and again last, after another type was asked about, which shows that what
  // the state kept still fits it.
  for (const std::uint64_t id : {10u, 14u, 11u, 12u, 13u, 10u}) {
    for (const std::uint32_t slot : {0u, 1u}) {
      const auto& candidate = *world.substrate.store.get(id);
      const auto* type = sim::combat::fire_error_world::type_of(world, *rules_, candidate);
      // The type is dereferenced below, so a null one must end the test here.
      ASSERT_NE(type, nullptr);
      const sim::combat::fire_error_world::FireSubject subject{world,
                                                               *rules_,
                                                               scanner,
                                                               rules_->objects[0],
                                                               TargetKind{EntityTarget{id}},
                                                               slot,
                                                               static_cast<std::int32_t>(world.session.binary_frame)};
      // A fire error other than Illegal counts as false, since the scan's check answers just this
      // one question.
      const bool illegal =
          sim::combat::fire_error_world::fire_error(subject, false) == sim::combat::fire_error::FireError::Illegal;
      EXPECT_EQ(gt::fire_check_illegal(context, state, candidate, *type, slot), illegal) << id << " " << slot;
      answers.push_back(illegal);
    }
  }
  // The table holds both answers.
  EXPECT_NE(std::ranges::count(answers, true), 0);
  EXPECT_NE(std::ranges::count(answers, false), 0);
}

// The score so far is 7. With no class requested it stays 7, or drops to 1 for a target that is
// not preferred. Power adds 100 * 1000, making 100007. A structure without the requested power or
// factory is accepted with score 0, while the occupiable, tech and base-defence requests reject,
// leaving 7 in the rejected answer.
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
  // The length is the root of 1000 * 1000 + 300 * 300, about 1044. Taking the reach from the
  // function itself puts the checks exactly on the edge: d is enough and d - 1 is not.
  const std::int32_t d = ir::length_3d(a, far);
  EXPECT_TRUE(ir::direct_reaches(a, far, d, false));
  EXPECT_FALSE(ir::direct_reaches(a, far, d - 1, false));
  // Planar ignores height.
  const ir::Coord above{1000, 300, 600};
  // The added height brings the 3D length to about 1204, which is past d unless height is left
  // out.
  EXPECT_TRUE(ir::direct_reaches(a, above, d, true));
  EXPECT_FALSE(ir::direct_reaches(a, above, d, false));
  // A minimum of 0 does not block even at distance zero. A target exactly at the minimum is
  // allowed, and a minimum one lepton larger blocks it.
  EXPECT_FALSE(ir::minimum_range_blocks(0, a, a));
  EXPECT_FALSE(ir::minimum_range_blocks(d, a, far));
  EXPECT_TRUE(ir::minimum_range_blocks(d + 1, a, far));

  rules::object_type::ObjectType type;
  type.combat.air_range_bonus = 256;
  // An airborne target gets 1280 + 256 = 1536; for one on the ground the bonus is left out.
  EXPECT_EQ(ir::reach_leptons(type, true, 1280), 1536);
  EXPECT_EQ(ir::reach_leptons(type, false, 1280), 1280);

  sim::entity_store::GameEntity e;
  // To be airborne an entity needs a marked cell and a height of at least 208 leptons: 207 fails,
  // and so does 1000 once the mark is gone.
  e.lifecycle.cell_marked = true;
  e.position.exact_z_leptons = 208;
  EXPECT_TRUE(ir::is_airborne(e));
  e.position.exact_z_leptons = 207;
  EXPECT_FALSE(ir::is_airborne(e));
  e.position.exact_z_leptons = 1000;
  e.lifecycle.cell_marked = false;
  EXPECT_FALSE(ir::is_airborne(e));
}

// The target is 13 cells away on both axes, about 4707 leptons, far nearer than the minimum of
// 100000. Unlimited range ignores that minimum, whereas a range of 20 * 256 = 5120 reaches the
// target and is still refused by it.
TEST_F(GreatestThreatTest, UnlimitedRangeReachesPastTheMinimum) {
  build();
  auto& rules = *rules_;
  rules.weapons[0].range_leptons = sim::combat::in_range::kUnlimitedRange;
  rules.weapons[0].minimum_range = 100000;
  const auto& scanner = tank(kScanner, {10, 10}, "Alpha");
  tank(10, {23, 23}, "Beta");
  const auto* type = &rules.objects[0];
  EXPECT_TRUE(sim::combat::in_range::weapon_in_range(match_->world(), rules, scanner, *type, 0, EntityTarget{10}));
  // The weapon is edited in place and the next call reads the new value, so no rebuild is needed.
  // At this range the target is simply too far.
  rules.weapons[0].range_leptons = kRange;
  EXPECT_FALSE(sim::combat::in_range::weapon_in_range(match_->world(), rules, scanner, *type, 0, EntityTarget{10}));
  rules.weapons[0].range_leptons = 20 * 256;
  EXPECT_FALSE(sim::combat::in_range::weapon_in_range(match_->world(), rules, scanner, *type, 0, EntityTarget{10}))
      << "nearer than the minimum range";
  // Entity 99 was not placed; an id that leads to no entity is answered with false.
  EXPECT_FALSE(sim::combat::in_range::weapon_in_range(match_->world(), rules, scanner, *type, 0, EntityTarget{99}));
}

}  // namespace

namespace {

// The field with a plateau four levels up from x = 12 eastward.
std::string plateau_map() {
  // One record per cell, from 1 to 23 on both axes, later packed behind the map header. The last
  // argument of a record is the cell's level.
  std::vector<std::vector<std::uint8_t>> records;
  for (int y = 1; y < 24; ++y) {
    for (int x = 1; x < 24; ++x) {
      records.push_back(
          packed_test::cell_record(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0, 0, x >= 12 ? 4 : 0));
    }
  }
  return "[Map]\nSize=0,0,24,24\nLocalSize=0,0,24,24\nTheater=TEMPERATE\n" + map_file_test::iso_pack(records);
}

// The scanner stands on the plateau at x = 14, the target below at x = 9. Increment 1 gives 4 / 1
// = 4 cells or 1024 leptons of bonus, increment 2 gives 512, and 0 turns elevation off. A cap of 0
// cuts the bonus to nothing, yet the shot is in range because 5 * 256 = 1280 just fits once height
// is left out.
TEST_F(GreatestThreatTest, ElevationWidensTheStraightReach) {
  namespace ir = sim::combat::in_range;
  struct Case {
    std::int32_t increment;
    double cap;
    // Empty when elevation does not apply; otherwise the bonus in leptons, then the difference in
    // levels.
    std::optional<ir::Elevation> elevation;
    bool in_range;
  };
  // Five cells across and four levels down: 3D length above the 1280 reach.
  const std::vector<Case> cases = {
      {0, 10.0, std::nullopt, false},
      {1, 0.0, ir::Elevation{0, 4}, true},
      {1, 10.0, ir::Elevation{4 * 256, 4}, true},
      {2, 10.0, ir::Elevation{2 * 256, 4}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.increment);
    // The map has to be in place before build, which makes the field from it.
    loose("field.map", plateau_map());
    build({}, [&](rules::ruleset::RuleSet& rules) {
      rules::projectile_type::ProjectileType shell;
      shell.name = "Shell";
      shell.subject_to_elevation = true;
      rules.projectiles.push_back(shell);
      // The handle is issued for index 0, which is right only while the new projectile is the
      // first in the list.
      rules.projectile_names.insert_or_assign("Shell", rules.issue<rules::ruleset::ProjectileHandle>(0));
      rules.weapons[0].projectile = "Shell";
      rules.elevation.increment = c.increment;
      rules.elevation.bonus_cap = tank_field::real(c.cap);
    });
    const auto& high = tank(kScanner, {14, 10}, "Alpha");
    const auto& low = tank(10, {9, 10}, "Beta");
    const auto query = ir::NativeCellQuery::isolated(*match_->world().resolved_terrain_grid());
    EXPECT_EQ(ir::elevation_bonus(match_->world(), *rules_, high, ir::EntityTarget{&low}, query), c.elevation);
    EXPECT_EQ(ir::weapon_in_range(match_->world(), *rules_, high, rules_->objects[0], 0, EntityTarget{10}), c.in_range);
  }
}

}  // namespace

// The walks pass over a candidate that cannot beat the best score so far
// before its range and fire checks; over randomised fields the pruned scan
// gives exactly the outcome of the scan that checks every candidate.
TEST_F(GreatestThreatTest, PrunedScanMatchesTheFullScan) {
  // The seed is fixed, so a failing field number comes up again when the same build is rerun.
  std::mt19937 random(20261229);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // Weights of both signs and of very different sizes let scores rise or fall with distance and
  // health, where a wrong bound in the pruning would lose a target.
  const std::array<double, 5> scale = {0, 1, -1, 1000, -1000};
  int found = 0;
  for (int field = 0; field < 48; ++field) {
    SCOPED_TRACE(field);
    Coefficients c{scale[static_cast<std::size_t>(pick(0, 4))], scale[static_cast<std::size_t>(pick(0, 4))]};
    const double distance = scale[static_cast<std::size_t>(pick(0, 4))];
    const double mine = scale[static_cast<std::size_t>(pick(0, 4))];
    const bool distributed = pick(0, 3) == 0;
    build(c, [&](rules::ruleset::RuleSet& rules) {
      auto& type = rules.objects.back();
      type.projected.threat_coefficients.values[0] = tank_field::real(mine);
      // Index 4 holds the distance weight.
      type.projected.threat_coefficients.values[4] = tank_field::real(distance);
      type.combat.distributed_fire = distributed;
    });
    auto& world = match_->world();
    // Computer owners draw for disguised candidates.
    if (pick(0, 1) == 0) {
      for (const char* name : {"Alpha", "Beta", "Gamma"}) {
        ASSERT_TRUE(sim::house::add_house(
            world, sim::house::HouseState::fresh(world.interner.intern(name), 0, std::nullopt, false, 0, 10)));
      }
    }
    tank(kScanner, {pick(4, 19), pick(4, 19)}, "Alpha");
    // At most 60 candidates, far below 2048, so it is the inline walks that are compared here and
    // not the worker pool.
    const int count = pick(1, 60);
    for (int i = 0; i < count; ++i) {
      const std::array<std::string_view, 3> owners = {"Alpha", "Beta", "Gamma"};
      auto& e = tank(static_cast<std::uint64_t>(10 + i), {pick(0, 23), pick(0, 23)},
                     owners[static_cast<std::size_t>(pick(0, 2))], pick(0, 6) == 0 ? 0 : pick(1, 300));
      if (pick(0, 4) == 0) e.attack_target.target = EntityTarget{kScanner};
      if (pick(0, 9) == 0) e.cloak.emplace().state = 2;
      if (pick(0, 6) == 0) {
        auto& disguise = e.seldom->disguise.emplace();
        disguise.disguised = true;
        if (pick(0, 1) == 0) disguise.reveal_timer = sim::timer::CdTimer::started(0, 50);
      }
    }
    for (const std::uint8_t kind : {0, 1, 2}) {
      SCOPED_TRACE(static_cast<int>(kind));
      const gt::ScanRequest request{.kind = kind};
      // Both scans run on the same world with no rebuild between them. That works because a scan
      // leaves its results in the outcome and changes nothing in the world before a commit.
      const auto full =
          gt::greatest_threat_scan(world, match_->rules(), kScanner, request, std::nullopt, gt::Pruning::None);
      const auto pruned =
          gt::greatest_threat_scan(world, match_->rules(), kScanner, request, std::nullopt, gt::Pruning::ByBestScore);
      EXPECT_EQ(pruned.target, full.target);
      EXPECT_EQ(pruned.disguise_latch, full.disguise_latch);
      EXPECT_EQ(pruned.clears_retarget, full.clears_retarget);
      EXPECT_EQ(pruned.distributed_candidates, full.distributed_candidates);
      ASSERT_EQ(pruned.rng.has_value(), full.rng.has_value());
      if (full.rng) {
        // Pruning must not skip a disguise draw: a candidate that cannot win still has to advance
        // the generator as in the full scan.
        EXPECT_TRUE(pruned.rng->same_state_as(*full.rng));
      }
      found += full.target ? 1 : 0;
    }
  }
  // The fields are not all empty of targets.
  EXPECT_GT(found, 24);
}

// A scan keeps each candidate key's leading terms and its last health
// term; the scores it gives through them are those of a fresh scan for
// every candidate, whatever order the healths come in.
TEST_F(GreatestThreatTest, KeptScoreTermsMatchFreshScores) {
  build({.target_effectiveness = 1, .target_strength = -1000});
  auto& world = match_->world();
  const auto& scanner = tank(kScanner, {10, 10}, "Alpha");
  // Healths repeat and return after others, such as 300 after 150 and again after 0, so kept terms
  // are both reused and passed over.
  const std::array<std::int32_t, 8> healths = {300, 300, 150, 300, 0, 150, 1, 300};
  std::vector<std::uint64_t> ids;
  for (std::size_t i = 0; i < healths.size(); ++i) {
    const std::uint64_t id = 10 + i;
    // The owner changes with a period of three and the aim with a period of two, which mixes
    // houses, aims and healths along the list.
    auto& e = tank(id, {static_cast<int>(2 + 2 * i), 4}, i % 3 == 0 ? "Gamma" : "Beta", healths[i]);
    if (i % 2 == 1) e.attack_target.target = EntityTarget{kScanner};
    ids.push_back(id);
  }
  const gt::ScanContext context{world, *rules_, scanner, rules_->objects[0], {}};
  for (const bool reversed : {false, true}) {
    if (reversed) std::ranges::reverse(ids);
    // This state lives through a whole pass, while the one made inside the loop is new for each
    // candidate and has nothing to reuse.
    gt::ScanState kept;
    std::vector<double> scores;
    for (const std::uint64_t id : ids) {
      SCOPED_TRACE(id);
      const auto& candidate = *world.substrate.store.get(id);
      gt::ScanState fresh;
      const auto once = gt::threat_score(context, fresh, candidate, rules_->objects[0], nullptr, std::nullopt);
      EXPECT_EQ(gt::threat_score(context, kept, candidate, rules_->objects[0], nullptr, std::nullopt), once);
      if (once) scores.push_back(util::native_x87::X87Chop53::ftol_i32_low_masked(*once));
    }
    // Health and aim change the scores.
    std::ranges::sort(scores);
    // Unique needs sorted input and returns the leftover tail, whose start minus the beginning is
    // the number of distinct scores. At least four are required.
    EXPECT_GT(std::ranges::unique(scores).begin() - scores.begin(), 3);
  }
}

// Scanners whose types weigh distance differently score the same candidate
// at the same distance each by its own weight, whatever was scored before.
TEST_F(GreatestThreatTest, DistanceWeightsScoreByTheirOwnType) {
  build({.target_strength = -1000});
  auto& world = match_->world();
  const auto& scanner = tank(kScanner, {10, 10}, "Alpha");
  const auto& candidate = tank(10, {20, 10}, "Beta");
  auto score_with = [&](double weight) {
    // Works on a copy of the type, so the rules stay as they are and calls differ in the distance
    // weight alone.
    rules::object_type::ObjectType type = rules_->objects[0];
    type.projected.threat_coefficients.values[4] = tank_field::real(weight);
    const gt::ScanContext context{world, *rules_, scanner, type, {}};
    // The state is new on each call, so anything remembered from an earlier weight would have to
    // live outside it.
    gt::ScanState state;
    const auto score = gt::threat_score(context, state, candidate, rules_->objects[0], nullptr, std::nullopt);
    EXPECT_TRUE(score.has_value()) << weight;
    return score ? util::native_x87::X87Chop53::ftol_i32_low_masked(*score) : 0;
  };
  const std::int32_t near = score_with(-1);
  const std::int32_t far = score_with(-7);
  // The candidate is ten cells away, so weights -1 and -7 contribute -10 and -70, which is 60
  // apart. Weight 0.5 contributes 5, which is 15 above -10.
  EXPECT_EQ(near - far, 60);
  EXPECT_EQ(score_with(0.5) - near, 15);
  EXPECT_EQ(score_with(-1), near);
}

// The scan's memos answer each key with its own entry, whatever order the
// keys come in: the entry found last is tried first, kept answers stay at
// their address while later keys are kept, and past 16 keys an answer is
// not kept.
TEST(ScanMemos, RepeatedAndAlternatingKeysFindTheirOwnEntries) {
  using sim::combat::combat_weapon::SelectedWeapon;
  using util::native_x87::X87Chop53;
  gt::WeaponMemo weapons;
  // Makes 17 different keys: ammo runs from 0 to 7 and the rank rises by 100 after each eight, so
  // i = 16 becomes ammo 0 with rank 200.
  auto weapon_key = [](std::int32_t i) {
    return gt::WeaponMemo::Key{.ammo = i % 8, .rank = static_cast<std::uint16_t>(i / 8 * 100)};
  };
  std::vector<const std::optional<SelectedWeapon>*> kept_weapons;
  for (std::int32_t i = 0; i < 17; ++i) {
    // Key 5 keeps the choice of no weapon.
    std::optional<SelectedWeapon> weapon;
    // An empty choice must stay distinct from an unknown key: find gives a pointer to an empty
    // optional for the first and null for the second.
    if (i != 5) {
      weapon.emplace();
      weapon->index = i;
    }
    ASSERT_EQ(weapons.find(weapon_key(i)), nullptr) << i;
    kept_weapons.push_back(weapons.keep(weapon_key(i), weapon));
    EXPECT_EQ(kept_weapons.back() == nullptr, i == 16) << i;
  }
  // The keys hold addresses of these types, so the vector gets its full size at once and is not
  // grown.
  std::vector<rules::object_type::ObjectType> types(5);
  gt::LeadingTermsMemo terms;
  auto terms_key = [&](std::size_t i) {
    // Four keys share a type and differ in the two flags: i = 7 is type 1 with both set, i = 16 is
    // type 4 with neither.
    return gt::LeadingTermsMemo::Key{
        .type = &types[i / 4], .aims_at_scanner = (i & 1) != 0, .enemy_house = (i & 2) != 0};
  };
  std::vector<gt::LeadingTermsMemo::Entry*> kept_terms;
  for (std::size_t i = 0; i < 17; ++i) {
    ASSERT_EQ(terms.find(terms_key(i)), nullptr) << i;
    kept_terms.push_back(terms.keep(terms_key(i), X87Chop53::load_i32(static_cast<std::int32_t>(i))));
    EXPECT_EQ(kept_terms.back() == nullptr, i == 16) << i;
  }
  // The order repeats a key at once, jumps between keys and asks for the refused key 16 in
  // between, since a miss must not upset later lookups.
  for (const std::size_t i : {3u, 3u, 0u, 15u, 3u, 5u, 7u, 7u, 16u, 0u, 1u, 16u, 1u}) {
    SCOPED_TRACE(i);
    const auto* weapon = weapons.find(weapon_key(static_cast<std::int32_t>(i)));
    const auto* entry = terms.find(terms_key(i));
    if (i == 16) {
      EXPECT_EQ(weapon, nullptr);
      EXPECT_EQ(entry, nullptr);
      continue;
    }
    ASSERT_EQ(weapon, kept_weapons[i]);
    EXPECT_EQ(weapon->has_value(), i != 5);
    if (weapon->has_value()) {
      EXPECT_EQ((*weapon)->index, static_cast<std::int32_t>(i));
    }
    ASSERT_EQ(entry, kept_terms[i]);
    EXPECT_EQ(entry->sum, X87Chop53::load_i32(static_cast<std::int32_t>(i)));
  }
  // A key that differs in one fact only is another key.
  auto high = weapon_key(3);
  high.high_flying = true;
  EXPECT_EQ(weapons.find(high), nullptr);
}

// A terms entry keeps its sums by health: alternating healths find their
// own sums, and a health kept past the slots takes the oldest one's place.
TEST(ScanMemos, TermsEntryKeepsSumsByHealth) {
  using util::native_x87::X87Chop53;
  gt::LeadingTermsMemo::Entry entry;
  EXPECT_EQ(entry.find_health(300), nullptr);
  // Healths 300 down to 293 get the sums 0 to 7 and fill the eight slots.
  for (std::int32_t h = 0; h < 8; ++h) entry.keep_health(300 - h, X87Chop53::load_i32(h));
  for (const std::int32_t h : {3, 0, 7, 3, 5, 5, 1}) {
    const auto* sum = entry.find_health(300 - h);
    ASSERT_NE(sum, nullptr) << h;
    EXPECT_EQ(*sum, X87Chop53::load_i32(h)) << h;
  }
  // A health without a sum keeps none.
  entry.keep_health(100, std::nullopt);
  EXPECT_EQ(entry.find_health(300), nullptr);
  const auto* none = entry.find_health(100);
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->has_value());
  const auto* kept = entry.find_health(299);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(*kept, X87Chop53::load_i32(1));
}

namespace {

// An infantry scanner's mask is adjusted before the scan, and the
// adjustment can answer the scan itself: a computer engineer goes for its
// house's lost building, an unarmed infantryman that is no infiltrator
// does not scan.
TEST_F(GreatestThreatTest, InfantryScansAskTheMaskAdjustmentFirst) {
  struct Case {
    std::string_view name;
    bool armed;
    bool engineer;
    bool human;
    std::optional<std::uint64_t> picked;
  };
  // The house names its lost building by id alone, so a tank with this id can stand in for one.
  constexpr std::uint64_t kLost = 20;
  const std::vector<Case> cases = {
      {"an armed infantryman takes the enemy tank", true, false, false, 10},
      {"an unarmed infantryman does not scan", false, false, false, std::nullopt},
      {"a computer engineer goes for the lost building", false, true, false, kLost},
      {"a human engineer leaves the lost building alone", false, true, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build({}, [&](rules::ruleset::RuleSet& rules) {
      auto& type = wall_field::add_type(rules, rules::object_type::ObjectCategory::Infantry, "TROOPER", 100, 4);
      if (c.armed) {
        type.weapon_names[0] = "Cannon";
        type.projected.weapon_count = 1;
      }
      // The engineer flag exists in two rule groups, and both get the same value so that they
      // cannot disagree.
      type.infantry_infiltration.engineer = c.engineer;
      type.transport.engineer = c.engineer;
    });
    auto& world = match_->world();
    for (const char* name : {"Alpha", "Beta"}) {
      const bool human = std::string_view(name) == "Alpha" && c.human;
      ASSERT_TRUE(sim::house::add_house(
          world, sim::house::HouseState::fresh(world.interner.intern(name), 0, std::nullopt, human, 0, 10)));
    }
    // The id is stored before entity 20 is placed, which works because it is looked up when the
    // scan runs.
    world.houses.get_mut(world.interner.intern("Alpha"))->lost_building = kLost;
    sim::world::frame_inputs::FrameInputs inputs{match_->rules(), {}, 0, {}};
    wall_field::add_infantry(world, inputs, match_->movement(), kScanner, {10, 10}, "TROOPER", 100, false).owner =
        world.interner.intern("Alpha");
    // This enemy is nearer than entity 20, so an engineer that picks 20 shows that the ordinary
    // search was bypassed.
    tank(10, {10, 8}, "Beta");
    tank(kLost, {12, 12}, "Beta");
    const auto outcome = scan();
    ASSERT_EQ(outcome.target.has_value(), c.picked.has_value());
    if (c.picked) {
      EXPECT_EQ(*outcome.target, TargetKind{EntityTarget{*c.picked}});
    }
  }
}

}  // namespace
