/*
 * Checks how an approach is planned for a unit whose target is out of range: whether it keeps its
 * course, is refused a plan, gets a cell on one of the rings around the target, or falls back to a
 * nearby passable cell. Each test changes one aspect of the duel, runs plan() and compares the
 * decision, often together with the points and cells the fake view logged on the way. The later
 * tests cover ApproachTest, which takes a weapon's reach once and then judges points by itself,
 * and require it to choose as the point-by-point view does.
 */
#include "sim/movement/foot_approach.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "foot_approach_fakes.h"

namespace {

using namespace foot_approach_fakes;

// Must agree with the slot and generation that FakeView::add gives object 1; otherwise every plan
// here would be refused.
const ApproachCandidate kMover{1, 1, 1};

// An empty result means that no plan was made. That differs from a plan whose decision is to keep
// course or that no cell was found, so tests assert on the optional before reading it.
std::optional<BatchedApproach> plan(const FakeView& v, const ApproachCandidate& c = kMover) {
  return plan_foot_approach_readonly(v, PlanMemos{}, ApproachBounds{3, 4}, c);
}

// Undoes centre(): 41088 / 256 gives cell 160 again. Integer division rounds toward zero, so this
// holds for the non-negative coordinates used here.
CellXy cell_of(const DriveCoord& p) {
  return {static_cast<std::int16_t>(p.x / 256), static_cast<std::int16_t>(p.y / 256)};
}

// A duel where no ring candidate is in range, watched.
FakeView out_of_reach() {
  // Every range test fails, so a plan that gets past the gates runs through all its rings and ends
  // in the fallback. In the tables below, answering therefore means getting that far or keeping
  // course.
  FakeView v = duel();
  v.reaches = [](const DriveCoord&) { return false; };
  v.record = true;
  return v;
}

// Counts rings through the number of logged range tests, since each ring tries every angle step
// once when all are refused. The first distance is the range less a margin: 1152 - 308 = 844 for a
// vehicle, 600 - 410 = 190 for infantry, and 128 less is taken off at short ranges, as in 384 -
// 180 = 204. Distances from 1 to 255 are raised to 256, and 0 gives no ring at all.
TEST(FootApproach, ApproachDistanceSetsTheRings) {
  struct Case {
    const char* name;
    EntityCategory mover;
    std::int32_t range;
    bool structure_target;
    std::size_t rings;
  };
  // Rings step inward by 256 and stop early: after 492 a ring at 236 is still tried, but after 460
  // one at 204 is not. The structure case starts at 844 + 320 = 1164 and goes 908, 652, 396. The
  // clamped case has (77452 - 396) / 256 + 1 = 302 rings.
  const Case cases[] = {
      {"infantry at 281 gets distance 0", EntityCategory::Infantry, 281, false, 0},
      {"infantry at 282 gets 0 too", EntityCategory::Infantry, 282, false, 0},
      {"infantry at 283 gets 1, raised to 256", EntityCategory::Infantry, 283, false, 1},
      {"infantry at 600 gets 190, raised to 256", EntityCategory::Infantry, 600, false, 1},
      {"vehicle at 1152: 844, 588, 332", EntityCategory::Unit, 1152, false, 3},
      {"vehicle at 768: exactly 460", EntityCategory::Unit, 768, false, 1},
      {"vehicle at 800: 492, then 236", EntityCategory::Unit, 800, false, 2},
      {"vehicle at 384: 204, raised to 256", EntityCategory::Unit, 384, false, 1},
      {"vehicle at 179: 0", EntityCategory::Unit, 179, false, 0},
      {"vehicle at 180: 0 (180 - 179 - 1)", EntityCategory::Unit, 180, false, 0},
      {"vehicle at 181: 1, raised to 256", EntityCategory::Unit, 181, false, 1},
      {"a 2 x 3 structure adds 320: 1164 down to 396", EntityCategory::Unit, 1152, true, 4},
      {"a far reach is clamped to the map: 77,452 down to 396", EntityCategory::Unit, 600000, false, 302},
  };
  for (const Case& c : cases) {
    FakeView v = out_of_reach();
    v.objects[1].category = c.mover;
    v.range = c.range;
    if (c.structure_target) {
      // Both fields are needed: the category makes the target a structure and the type supplies
      // the 2 x 3 foundation.
      v.objects[2].category = EntityCategory::Structure;
      v.objects[2].type_ref = kDepot;
    }
    const std::optional<BatchedApproach> a = plan(v);
    ASSERT_TRUE(a) << c.name;
    EXPECT_EQ(a->decision, kExhaustedFallback) << c.name;
    EXPECT_EQ(a->cell, (CellXy{5, 5})) << c.name;
    // The walk to neighbouring cells adds no range tests here, because it starts only from a
    // candidate that passed its own.
    EXPECT_EQ(v.reach_points.size(), c.rings * kAngleSteps.size()) << c.name;
    // Refused candidates leave the target cell as the last one.
    EXPECT_EQ(v.nearby_asked, std::vector<CellXy>{CellXy(150, 150)}) << c.name;
  }
}

// Two things keep the course: being able to fire from a spot on the playfield, or having a NavCom
// while the flight predicate is false. approach_target_is_noop must agree with the plan in each
// case, because both judge the same situation.
TEST(FootApproach, KeepsCourse) {
  struct Case {
    const char* name;
    std::function<void(FakeView&)> change;
    bool keeps;
  };
  const Case cases[] = {
      {"in range on the playfield", [](FakeView& v) { v.fires_from_here = true; }, true},
      {"in range off the playfield",
       [](FakeView& v) {
         v.fires_from_here = true;
         v.objects[1].in_playfield = 0;
       },
       false},
      {"a NavCom that is not flying",
       [](FakeView& v) {
         // The duel's view answers true to the flight predicate, so the NavCom alone is not enough
         // and the predicate has to be turned off.
         v.objects[1].nav_com = NavTargetRef::cell(155, 150);
         v.flight = false;
       },
       true},
      {"a NavCom with the flight predicate", [](FakeView& v) { v.objects[1].nav_com = NavTargetRef::cell(155, 150); },
       false},
      {"out of range", [](FakeView&) {}, false},
  };
  for (const Case& c : cases) {
    FakeView v = out_of_reach();
    c.change(v);
    const std::optional<BatchedApproach> a = plan(v);
    ASSERT_TRUE(a) << c.name;
    EXPECT_EQ(a->decision == kKeepCourse, c.keeps) << c.name;
    // Keeping course is decided before the ring search, so not one point may have been tested.
    EXPECT_EQ(v.reach_points.empty(), c.keeps) << c.name;
    // No type here has can_recalc_approach_target set, so even a distant NavCom is left alone.
    EXPECT_FALSE(a->reset_nav_com) << c.name;
    EXPECT_EQ(approach_target_is_noop(v, 1, false), c.keeps) << c.name;
    // With the last argument true the call is never a no-op, not even where the plan keeps its
    // course.
    EXPECT_FALSE(approach_target_is_noop(v, 1, true)) << c.name;
  }
}

// Starts from a plan that is answered and changes one condition at a time. Cases with true sit
// beside their refused neighbours to show which part matters: vehicle_thief refuses infantry but
// not a vehicle, and subject_to_buildings refuses only together with onyx_plays.
TEST(FootApproach, Refusals) {
  struct Case {
    const char* name;
    std::function<void(FakeView&)> change;
    bool answers;
  };
  const Case cases[] = {
      {"plain", [](FakeView&) {}, true},
      {"a crush head",
       [](FakeView& v) {
         // All four settings belong together: the mover crushes, its distance 10 lies within the
         // crush reach of 512, and the target carries the mark.
         v.crushers.insert(1);
         v.distances[1] = 10;
         v.rule_values.crush_reach = 512;
         v.objects[2].crush_mark_first = true;
       },
       false},
      {"another generation", [](FakeView& v) { v.objects[1].generation = 2; }, false},
      {"no TarCom", [](FakeView& v) { v.objects[1].attack_target.reset(); }, false},
      {"deploying infantry",
       [](FakeView& v) {
         v.objects[1].category = EntityCategory::Infantry;
         v.objects[1].infantry_deploy_doing = true;
       },
       false},
      {"a NavQueue", [](FakeView& v) { v.objects[1].nav_queue_empty = false; }, false},
      {"lifted by the target", [](FakeView& v) { v.objects[1].lift_object = 2; }, false},
      {"no type", [](FakeView& v) { v.objects[1].type_ref = InternedId{99}; }, false},
      {"CloseRange", [](FakeView& v) { v.types[kTank.value].close_range = true; }, false},
      {"HunterSeeker", [](FakeView& v) { v.types[kTank.value].hunter_seeker = true; }, false},
      {"VehicleThief infantry",
       [](FakeView& v) {
         v.types[kTank.value].vehicle_thief = true;
         v.objects[1].category = EntityCategory::Infantry;
       },
       false},
      {"VehicleThief vehicle", [](FakeView& v) { v.types[kTank.value].vehicle_thief = true; }, true},
      {"a cliff cell target",
       [](FakeView& v) {
         v.objects[1].attack_target = CellTarget{150, 150};
         v.cliffs.insert({150, 150});
       },
       false},
      {"a cell target",
       [](FakeView& v) {
         v.objects[1].attack_target = CellTarget{150, 150};
       },
       true},
      {"an undecidable cell target",
       [](FakeView& v) {
         v.objects[1].attack_target = CellTarget{150, 150};
         // Here 2 means that the range question has no answer, and the plan is refused instead of
         // guessing in or out of range.
         v.cell_in_range_answer = 2;
       },
       false},
      {"a cell target without an index",
       [](FakeView& v) {
         v.objects[1].attack_target = CellTarget{150, 150};
         v.unindexed_cells.insert({150, 150});
       },
       false},
      {"no locomotor", [](FakeView& v) { v.objects[1].locomotor_kind.reset(); }, false},
      {"target gone", [](FakeView& v) { v.objects.erase(2); }, false},
      {"a terrain object target",
       [](FakeView& v) {
         v.objects.erase(2);
         // Takes over id 2 from the erased object, so the mover's unchanged attack target now
         // resolves to terrain at the same cell.
         v.terrain_objects[2] = {150, 150, 0};
       },
       true},
      {"no weapon choice", [](FakeView& v) { v.choice.reset(); }, false},
      {"SubjectToBuildings with Onyx",
       [](FakeView& v) {
         v.projectile.subject_to_buildings = true;
         v.rule_values.onyx_plays = true;
       },
       false},
      {"SubjectToBuildings without Onyx", [](FakeView& v) { v.projectile.subject_to_buildings = true; }, true},
      {"no zone grids for the fallback", [](FakeView& v) { v.zones = false; }, false},
  };
  for (const Case& c : cases) {
    FakeView v = out_of_reach();
    c.change(v);
    EXPECT_EQ(plan(v).has_value(), c.answers) << c.name;
  }
}

// Some missions allow an approach outright, some depend on whether the house is human, and others
// need a type that approaches on its own. Hunt and AreaGuard are opposites: the computer may
// approach on Hunt, a human on AreaGuard.
TEST(FootApproach, MissionGate) {
  struct Case {
    const char* name;
    std::uint8_t mission;
    bool human;
    std::function<void(FakeView&)> change;
    bool answers;
  };
  const auto none = [](FakeView&) {};
  // Sets the type flag that lets a mission such as 5 approach. Sticky is refused in spite of it.
  const auto self = [](FakeView& v) { v.types[kTank.value].can_approach_target = true; };
  const Case cases[] = {
      {"Attack", kMissionAttack, false, none, true},
      {"Sticky", kMissionSticky, false, self, false},
      {"QMove approaching on its own", 3, false, self, true},
      {"Hunt by the computer", kMissionHunt, false, none, true},
      {"Hunt by a human", kMissionHunt, true, none, false},
      {"AreaGuard by a human", kMissionAreaGuard, true, none, true},
      {"AreaGuard by the computer", kMissionAreaGuard, false, none, false},
      {"Guard", 5, false, none, false},
      {"Guard approaching on its own", 5, false, self, true},
      {"no mission approaching on its own", 40, false, self, true},
      {"drained", 5, false,
       [](FakeView& v) {
         v.types[kTank.value].can_approach_target = true;
         v.objects[1].drain = true;
       },
       false},
      {"passive scan outside Onyx form", 5, false,
       [](FakeView& v) {
         v.types[kTank.value].can_approach_target = true;
         v.objects[1].passive_scan = 1;
       },
       true},
      {"passive scan in Onyx form", 5, false,
       [](FakeView& v) {
         v.types[kTank.value].can_approach_target = true;
         v.objects[1].passive_scan = 1;
         v.rule_values.onyx_form = true;
       },
       false},
      {"inside an open-topped transport", 5, false,
       [](FakeView& v) {
         v.types[kTank.value].can_approach_target = true;
         v.objects[1].inside_open_topped = true;
       },
       false},
      {"Sticky in range", kMissionSticky, false, [](FakeView& v) { v.fires_from_here = true; }, true},
  };
  for (const Case& c : cases) {
    FakeView v = out_of_reach();
    v.objects[1].mission = c.mission;
    v.houses[kRed.value].is_human = c.human;
    c.change(v);
    EXPECT_EQ(plan(v).has_value(), c.answers) << c.name;
    // A refused gate is never a no-op.
    if (!c.answers) {
      EXPECT_FALSE(approach_target_is_noop(v, 1, false)) << c.name;
    }
  }
}

TEST(FootApproach, NavComResetBeyondTheMultipliedRange) {
  struct Case {
    std::int32_t nav_cell_x;
    std::int32_t multiplier;
    bool reset;
  };
  // The adjusted range is 1024; the target stands at x cell 150.
  const Case cases[] = {{154, 1, false}, {155, 1, true}, {155, 2, false}, {159, 2, true}};
  for (const Case& c : cases) {
    FakeView v = out_of_reach();
    v.types[kTank.value].can_recalc_approach_target = true;
    v.rule_values.approach_target_reset_multiplier = c.multiplier;
    // The NavCom points at an object of its own, so its distance to the target can vary while
    // mover and target stay put.
    v.add(3, EntityCategory::Unit, kTank, kRed, c.nav_cell_x, 150);
    v.objects[1].nav_com = NavTargetRef::object(3);
    // Without the flight predicate the NavCom would normally keep the course, so any other
    // decision must come from the reset.
    v.flight = false;
    const std::optional<BatchedApproach> a = plan(v);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->reset_nav_com, c.reset) << c.nav_cell_x << " x" << c.multiplier;
    // Without a reset the grounded NavCom keeps its course.
    EXPECT_EQ(a->decision == kKeepCourse, !c.reset);
    EXPECT_EQ(approach_target_is_noop(v, 1, false), !c.reset);
  }
}

// An infantry a hundred cells out: one ring at 25,600 leptons.
FakeView wide_ring() {
  FakeView v = duel();
  v.objects[1].category = EntityCategory::Infantry;
  // 26010 less the infantry margin of 410 is exactly 25600, or 100 * 256.
  v.range = 26010;
  v.record = true;
  return v;
}

// Infantry are used because a blocked vehicle candidate would start a neighbour walk, whose own
// range tests would add to the log. On a ring this wide, 1/256 of a turn moves the point about 628
// leptons, over two cells, so the steps on either side land in different rows.
TEST(FootApproach, AngleStepsTurnClockwiseFirstAndTheFirstAcceptedWins) {
  FakeView v = wide_ring();
  // Only cells north of the target's row may be entered.
  v.passability = [](std::int32_t, std::int32_t y) { return std::uint8_t(y < 150 ? 0 : 2); };
  const std::optional<BatchedApproach> a = plan(v);
  ASSERT_TRUE(a);
  // The first two candidates are in or below row 150 and blocked, the third is above it and
  // accepted, and the search stops at once.
  ASSERT_EQ(v.reach_points.size(), 3u);
  // Straight toward the mover (east), then +1/256 turn (south), then -1.
  EXPECT_EQ(cell_of(v.reach_points[0]).second, 150);
  EXPECT_GT(v.reach_points[1].y, v.reach_points[0].y);
  EXPECT_LT(v.reach_points[2].y, v.reach_points[0].y);
  // The ring lies 100 cells from the target at x cell 150, so its eastern point is near cell 250,
  // far behind the mover at 160.
  EXPECT_GT(v.reach_points[0].x, centre(240));
  EXPECT_EQ(a->decision, kApproachCell);
  EXPECT_EQ(a->cell, cell_of(v.reach_points[2]));
  EXPECT_FALSE(a->verdict_four_seen);
}

TEST(FootApproach, NeighbourWalkAccumulatesAndOnlyVehiclesWalk) {
  // The first candidate is blocked; only the cell three steps along the
  // walk (directions 0, 1 and 2 added up: (+2, -2)) is open.
  auto first = std::make_shared<std::optional<CellXy>>();
  // The fixture's callable remembers the first cell it is asked about, which is the first ring
  // candidate, and opens one cell relative to it. The shared pointer lets the test read that cell
  // after the plan has run.
  FakeView v = duel();
  v.record = true;
  v.passability = [first](std::int32_t x, std::int32_t y) {
    if (!*first) *first = CellXy(x, y);
    return std::uint8_t(CellXy(x, y) == CellXy((*first)->first + 2, (*first)->second - 2) ? 0 : 2);
  };
  const std::optional<BatchedApproach> a = plan(v);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->decision, kApproachCell);
  // Directions 0, 1 and 2 are (0, -1), (+1, -1) and (+1, 0). Each step starts where the last one
  // ended, so the walk visits (0, -1), (+1, -2) and (+2, -2); testing only the eight cells around
  // the candidate would never reach the open one.
  EXPECT_EQ(a->cell, CellXy((*first)->first + 2, (*first)->second - 2));
  // The walk's own range tests are of cell centres at height 0.
  ASSERT_EQ(v.reach_points.size(), 4u);
  EXPECT_EQ(v.reach_points[3], (DriveCoord{centre((*first)->first + 2), centre((*first)->second - 2), 0}));

  FakeView infantry = wide_ring();
  // With every cell blocked, a walk would show up as extra range tests in the count below.
  infantry.passability = [](std::int32_t, std::int32_t) { return std::uint8_t{2}; };
  const std::optional<BatchedApproach> b = plan(infantry);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->decision, kExhaustedFallback);
  // A hundred rings, 25,600 down to 256 leptons, and no neighbour tested.
  EXPECT_EQ(infantry.reach_points.size(), 100 * kAngleSteps.size());
}

// Both codes block a cell, but only 4 sets the flag. The first candidate lies in row 150 and is
// blocked, and the walk's first step goes north to row 149, which is open, so the plan succeeds
// and still has to report the verdict it met.
TEST(FootApproach, VerdictFourIsReported) {
  for (const std::uint8_t blocked : {3, 4}) {
    FakeView v = duel();
    v.passability = [blocked](std::int32_t, std::int32_t y) { return std::uint8_t(y < 150 ? 0 : blocked); };
    const std::optional<BatchedApproach> a = plan(v);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->decision, kApproachCell);
    EXPECT_EQ(a->verdict_four_seen, blocked == 4);
  }
}

// A candidate passes if either estimate is at most 8 above the straight Chebyshev distance. The
// first one is in cell 153, three cells from the target and seven from the mover at 160, so a cost
// of 3 + 8 = 11 to the target passes, 12 does not, and then 7 + 8 = 15 from the mover can still
// admit it.
TEST(FootApproach, ZoneCostFilter) {
  struct Case {
    const char* name;
    std::int32_t to_target_extra;
    std::int32_t from_own_extra;
    bool jumpjet;
    bool fails;
    std::uint16_t decision;
  };
  const Case cases[] = {
      {"to the target at Chebyshev + 8", 8, 99, false, false, kApproachCell},
      {"from the mover at Chebyshev + 8", 9, 8, false, false, kApproachCell},
      {"both at Chebyshev + 9", 9, 9, false, false, kExhaustedFallback},
      {"a jumpjet skips the estimates", 9, 9, true, true, kApproachCell},
  };
  for (const Case& c : cases) {
    FakeView v = duel();
    v.record = true;
    if (c.jumpjet) v.objects[1].locomotor_kind = kLocomotorJumpjet;
    const CellXy target{150, 150};
    v.zone_cost = [&c, target](CellXy from, CellXy to) -> util::Result<std::int32_t> {
      // Only the jumpjet case gets a failing estimate; its success proves that the costs were not
      // needed.
      if (c.fails) return util::fail("no estimate");
      const std::int32_t cheb = std::max(std::abs(from.first - to.first), std::abs(from.second - to.second));
      return cheb + (to == target ? c.to_target_extra : c.from_own_extra);
    };
    const std::optional<BatchedApproach> a = plan(v);
    ASSERT_TRUE(a) << c.name;
    EXPECT_EQ(a->decision, c.decision) << c.name;
    if (c.decision == kExhaustedFallback) {
      // Every candidate passed the cells and was recorded as the last one.
      EXPECT_EQ(v.nearby_asked, std::vector<CellXy>{cell_of(v.reach_points.back())}) << c.name;
    }
  }
  FakeView v = duel();
  v.zone_cost = [](CellXy, CellXy) -> util::Result<std::int32_t> { return util::fail("no estimate"); };
  // For a vehicle a failed estimate refuses the whole plan. It is not treated as an expensive
  // candidate to be skipped.
  EXPECT_FALSE(plan(v));
}

// A candidate that passes its range test is remembered even if the playfield check then rejects
// it, so the fallback searches around the last such candidate and not around the target. The
// widest ring is 844 leptons, under four cells, so around x cell 150 no candidate gets below 140.
TEST(FootApproach, CandidatesOffThePlayfieldSteerTheFallback) {
  FakeView v = duel();
  v.record = true;
  // Every candidate lies east of the playfield's edge.
  v.playfield = [](std::int32_t x, std::int32_t) { return x < 140; };
  const std::optional<BatchedApproach> a = plan(v);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->decision, kExhaustedFallback);
  // Exactly three full rings: a candidate off the playfield starts no neighbour walk.
  EXPECT_EQ(v.reach_points.size(), 3 * kAngleSteps.size());
  EXPECT_EQ(v.nearby_asked, std::vector<CellXy>{cell_of(v.reach_points.back())});
  // With no passable cell nearby the plan still returns a value, but under a different decision.
  v.nearby.reset();
  v.nearby_asked.clear();
  const std::optional<BatchedApproach> b = plan(v);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->decision, kExhaustedNoCell);
}

// Each step removes one more piece without restoring the last, so every new message shows which
// check comes first: the mover's type before the zones, and the zones before the map size.
TEST(FootApproach, FallbackErrors) {
  FakeView v = duel();
  // Object 9 was never added.
  EXPECT_EQ(approach_fallback(v, {}, 9, {1, 1}).error().message(), "Approach actor retired");
  v.size.reset();
  EXPECT_EQ(approach_fallback(v, {}, 1, {1, 1}).error().message(), "Approach requires map dimensions");
  v.zones = false;
  EXPECT_EQ(approach_fallback(v, {}, 1, {1, 1}).error().message(), "Approach requires zones");
  v.types.clear();
  EXPECT_EQ(approach_fallback(v, {}, 1, {1, 1}).error().message(), "Approach mover type absent");
}

// With a weapon the view's range answer decides. Without one the point must lie near the proximity
// point: 1307 - 1000 = 307 is accepted and 308 is not.
TEST(FootApproach, AcceptanceWithoutAWeaponNeedsAProximityPoint) {
  FakeView v = duel();
  const DriveCoord point{1000, 1000, 0};
  const WeaponChoice weapon{0, WeaponRefs{7, 0}};
  EXPECT_EQ(approach_accepts(v, 1, point, EntityTarget{2}, &weapon, std::nullopt), true);
  // From here on the view refuses every point, so the later acceptance can only come from the
  // proximity point.
  v.reaches = [](const DriveCoord&) { return false; };
  EXPECT_EQ(approach_accepts(v, 1, point, EntityTarget{2}, &weapon, std::nullopt), false);
  EXPECT_EQ(approach_accepts(v, 1, point, EntityTarget{2}, nullptr, DriveCoord{1307, 1000, 0}), true);
  EXPECT_EQ(approach_accepts(v, 1, point, EntityTarget{2}, nullptr, DriveCoord{1308, 1000, 0}), false);
  EXPECT_EQ(approach_accepts(v, 9, point, EntityTarget{2}, nullptr, std::nullopt).error().message(),
            "Approach actor retired");
  v.terrain = false;
  EXPECT_EQ(approach_accepts(v, 1, point, EntityTarget{2}, nullptr, std::nullopt).error().message(),
            "Approach requires map cells");
  // The plan passes no proximity point: without a weapon it accepts nothing.
  FakeView unarmed = duel();
  // A choice with no weapon refs is still a choice, so the plan goes ahead; with no choice at all
  // it would be refused.
  unarmed.choice = WeaponChoice{0, std::nullopt};
  unarmed.record = true;
  const std::optional<BatchedApproach> a = plan(unarmed);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->decision, kExhaustedFallback);
  EXPECT_TRUE(unarmed.reach_points.empty());
}

// Compares addresses, not contents: the planner must hand the zone estimate the very memo prepared
// for its key.
TEST(FootApproach, PlansReadThePreparedMemo) {
  FakeView v = duel();
  v.record = true;
  ApproachThreatMemoCache cache;
  // The key has to match what the planner builds for the mover: house red and the 77 that duel()
  // stores for it.
  const ThreatMemoKey key{kRed, 77, 0, 0};
  cache.prepare_keys({4, 5}, std::span(&key, 1));
  ASSERT_TRUE(plan_foot_approach_readonly(v, PlanMemos{&cache, {4, 5}}, {}, kMover));
  ASSERT_FALSE(v.memos_seen.empty());
  EXPECT_EQ(v.memos_seen[0], cache.get_prepared({4, 5}, key));
  v.memos_seen.clear();
  // Nothing was prepared under {4, 6}. The plan still succeeds, passing a null memo to the
  // estimates.
  ASSERT_TRUE(plan_foot_approach_readonly(v, PlanMemos{&cache, {4, 6}}, {}, kMover));
  EXPECT_EQ(v.memos_seen[0], nullptr);
}

}  // namespace

// A view that hands out one weapon reach and counts how often it is taken.
class ReachView : public FakeView {
 public:
  explicit ReachView(FakeView base, std::optional<WeaponReach> reach) : FakeView(std::move(base)), given(reach) {}
  std::optional<WeaponReach> given;
  // Mutable because the override that counts is const, like the rest of the view.
  mutable int taken = 0;
  std::optional<WeaponReach> weapon_reach(std::uint64_t, const TargetKind&, const WeaponChoice&) const override {
    ++taken;
    return given;
  }
};

WeaponReach within(DriveCoord at, std::int32_t minimum, std::int32_t reach) {
  return {WeaponReach::Kind::Within, {at.x, at.y, at.z}, minimum, reach};
}

// Both limits are inclusive and the distance is measured in three dimensions. A point 900 along
// and 600 up is out: 900² + 600² = 1170000 exceeds 1024² = 1048576. A default WeaponReach admits
// nothing, and the kind Anywhere ignores the coordinates.
TEST(FootApproach, AWeaponReachAdmitsPointsOutsideItsMinimumAndWithinItsReach) {
  const DriveCoord at{1000, 1000, 0};
  struct Case {
    const char* name;
    WeaponReach reach;
    DriveCoord point;
    bool admits;
  };
  const Case cases[] = {
      {"the target itself is inside the minimum", within(at, 300, 1024), at, false},
      {"one short of the minimum", within(at, 300, 1024), {1299, 1000, 0}, false},
      {"at the minimum", within(at, 300, 1024), {1300, 1000, 0}, true},
      {"at the reach", within(at, 300, 1024), {1000, 2024, 0}, true},
      {"past the reach", within(at, 300, 1024), {1000, 2100, 0}, false},
      {"in reach on the ground", within(at, 0, 1024), {1000, 1900, 0}, true},
      {"out of it 600 up", within(at, 0, 1024), {1000, 1900, 600}, false},
      {"no minimum admits the target itself", within(at, 0, 1024), at, true},
      {"nowhere", WeaponReach{}, at, false},
      {"anywhere", WeaponReach{WeaponReach::Kind::Anywhere}, {900000, -900000, 0}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(reach_admits(c.reach, c.point), c.admits) << c.name;
}

// The reach is cached for the life of the test object, but the mover is looked up again on every
// call. From the target at (1000, 1000), near is 500 away and far is 8000, so a reach of 1024
// separates them.
TEST(FootApproach, AnApproachTestTakesTheReachOnceAndStillChecksEachPoint) {
  const WeaponChoice weapon{0, WeaponRefs{7, 0}};
  const DriveCoord near{1000, 1500, 0};
  const DriveCoord far{1000, 9000, 0};
  ReachView v(duel(), within({1000, 1000, 0}, 0, 1024));
  v.record = true;
  ApproachTest test(v, 1, EntityTarget{2}, &weapon, std::nullopt);
  EXPECT_EQ(test.accepts(near), true);
  EXPECT_EQ(test.accepts(far), false);
  EXPECT_EQ(test.accepts(near), true);
  EXPECT_EQ(v.taken, 1);
  EXPECT_TRUE(v.reach_points.empty()) << "no point asked the view";
  // A cached reach must not hide a mover that has gone: the same point that was just accepted now
  // gives an error.
  v.objects.erase(1);
  EXPECT_EQ(test.accepts(near).error().message(), "Approach actor retired");

  // A view without a reach is asked point by point.
  ReachView asked(duel(), std::nullopt);
  asked.record = true;
  asked.reaches = [](const DriveCoord& p) { return p.y < 2000; };
  ApproachTest by_point(asked, 1, EntityTarget{2}, &weapon, std::nullopt);
  EXPECT_EQ(by_point.accepts(near), true);
  EXPECT_EQ(by_point.accepts(far), false);
  // The missing reach is remembered too; the second point does not ask for it again.
  EXPECT_EQ(asked.taken, 1);
  EXPECT_EQ(asked.reach_points.size(), 2u);

  // A test that keeps no reach asks the view at every point.
  ReachView fresh(duel(), within({1000, 1000, 0}, 0, 1024));
  fresh.record = true;
  // The last argument turns the caching off. The reach would refuse far, so accepting it shows
  // that the view's own answer was used.
  ApproachTest each(fresh, 1, EntityTarget{2}, &weapon, std::nullopt, false);
  EXPECT_EQ(each.accepts(near), true);
  EXPECT_EQ(each.accepts(far), true) << "the fake view reaches everywhere";
  EXPECT_EQ(fresh.taken, 0);
  EXPECT_EQ(fresh.reach_points.size(), 2u);

  // Without a weapon no reach is taken and the proximity point decides.
  ReachView unarmed(duel(), WeaponReach{WeaponReach::Kind::Anywhere});
  ApproachTest proximity(unarmed, 1, EntityTarget{2}, nullptr, DriveCoord{1000, 1100, 0});
  EXPECT_EQ(proximity.accepts(near), false);
  EXPECT_EQ(proximity.accepts(DriveCoord{1000, 1400, 0}), true);
  EXPECT_EQ(unarmed.taken, 0);
}

// The plan's ring search with a reach taken once chooses what it chooses
// when the view tests every point.
TEST(FootApproach, PlansWithATakenReachMatchThePointByPointPlans) {
  FakeView base = duel();
  const ApproachObject target = base.objects.at(2);
  const DriveCoord at{target.x, target.y, target.height};
  // The rings stay at 844, 588 and 332 because the weapon range is not changed; only the reach
  // differs. Reaches up to 300 admit none of them, 900 admits the first, and 600 with a minimum of
  // 500 admits only the middle one. The pairs therefore cover both a chosen cell and the fallback.
  for (const std::int32_t reach : {0, 200, 300, 600, 900, 1400, 4000}) {
    for (const std::int32_t minimum : {0, 500}) {
      const WeaponReach taken = within(at, minimum, reach);
      FakeView by_point = duel();
      // Captures the reach by value and applies the same rule, so the two plans differ only in who
      // tests the points.
      by_point.reaches = [taken](const DriveCoord& p) { return reach_admits(taken, p); };
      const ReachView once(duel(), taken);
      // plan() takes its view by reference, so the ReachView override stays in effect. The whole
      // result is compared, not just the cell.
      EXPECT_EQ(plan(once), plan(by_point)) << "reach " << reach << ", minimum " << minimum;
    }
  }
}
