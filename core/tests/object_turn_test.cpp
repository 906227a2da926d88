/*
 * Checks which services one object's turn calls, in what order, and what the turn leaves in the
 * world. One fake plays all four hosts and logs a name for most calls, so a turn becomes a list of
 * strings to compare with the expected list. The visit mode picks the part: 2 runs the whole turn,
 * 3 stops before the locomotor and may hand back a move candidate, and 0x101 runs the part after
 * movement. Further tests look at random draws, sinking positions and the side stream, which names
 * alone would not show.
 */
#include "sim/object_pass/object_turn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fmt/format.h"
#include "frame_test_support.h"
#include "live_object_support.h"
#include "sim/world/simulation.h"

namespace {

using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace ot = sim::world::object_turn;

// Every service logs its name; the facts and answers are set per test.
struct FakeTurn : ot::TurnFactsHost, ot::TurnAiHost, ot::TurnMovementHost, ot::TurnDutyHost {
  // Several tests compare the whole list, so an extra call fails them just as a missing or
  // misplaced one does.
  std::vector<std::string> log;
  std::set<std::uint64_t> tube;
  std::set<std::uint64_t> frozen;
  std::set<std::uint64_t> locomotor;
  std::set<std::uint64_t> second_sinking;
  // Handed out by row_bits() for whatever id is asked, which is enough because each world here
  // holds a single object.
  ot::RowBits bits;
  bool asleep = false;
  bool steady_same = true;
  // Draws one number in the AI visit.
  bool ai_draws = false;
  bool ai_kills = false;
  // Answered by both the tube turn and the locomotor, so the log has to tell which of them ran.
  ot::MovementOutcome moved{true, false, false, 7u};
  // Reported for every position. With 0, a sinker's own height reads directly as its depth below
  // ground.
  std::int32_t ground = 0;

  void note(std::string what) { log.push_back(std::move(what)); }

  bool tube_traveller(const Simulation&, std::uint64_t id) const override { return tube.contains(id); }
  bool ai_frozen(const Simulation&, std::uint64_t id) const override { return frozen.contains(id); }
  bool has_locomotor(const Simulation&, std::uint64_t id) const override { return locomotor.contains(id); }
  bool second_sinking_flag(const Simulation&, std::uint64_t id) const override { return second_sinking.contains(id); }
  ot::RowBits row_bits(const Simulation&, std::uint64_t) const override { return bits; }
  bool onyx_plays(const FrameInputs&) const override { return false; }

  ot::SleeperAnswer visit_sleeper(Simulation&, FrameInputs&, std::uint64_t) override {
    note("sleeper");
    return {asleep, std::nullopt};
  }
  void finish_sleep_check(Simulation&, std::uint64_t, const ot::SavedSleepCheck&,
                          std::optional<std::uint64_t>) override {
    note("finish sleep check");
  }
  std::uint64_t owner_state_hash(const Simulation&, const FrameInputs&) const override { return 0; }
  void sleep_after_turn(Simulation&, std::uint64_t) override { note("sleep after"); }
  // The switches act on the world itself: a draw moves the scenario stream, and a kill marks the
  // stored entity as dying, which the turn can only notice by looking at the store again after
  // this call.
  StepResult<ot::ChangeFlags> ai_visit(Simulation& world, FrameInputs&, std::uint64_t id) override {
    note("ai");
    if (ai_draws) world.scenario_rng.next_u32();
    if (ai_kills) world.substrate.store.get_mut(id)->death.dying = true;
    return ot::ChangeFlags{false, false, true};
  }
  bool steady_unchanged(const Simulation&, std::uint64_t) const override { return steady_same; }
  // Logs the enumerator as its number, so "count 0" in an expected list is the SteadyCount whose
  // value is 0.
  void count_steady(Simulation&, ot::SteadyCount c) override { note(fmt::format("count {}", static_cast<int>(c))); }
  std::uint64_t steady_check(Simulation&, std::uint64_t) override { return 0; }
  // No saved check is ever handed out, so the expected lists hold no "finish sleep check" entry.
  std::optional<ot::SavedSleepCheck> sleep_check(Simulation&, std::uint64_t, std::uint64_t) override {
    return std::nullopt;
  }
  void stage_step(Simulation&, std::uint64_t) override { note("stage step"); }
  void steady_gattling_sound(Simulation&, FrameInputs&, std::uint64_t) override { note("gattling"); }
  void onyx_foot_firestorm(Simulation&, FrameInputs&, std::uint64_t) override { note("firestorm"); }
  void onyx_foot_tiberium_heal(Simulation&, FrameInputs&, std::uint64_t) override { note("heal"); }
  void clear_foot_idle_entry_latch(Simulation&, std::uint64_t) override { note("latch"); }
  ot::CommitFlags apply_foot_radiation(Simulation&, FrameInputs&, std::uint64_t) override {
    note("radiation");
    return {};
  }
  void promote_balloon_playfield_membership(Simulation&, std::uint64_t) override { note("balloon"); }
  void refresh_high_flying_sight(Simulation&, std::uint64_t) override { note("sight"); }
  StepResult<> dispatch_airborne_cell_tag_event(Simulation&, FrameInputs&, std::uint64_t) override {
    note("cell tag");
    return {};
  }

  StepResult<ot::MovementOutcome> tube_object_turn(Simulation&, FrameInputs&, std::uint64_t) override {
    note("tube");
    return moved;
  }
  StepResult<ot::MovementOutcome> process_active_locomotor(Simulation&, FrameInputs&, std::uint64_t) override {
    note("locomotor");
    return moved;
  }
  // Due for every object, so a whole turn that runs the locomotor is expected to advance the body
  // frame counter.
  bool body_frame_due(const Simulation&, const FrameInputs&, std::uint64_t) const override { return true; }
  void tick_move_sound_after_process(Simulation&, FrameInputs&, std::uint64_t) override { note("move sound"); }

  // The flag becomes part of the entry as true or false, so the expected lists check what the turn
  // passed on as well as the call.
  void foot_edge_sounds(Simulation&, FrameInputs&, std::uint64_t, bool row_flag) override {
    note(fmt::format("edge sounds {}", row_flag));
  }
  void foot_idle_scatter(Simulation&, std::uint64_t) override { note("idle scatter"); }
  bool left_call_follow_ups_pending(const Simulation&) const override { return false; }
  StepResult<> apply_left_call_follow_ups(Simulation&, FrameInputs&) override { return {}; }
  void try_end_piggyback(Simulation&, std::uint64_t) override { note("piggyback"); }
  void reset_woken_row(Simulation&, std::uint64_t) override { note("woken row"); }
  void foot_pending_entry_and_parasite(Simulation&, FrameInputs&, std::uint64_t, bool row_flag) override {
    note(fmt::format("pending entry {}", row_flag));
  }
  StepResult<> update_unit_disguise(Simulation&, FrameInputs&, std::uint64_t) override {
    note("disguise");
    return {};
  }
  std::int32_t ground_surface_z_at(const Simulation&, std::int32_t, std::int32_t) const override { return ground; }
  // Writes only the height back to the entity; x and y are kept in the log alone, where the
  // sinking test reads them.
  void foot_set_location_marked(Simulation& world, std::uint64_t id, std::int32_t x, std::int32_t y,
                                std::int32_t z) override {
    note(fmt::format("place {} {} {}", x, y, z));
    world.substrate.store.get_mut(id)->position.exact_z_leptons = z;
  }
  StepResult<> sink_to_death(Simulation&, FrameInputs&, std::uint64_t) override {
    note("sunk");
    return {};
  }
  // Logs the place with the random offset already added, which lets the sinking test recompute it
  // from the same draws.
  std::optional<std::string> spawn_sinking_anim(Simulation&, FrameInputs&, std::int32_t x, std::int32_t y,
                                                std::int32_t z) override {
    note(fmt::format("sink anim {} {} {}", x, y, z));
    return std::nullopt;
  }
  StepResult<> emit_aircraft_trailer(Simulation&, FrameInputs&, std::uint64_t) override {
    note("trailer");
    return {};
  }
  void reload_techno_ammo(Simulation&, std::uint64_t) override { note("techno ammo"); }
  StepResult<> scatter_idle_infantry_from_building(Simulation&, FrameInputs&, std::uint64_t) override {
    note("scatter");
    return {};
  }
  StepResult<ot::CommitFlags> infantry_action_turn(Simulation&, FrameInputs&, std::uint64_t) override {
    note("infantry action");
    return ot::CommitFlags{};
  }
  bool remove_aircraft_off_map(Simulation&, FrameInputs&, std::uint64_t) override {
    note("off map");
    return false;
  }
  StepResult<> cleanup_aircraft_dummy_cells(Simulation&, FrameInputs&, std::uint64_t) override {
    note("dummy cells");
    return {};
  }
  void unit_ai_clear_harvesting(Simulation&, std::uint64_t) override { note("harvesting"); }
  // The flags are the reverse of those from commit_fire_visit(), so the two commits differ in
  // their answers as well as in their names.
  ot::CommitFlags commit_no_fire(Simulation&, FrameInputs&) override {
    note("no fire");
    return {true, false};
  }
  StepResult<ot::CommitFlags> commit_fire_visit(Simulation&, FrameInputs&, std::uint64_t) override {
    note("fire");
    return ot::CommitFlags{false, true};
  }
  void unit_update_visceroid(Simulation&, FrameInputs&, std::uint64_t) override { note("visceroid"); }
  void wrap_drone_stage(Simulation&, std::uint64_t) override { note("drone"); }
  StepResult<> reload_unit_ammo(Simulation&, FrameInputs&, std::uint64_t) override {
    note("unit ammo");
    return {};
  }
  void object_ai_post_movement_promote(Simulation&, std::uint64_t) override { note("promote"); }
  void unit_ai_seek_repair(Simulation&, FrameInputs&, std::uint64_t) override { note("repair"); }
  void unit_ai_nudge_off_refinery_pad(Simulation&, FrameInputs&, std::uint64_t) override { note("nudge"); }
  void aircraft_crash_smoke(Simulation&, FrameInputs&, std::uint64_t) override { note("crash smoke"); }
  void carryall_carry_cargo(Simulation&, std::uint64_t) override { note("carry cargo"); }

  // The same object fills all four places, which is what brings the calls to different hosts into
  // one ordered log.
  ot::TurnHosts hosts() { return {*this, *this, *this, *this}; }
};

// Holds what one visit needs. The outcome is passed to each visit and not cleared in between, so
// the table tests build a new fixture for each case.
struct Fixture {
  Simulation world = Simulation::construct({.seed = 5});
  FrameInputs inputs{frame_test::empty_rules(), {}, 0, {}};
  FakeTurn fake;
  sim::world::frame_hosts::LiveObjectPassOutcome outcome;

  GameEntity& add(std::uint64_t id, EntityCategory category) { return live_object::add(world, id, category); }
  // The outer result tells whether the visit succeeded, the inner optional whether it left a
  // candidate for the movement batch. Tests must therefore check the result before they look
  // inside it.
  StepResult<std::optional<sim::world::frame_hosts::MoveCandidate>> visit(std::uint64_t id, std::uint32_t mode) {
    return ot::visit_live_object(world, inputs, id, mode, outcome, fake.hosts());
  }
};

// What a unit logs after its movement when the row flag is clear. The post-move test copies this
// list and replaces the entries at 0, 3 and 6, so an insertion here must shift those positions
// too.
const std::vector<std::string> kUnitPostMove{"edge sounds false",
                                             "idle scatter",
                                             "piggyback",
                                             "pending entry false",
                                             "disguise",
                                             "harvesting",
                                             "fire",
                                             "visceroid",
                                             "drone",
                                             "unit ammo",
                                             "promote",
                                             "repair",
                                             "nudge"};

TEST(ObjectTurn, WholeTurnOfAUnitRunsItsStagesInOrder) {
  Fixture f;
  f.add(1, EntityCategory::Unit);
  auto ran = f.visit(1, 2);
  ASSERT_TRUE(ran);
  // A whole turn does its own movement, so no candidate may be left over.
  EXPECT_FALSE(*ran);
  std::vector<std::string> expected{"sleeper", "ai",       "latch",     "radiation", "balloon",
                                    "sight",   "cell tag", "locomotor", "move sound"};
  expected.insert(expected.end(), kUnitPostMove.begin(), kUnitPostMove.end());
  expected.push_back("sleep after");
  EXPECT_EQ(f.fake.log, expected);
  EXPECT_EQ(f.world.substrate.store.body_frame_counter(1), 1u);
  EXPECT_TRUE(f.outcome.ownership_changed);
  EXPECT_TRUE(f.outcome.bridge_state_changed);
  EXPECT_FALSE(f.outcome.destroyed_structure);
}

// An object found asleep does not even reach "sleep after", while one that dies in its AI skips
// the stages between but still gets that closing step. Both dying cases receive the same AI
// answer, yet only the structure sets destroyed_structure, so the mark depends on the category.
TEST(ObjectTurn, SleepersStructuresAndTheDyingStopEarly) {
  struct Case {
    const char* name;
    EntityCategory category;
    bool asleep;
    bool dies;
    std::vector<std::string> log;
    bool destroyed_structure;
  };
  const std::vector<Case> cases{
      {"asleep", EntityCategory::Unit, true, false, {"sleeper"}, false},
      {"structure tail",
       EntityCategory::Structure,
       false,
       false,
       {"sleeper", "ai", "edge sounds false", "pending entry false", "no fire", "sleep after"},
       true},
      {"dying structure", EntityCategory::Structure, false, true, {"sleeper", "ai", "sleep after"}, true},
      {"dying unit", EntityCategory::Unit, false, true, {"sleeper", "ai", "sleep after"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.add(1, c.category);
    f.fake.asleep = c.asleep;
    // The death happens inside the AI visit, not before the turn, so the case exercises the check
    // that follows the AI.
    f.fake.ai_kills = c.dies;
    auto ran = f.visit(1, 2);
    ASSERT_TRUE(ran);
    EXPECT_FALSE(*ran);
    EXPECT_EQ(f.fake.log, c.log);
    EXPECT_EQ(f.outcome.destroyed_structure, c.destroyed_structure);
  }
}

// Everything from "latch" onwards is missing, movement included, but the closing sleep step still
// runs.
TEST(ObjectTurn, FrozenObjectTakesOnlyItsAi) {
  Fixture f;
  f.add(1, EntityCategory::Unit);
  f.fake.frozen.insert(1);
  ASSERT_TRUE(f.visit(1, 2));
  EXPECT_EQ(f.fake.log, (std::vector<std::string>{"sleeper", "ai", "sleep after"}));
}

TEST(ObjectTurn, PreMovePartEndsWithACandidate) {
  Fixture f;
  f.add(1, EntityCategory::Unit);
  *f.world.substrate.store.body_frame_counter_mut(1) = 9;
  auto ran = f.visit(1, 3);
  ASSERT_TRUE(ran);
  ASSERT_TRUE(*ran);
  const auto slot = f.world.substrate.store.focused_slot(1);
  // The candidate names its row by slot generation, slot index and id, then carries the quiet
  // mark, here 0, and the body frame counter of 9 set above.
  EXPECT_EQ(**ran, (sim::world::frame_hosts::MoveCandidate{slot.generation, slot.index, 1, 0, 9}));
  // This is the last stage before the locomotor in a whole turn; the movement itself is left to
  // whoever takes the candidate.
  EXPECT_EQ(f.fake.log.back(), "cell tag");
}

TEST(ObjectTurn, SteadyObjectsSkipTheAiUnlessTheirHandlerIsDue) {
  struct Case {
    std::uint32_t mode;
    bool unchanged;
    std::vector<std::string> head;
  };
  // The short road needs a steady row, an unchanged answer and a mode without bit 0x100. A changed
  // row brings the AI back, and so does 0x103, which is mode 3 with that bit set.
  const std::vector<Case> cases{
      {3, true, {"sleeper", "count 0", "stage step", "gattling"}},
      {3, false, {"sleeper", "ai"}},
      {0x103, true, {"sleeper", "ai"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Fixture f;
    f.add(1, EntityCategory::Unit);
    f.fake.bits.steady = true;
    f.fake.steady_same = c.unchanged;
    ASSERT_TRUE(f.visit(1, c.mode));
    // Only the start of the log is compared, and this check keeps begin() plus the head's length
    // inside the log.
    ASSERT_GE(f.fake.log.size(), c.head.size());
    EXPECT_EQ(std::vector<std::string>(f.fake.log.begin(), f.fake.log.begin() + c.head.size()), c.head);
  }
}

// Mode 3 asks only for the part before movement, yet the tube turn runs at once. No candidate is
// left for the batch, and the id is entered in frame_entities during this visit.
TEST(ObjectTurn, TubeTravellerTravelsInItsPreMovePart) {
  Fixture f;
  f.add(1, EntityCategory::Infantry);
  f.fake.tube.insert(1);
  auto ran = f.visit(1, 3);
  ASSERT_TRUE(ran);
  EXPECT_FALSE(*ran);
  EXPECT_EQ(f.fake.log, (std::vector<std::string>{"sleeper", "ai", "tube", "sleep after"}));
  EXPECT_EQ(f.outcome.frame_entities, (std::set<std::uint64_t>{1}));
}

// Mode 1 lacks bit 0x100 and yields only the closing sleep step; 0x101 has the bit and runs the
// stages after movement.
TEST(ObjectTurn, PostMoveVisitTakesItsTurnOnlyWithTheTurnFlag) {
  Fixture f;
  f.add(1, EntityCategory::Unit);
  f.fake.bits.row_flag = true;
  ASSERT_TRUE(f.visit(1, 1));
  EXPECT_EQ(f.fake.log, (std::vector<std::string>{"sleep after"}));
  f.fake.log.clear();
  // Consulted quiet row: no fire is committed.
  ASSERT_TRUE(f.visit(1, 0x101));
  // Three entries differ from the plain list: the row flag reaches both calls that log it, and the
  // commit changes from fire to no fire.
  std::vector<std::string> expected = kUnitPostMove;
  expected[0] = "edge sounds true";
  expected[3] = "pending entry true";
  expected[6] = "no fire";
  expected.push_back("sleep after");
  EXPECT_EQ(f.fake.log, expected);
}

// Each turn lowers the unit by 5, or by 9 with the second flag. A depth beyond 400 kills: from
// -395 it reaches -400 and goes on, from -396 it reaches -401 and is sunk. That last case runs on
// frame 4, so death also takes precedence over the animation.
TEST(ObjectTurn, SinkersDriftDrawAndDie) {
  struct Case {
    const char* name;
    std::uint32_t frame;
    std::int32_t z;
    bool second;
    std::string placed;
    // What follows the placing; "sink anim" is checked against two draws.
    std::string next;
  };
  // The unit stands at cell (2, 3), offsets (10, 20): place (522, 788), facing north.
  const std::vector<Case> cases{
      {"frame 4 spawns", 4, 0, false, "place 522 788 -5", "sink anim"},
      {"frame 5 draws none", 5, 0, false, "place 522 788 -5", "harvesting"},
      {"400 below keeps sinking", 5, -395, false, "place 522 788 -400", "harvesting"},
      {"401 below dies", 4, -396, false, "place 522 788 -401", "sunk"},
      {"second flag drifts and draws none", 4, 0, true, "place 522 785 -9", "harvesting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.world.session.binary_frame = c.frame;
    GameEntity& e = f.add(1, EntityCategory::Unit);
    e.sinking.active = true;
    // A cell is 256 leptons wide, so x is 2 * 256 + 10 = 522 and y is 3 * 256 + 20 = 788. With the
    // second flag the unit also drifts 3 leptons north, to y 785.
    e.position.rx = 2;
    e.position.ry = 3;
    e.position.sub_x = sim::movement::ground_pose::FixedI32::from_int(10);
    e.position.sub_y = sim::movement::ground_pose::FixedI32::from_int(20);
    e.position.exact_z_leptons = c.z;
    if (c.second) f.fake.second_sinking.insert(1);
    // Copied before the turn runs, so the test can repeat the draws that the turn is expected to
    // make.
    sim::rng::SimRng expected_rng = f.world.scenario_rng;
    // Runs the part after movement directly. Through visit() a closing "sleep after" would follow,
    // and "sunk" could not be checked as the last entry.
    ASSERT_TRUE(ot::run_live_object_turn(f.world, f.inputs, 1, ot::TurnPart::PostMove, 0x100, f.fake.hosts()));
    std::string next = c.next;
    if (next == "sink anim") {
      // The y offset is drawn before the x offset. Separate statements fix that order, which two
      // draws written as arguments of one call would not.
      const std::int32_t dy = expected_rng.next_range_i32_inclusive(-170, 170);
      const std::int32_t dx = expected_rng.next_range_i32_inclusive(-170, 170);
      next = fmt::format("sink anim {} {} 0", 522 + dx, 788 + dy);
    }
    // Outside the spawning case the copy has made no draw, so this also checks that drifting,
    // sinking on and dying leave the random stream alone.
    EXPECT_TRUE(f.world.scenario_rng.same_state_as(expected_rng));
    // Searches for the placing because other stages log before it; only the entry right after it
    // matters here.
    const auto at = std::find(f.fake.log.begin(), f.fake.log.end(), c.placed);
    ASSERT_NE(at, f.fake.log.end());
    ASSERT_NE(at + 1, f.fake.log.end());
    EXPECT_EQ(*(at + 1), next);
    if (next == "sunk") {
      // Nothing more may run for a unit once it has sunk to its death.
      EXPECT_EQ(at + 2, f.fake.log.end());
    }
  }
}

// The table fits a facing rounded to the nearest eighth of a turn, each 0x2000 wide. Adding half
// of that, 0x1000 becomes 0x2000 and takes the next step round, while 0xF000 passes the 16-bit
// range, wraps to 0 and counts as north again.
TEST(ObjectTurn, DriftStepFollowsTheEighthOfTheFacing) {
  const std::vector<std::pair<std::uint16_t, ot::DriftStep>> cases{
      {0x0000, {0, -1}}, {0x1000, {1, -1}}, {0x2000, {1, -1}}, {0x4000, {1, 0}},  {0x8000, {0, 1}},
      {0xC000, {-1, 0}}, {0xD000, {0, 0}},  {0xE000, {0, 0}},  {0xF000, {0, -1}},
  };
  for (const auto& [facing, step] : cases) {
    EXPECT_EQ(ot::sinking_drift_step(facing), step) << facing;
  }
}

// The idle stream here is the id combined with the base, 7 ^ 0x1234 = 0x1233. A turn whose AI
// draws nothing must leave it in place, while one whose AI draws must end on the stream salted for
// the part after movement.
TEST(ObjectTurn, WholeTurnWithoutDrawsLeavesTheIdleStream) {
  for (const bool ai_draws : {false, true}) {
    SCOPED_TRACE(ai_draws);
    Fixture f;
    f.world.separate_turn_streams(true);
    f.add(7, EntityCategory::Unit);
    f.fake.ai_draws = ai_draws;
    auto& rng = f.world.scenario_rng;
    // Base and stream are set by hand because visit() is called directly, with no frame around it
    // to choose the object's stream.
    rng.set_side_stream_base(0x1234);
    rng.set_side_stream(7 ^ 0x1234);
    ASSERT_TRUE(f.visit(7, 2));
    if (ai_draws) {
      EXPECT_EQ(rng.side_stream(), 7 ^ 0x1234 ^ ot::kPostMoveStreamSalt);
    } else {
      EXPECT_EQ(rng.side_stream(), 7u ^ 0x1234u);
    }
  }
}

}  // namespace
