/*
 * Runs whole frames of a small match and checks that the wiring sends the frame's steps to the
 * right work. A tank, later joined by a walker, is ordered around a wall while the object pass
 * runs serially, serially with turn streams, or batched. The tests compare routes, frame counts
 * and state hashes between these ways. Others replace single roles with logging or scripted
 * answers, to see flags, stops, deletions and step order. In the shared helpers the way is set
 * first, then units are added and ordered, and only then do frames run.
 */
#include "sim/world/frame_wiring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame_match_support.h"
#include "movement_neighbours_fake.h"
#include "neutral_roles.h"
#include "path_search_world.h"
#include "sim/movement/path_batch.h"
#include "sim/object_pass/object_pass_wiring.h"
#include "sim/strikes/strike_services.h"
#include "sim/world/late_stages.h"
#include "sim/world/sim_frame_upkeep.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/path_searches.h"
#include "turn_neighbours_fake.h"
#include "wall_field_support.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
namespace mw = sim::world::movement_wiring;
namespace opw = sim::world::object_pass_wiring;
namespace fw = sim::world::frame_wiring;
namespace oq = sim::match::open_questions;
using neutral_roles::with;
using Cell = std::pair<int, int>;

// Must equal frame_match::kTank, because add_tank, order and cell are called here with their
// default id.
constexpr std::uint64_t kTank = 3;

// A wall runs down from the top in column 6 and leaves a gap in the bottom
// two rows.
const std::vector<std::string_view>& kField = wall_field::kGappedWall;

// A wall cell refuses a vehicle; a fresh track runs at full speed.
using Neighbours = wall_field::WallNeighbours;

using frame_match::Match;

// The three ways the object pass runs.
enum class Way { Serial, SerialStreams, Batched };

// Serial has neither switch on, SerialStreams has both, and Batched has the turn streams without
// the serial switch.
void set_way(Simulation& world, Way way) {
  world.separate_turn_streams(way != Way::Serial);
  world.serial_path = way == Way::SerialStreams ? 1 : 0;
}

// What one run leaves for comparison: the cells in the order entered, starting cell first, the
// frames used, and the state hash at the end.
struct Drive {
  std::vector<Cell> cells;
  int frames = 0;
  std::uint64_t digest = 0;
};

// Sets up the match, gives the order and runs frames until the tank is in the target cell or the
// limit is reached. Reaching the limit is not a failure here, so callers that need an arrival
// check the cell themselves. The match should be fresh, since this adds the tank itself.
Drive drive(Match& match, Way way, bool batched_paths, Cell from, Cell to, int frame_limit) {
  set_way(match.world, way);
  if (batched_paths) sim::world::path_searches::batch_path_searches(match.world);
  match.add_tank(from);
  EXPECT_TRUE(match.order(to));
  Drive run;
  run.cells.push_back(match.cell());
  for (; run.frames < frame_limit && match.cell() != to; ++run.frames) {
    const std::uint32_t before = match.world.session.binary_frame;
    auto ran = match.frame();
    if (!ran) {
      ADD_FAILURE() << ran.error().message();
      // A failed frame ends the loop, but the hash is still taken and the run returned.
      break;
    }
    EXPECT_TRUE(ran->master.advanced);
    // One call of frame() must advance the binary frame by exactly one.
    EXPECT_EQ(match.world.session.binary_frame, before + 1);
    const Cell now = match.cell();
    EXPECT_FALSE(match.movement.paths.wall(now.first, now.second)) << now.first << "," << now.second;
    const Cell last = run.cells.back();
    // The larger of the two axis distances: a diagonal step from (5,10) to (6,11) counts as 1,
    // while a jump over a cell counts as 2 and fails.
    EXPECT_LE(std::max(std::abs(now.first - last.first), std::abs(now.second - last.second)), 1);
    // Frames spent inside the same cell add nothing, so the list holds cell changes and not
    // frames.
    if (now != last) run.cells.push_back(now);
  }
  // The serial switch is the way's, not the world's: the digests of the
  // ways with streams compare without it.
  match.world.serial_path = 0;
  run.digest = match.world.state_hash();
  return run;
}

TEST(FrameWiring, AnOrderedTankDrivesAroundTheWallFrameAfterFrame) {
  struct Case {
    Way way;
    bool batched_paths;
  };
  // Serial streams with batched paths is the one combination left out here; the movement plan test
  // further down runs it.
  for (const Case c : {Case{Way::Serial, false}, Case{Way::Serial, true}, Case{Way::SerialStreams, false},
                       Case{Way::Batched, false}, Case{Way::Batched, true}}) {
    Match match;
    const Drive run = drive(match, c.way, c.batched_paths, {2, 3}, {9, 3}, 600);
    const std::string name =
        "way " + std::to_string(static_cast<int>(c.way)) + " batched " + std::to_string(c.batched_paths);
    ASSERT_EQ(match.cell(), (Cell{9, 3})) << name << " after " << run.frames << " frames";
    bool through_gap = false;
    // Column 6 is the wall's column and its gap starts at row 10, so a passing cell in that column
    // must be in row 10 or below.
    for (const Cell& at : run.cells) through_gap = through_gap || (at.first == 6 && at.second >= 10);
    EXPECT_TRUE(through_gap) << name;
    // Going from (2,3) down to row 10 in column 6 takes at least 7 steps, and going on to (9,3) at
    // least 7 more. That is 15 cells at best, so the limit leaves room for a few extra cells but
    // not for wandering.
    EXPECT_LT(run.cells.size(), 24u) << name;
    // At rest it stays, listed in its cell alone.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(match.frame()) << name;
    EXPECT_EQ(match.cell(), (Cell{9, 3})) << name;
    for (std::uint16_t y = 0; y < kField.size(); ++y) {
      for (std::uint16_t x = 0; x < kField[0].size(); ++x) {
        // Looks at the whole field, so a mark left behind in any cell along the route fails the
        // test.
        EXPECT_EQ(match.world.substrate.occupancy.contains_entity(x, y, kTank), x == 9 && y == 3) << name;
      }
    }
  }
}

// First runs each way twice in separate matches, which must agree exactly. Then compares the
// serial and the batched pass, both with turn streams. The plain serial way is compared only with
// itself.
TEST(FrameWiring, TheSameOrderGivesTheSameWorldAndTheWaysAgree) {
  for (const Way way : {Way::Serial, Way::SerialStreams, Way::Batched}) {
    Match first;
    Match second;
    const Drive a = drive(first, way, false, {2, 3}, {9, 3}, 600);
    const Drive b = drive(second, way, false, {2, 3}, {9, 3}, 600);
    EXPECT_EQ(a.cells, b.cells);
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.digest, b.digest);
  }
  // With turn streams, the serial and the batched pass give the same world.
  Match serial;
  Match batched;
  const Drive a = drive(serial, Way::SerialStreams, false, {2, 3}, {9, 3}, 600);
  const Drive b = drive(batched, Way::Batched, false, {2, 3}, {9, 3}, 600);
  EXPECT_EQ(a.cells, b.cells);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.digest, b.digest);
}

// What the turns report reaches the frame's output; a stop in a turn ends
// the frame, and the match with it.
class Reporting final : public neutral_roles::QuietMissions {
 public:
  sim::world::object_turn::ChangeFlags flags;
  bool fail = false;
  // A stop carries the visited object's id, which the test reads back from the frame's error.
  // Otherwise the flags are handed on as scripted.
  StepResult<sim::world::object_turn::ChangeFlags> ai_visit(Simulation&, FrameInputs&, std::uint64_t id) override {
    if (fail) return std::unexpected(sim::world::frame_error::FrameAdvanceError{"the AI stopped", 0, id, 0});
    return flags;
  }
};

class Spawning final : public oq::LifecycleAnswers {
 public:
  bool latch = false;
  int taken = 0;
  bool take_spawned_during_pass(Simulation&) override {
    ++taken;
    // Reading the latch also clears it, so a spawn is reported by one frame only.
    return std::exchange(latch, false);
  }
};

// Each case scripts the turn's flags, the spawn latch and whether the turn fails. The flags must
// come out in the frame's result, and a failure must come out as the frame's error.
TEST(FrameWiring, TheObjectPassReportsItsFlagsAndStops) {
  struct Case {
    std::string_view name;
    sim::world::object_turn::ChangeFlags flags;
    bool spawned;
    bool fail;
  };
  const Case cases[] = {
      {"quiet", {}, false, false},
      {"destroyed", {true, false, false}, false, false},
      {"bridge and owner", {false, true, true}, false, false},
      {"spawned", {}, true, false},
      {"stopped", {true, true, true}, true, true},
  };
  for (const Case& c : cases) {
    Match match;
    Reporting turns;
    Spawning steps;
    turns.flags = c.flags;
    turns.fail = c.fail;
    steps.latch = c.spawned;
    match.root->override_roles({.frame = with(with({}, turns), steps)});
    match.add_tank({2, 3});
    const std::uint32_t before = match.world.session.binary_frame;
    auto ran = match.frame();
    if (c.fail) {
      ASSERT_FALSE(ran) << c.name;
      EXPECT_EQ(ran.error().cause, "the AI stopped") << c.name;
      EXPECT_EQ(ran.error().entity_id, kTank) << c.name;
      // The stopped frame did not commit.
      EXPECT_EQ(match.world.session.binary_frame, before) << c.name;
      // The match stays stopped: asking for another frame fails as well.
      EXPECT_FALSE(match.frame()) << c.name;
      // This case sets the latch too, yet it is not read, because the stop comes before the end of
      // the pass.
      EXPECT_EQ(steps.taken, 0) << c.name;
      continue;
    }
    ASSERT_TRUE(ran) << c.name << ": " << ran.error().message();
    EXPECT_EQ(ran->master.destroyed_structure, c.flags.destroyed_structure) << c.name;
    EXPECT_EQ(ran->master.bridge_state_changed, c.flags.bridge_state_changed) << c.name;
    EXPECT_EQ(ran->master.ownership_changed, c.flags.ownership_changed) << c.name;
    EXPECT_EQ(ran->master.spawned_entities, c.spawned) << c.name;
    // The latch is read once in a frame, even when nothing spawned.
    EXPECT_EQ(steps.taken, 1) << c.name;
    // The latch was cleared as it was taken.
    auto next = match.frame();
    ASSERT_TRUE(next) << c.name;
    EXPECT_FALSE(next->master.spawned_entities) << c.name;
  }
}

// The disk-laser and ion-blast steps advance the world's own stores.
class Deletions final : public oq::LifecycleAnswers {
 public:
  std::vector<std::uint64_t> queued;
  // Only the id is kept. Nothing is deleted, so the test sees exactly what the steps asked for.
  void queue_deletion(Simulation&, std::uint8_t, std::uint64_t id) override { queued.push_back(id); }
};

TEST(FrameWiring, TheStrikeStepsAdvanceTheWorldsShotsAndBlasts) {
  using sim::world::disk_laser::DiskLaser;
  Match match;
  Deletions strikes;
  match.root->override_roles({.frame = with({}, strikes)});
  // Shot 8 starts with -1 and is the one expected in the deletion queue after a frame.
  match.world.disk_lasers.shots[8] = DiskLaser{std::nullopt, std::nullopt, std::nullopt, -1, 0, 0, 0};
  // Shot 9 starts with 1, so one frame brings its countdown to 0 and it stays in the store.
  match.world.disk_lasers.shots[9] = DiskLaser{kTank, std::nullopt, std::nullopt, 1, 0, 0, 0};
  match.world.add_dominator_ion_blast({128, 128, 0});
  ASSERT_TRUE(match.frame());
  EXPECT_EQ(strikes.queued, (std::vector<std::uint64_t>{8}));
  EXPECT_EQ(match.world.disk_lasers.shots.at(9).countdown, 0);
  ASSERT_EQ(match.world.ion_blasts().size(), 1u);
  // The blast was added before the frame, so it has been stepped once.
  EXPECT_EQ(match.world.ion_blasts()[0].frame, 1);
}

// Logs every step it is asked for, the object pass's ends and AI visits,
// the end of the disk-laser step (its kind-20 event) and of the ion-blast
// step (the alpha shapes' pruning).
class FrameLog final : public neutral_roles::QuietCommands,
                       public oq::OpenTriggers,
                       public oq::OpenVision,
                       public neutral_roles::QuietSubstrate,
                       public neutral_roles::QuietAbilities,
                       public oq::OpenSuperweapons,
                       public oq::LifecycleAnswers,
                       public neutral_roles::QuietAnimations,
                       public oq::OpenProduction,
                       public neutral_roles::QuietMissions,
                       public oq::OpenFrameEvents {
 public:
  // The list belongs to the test and must outlive this object.
  std::vector<std::string>& log;
  explicit FrameLog(std::vector<std::string>& to) : log(to) {}

  // Only the start of the sight frame is logged. The empty grid and the empty owner list leave the
  // rest of the fog work with nothing to go over.
  class Fog final : public sim::world::sim_frame_upkeep::FogHost {
   public:
    std::vector<std::string>* log = nullptr;
    void begin_sight_frame() override { log->push_back("fog"); }
    void mark_untracked_sight() override {}
    void mark_cleared_cells() override {}
    std::pair<std::uint16_t, std::uint16_t> grid_size() const override { return {0, 0}; }
    std::vector<sim::world::sim_frame_upkeep::FogOwnerCounts> owner_counts() const override { return {}; }
  } logged_fog;

  // Logs the step and reports success, so the frame goes on to the next one.
  StepResult<> note(std::string what) {
    log.push_back(std::move(what));
    return {};
  }
  StepResult<> session_commands(Simulation&, FrameInputs&, const fw::SessionCommandArgs&,
                                fw::FrameCompletion&) override {
    return note("session");
  }
  StepResult<> admit_commands(Simulation&, FrameInputs&, const fw::SessionCommandArgs&, fw::FrameCompletion&) override {
    return note("admit");
  }
  StepResult<> trigger_poll(Simulation&, FrameInputs&) override { return note("triggers"); }
  StepResult<> shroud(Simulation&, FrameInputs&) override { return note("shroud"); }
  StepResult<> lighting(Simulation&, FrameInputs&) override { return note("lighting"); }
  StepResult<> ice_growth(Simulation&, FrameInputs&) override { return note("ice growth"); }
  StepResult<> ore_growth(Simulation&, FrameInputs&) override { return note("ore"); }
  StepResult<> ice_solidify(Simulation&, FrameInputs&) override { return note("ice solidify"); }
  StepResult<> bomb_list(Simulation&, FrameInputs&) override { return note("bombs"); }
  StepResult<> kamikaze(Simulation&, FrameInputs&) override { return note("kamikaze"); }
  StepResult<> team_pass(Simulation&, FrameInputs&) override { return note("teams"); }
  StepResult<> lightning_storm(Simulation&, FrameInputs&, fw::FrameCompletion&) override { return note("storm"); }
  StepResult<> radiation(Simulation&, FrameInputs&) override { return note("radiation"); }
  // Logs the question and answers that nothing spawned.
  bool take_spawned_during_pass(Simulation&) override {
    log.push_back("spawned");
    return false;
  }
  sim::world::sim_frame_upkeep::FogHost& fog_host(Simulation&, FrameInputs&) override {
    // The fog's log pointer starts out null, so it is set here before the fog is handed out.
    logged_fog.log = &log;
    return logged_fog;
  }
  StepResult<> terrain_navigation(Simulation&, FrameInputs&) override { return note("navigation"); }
  StepResult<> local_anims(Simulation&, FrameInputs&) override { return note("anims"); }
  StepResult<> crate_regen(Simulation&, FrameInputs&, fw::FrameCompletion&) override { return note("crates"); }
  StepResult<> factories(Simulation&, FrameInputs&) override { return note("factories"); }
  StepResult<> begin_pass(Simulation&, FrameInputs&) override { return note("pass begins"); }
  // The id in the line shows which object was visited; the test's only tank gives "ai 3".
  StepResult<sim::world::object_turn::ChangeFlags> ai_visit(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back("ai " + std::to_string(id));
    return sim::world::object_turn::ChangeFlags{};
  }
  void end_pass(Simulation&, FrameInputs&) override { log.push_back("pass ends"); }
  void mark_resting_after_pass(Simulation&) override { log.push_back("resting"); }
  void append_event(Simulation&, std::uint8_t kind, std::uint32_t) override {
    // Other event kinds can arrive here too. Without this filter they would add lines and break
    // the exact comparison.
    if (kind == sim::world::strike_services::kDiskLasersDoneEvent) log.push_back("disks");
  }
  void prune_alpha_shapes(Simulation&) override { log.push_back("ion"); }
};

// Runs one frame with a single tank, serially and batched, and compares the whole log. A step that
// is missing, doubled or out of place fails, and both ways must give the same list.
TEST(FrameWiring, EachStepGoesToItsOwnWorkInFrameOrder) {
  for (const Way way : {Way::Serial, Way::Batched}) {
    Match match;
    std::vector<std::string> log;
    FrameLog logged(log);
    match.root->override_roles({.frame = with({}, logged)});
    set_way(match.world, way);
    match.add_tank({2, 3});
    ASSERT_TRUE(match.frame());
    EXPECT_EQ(log, (std::vector<std::string>{"session",    "admit",     "triggers",     "shroud",    "lighting",
                                             "ice growth", "ore",       "ice solidify", "bombs",     "kamikaze",
                                             "teams",      "disks",     "storm",        "radiation", "pass begins",
                                             "ai 3",       "pass ends", "resting",      "spawned",   "fog",
                                             "navigation", "anims",     "ion",          "crates",    "factories"}))
        << static_cast<int>(way);
  }
}

}  // namespace

#include <algorithm>

#include "sim/locomotion/walk_head.h"
#include "sim/world_movers/infantry_destination.h"

namespace {

using sim::components::NavTargetRef;
using sim::entity_store::EntityCategory;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;

constexpr std::uint64_t kWalker = 5;

// The walkers' type in the match's rules.
void add_stroller(Match& match) {
  // Registers the walkers' infantry type in the three places shown: the object list, the category
  // index and the name map. The unit set-up then refers to it by the same name.
  rules::object_type::ObjectType type;
  type.category = rules::object_type::ObjectCategory::Infantry;
  type.id = "STROLLER";
  type.name = "STROLLER";
  type.role.strength = 100;
  type.movement.speed = 4;
  // Taken before the push, when the size equals the place the new type will get. Both handles
  // below are made from it.
  const std::size_t index = match.rules.objects.size();
  match.rules.objects.push_back(std::move(type));
  match.rules.category_index.insert(static_cast<std::uint32_t>(rules::object_type::ObjectCategory::Infantry),
                                    "STROLLER", match.rules.issue<rules::ruleset::TypeHandle>(index));
  match.rules.type_handles.insert_or_assign("STROLLER", match.rules.issue<rules::ruleset::TypeHandle>(index));
}

// A walker at rest at the centre of the cell, marked there and on the logic
// list; `with_type` puts its type in the match's rules.
void add_walker(Match& match, Cell at, std::uint64_t id = kWalker, bool with_type = true) {
  // One match needs the type once. A second call would push another STROLLER, so further walkers
  // pass false.
  if (with_type) add_stroller(match);
  Simulation& world = match.world;
  GameEntity& e = live_object::add(world, id, EntityCategory::Infantry);
  e.type_ref = world.interner.intern("STROLLER");
  e.health.current = 100;
  e.infantry.emplace();
  e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{};
  // A cell is 256 units wide and 128 is its middle: cell (8,0) gives (2176,128). The marks below
  // are placed for this position, so it has to be set first.
  e.position.put_world_xy({at.first * 256 + 128, at.second * 256 + 128});
  LocomotorState loco;
  loco.kind = LocomotorKind::Walk;
  loco.runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0);
  e.locomotor = std::move(loco);
  FrameInputs inputs{match.rules, {}, 0, {}};
  mw::WorldModuleServices services(world, inputs, match.movement);
  auto marks = sim::movement::foot_mark::MarkWorld{world.substrate.store, world.substrate.occupancy,
                                                   world.resolved_terrain_grid(), services.foot_mark_host()};
  sim::movement::foot_mark::foot_mark_put(marks, id, false);
  // The raw occupation is kept apart from the foot marks, so the walker's current point is entered
  // there as well.
  sim::locomotion::walk_head::raw_at(world.substrate.raw_occupation, e.owner,
                                     sim::locomotion::walk_head::current_point(e), true, world.resolved_terrain_grid(),
                                     nullptr);
  // Joins last, when the walker is complete and marked. The join order is also the visiting order
  // that a later test relies on.
  world.logic.join(id);
}

// Sends the walker through the walking services built over the match's movement neighbours. True
// means only that the call gave no error.
bool order_walker(Match& match, Cell to, std::uint64_t id = kWalker) {
  FrameInputs inputs{match.rules, {}, 0, {}};
  mw::WorldMovement movement(match.world, inputs, match.movement);
  mw::WorldWalkServices walk(movement.services, match.movement);
  auto taken = sim::world::infantry_destination::assign_infantry_destination(
      match.world, inputs, id,
      NavTargetRef::cell(static_cast<std::uint16_t>(to.first), static_cast<std::uint16_t>(to.second)), walk);
  EXPECT_TRUE(taken) << (taken ? "" : taken.error().message());
  return taken.has_value();
}

// The walker must still be in the store, since the lookup is not checked for null.
Cell walker_cell(const Match& match, std::uint64_t id = kWalker) {
  const GameEntity& e = *match.world.substrate.store.get(id);
  return {e.position.rx, e.position.ry};
}

// The world's state hash without the way's serial switch.
std::uint64_t hash_of_play(const Simulation& world) {
  // Works on a clone, so a match can be hashed between frames without losing its own serial
  // switch.
  Simulation copy = world.clone();
  copy.serial_path = 0;
  return copy.state_hash();
}

// Turn neighbours that, when `answers`, give the walls' entry codes the
// movement neighbours give the serial road.
class EntryTurns final : public oq::OpenMovementBatch {
 public:
  // Keeps a reference to the movement neighbours, so the match they belong to must outlive this
  // object.
  EntryTurns(const Neighbours& movement, bool answers) : movement_(movement), answers_(answers) {}
  std::optional<std::uint8_t> foot_entry_code(const Simulation&, std::uint64_t, std::int32_t x, std::int32_t y,
                                              std::uint8_t, std::int32_t) const override {
    if (!answers_) return std::nullopt;
    // A wall cell gives 7 and any other cell 0, read from the same wall test the movement
    // neighbours use.
    return movement_.paths.wall(x, y) ? std::uint8_t{7} : std::uint8_t{0};
  }

 private:
  const Neighbours& movement_;
  bool answers_;
};

// Steps a serial and a batched match side by side, with a tank and a walker in each, and compares
// their hashes after every frame. Once both units have arrived, it runs the movement batch
// directly to check how refused and gone candidates are reported.
TEST(FrameWiring, TheMovementPlansMoveTheTankAndTheWalkerAsTheSerialPassDoes) {
  struct Case {
    bool batched_paths;
    bool answers_entry;
  };
  // Covers both path modes, each with and without answered entry codes.
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    Match serial;
    Match batched;
    EntryTurns serial_turns(serial.movement, c.answers_entry);
    EntryTurns batched_turns(batched.movement, c.answers_entry);
    serial.root->override_roles({.frame = with({}, serial_turns)});
    batched.root->override_roles({.frame = with({}, batched_turns)});
    // Both matches get the same units and orders in the same sequence, since the hashes can only
    // agree from equal starts.
    for (Match* match : {&serial, &batched}) {
      set_way(match->world, match == &serial ? Way::SerialStreams : Way::Batched);
      if (c.batched_paths) sim::world::path_searches::batch_path_searches(match->world);
      match->add_tank({2, 3});
      add_walker(*match, {8, 0});
      ASSERT_TRUE(match->order({9, 3}));
      ASSERT_TRUE(order_walker(*match, {11, 6}));
    }
    const std::string name =
        "batched paths " + std::to_string(c.batched_paths) + " entry answered " + std::to_string(c.answers_entry);
    int frames = 0;
    // Only the batched match is asked for arrival. The serial one is held to the same state by the
    // hash check in the loop.
    for (; frames < 600 && (batched.cell() != Cell{9, 3} || walker_cell(batched) != Cell{11, 6}); ++frames) {
      auto a = serial.frame();
      auto b = batched.frame();
      ASSERT_TRUE(a && b) << name << " frame " << frames << ": " << (a ? b.error().message() : a.error().message());
      // Comparing each frame names the first frame where the two differ, not just a different end.
      ASSERT_EQ(hash_of_play(batched.world), hash_of_play(serial.world)) << name << " frame " << frames;
    }
    EXPECT_EQ(batched.cell(), (Cell{9, 3})) << name << " after " << frames << " frames";
    EXPECT_EQ(walker_cell(batched), (Cell{11, 6})) << name << " after " << frames << " frames";
    // Without this, the equal hashes would prove little: the batched match might have moved
    // everything serially and never applied a plan.
    EXPECT_GT(batched.root->logic().applied_movement_plans(), 0u) << name;
    EXPECT_EQ(serial.root->logic().applied_movement_plans(), 0u) << name;

    // A batch over the movers at rest and a candidate whose object is gone:
    // an applied plan is processed, the gone one is neither stepped nor
    // processed.
    FrameInputs inputs{batched.rules, {}, 0, {}};
    opw::WorldObjectPass pass(batched.movement, with(batched.roles(), batched_turns));
    std::vector<sim::world::frame_hosts::MoveCandidate> candidates;
    for (const std::uint64_t id : {kTank, kWalker}) {
      // A candidate names its object by generation, slot and id together.
      const auto slot = batched.world.substrate.store.focused_slot(id);
      candidates.push_back({slot.generation, slot.index, id, 0, 0});
    }
    // Reuses the tank's generation and slot with id 99, which no object here has. The slot is
    // filled, so only the id shows that the object is gone.
    candidates.push_back({candidates[0].generation, candidates[0].slot, 99, 0, 0});
    const auto applied = pass.run_movement_batch(batched.world, inputs, candidates);
    EXPECT_EQ(applied.gone, (std::vector<std::uint8_t>{0, 0, 1})) << name;
    for (std::size_t i = 0; i < 2; ++i) {
      // `refused` lists positions in the candidate list, not object ids.
      const bool refused = std::ranges::find(applied.refused, i) != applied.refused.end();
      // If only the walker at position 1 were refused, the expected values would be 1, 0 and 0,
      // with one plan applied.
      EXPECT_EQ(applied.processed[i], refused ? 0 : 1) << name << " " << i;
    }
    EXPECT_EQ(applied.processed[2], 0) << name;
    // The gone candidate counts neither as applied nor as refused, which is why the sum starts
    // from 2.
    EXPECT_EQ(pass.applied_movement_plans(), 2 - applied.refused.size()) << name;
  }
}

// Two walkers each leave a waiting path request in the first frame: one by
// its applied plan, one serially (a pending destination setter refuses its
// plan). The batched pass leaves the requests in visiting order, as the
// serial pass does, whichever of the two comes first.
TEST(FrameWiring, TheWaitingPathRequestsOfPlannedAndSerialWalkersKeepTheVisitingOrder) {
  // These ids rise in the order the walkers are added, so the expected list is the same in both
  // cases.
  constexpr std::uint64_t kFirst = 5;
  constexpr std::uint64_t kSecond = 7;
  for (const bool first_is_serial : {false, true}) {
    Match serial;
    Match batched;
    for (Match* match : {&serial, &batched}) {
      set_way(match->world, match == &serial ? Way::SerialStreams : Way::Batched);
      // With batched searches, the requests are still waiting in path_batch after the frame, where
      // the test can read them.
      sim::world::path_searches::batch_path_searches(match->world);
      add_walker(*match, {8, 0}, kFirst);
      add_walker(*match, {1, 1}, kSecond, false);
      ASSERT_TRUE(order_walker(*match, {11, 6}, kFirst));
      ASSERT_TRUE(order_walker(*match, {3, 8}, kSecond));
      const std::uint64_t refused = first_is_serial ? kFirst : kSecond;
      // Set after both orders were given, on one walker only. That walker's plan is refused and it
      // moves serially, while the other keeps its plan.
      match->world.substrate.store.get_mut(refused)->navigation.pending_destination_setter = true;
    }
    const std::string name = first_is_serial ? "serial walker first" : "planned walker first";
    // One frame is enough, as both walkers leave their request in it.
    ASSERT_TRUE(serial.frame() && batched.frame()) << name;
    using Pending = std::vector<std::uint64_t>;
    Pending ids;
    for (const auto& [id, request] : batched.world.path_batch->pending) ids.push_back(id);
    // Were the planned walkers' requests queued ahead of the serial ones, the case with the serial
    // walker first would read 7, 5.
    EXPECT_EQ(ids, (Pending{kFirst, kSecond})) << name;
    EXPECT_EQ(batched.world.path_batch->pending, serial.world.path_batch->pending) << name;
    EXPECT_EQ(hash_of_play(batched.world), hash_of_play(serial.world)) << name;
    // Exactly one applied plan shows that the frame really mixed a planned walker with a serial
    // one.
    EXPECT_EQ(batched.root->logic().applied_movement_plans(), 1u) << name;
  }
}

}  // namespace
