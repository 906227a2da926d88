/*
 * Checks when a unit may scatter, which way it goes, and when idle or damaged objects ask for a
 * scatter. The table tests start from facts that pass and apply a small change per case, so a
 * failing case points at its gate. Tests of directed scatters also compare random generator
 * states, because the number of draws is part of the behaviour: an extra draw would shift what
 * later callers get. Unit scatters leave moves and destinations in the fake host, while idle and
 * damage scatters leave requests in its queue.
 */
#include "sim/movement/scatter.h"

#include <gtest/gtest.h>

#include "scatter_fake_host.h"
#include "sim/rng/sim_rng.h"

namespace {

using namespace scatter_fake;
using rules::mission_data::MissionControl;
using sim::movement::scatter::facing_turning;
using sim::movement::scatter::foot_idle_scatter;
using sim::movement::scatter::has_scatter_ability;
using sim::movement::scatter::mission_permits_scatter;
using sim::movement::scatter::receive_damage_scatter;
using sim::movement::scatter::unit_scatter_admitted;
using sim::movement::scatter::unit_scatter_from;
using sim::movement::scatter::unit_scatter_null;
using sim::rng::SimRng;

// Clears the Scatter permission of one mission and leaves the rest at their defaults. The mission
// must be a valid index, since a negative one turns into a huge index through the cast.
MissionControl control_without_scatter(std::int32_t mission) {
  MissionControl control;
  control.entries[static_cast<std::size_t>(mission)].scatter = false;
  return control;
}

// Facts that pass admission even when neither forced nor no-kidding. mission and current_mission
// are set apart because different gates read them: the missions that refuse even a forced scatter
// are looked up in mission, the Scatter permission in current_mission.
UnitScatterFacts ready_unit() {
  UnitScatterFacts facts;
  facts.mission = 5;
  facts.current_mission = 5;
  facts.has_locomotor = true;
  facts.powered = true;
  return facts;
}

TEST(ScatterFacts, MissionPermissionAndVeterancyAbility) {
  const MissionControl control = control_without_scatter(5);
  EXPECT_FALSE(mission_permits_scatter(5, control));
  EXPECT_TRUE(mission_permits_scatter(4, control));
  // Numbers outside the table, on either side, count as permitted and must not be used as an
  // index.
  EXPECT_TRUE(mission_permits_scatter(-1, control));
  EXPECT_TRUE(mission_permits_scatter(32, control));

  rules::object_type::AbilityFlags with, without;
  with.set(rules::object_type::Ability::Scatter);
  // The first flag set counts from veterancy 100 and the second from 200. At 200 the first still
  // counts, so a unit keeps the ability when it rises, and at 0 neither helps.
  EXPECT_FALSE(has_scatter_ability(0, with, with));
  EXPECT_TRUE(has_scatter_ability(100, with, without));
  EXPECT_FALSE(has_scatter_ability(100, without, with));
  EXPECT_TRUE(has_scatter_ability(200, without, with));
  EXPECT_TRUE(has_scatter_ability(200, with, without));
}

// Most gates are tried with both flags on, to show that neither flag overrides them. Two can be
// overridden: forced passes a mission without Scatter, and no-kidding passes a unit that already
// has somewhere to go, which forced alone does not.
TEST(UnitScatterAdmission, TestsInOrder) {
  struct Case {
    const char* name;
    void (*change)(UnitScatterFacts&);
    bool forced;
    bool no_kidding;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"ready", [](UnitScatterFacts&) {}, false, false, true},
      {"Sleep even forced", [](UnitScatterFacts& f) { f.mission = 0; }, true, true, false},
      {"Sticky even forced", [](UnitScatterFacts& f) { f.mission = 6; }, true, true, false},
      {"Unload even forced", [](UnitScatterFacts& f) { f.mission = 16; }, true, true, false},
      {"Onyx immunity", [](UnitScatterFacts& f) { f.onyx_scatter_immune = true; }, true, true, false},
      {"train", [](UnitScatterFacts& f) { f.is_train = true; }, true, true, false},
      {"no locomotor", [](UnitScatterFacts& f) { f.has_locomotor = false; }, true, true, false},
      {"Teleport", [](UnitScatterFacts& f) { f.teleport_locomotor = true; }, true, true, false},
      {"mission without Scatter", [](UnitScatterFacts& f) { f.current_mission = 3; }, false, false, false},
      {"mission without Scatter, forced", [](UnitScatterFacts& f) { f.current_mission = 3; }, true, false, true},
      {"turning",
       [](UnitScatterFacts& f) {
         // The turn starts at frame 100 and lasts 10 frames, so at the tested frame 100 it is
         // still running.
         f.body = {100u, 0, 0, 10, 1};
       },
       true, true, false},
      {"turn done",
       [](UnitScatterFacts& f) {
         // Started at 90 with length 10, the turn is over at exactly frame 100.
         f.body = {90u, 0, 0, 10, 1};
       },
       true, true, true},
      {"somewhere to go", [](UnitScatterFacts& f) { f.has_nav_com = true; }, true, false, false},
      {"somewhere to go, no-kidding", [](UnitScatterFacts& f) { f.has_nav_com = true; }, false, true, true},
      {"deployed", [](UnitScatterFacts& f) { f.deployed = true; }, true, true, false},
      {"unpowered", [](UnitScatterFacts& f) { f.powered = false; }, true, true, false},
  };
  const MissionControl control = control_without_scatter(3);
  for (const Case& c : cases) {
    UnitScatterFacts facts = ready_unit();
    c.change(facts);
    // The frame is fixed at 100, which the start frames of the two turning cases rely on.
    EXPECT_EQ(unit_scatter_admitted(facts, c.forced, c.no_kidding, control, 100), c.expected) << c.name;
  }
}

TEST(UnitScatterAdmission, TurningReadsTheTimedTurnAtTheFrame) {
  // Start 100 plus length 10 makes 109 the last turning frame; 110 is already past the turn.
  sim::movement::facing_class::FacingClass facing{100u, 0, 0, 10, 1};
  EXPECT_TRUE(facing_turning(facing, 109));
  EXPECT_FALSE(facing_turning(facing, 110));
  facing.rot_per_frame = 0xFFFF;  // negative: no timed turn
  EXPECT_FALSE(facing_turning(facing, 105));
  // Without a start frame no turn is running, whatever length and rate say.
  facing = {std::nullopt, 0, 0, 10, 1};
  EXPECT_FALSE(facing_turning(facing, 105));
}

// Unit 1 stands in the middle of cell (10, 10), at 10 * 256 + 128 = 2688 on both axes. Its
// coordinate and its navigation coordinate agree, so the expected neighbours do not depend on
// which one is read.
struct UnitFrom : ::testing::Test {
  FakeScatterHost host;
  MissionControl control;
  void SetUp() override {
    host.units[1] = ready_unit();
    host.coords[1] = {10 * 256 + 128, 10 * 256 + 128, 0};
    host.nav[1] = host.coords[1];
  }
};

// A seed whose first 0-to-2 draw is r.
std::uint32_t seed_drawing(std::uint32_t r) {
  // The loop has no upper bound, so r must be 0, 1 or 2; another value would never be drawn and
  // the search would not end.
  for (std::uint32_t seed = 1;; ++seed) {
    SimRng probe(seed);
    if (probe.next_range_u32_inclusive(0, 2) == r) return seed;
  }
}

TEST_F(UnitFrom, ForcedDrawsOnlyTheDirectionAndWraps) {
  // A target is set to show that a forced scatter skips the 1-to-4 draw that a target causes
  // otherwise.
  host.target = true;
  SimRng generator(seed_drawing(0));
  SimRng expected = generator;
  // Advancing the copy by one draw gives the state the generator must be in if nothing else was
  // drawn.
  expected.next_range_u32_inclusive(0, 2);
  // The source stands straight south of the vehicle: direction 0 (north).
  ASSERT_TRUE(unit_scatter_from(host, 1, {10 * 256 + 128, 14 * 256, 0}, true, true, control, 0, generator));
  EXPECT_TRUE(generator.same_state_as(expected));
  ASSERT_FALSE(host.entry_directions.empty());
  // -1 wraps to 7, which is north-west, so the destination is cell (9, 9).
  EXPECT_EQ(host.entry_directions[0], 7);  // D + R - 1 = 0 + 0 - 1
  EXPECT_EQ(host.moves, (std::vector<std::uint64_t>{1}));
  ASSERT_EQ(host.destinations.size(), 1u);
  EXPECT_EQ(host.destinations[0].second, (CellXy{9, 9}));
}

// An unforced unit with a target goes on only when the first draw is 1, so about one try in four.
// Otherwise it stops after that single draw, and the direction draw must not happen.
TEST_F(UnitFrom, UnforcedWithATargetDrawsOneToFourFirst) {
  host.target = true;
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    // Each seed gets its own copy, because moves left by an earlier seed would spoil the counts.
    FakeScatterHost fresh = host;
    SimRng generator(seed);
    SimRng expected(seed);
    const bool go_on = expected.next_range_u32_inclusive(1, 4) == 1;
    const std::uint32_t r = go_on ? expected.next_range_u32_inclusive(0, 2) : 0;
    // The source east of the vehicle: direction 6 (west).
    ASSERT_TRUE(unit_scatter_from(fresh, 1, {14 * 256, 10 * 256 + 128, 0}, false, true, control, 0, generator));
    EXPECT_TRUE(generator.same_state_as(expected)) << seed;
    EXPECT_EQ(fresh.moves.size(), go_on ? 1u : 0u) << seed;
    if (go_on) {
      // Adding 7 is the same as subtracting 1 under the mask: 6 + 0 + 7 = 13 gives 5, r = 1 gives
      // 6 and r = 2 gives 7. The unit thus goes straight away from the source or one step to
      // either side.
      EXPECT_EQ(fresh.entry_directions[0], static_cast<std::int32_t>((6 + r + 7) & 7)) << seed;
    }
  }
}

// These gates come before the first draw. Each ends in success rather than an error, with the
// generator untouched and no cell checked, even for an id that has no unit.
TEST_F(UnitFrom, StopsBeforeDrawing) {
  struct Case {
    const char* name;
    void (*change)(FakeScatterHost&, MissionControl&);
  };
  const std::vector<Case> cases = {
      {"not admitted", [](FakeScatterHost& h, MissionControl&) { h.units[1].mission = 0; }},
      {"paralysed", [](FakeScatterHost&, MissionControl& c) { c.entries[5].paralyzed = true; }},
      {"harvester unloading", [](FakeScatterHost& h, MissionControl&) { h.unloading = true; }},
      {"rotating with a NavCom",
       [](FakeScatterHost& h, MissionControl&) {
         // Admission lets this unit through because the call is no-kidding, so it is the rotation
         // that stops it.
         h.units[1].has_nav_com = true;
         h.rotating_flag = true;
       }},
      {"missing", [](FakeScatterHost& h, MissionControl&) { h.units.clear(); }},
  };
  for (const Case& c : cases) {
    FakeScatterHost h = host;
    MissionControl mc;
    c.change(h, mc);
    SimRng generator(7);
    const SimRng before = generator;
    ASSERT_TRUE(unit_scatter_from(h, 1, {0, 0, 0}, true, true, mc, 0, generator)) << c.name;
    EXPECT_TRUE(generator.same_state_as(before)) << c.name;
    EXPECT_TRUE(h.entry_asks.empty()) << c.name;
  }
}

TEST_F(UnitFrom, NoNeighbourQueuesNothingAndErrorsTravelUp) {
  for (int d = 0; d < 8; ++d) {
    host.refused.insert(
        {10 + sim::movement::scatter_cell::kNeighbourDx[d], 10 + sim::movement::scatter_cell::kNeighbourDy[d]});
  }
  SimRng generator(3);
  // Finding no free neighbour is a normal outcome: the call succeeds and queues neither a mission
  // nor a destination.
  ASSERT_TRUE(unit_scatter_from(host, 1, {0, 0, 0}, true, true, control, 0, generator));
  EXPECT_TRUE(host.moves.empty());
  EXPECT_TRUE(host.destinations.empty());

  // The cells are still refused, yet the call now fails, so the coordinate error is reported and
  // not taken for a search without result.
  host.nav_error = "lost coordinate";
  const auto result = unit_scatter_from(host, 1, {0, 0, 0}, true, true, control, 0, generator);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "lost coordinate");
}

// Without a source there is no direction to flee in, so the host is asked for a passable cell near
// the unit's own. Only a destination is queued, unlike a scatter from a source, which queues a
// move mission as well.
TEST_F(UnitFrom, NullScatterTakesTheNearbyCellWithoutAMission) {
  host.nearby = CellXy{12, 13};
  EXPECT_TRUE(unit_scatter_null(host, 1, false, false, control, 0));
  EXPECT_EQ(host.nearby_asked, (CellXy{10, 10}));
  EXPECT_TRUE(host.moves.empty());
  ASSERT_EQ(host.destinations.size(), 1u);
  EXPECT_EQ(host.destinations[0].second, (CellXy{12, 13}));

  host.nav_error = "lost coordinate";
  // Three ways to fail follow: a lost coordinate, no nearby cell, and a mission that refuses. The
  // final count of one destination shows that none of them queued anything.
  EXPECT_FALSE(unit_scatter_null(host, 1, false, false, control, 0));
  host.nav_error.reset();
  host.nearby.reset();
  EXPECT_FALSE(unit_scatter_null(host, 1, false, false, control, 0));
  host.nearby = CellXy{1, 1};
  host.units[1].mission = 16;
  EXPECT_FALSE(unit_scatter_null(host, 1, false, false, control, 0));
  EXPECT_EQ(host.destinations.size(), 1u);
}

// For object 1 the scatter falls on frames 63, 127 and 191, which are 64 apart, while the frames
// 62 and 64 around the first do nothing. The remaining cases stay on frame 63, so the frame cannot
// be what stops them.
TEST(IdleScatter, OneFrameInSixtyFourForAStrandedIdleFootObject) {
  IdleScatterFacts idle;
  idle.foot = true;
  idle.x = 300;
  idle.y = 400;
  idle.height_level = 3;
  struct Case {
    std::uint32_t frame;
    void (*change)(IdleScatterFacts&, FakeScatterHost&);
    bool queued;
  };
  const std::vector<Case> cases = {
      {63, [](IdleScatterFacts&, FakeScatterHost&) {}, true},
      {127, [](IdleScatterFacts&, FakeScatterHost&) {}, true},
      {191, [](IdleScatterFacts&, FakeScatterHost&) {}, true},
      {64, [](IdleScatterFacts&, FakeScatterHost&) {}, false},
      {62, [](IdleScatterFacts&, FakeScatterHost&) {}, false},
      {63, [](IdleScatterFacts& f, FakeScatterHost&) { f.foot = false; }, false},
      {63, [](IdleScatterFacts& f, FakeScatterHost&) { f.has_nav_com = true; }, false},
      {63, [](IdleScatterFacts& f, FakeScatterHost&) { f.on_bridge = true; }, false},
      {63, [](IdleScatterFacts& f, FakeScatterHost&) { f.cell_slope = 2; }, false},
      {63, [](IdleScatterFacts& f, FakeScatterHost&) { f.flying_height = true; }, false},
      {63, [](IdleScatterFacts&, FakeScatterHost& h) { h.projection_differs = false; }, false},
  };
  for (const Case& c : cases) {
    FakeScatterHost host;
    IdleScatterFacts facts = idle;
    c.change(facts, host);
    host.idle[1] = facts;
    foot_idle_scatter(host, c.frame, 1);
    EXPECT_EQ(host.queued.size(), c.queued ? 1u : 0u) << c.frame;
    if (c.queued) {
      // The request has a default source and is forced but not no-kidding.
      EXPECT_EQ(host.queued[0], (ScatterRequest{1, {}, true, false}));
    }
  }
  FakeScatterHost host;
  host.idle[1] = idle;
  foot_idle_scatter(host, 63, 1);
  // Without an exact height the point's z comes from the height level: level 3 gives 312, or 104 a
  // level.
  EXPECT_EQ(host.projection_asked, (ScatterSource{300, 400, 312}));
  // An exact height, once set, replaces the value worked out from the level.
  idle.exact_height = 330;
  host.idle[1] = idle;
  foot_idle_scatter(host, 63, 1);
  EXPECT_EQ(host.projection_asked, (ScatterSource{300, 400, 330}));
}

// When the object did not retaliate, a computer owner needs no ability, but a human owner needs
// either the ability or the player-scatter switch. After retaliation the ability decides, and
// movement no longer matters. Aircraft, structures and objects without a locomotor are refused
// even with the switch on.
TEST(DamageScatter, Gates) {
  DamageScatterFacts base;
  base.has_locomotor = true;
  // Mission 5 keeps its Scatter permission, as the control below takes it from mission 3.
  base.current_mission = 5;
  struct Case {
    const char* name;
    void (*change)(DamageScatterFacts&, FakeScatterHost&);
    bool did_not_retaliate;
    bool player_scatter;
    bool queued;
  };
  const std::vector<Case> cases = {
      {"computer owner that did not retaliate", [](DamageScatterFacts&, FakeScatterHost&) {}, true, false, true},
      {"human owner without the ability", [](DamageScatterFacts& f, FakeScatterHost&) { f.owner_human = true; }, true,
       false, false},
      {"human owner with the ability",
       [](DamageScatterFacts& f, FakeScatterHost& h) {
         f.owner_human = true;
         h.ability = true;
       },
       true, false, true},
      {"human owner, player-scatter switch", [](DamageScatterFacts& f, FakeScatterHost&) { f.owner_human = true; },
       true, true, true},
      {"retaliated, without the ability", [](DamageScatterFacts&, FakeScatterHost&) {}, false, false, false},
      {"retaliated, moving is not asked",
       [](DamageScatterFacts&, FakeScatterHost& h) {
         h.moving = Moving::Yes;
         h.ability = true;
       },
       false, false, true},
      {"mission without Scatter", [](DamageScatterFacts& f, FakeScatterHost&) { f.current_mission = 3; }, true, false,
       false},
      {"tethered", [](DamageScatterFacts& f, FakeScatterHost&) { f.tethered = true; }, true, false, false},
      {"moving", [](DamageScatterFacts&, FakeScatterHost& h) { h.moving = Moving::Yes; }, true, false, false},
      {"target", [](DamageScatterFacts& f, FakeScatterHost&) { f.has_target = true; }, true, false, false},
      {"NavCom", [](DamageScatterFacts& f, FakeScatterHost&) { f.has_nav_com = true; }, true, false, false},
      {"aircraft", [](DamageScatterFacts& f, FakeScatterHost&) { f.aircraft = true; }, true, true, false},
      {"structure", [](DamageScatterFacts& f, FakeScatterHost&) { f.structure = true; }, true, true, false},
      {"no locomotor", [](DamageScatterFacts& f, FakeScatterHost&) { f.has_locomotor = false; }, true, true, false},
  };
  const MissionControl control = control_without_scatter(3);
  for (const Case& c : cases) {
    FakeScatterHost host;
    DamageScatterFacts facts = base;
    c.change(facts, host);
    // Stored after the change, because the case edits a local copy and the host hands out what is
    // in its map.
    host.damage[1] = facts;
    ASSERT_TRUE(receive_damage_scatter(host, 1, c.did_not_retaliate, control, c.player_scatter)) << c.name;
    // A closed gate still returns success, so the queue is what tells a refusal from a scatter.
    EXPECT_EQ(host.queued.size(), c.queued ? 1u : 0u) << c.name;
    if (c.queued) {
      EXPECT_EQ(host.queued[0], (ScatterRequest{1, {}, true, false})) << c.name;
    }
  }
}

TEST(DamageScatter, Errors) {
  FakeScatterHost host;
  host.damage[1].has_locomotor = true;
  // The facts claim a locomotor but the movement query finds none. This contradiction is reported
  // as an error instead of being read as not moving.
  host.moving = Moving::NoLocomotor;
  auto result = receive_damage_scatter(host, 1, true, {}, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "damage Scatter requires an active locomotor Is_Moving");

  // A human owner makes the call ask for the ability, which a computer owner would not need here.
  // Movement is set back to No so that the first error does not hide this one.
  host.damage[1].owner_human = true;
  host.moving = Moving::No;
  host.ability.reset();
  result = receive_damage_scatter(host, 1, true, {}, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "damage Scatter requires a Techno type");
  EXPECT_TRUE(host.queued.empty());
}

}  // namespace
