/*
 * Tests the step in which a unit on a drive track takes up its next track, played in a small world
 * whose services log the calls they receive. A test sets the facing, the path and the answers of
 * the cell test, arms a direction and compares the log, the stored track progress and the path
 * cursor. The order of the log lines counts: the gate is asked and marks are lifted before the
 * cell test, and the marks are restored before its answer is acted on. Later tests call the
 * blocked delay, the accept step and the stop helpers directly.
 */
#include "sim/world_movers/track_arming.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fence_overlay_support.h"
#include "rules/ini_parser.h"
#include "rules/overlay_types.h"
#include "rules/terrain_rules.h"
#include "sim/locomotion/drive_track.h"
#include "track_world_support.h"

namespace {

using namespace track_world;
namespace ta = sim::world::track_arming;
using sim::locomotion::track_process::TrackProgress;

constexpr std::uint8_t kEast = 2;
constexpr std::uint8_t kSouthEast = 3;
// A selector is from * 8 + to, so keeping direction d gives d * 8 + d = d * 9, here 18.
constexpr std::uint32_t kStraightEast = kEast * 9;
// The lines every arm toward (6, 5) logs before it dispatches the answer.
const Log kTested{"gate 6 5", "lift 0"};

// The answer changes only the third line; the marks are restored even when the cell is refused.
Log tested(std::uint8_t answer) {
  Log lines = kTested;
  lines.push_back(fmt::format("enter 0 -> {}", answer));
  lines.push_back("restore marks");
  return lines;
}
Log operator+(Log a, const Log& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The unit stands in cell (5, 5), faces east with three steps east in its path and has cell (9, 5)
// as its destination. An unchanged fixture therefore arms toward (6, 5) and succeeds, and each
// test alters just what it is about.
struct Arm : World {
  Arm() {
    face(kEast);
    path({kEast, kEast, kEast});
    unit().navigation.nav_com = sim::components::NavTargetRef{sim::components::NavTargetRef::Cell{9, 5}};
  }
  // The value tells whether a track was armed; a blocked cell is a plain false, while an error
  // stands for a broken invariant. entry is true for the first pass and false for the re-entry
  // after a re-path.
  util::Result<bool> arm(std::uint8_t direction, bool entry = true, bool plan = false) {
    auto c = context(entry);
    c.plan = plan;
    return ta::track_fresh_arm(world, c, direction, services, null);
  }
};

TEST(TrackArming, NoDirectionArmsNothingAndAWrongFacingOnlyTurns) {
  Arm f;
  // 8 is one past the last direction and stands for no direction, so not even the gate is asked.
  auto none = f.arm(8);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_TRUE(f.services.log.empty());

  f.face(0);
  auto turned = f.arm(kEast);
  ASSERT_TRUE(turned);
  EXPECT_FALSE(*turned);
  EXPECT_EQ(f.services.log, (Log{"gate 6 5"}));
  // A full circle is 65536, so east is a quarter of it. The unit has to face the direction first;
  // the cell ahead is not tested on this call.
  EXPECT_EQ(f.unit().body_facing.current, 16384);
  EXPECT_EQ(f.services.entry_asked, 0u);
}

TEST(TrackArming, ARefusedGateOrAnOpenDoorStopsBeforeTheCellTest) {
  Arm f;
  f.services.gate_open = false;
  ASSERT_FALSE(*f.arm(kEast));
  f.services.gate_open = true;
  f.unit().door.phase = sim::door::DoorPhase::Opening;
  ASSERT_FALSE(*f.arm(kEast));
  // Two calls leave a single gate line: the first is refused by the gate, and the opening door
  // stops the second before the gate is asked.
  EXPECT_EQ(f.services.log, (Log{"gate 6 5"}));
}

TEST(TrackArming, EachFirstCellAnswerLeadsWhereItShould) {
  // With the entry flag the blocked codes re-path at once (the re-entry asks
  // the batch for a RetryRecursion search, 2/0); on the re-entry they wait,
  // scatter, ask the blocker to move or stop instead.
  struct Case {
    std::uint8_t answer;
    bool entry;
    Log after;
  };
  const std::vector<Case> cases{
      {1, true, {"uncloak 6 5", "defer 2/0"}},
      {1, false, {"uncloak 6 5", "null destination"}},
      {2, true, {"defer 1/1"}},
      {3, true, {"gate 6 5"}},
      {3, false, {"gate 6 5"}},
      {4, true, {"defer 2/0"}},
      {4, false, {"blocker"}},
      {5, false, {"blocker"}},
      {6, true, {"defer 2/0"}},
      {6, false, {"scatter 6 5"}},
      {7, true, {"scold", "defer 2/0"}},
      {7, false, {"scold", "null destination"}},
  };
  for (const Case& c : cases) {
    Arm f;
    f.services.entry_answers = {c.answer};
    // The batch accepts the request, so the log ends at the defer line and no search runs on the
    // spot.
    f.services.batch_takes = true;
    // An enemy tank stands in the cell ahead.
    live_object::add(f.world, 8, EntityCategory::Unit, f.world.interner.intern("ENEMY"));
    f.world.substrate.occupancy.add(6, 5, 8, sim::movement::locomotor::MovementLayer::Ground, std::nullopt, false);
    f.unit().navigation.path_runtime.scold_latch = 1;
    // The latch and a half-run track are set beforehand so that their clearing can be seen below.
    f.unit().locomotor->store_track_progress(false, TrackProgress{5, 3, false, 2});
    auto armed = f.arm(kEast, c.entry);
    ASSERT_TRUE(armed) << int(c.answer) << c.entry << armed.error().message();
    EXPECT_FALSE(*armed) << int(c.answer) << c.entry;
    EXPECT_EQ(f.services.log, tested(c.answer) + c.after) << int(c.answer) << c.entry;
    // On the re-entry, answers 3 to 6 clear the latch and retire the selector. Only turn_index is
    // reset; the cursor keeps its 3.
    if (c.answer >= 3 && c.answer <= 6 && !c.entry) {
      EXPECT_EQ(f.unit().navigation.path_runtime.scold_latch, 0) << int(c.answer);
      EXPECT_EQ(f.progress()->turn_index, TrackProgress::kNone) << int(c.answer);
      EXPECT_EQ(f.progress()->cursor, 3u) << int(c.answer);
    }
  }
}

TEST(TrackArming, AnAnswerAboveSevenIsABrokenInvariant) {
  Arm f;
  f.services.entry_answers = {8};
  EXPECT_EQ(f.arm(kEast).error().message(), "Unit+1AC answered outside 0..7");
  // The map is checked before the cell test, so the scripted 8 no longer decides the error.
  f.world.resolved_terrain.reset();
  EXPECT_EQ(f.arm(kEast).error().message(), "Drive/Ship fresh arm requires map cells");
}

TEST(TrackArming, AStraightAcceptStartsTheTrackOneCellOn) {
  Arm f;
  auto armed = f.arm(kEast);
  ASSERT_TRUE(armed) << armed.error().message();
  EXPECT_TRUE(*armed);
  EXPECT_EQ(f.services.log, tested(0) + Log{"occupy"});
  EXPECT_EQ(f.progress()->turn_index, kStraightEast);
  EXPECT_EQ(f.progress()->cursor, 0u);
  // The path cursor has passed one step, whereas the cursor in the track progress starts at 0 for
  // the new track.
  EXPECT_EQ(f.unit().navigation.path_replay.cursor, 1);
  // The path itself goes straight here. The flag is set when a turn in the path is held back, as
  // the overlay test below shows.
  EXPECT_EQ(f.unit().locomotor->drive_straight(), false);
  // The track heads for the centre of the cell it leads into.
  EXPECT_EQ(f.unit().locomotor->track_head(false).value_or(std::nullopt),
            (DriveCoord{6 * 256 + 128, 5 * 256 + 128, 0}));
}

TEST(TrackArming, TurningBackRunsTheStraightEntry) {
  Arm f;
  // East to west is selector 2 * 8 + 6 = 22, whose entry has track 0, that is, no track of its
  // own. The arm must then fall back to selector 18.
  ASSERT_EQ(sim::locomotion::drive_track::kTrackControl[kEast * 8 + 6].track, 0);
  f.path({kEast, 6});
  ASSERT_TRUE(*f.arm(kEast));
  EXPECT_EQ(f.progress()->turn_index, kStraightEast);
}

TEST(TrackArmingDeathTest, ADirectionOutsideTheFromToRowsStops) {
  // The look-ahead word 9 would select a row past the table; the load check
  // keeps it out, so meeting it here is a broken invariant.
  Arm f;
  f.path({kEast, 9});
  EXPECT_DEATH((void)f.arm(kEast), "a fresh track starts between directions 0 to 7");
  Arm g;
  // The accept step is also called directly with direction 8, since it has to hold the same rule
  // without the arm in front of it.
  EXPECT_DEATH(
      (void)ta::track_fresh_accept(g.world, g.context(), ta::ArmedCell{8, {}, {6, 5}, 0, false}, g.services, g.null),
      "a fresh track starts between directions 0 to 7");
}

TEST(TrackArming, ATurningTrackTestsItsSecondCell) {
  // East to south-east is 2 * 8 + 3 = 19. The turn leads from (5, 5) through (6, 5) to (7, 6),
  // which is why two cells must be free.
  constexpr std::uint32_t kTurn = kEast * 8 + kSouthEast;
  ASSERT_NE(sim::locomotion::drive_track::kTrackControl[kTurn].flags & sim::locomotion::drive_track::kTurns, 0);
  struct Case {
    std::vector<std::uint8_t> answers;
    bool crate;
    bool result;
    std::uint32_t selector;
    std::uint16_t cursor;
    std::size_t asked;
  };
  const std::vector<Case> cases{
      // The second cell is free: the turn starts and passes two cells.
      {{0, 0}, false, true, kTurn, 2, 2},
      // Held by a mover: the step runs again as a second stage, which goes
      // straight.
      {{0, 2, 0}, false, true, kStraightEast, 1, 3},
      // A crate was picked up: the second cell counts as refused without a
      // test and the unit re-paths.
      {{0}, true, false, TrackProgress::kNone, 0, 1},
  };
  // The number of answers matches the number of cell tests expected, except that the order matters
  // too: the first answer is for (6, 5), the second for (7, 6), and a third belongs to the
  // repeated step.
  for (const Case& c : cases) {
    Arm f;
    f.path({kEast, kSouthEast, kSouthEast});
    f.services.entry_answers = c.answers;
    f.services.no_crate = !c.crate;
    f.services.batch_takes = true;
    auto armed = f.arm(kEast);
    ASSERT_TRUE(armed) << armed.error().message();
    EXPECT_EQ(*armed, c.result) << c.answers.size();
    EXPECT_EQ(f.services.entry_asked, c.asked);
    EXPECT_EQ(f.unit().navigation.path_replay.cursor, c.cursor) << c.answers.size();
    // A refused arm stores no new track, so its selector is not compared; the log must end in the
    // re-path instead.
    if (c.result) {
      EXPECT_EQ(f.progress()->turn_index, c.selector) << c.answers.size();
      EXPECT_TRUE(f.unit().seldom->runtime_bridge_transition.pending_mismatch == (c.selector == kTurn));
      // The turn heads for its second cell, the straight track for the next.
      const DriveCoord head = c.selector == kTurn ? DriveCoord{7 * 256 + 128, 6 * 256 + 128, 0}
                                                  : DriveCoord{6 * 256 + 128, 5 * 256 + 128, 0};
      EXPECT_EQ(f.unit().locomotor->track_head(false).value_or(std::nullopt), head) << c.answers.size();
    } else {
      EXPECT_EQ(f.services.log.back(), "defer 2/0");
    }
  }
}

TEST(TrackArming, AnOccupiedOverlayCellAheadKeepsADriveMoverStraightUnlessPlanning) {
  // The overlay beyond the next cell is neither crushable nor a wall; an
  // object on its ground layer keeps the unit straight whatever its
  // movement zone, but the plan flag skips that test and every install.
  // Without an overlay there, the object changes nothing.
  for (const bool crusher_all : {false, true}) {
    for (const bool overlay : {true, false}) {
      for (const bool plan : {false, true}) {
        Arm f;
        f.path({kEast, kSouthEast, kSouthEast});
        if (crusher_all) f.type().movement.movement_zone = rules::locomotor_type::MovementZone::CrusherAll;
        if (overlay) f.services.overlay = 40;
        live_object::add(f.world, 8, EntityCategory::Infantry);
        // Cell (7, 6) is reached by one step east and one south-east from (5, 5), so this object
        // stands in the second cell of the turn and not in the next one.
        f.world.substrate.occupancy.add(7, 6, 8, sim::movement::locomotor::MovementLayer::Ground, 0, false);
        auto armed = f.arm(kEast, true, plan);
        ASSERT_TRUE(armed) << armed.error().message();
        EXPECT_TRUE(*armed);
        // Staying straight still arms a track: the unit enters (6, 5) with selector 18 instead of
        // 19, and drive_straight records that the turn was held back.
        const bool straight = overlay && !plan;
        EXPECT_EQ(f.progress()->turn_index, straight ? kStraightEast : kEast * 8 + kSouthEast)
            << crusher_all << overlay << plan;
        EXPECT_EQ(f.unit().locomotor->drive_straight(), straight) << crusher_all << overlay << plan;
      }
    }
  }
}

TEST(TrackArming, OnTheLastStepAFarUnitSearchesForTheDirectionAfterTheNextCell) {
  struct Case {
    // The unit is in column 5, so column 7 is 2 * 256 = 512 leptons away and column 9 is 1024.
    std::int32_t destination_cell_x;
    bool found;
    bool zones_ok;
    std::uint32_t selector;
    Log searched;
  };
  const std::vector<Case> cases{
      // 512 leptons away: no search, straight on.
      {7, true, true, kStraightEast, {}},
      // Farther: the found path's first step turns the track.
      {9, true, true, kEast * 8 + kSouthEast, {"find 0/0"}},
      // A path into another zone stops the unit; the turn is still taken.
      {9, true, false, kEast * 8 + kSouthEast, {"find 0/0", "null destination"}},
      // Nothing found: straight on.
      {9, false, true, kStraightEast, {"find 0/0"}},
  };
  for (const Case& c : cases) {
    Arm f;
    // With a single step in the path there is no direction to turn to after the next cell, which
    // is what makes the arm search.
    f.path({kEast});
    f.unit().locomotor->store_track_destination(false, DriveCoord{c.destination_cell_x * 256 + 128, 5 * 256 + 128, 0});
    f.services.path_found = c.found;
    // The first step found follows the step east, so the selector becomes 2 * 8 + 3 = 19.
    f.services.found_path = {kSouthEast, kSouthEast};
    f.services.zones_ok = c.zones_ok;
    auto armed = f.arm(kEast);
    ASSERT_TRUE(armed) << armed.error().message();
    EXPECT_EQ(f.progress()->turn_index, c.selector) << c.destination_cell_x << c.found << c.zones_ok;
    // The first four lines are those of the test of the next cell, the same in each case. Of the
    // rest, the occupy line and a test of the second cell depend on the track chosen, so they are
    // removed and only the search and its outcome are compared.
    Log searched(f.services.log.begin() + 4, f.services.log.end());
    std::erase(searched, "occupy");
    std::erase_if(searched, [](const std::string& line) { return line.starts_with("enter"); });
    EXPECT_EQ(searched, c.searched) << c.destination_cell_x << c.found << c.zones_ok;
  }
}

TEST(TrackArming, MissingOwnersAndLocomotorsAreBrokenInvariants) {
  Arm f;
  const auto delay = [&] { return ta::track_blocked_delay(f.world, f.context(), f.services, f.null); };
  // The order of these steps matters: the locomotor is changed and then dropped while the unit is
  // still in the store, and the unit is removed last. A wrong kind and a missing locomotor give
  // the same error, a missing unit another.
  f.unit().locomotor->kind = LocomotorKind::Hover;
  EXPECT_EQ(delay().error().message(), "Drive/Ship code-2 ladder without a track locomotor");
  f.unit().locomotor.reset();
  EXPECT_EQ(delay().error().message(), "Drive/Ship code-2 ladder without a track locomotor");
  f.world.substrate.store.remove(kUnit);
  EXPECT_EQ(delay().error().message(), "retired Drive/Ship code-2 owner");
  EXPECT_EQ(f.arm(kEast).error().message(), "retired Drive/Ship fresh owner");
  EXPECT_EQ(ta::track_fresh_accept(f.world, f.context(), ta::ArmedCell{kEast, {}, {6, 5}, 0, false}, f.services, f.null)
                .error()
                .message(),
            "retired Drive/Ship accept owner");
}

// Overlay types 0 (plain), 1 (a crushable fence) and 2 (a wall).
std::shared_ptr<const rules::overlay_types::OverlayTypeRegistry> fence_and_wall() {
  return test_overlays::fence_and_wall_registry({"PLAIN", "FENCE", "WALLA"});
}

TEST(TrackArming, CrushableOverlaysAndWallsForACrusherAllKeepTheTrackStraight) {
  constexpr std::int32_t kPlain = 0, kFence = 1, kWall = 2;
  constexpr std::uint32_t kTurn = kEast * 8 + kSouthEast;
  const std::pair<std::int32_t, std::int32_t> next{6, 5}, beyond{7, 6};
  struct Case {
    std::pair<std::int32_t, std::int32_t> cell;
    std::int32_t overlay;
    bool crusher_all;
    std::uint32_t selector;
  };
  // A fence keeps the track straight for any unit, on the next cell or the one beyond. A wall does
  // so only with movement zone CrusherAll, and the plain overlay not even then. Straight means 18
  // in place of the turn 19 that the path asks for.
  const std::vector<Case> cases{
      {next, kFence, false, kStraightEast}, {next, kWall, true, kStraightEast},
      {next, kWall, false, kTurn},          {beyond, kFence, false, kStraightEast},
      {beyond, kWall, true, kStraightEast}, {beyond, kWall, false, kTurn},
      {next, kPlain, true, kTurn},
  };
  const auto registry = fence_and_wall();
  // The flags are checked first, because with a wrong registry the table would no longer tell
  // fence and wall apart.
  ASSERT_TRUE(registry->flags(kFence)->crushable);
  ASSERT_TRUE(registry->flags(kWall)->wall);
  for (const Case& c : cases) {
    Arm f;
    f.rules.overlays = registry;
    f.path({kEast, kSouthEast, kSouthEast});
    if (c.crusher_all) f.type().movement.movement_zone = rules::locomotor_type::MovementZone::CrusherAll;
    f.services.cell_overlays[c.cell] = c.overlay;
    auto armed = f.arm(kEast);
    ASSERT_TRUE(armed) << armed.error().message();
    EXPECT_TRUE(*armed);
    EXPECT_EQ(f.progress()->turn_index, c.selector) << c.cell.first << " " << c.overlay << c.crusher_all;
  }
}

TEST(TrackArming, ACrusherFacingOverlayZeroTakesAHeldCellAsFree) {
  for (const bool crusher : {true, false}) {
    Arm f;
    f.type().movement.crusher = crusher;
    f.services.cell_overlays[{6, 5}] = 0;
    // Answer 4 normally makes the unit re-path on entry. A crusher with overlay 0 ahead treats it
    // like answer 0 and occupies the cell.
    f.services.entry_answers = {4};
    f.services.batch_takes = true;
    auto armed = f.arm(kEast);
    ASSERT_TRUE(armed);
    EXPECT_EQ(*armed, crusher);
    EXPECT_EQ(f.services.log.back(), crusher ? "occupy" : "defer 2/0");
  }
}

TEST(TrackArming, TheBlockedDelayWaitsThenEscalates) {
  Arm f;
  const auto delay = [&] { return ta::track_blocked_delay(f.world, f.context(), f.services, f.null); };
  const auto ticks = f.rules.general.path_delay_ticks();
  const auto blockage = f.rules.general.blockage_path_delay;
  ASSERT_GT(ticks, 0);
  // The later frames rely on this order: the wait between searches has to end while the blockage
  // timer still runs.
  ASSERT_GT(blockage, ticks);
  f.frame(100);
  // The first call both starts the two timers and searches. The batch does not take the request
  // here, so each defer line is followed by a direct search.
  ASSERT_FALSE(*delay());
  EXPECT_TRUE(f.unit().navigation.path_runtime.path_blocked);
  EXPECT_EQ(f.unit().navigation.path_runtime.blocked_timer, sim::timer::CdTimer::started(100, blockage));
  EXPECT_EQ(f.unit().navigation.path_runtime.movement_timer, sim::timer::CdTimer::started(100, ticks));
  EXPECT_EQ(f.services.log, (Log{"defer 1/1", "find 1/1"}));
  ASSERT_EQ(f.services.searches.size(), 1u);
  // The search aims at the centre of the destination cell (9, 5).
  EXPECT_EQ(f.services.searches[0].goal, (DriveCoord{9 * 256 + 128, 5 * 256 + 128, 0}));

  // No new search while movement_timer runs; the blockage timer is kept.
  f.services.log.clear();
  f.frame(101);
  ASSERT_FALSE(*delay());
  EXPECT_TRUE(f.services.log.empty());

  // The movement timer has just run out and the blockage timer has not, so the same 1/1 search is
  // repeated and the movement timer starts again.
  f.frame(100 + static_cast<std::uint32_t>(ticks));
  ASSERT_FALSE(*delay());
  // Both timers have run out by now: the movement timer, started again at 100 + ticks, ends at 100
  // + 2 * ticks, and blockage is greater than ticks. The batch is therefore asked with 2 as the
  // second number, while the direct search uses the remembered 0.
  f.frame(100 + static_cast<std::uint32_t>(blockage) + static_cast<std::uint32_t>(ticks));
  f.services.remembered_urgency = 0;
  ASSERT_FALSE(*delay());
  EXPECT_EQ(f.services.log, (Log{"defer 1/1", "find 1/1", "defer 1/2", "find 1/0"}));
}

TEST(TrackArming, TheBlockedDelayStopsAUnitWhoseGoalLiesInAnotherZone) {
  Arm f;
  f.services.path_found = true;
  f.services.found_path = {kEast};
  f.services.zones_ok = false;
  ASSERT_FALSE(*ta::track_blocked_delay(f.world, f.context(), f.services, f.null));
  EXPECT_EQ(f.services.log, (Log{"defer 1/1", "find 1/1", "null destination"}));
  // A path was found, but its zone does not match, so the destination is dropped and the wait is
  // cleared instead of being left to run.
  EXPECT_EQ(f.unit().navigation.path_runtime.movement_timer, sim::timer::CdTimer{});
}

TEST(TrackArming, TheWorldAnswersWhoCrushesFromTheTypeAndTheRank) {
  using rules::object_type::Ability;
  using tf::VeterancyLevel;
  struct Case {
    bool crusher;
    bool veteran_ability;
    bool elite_ability;
    VeterancyLevel level;
    bool crushes;
  };
  // The crusher flag of the type counts at any rank. A veteran ability counts from veteran upward
  // and so also for an elite, an elite ability only at elite.
  const std::vector<Case> cases{
      {true, false, false, VeterancyLevel::Rookie, true},  {false, true, false, VeterancyLevel::Rookie, false},
      {false, true, false, VeterancyLevel::Veteran, true}, {false, false, true, VeterancyLevel::Veteran, false},
      {false, false, true, VeterancyLevel::Elite, true},   {false, true, false, VeterancyLevel::Elite, true},
      {false, false, false, VeterancyLevel::Elite, false},
  };
  for (const Case& c : cases) {
    Arm f;
    f.type().movement.crusher = c.crusher;
    f.type().veteran_abilities.flags[static_cast<std::size_t>(Ability::Crusher)] = c.veteran_ability;
    f.type().elite_abilities.flags[static_cast<std::size_t>(Ability::Crusher)] = c.elite_ability;
    ta::WorldTrackFreshHost host(f.world, f.inputs, f.services, kUnit);
    EXPECT_EQ(host.is_crusher(c.level, f.unit()), c.crushes)
        << c.crusher << c.veteran_ability << c.elite_ability << static_cast<int>(c.level);
  }
}

TEST(TrackArming, TheSubstrateClearsReachTheirHeads) {
  Arm f;
  auto& substrate = f.world.substrate;
  f.path({1, 2});
  f.unit().navigation.path_replay.cursor = 1;
  // The entry at the path cursor is overwritten with 255 and the steps before it stay: cursor 1
  // replaces the direction 2, and cursor 2 leaves 255 in the third place.
  ta::clear_path_head(substrate, kUnit);
  f.unit().navigation.path_replay.cursor = 2;
  ta::clear_path_head(substrate, kUnit);
  EXPECT_EQ(f.unit().navigation.path_replay.directions, (std::vector<std::uint8_t>{1, 255, 255}));

  f.unit().locomotor->store_track_progress(false, TrackProgress{9, 4, true, 6});
  f.unit().foot_speed.set_speed_fraction(30000);
  EXPECT_FALSE(ta::track_finalize_stop(substrate, kUnit));
  // Only the selector is retired; the other progress values keep what was stored. The speed drops
  // to 0, and the path, already cleared at the cursor, does not change again.
  EXPECT_EQ(f.progress(), (TrackProgress{TrackProgress::kNone, 4, true, 6}));
  EXPECT_EQ(f.unit().foot_speed.applied_fraction(), 0u);
  EXPECT_EQ(f.unit().navigation.path_replay.directions, (std::vector<std::uint8_t>{1, 255, 255}));

  // A drive stashed under a piggyback is retired too.
  f.unit().locomotor->store_track_progress(false, TrackProgress{9, 4, true, 6});
  // With Walk on top the drive is no longer the active locomotor, so the retire has to look into
  // the stashed one to find the track progress.
  ASSERT_TRUE(f.unit().locomotor->begin_piggyback(LocomotorKind::Walk, 0));
  ta::track_retire_selector(substrate, kUnit);
  EXPECT_EQ(f.progress(), (TrackProgress{TrackProgress::kNone, 4, true, 6}));
}

}  // namespace
