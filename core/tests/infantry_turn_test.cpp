/*
 * Runs one infantryman through his per-turn action code in an 8 by 8 cell world and checks what
 * state he ends in. A test sets up the world's rules, the man and the answers of a fake service
 * object, then calls either the whole turn or one of its steps: the sequencer, the movement
 * actions or the follow-up action. Results show in two places: the man's own state (fear, current
 * action, facing, speed) and the fake's log, which holds the service calls in the order they came.
 * The random generator is a third witness, since a draw leaves its state changed. Actions are
 * plain numbers, so the tables read as "action before, action after".
 */
#include "sim/object_pass/infantry_turn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "path_grid_support.h"
#include "rules/animation_sequence.h"
#include "sim/rng/sim_rng.h"
#include "turn_neighbours_fake.h"
#include "world_scatter_support.h"

namespace {

using namespace scatter_world;
using rules::object_type::ObjectCategory;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::rng::SimRng;
using sim::world::infantry_turn::CommitFlags;
using sim::world::infantry_turn::infantry_action_turn;
using sim::world::infantry_turn::infantry_do_action;
using sim::world::infantry_turn::infantry_movement_actions;
using sim::world::infantry_turn::infantry_sequencer;
using sim::world::infantry_turn::InfantryTurnServices;
using Log = std::vector<std::string>;

// The expected log lines spell these ids out as digits, as in "capture 1 2" for man and vehicle,
// so changing either id means changing those strings too.
constexpr std::uint64_t kMan = 1;
constexpr std::uint64_t kCar = 2;
// Stages count from 0, so stage 3 is the last frame still playing and stage 4 is a finished
// action. The sequencer tests lean on exactly this edge.
constexpr std::int32_t kFrames = 4;

// The quiet answers, with the turn's calls logged and its answers set.
struct TurnServices final : sim::world::object_pass_wiring::QuietInfantryTurn {
  bool house_found = true;
  bool allied = false;
  bool armed = true;
  bool reaches = true;
  std::int32_t entry_answer = 0;
  // The cells the entry code was asked about.
  mutable std::vector<std::pair<std::int16_t, std::int16_t>> entry_cells;
  util::Result<bool> capture_answer = true;
  util::Result<bool> deploy_answer = true;
  // The whole-turn fear test expects these same flags back in the turn's outcome, so the two must
  // be changed together.
  CommitFlags commit{true, false};

  bool owner_found(const Simulation&, std::uint64_t) const override { return house_found; }
  bool is_armed(const Simulation&, std::uint64_t) const override { return armed; }
  bool is_allied(const Simulation&, sim::intern::InternedId, sim::intern::InternedId) const override { return allied; }
  util::Result<bool> onyx_capture_vehicle(Simulation&, FrameInputs&, std::uint64_t thief,
                                          std::uint64_t vehicle) override {
    log.push_back(fmt::format("capture {} {}", thief, vehicle));
    return capture_answer;
  }
  void dispatch_object_tag_input(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("tag {}", id));
  }
  void transmit_to_contact(Simulation&, FrameInputs&, std::uint64_t id, std::uint32_t message) override {
    log.push_back(fmt::format("contact {} {}", id, message));
  }
  void detach_all(Simulation&, FrameInputs&, std::uint64_t id) override { log.push_back(fmt::format("detach {}", id)); }
  void transfer_object_tag(Simulation&, std::uint64_t from, std::uint64_t to) override {
    log.push_back(fmt::format("transfer {} {}", from, to));
  }
  // Logs the new house by name but does not set it on the entity; the vehicle keeps its old owner
  // in these tests.
  void change_owner(Simulation& world, FrameInputs&, std::uint64_t id, sim::intern::InternedId house) override {
    log.push_back(fmt::format("owner {} {}", id, world.interner.name(house)));
  }
  void raise_module_event(Simulation&, FrameInputs&, std::int32_t kind, std::uint64_t id) override {
    log.push_back(fmt::format("event {} {}", kind, id));
  }
  void raise_deployed_event(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("deployed {}", id));
  }
  // Unlike the other logged calls this one has a real effect: the entity leaves the store.
  // Afterwards a lookup of the man gives null, and references taken earlier must not be used.
  void uninit(Simulation& world, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("uninit {}", id));
    world.substrate.store.remove(id);
  }
  util::Result<void> assign_destination_represented(Simulation&, FrameInputs&, std::uint64_t id,
                                                    const NavTargetRef&) override {
    log.push_back(fmt::format("represent {}", id));
    return {};
  }
  util::Result<CommitFlags> commit_fire_visit(Simulation&, FrameInputs&, std::uint64_t) override { return commit; }
  void leave_dead_body(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("body {}", id));
  }
  util::Result<bool> infantry_deploy_completion(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("complete {}", id));
    return deploy_answer;
  }
  void infantry_enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t id) override {
    log.push_back(fmt::format("idle {}", id));
  }
  void play_sound(Simulation&, std::uint64_t id, const std::string& sound) override {
    log.push_back(fmt::format("sound {} {}", id, sound));
  }
  // Records the cell before answering, so a test can check both that the question was asked and
  // which cell it concerned.
  util::Result<std::int32_t> infantry_can_enter(const Simulation&, std::uint64_t,
                                                std::pair<std::int16_t, std::int16_t> cell) const override {
    entry_cells.push_back(cell);
    return entry_answer;
  }
  util::Result<bool> can_reach_navigation_cell(const Simulation&, std::uint64_t) const override { return reaches; }
  void queue_null_destination(Simulation&, std::uint64_t id) override { log.push_back(fmt::format("null {}", id)); }
};

// A world with one infantry type whose every action plays four frames, and
// a vehicle type; the infantryman stands at the centre of cell (3, 3).
struct TurnWorld : World {
  TurnServices fake;

  // The order of the two types matters. The infantry type is added first and so sits at index 0,
  // which both the sequence set below and trooper_type() rely on.
  explicit TurnWorld(TypeFlags flags = {}, std::uint32_t seed = 1) {
    add_type(ObjectCategory::Infantry, "Trooper", flags);
    add_type(ObjectCategory::Vehicle, "Hauler");
    // 43 entries cover actions 0 to 42; 42 is the highest one the sequencer table uses. They start
    // without a completion facing, so a finished action turns the man only where a hint is set.
    std::vector<rules::infantry_sequence::InfantrySequenceEntry> entries(43, {0, kFrames, 1, std::nullopt});
    // A finished Cheer turns the man east.
    entries[32].facing_hint = rules::infantry_sequence::FacingHint::E;
    rules.sequence_index.resize(rules.objects.size());
    rules.sequence_index[0] = rules::animation_sequence::build_sequence_set_from_records(entries);
    world.resolved_terrain = path_grid_support::grid_from_rows(std::vector<std::string_view>(8, "........"));
    // Tests that check random draws build a second generator from the same seed and compare
    // states, so the setup must not draw from this one.
    world.scenario_rng = SimRng(seed);
    world.playfield_bounds = map::playfield::PlayfieldBounds{0, -100, -1, 1000, 1000};
  }
  rules::object_type::ObjectType& trooper_type() { return rules.objects[0]; }
  // Gives cell (3, 3) the land type.
  void set_land_of_the_man(std::int32_t land) {
    auto cells = path_grid_support::open_cells(8, 8);
    // Cells lie row by row, eight to a row, so cell (3, 3) is index 3 * 8 + 3 = 27. The whole grid
    // is rebuilt, which drops any earlier terrain change.
    cells[3 * 8 + 3].land_type = static_cast<std::uint8_t>(land);
    world.resolved_terrain = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(8, 8, std::move(cells));
  }
  // Must run before leaf(), stage() or turn(), which look the man up by id. His house is "Alpha";
  // vehicles to be seized are given "Beta" so that the two owners differ.
  GameEntity& man(std::int32_t doing = 0, LocomotorKind kind = LocomotorKind::Walk) {
    GameEntity& e = add(kMan, EntityCategory::Infantry, "Trooper", 3, 3, kind);
    std::get<sim::mission::leaf::InfantryMissionLeaf>(e.mission_leaf).doing = doing;
    e.health.current = 100;
    e.owner = world.interner.intern("Alpha");
    return object(kMan);
  }
  // Looks the man up afresh on each call, so it shows the state after a turn. It is only for a man
  // still in the store.
  sim::mission::leaf::InfantryMissionLeaf& leaf() {
    return std::get<sim::mission::leaf::InfantryMissionLeaf>(object(kMan).mission_leaf);
  }
  // Puts the stage at the value and the rate.
  void stage(std::int32_t value, std::int32_t rate = 1) {
    // The stage starts at the world's current frame, so no time has passed on it when the code
    // under test looks.
    world.substrate.store.restart_native_stage(kMan, value, world.session.binary_frame, rate);
  }
  util::Result<sim::world::infantry_turn::TurnOutcome> turn() {
    return infantry_action_turn(world, inputs, kMan, fake);
  }
};

TEST(InfantryTurn, FearDecaysAndLaysTheInfantrymanDownOrStandsHimUp) {
  struct Case {
    const char* name;
    std::uint16_t fear;
    bool prone;
    bool fearless;
    bool human;
    bool walking;
    // The land of the man's cell in the extension's form; -1 outside it.
    std::int32_t onyx_land;
    std::uint16_t fear_after;
    std::int32_t doing_after;
  };
  // Fear drops by one before it is judged: 50 becomes 49 and the prone man gets up (action 7),
  // while 60 becomes 59 and the standing man goes down (action 5). The walking man ends in action
  // 3 because the movement step of the same turn starts his walk.
  for (const Case c : {
           Case{"prone man whose fear drops to 49 stands up", 50, true, false, false, false, -1, 49, 7},
           Case{"fearless prone man keeps his fear and lies on", 50, true, true, false, false, -1, 50, 0},
           Case{"frightened man of a computer player drops", 60, false, false, false, false, -1, 59, 5},
           Case{"frightened man of a human player drops when still", 60, false, false, true, false, -1, 59, 5},
           Case{"a walking man of a human player walks on", 60, false, false, true, true, -1, 59, 3},
           Case{"in the extension's form water keeps him up", 60, false, false, false, false, 2, 59, 0},
           Case{"in the extension's form a beach keeps him up", 60, false, false, false, false, 6, 59, 0},
           Case{"in the extension's form dry land does not", 60, false, false, false, false, 0, 59, 5},
           Case{"no fear, no change", 0, false, false, false, false, -1, 0, 0},
       }) {
    TurnWorld w;
    w.trooper_type().combat.fearless = c.fearless;
    w.fake.human = c.human;
    // A land value of 0 or more switches on both the cell's land type and the extension's rules;
    // with -1 the terrain stays as built and the extension's form is off.
    if (c.onyx_land >= 0) w.set_land_of_the_man(c.onyx_land);
    w.rules.reads_onyx_way = c.onyx_land >= 0;
    GameEntity& man = w.man();
    man.infantry->fear_level = c.fear;
    man.infantry->is_prone = c.prone;
    // The moving flag is set straight in the walker's payload, so the man counts as walking
    // without a path or destination.
    man.locomotor->runtime_payload.get_if<WalkRuntime>()->moving = c.walking;
    w.stage(0);
    const auto outcome = w.turn();
    ASSERT_TRUE(outcome) << c.name << ": " << outcome.error().message();
    EXPECT_EQ(outcome->commit, (CommitFlags{true, false})) << c.name;
    EXPECT_EQ(w.object(kMan).infantry->fear_level, c.fear_after) << c.name;
    EXPECT_EQ(w.leaf().doing, c.doing_after) << c.name;
  }
}

TEST(InfantryTurn, FearReachingZeroRefillsAnEmptyMagazineOutsideTheExtensionsForm) {
  for (const bool onyx : {false, true}) {
    TurnWorld w;
    w.rules.reads_onyx_way = onyx;
    w.trooper_type().combat.ammo = 6;
    GameEntity& man = w.man();
    // Fear 1 falls to 0 within this turn, which is the moment the refill hangs on. The magazine
    // starts empty, so a result of 6 can only have come from the type's ammo.
    man.infantry->fear_level = 1;
    man.seldom->ammo = sim::ammo::TechnoAmmo{};
    ASSERT_TRUE(w.turn());
    EXPECT_EQ(w.object(kMan).seldom->ammo->current, onyx ? 0 : 6) << onyx;
  }
}

TEST(InfantryTurn, ADeactivatedManInTheExtensionsFormOnlyLosesFear) {
  for (const bool fearless : {false, true}) {
    TurnWorld w;
    w.rules.reads_onyx_way = true;
    w.trooper_type().combat.fearless = fearless;
    GameEntity& man = w.man();
    man.infantry->fear_level = 60;
    man.deactivated.value = true;
    // For an active man with fear 60 a missing house is an error, as the test of fear errors
    // shows. Here the turn must still succeed, so a deactivated man has to pass without needing
    // his house. Fearless makes no difference either: he too goes from 60 to 59, and neither man
    // lies down.
    w.fake.house_found = false;
    ASSERT_TRUE(w.turn()) << fearless;
    EXPECT_EQ(w.object(kMan).infantry->fear_level, 59) << fearless;
    EXPECT_EQ(w.leaf().doing, 0) << fearless;
  }
}

TEST(InfantryTurn, AFraidycatPanicsInPlaceUnlessItMovesForAHumanPlayer) {
  struct Case {
    std::uint16_t fear;
    bool human;
    bool walking;
    bool scatters;
  };
  // The last row is the threshold: 50 falls to 49 in the turn and no longer causes panic. The two
  // human rows differ only in whether the man is walking.
  for (const Case c : {Case{60, false, false, true}, Case{60, true, true, false}, Case{60, true, false, true},
                       Case{50, false, false, false}}) {
    TurnWorld w({.fraidycat = true}, 7);
    w.fake.human = c.human;
    // With all eight directions refused the man has no neighbouring cell to run to, which leaves
    // the scatter in place and its single draw.
    w.fake.refused_directions = {0, 1, 2, 3, 4, 5, 6, 7};
    GameEntity& man = w.man();
    man.infantry->fear_level = c.fear;
    man.locomotor->runtime_payload.get_if<WalkRuntime>()->moving = c.walking;
    ASSERT_TRUE(w.turn()) << c.fear << c.human << c.walking;
    // The in-place scatter draws one 0-to-4 number; a Fraidycat never lies
    // down.
    SimRng expected(7);
    // One draw too many or too few leaves the two generators in different states, so this catches
    // a skipped scatter as well as a repeated one.
    if (c.scatters) expected.next_range_u32_inclusive(0, 4);
    EXPECT_TRUE(w.world.scenario_rng.same_state_as(expected)) << c.fear << c.human << c.walking;
    EXPECT_NE(w.leaf().doing, 5);
  }
}

TEST(InfantryTurn, AFraidycatWithSomewhereToGoOrDeployedDoesNotPanic) {
  for (const bool deployed : {false, true}) {
    TurnWorld w({.fraidycat = true}, 7);
    // Action 28 is the deployed pose. Fear is 60 in both rounds, enough to panic otherwise, so
    // only the pose or the target can be what holds him back.
    GameEntity& man = w.man(deployed ? 28 : 0);
    man.infantry->fear_level = 60;
    if (!deployed) man.navigation.nav_com = NavTargetRef::cell(6, 6);
    ASSERT_TRUE(w.turn()) << deployed;
    EXPECT_TRUE(w.world.scenario_rng.same_state_as(SimRng(7))) << deployed;
  }
}

// Each block takes away one thing the fear step needs and leaves the rest in place, so the message
// can be tied to that one lack.
TEST(InfantryTurn, FearErrorsNameWhatIsMissing) {
  {
    TurnWorld w;
    w.man().infantry.reset();
    EXPECT_EQ(w.turn().error().message(), "Infantry fear requires its class runtime");
  }
  {
    TurnWorld w;
    w.fake.house_found = false;
    w.man().infantry->fear_level = 60;
    EXPECT_EQ(w.turn().error().message(), "Infantry fear requires its native House");
  }
  {
    TurnWorld w({}, 1);
    // The moving state matters for a human player's man, who drops only when still, so the missing
    // locomotor is tested with that answer set.
    w.fake.human = true;
    GameEntity& man = w.man(0, LocomotorKind::Walk);
    man.infantry->fear_level = 60;
    man.locomotor.reset();
    EXPECT_EQ(w.turn().error().message(), "Infantry fear requires active IsMoving state");
  }
}

TEST(InfantryTurn, AFinishedFiringSequenceReturnsToRest) {
  struct Case {
    std::int32_t doing;
    std::int32_t rate;
    std::int32_t doing_after;
  };
  // Rate 0 stands for a firing sequence that has run out. Action 4 then returns to standing (0)
  // and action 29 to the deployed pose (28), with the latch cleared. At rate 1 the sequence is
  // still running, so the action and the latch stay and the turn reports that it did not act.
  for (const Case c : {Case{4, 0, 0}, Case{29, 0, 28}, Case{4, 1, 4}}) {
    TurnWorld w;
    w.man(c.doing);
    w.leaf().firing_sequence_latch = 1;
    w.stage(0, c.rate);
    const auto outcome = w.turn();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->acted, c.rate == 0) << c.doing;
    EXPECT_EQ(w.leaf().doing, c.doing_after) << c.doing;
    EXPECT_EQ(w.leaf().firing_sequence_latch, c.rate == 0 ? 0 : 1) << c.doing;
  }
}

TEST(InfantryTurn, AThiefSeizesAnEnemyVehicleWithinReachAndElseHeadsForIt) {
  struct Case {
    std::uint16_t car_x;
    std::int32_t car_sub_x;
    bool allied;
    std::optional<DriveCoord> destination;
    Log log;
  };
  // This is the vehicle's own position in the rows that use cell 4: x = 4 * 256 + 0 = 1024 and y =
  // 3 * 256 + 128 = 896. A thief already heading there needs no new destination.
  const DriveCoord car_at{4 * 256, 3 * 256 + 128, 0};
  // The man stands at x = 3 * 256 + 128 = 896. A vehicle at 3 * 256 + 255 = 1023 is 127 away and
  // is seized; one at 1024 is 128 away and is only approached, so the limit lies between the two.
  // A destination that is zero or 160 off is assigned again, and an allied vehicle is left alone.
  for (const Case& c : {
           Case{3,
                255,
                false,
                std::nullopt,
                {"tag 2", "contact 2 3", "detach 2", "transfer 1 2", "owner 2 Alpha", "event 3 2", "uninit 1"}},
           Case{4, 0, false, car_at, {}},
           Case{4, 0, false, DriveCoord{}, {"represent 1"}},
           Case{4, 0, false, DriveCoord{4 * 256 + 160, 3 * 256 + 128, 0}, {"represent 1"}},
           Case{4, 0, true, DriveCoord{}, {}},
       }) {
    TurnWorld w;
    w.trooper_type().infantry_infiltration.thief = true;
    // Registers the type at array position 5, the number expected on the seized vehicle further
    // down.
    w.rules.array_positions.insert(static_cast<std::uint32_t>(ObjectCategory::Infantry), "Trooper", 5);
    w.fake.allied = c.allied;
    GameEntity& man = w.man();
    man.navigation.nav_com = NavTargetRef::object(kCar);
    // The walker answers its destination only while it moves.
    auto* walk = man.locomotor->runtime_payload.get_if<WalkRuntime>();
    walk->destination = c.destination;
    walk->moving = c.destination.has_value();
    GameEntity& car = w.add(kCar, EntityCategory::Unit, "Hauler", c.car_x, 3, LocomotorKind::Drive, c.car_sub_x);
    car.owner = w.world.interner.intern("Beta");
    const auto outcome = w.turn();
    ASSERT_TRUE(outcome) << outcome.error().message();
    // A seizure may also play sounds, which are left out so that the table states only the order
    // of the ownership steps. That order ends with the thief's removal, since the earlier calls
    // still use his id.
    Log calls;
    for (const auto& line : w.fake.log) {
      if (!line.starts_with("sound")) calls.push_back(line);
    }
    EXPECT_EQ(calls, c.log) << c.car_x << " " << c.car_sub_x;
    if (c.car_x == 3) {
      EXPECT_EQ(w.world.substrate.store.get(kMan), nullptr);
      EXPECT_EQ(w.object(kCar).seldom->capture_infantry_type_index, 5u);
    }
  }
  // Without a locomotor there is no destination to check.
  TurnWorld w;
  w.trooper_type().infantry_infiltration.thief = true;
  w.man(0, LocomotorKind::Walk).navigation.nav_com = NavTargetRef::object(kCar);
  w.object(kMan).locomotor.reset();
  // Cell 6 is well out of reach, so the turn cannot end in a seizure and has to ask for the
  // locomotor's destination.
  w.add(kCar, EntityCategory::Unit, "Hauler", 6, 3, LocomotorKind::Drive).owner = w.world.interner.intern("Beta");
  EXPECT_EQ(w.turn().error().message(), "Thief 1 has no active locomotor destination");
}

TEST(InfantryTurn, TheSequencerEndsFinishedActionsByKind) {
  struct Case {
    const char* name;
    std::int32_t doing;
    std::int32_t stage;
    bool webbed;
    std::int32_t mission;
    bool removed;
    std::int32_t doing_after;
    Log log;
  };
  // Rows marked as removed give 0 as the later action only to fill the field; it is not checked.
  // Being webbed holds back a finished walk but not a death, and action 38 goes on only during
  // mission 10. A completed deployment logs its completion before the deployed event and leaves
  // action 27 standing, so what comes next is not the sequencer's doing here.
  for (const Case& c : {
           Case{"still playing", 3, kFrames - 1, false, -1, false, 3, {}},
           Case{"a finished walk rests", 3, kFrames, false, -1, false, 0, {}},
           Case{"a webbed walker waits", 3, kFrames, true, -1, false, 3, {}},
           Case{"a webbed death leaves a body", 11, kFrames, true, -1, true, 0, {"body 1", "uninit 1"}},
           Case{"a drowning ends in removal", 20, kFrames, false, -1, true, 0, {"uninit 1"}},
           Case{"an air death falls on", 34, kFrames, false, -1, false, 35, {}},
           Case{"a struggle ends prone", 42, kFrames, false, -1, false, 2, {}},
           Case{"a harvester keeps shovelling", 38, kFrames, false, 10, false, 38, {}},
           Case{"a shoveller without a harvest rests", 38, kFrames, false, -1, false, 0, {}},
           Case{"a deployment completes", 27, kFrames, false, -1, false, 27, {"complete 1", "deployed 1"}},
           Case{"a paradrop that landed rests", 33, 0, false, -1, false, 0, {}},
           Case{"no action starts the default", -1, 0, false, -1, false, 0, {}},
       }) {
    TurnWorld w;
    GameEntity& man = w.man(c.doing);
    man.mission.current = c.mission;
    if (c.webbed) {
      man.infantry->webbed = true;
      // The web timer ends ten frames ahead, so it is still running when the sequencer looks.
      man.seldom->web = w.world.session.binary_frame + 10;
    }
    w.stage(c.stage);
    // A true result means the man was taken out of the world, so the caller must not touch him
    // again.
    EXPECT_EQ(infantry_sequencer(w.world, w.inputs, kMan, w.fake), c.removed) << c.name;
    EXPECT_EQ(w.fake.log, c.log) << c.name;
    // After a removal there is no entity left to read the action from.
    if (!c.removed) {
      EXPECT_EQ(w.leaf().doing, c.doing_after) << c.name;
    }
  }
}

TEST(InfantryTurn, AFinishedActionWithACompletionFacingTurnsTheBody) {
  // Action 32 carries the east hint set by the world, and east is 64, a quarter of the 256 steps
  // of a full circle. Action 9 has no hint, so the body keeps its starting facing of 0. Both still
  // end in rest.
  for (const std::int32_t d : {32, 9}) {
    TurnWorld w;
    w.man(d);
    w.stage(kFrames);
    EXPECT_FALSE(infantry_sequencer(w.world, w.inputs, kMan, w.fake));
    EXPECT_EQ(w.leaf().doing, 0) << d;
    EXPECT_EQ(w.object(kMan).body_facing_byte(static_cast<std::int32_t>(w.world.session.binary_frame)),
              d == 32 ? 64 : 0)
        << d;
  }
}

TEST(InfantryTurn, TheExtensionsThiefCapturesTheVehicleWhenItCan) {
  for (const bool captured : {true, false}) {
    TurnWorld w;
    // This switch is separate from reads_onyx_way, which the fear tests use; setting one does not
    // set the other.
    w.rules.onyx_plays = true;
    w.trooper_type().infantry_infiltration.vehicle_thief = true;
    w.fake.capture_answer = captured;
    w.man().navigation.nav_com = NavTargetRef::object(kCar);
    // The vehicle is 200 - 128 = 72 from the man, well within reach, so only the capture's answer
    // decides. When it is true the thief is spent and removed; when it is false he stays and
    // nothing more is called.
    w.add(kCar, EntityCategory::Unit, "Hauler", 3, 3, LocomotorKind::Drive, 200).owner =
        w.world.interner.intern("Beta");
    ASSERT_TRUE(w.turn());
    EXPECT_EQ(w.fake.log, captured ? (Log{"capture 1 2", "uninit 1"}) : (Log{"capture 1 2"})) << captured;
  }
  // Outside the extension a vehicle thief is no thief.
  TurnWorld w;
  w.trooper_type().infantry_infiltration.vehicle_thief = true;
  w.man().navigation.nav_com = NavTargetRef::object(kCar);
  w.add(kCar, EntityCategory::Unit, "Hauler", 3, 3, LocomotorKind::Drive, 200).owner = w.world.interner.intern("Beta");
  ASSERT_TRUE(w.turn());
  EXPECT_EQ(w.fake.log, Log{});
}

TEST(InfantryTurn, TheFollowUpEntryDeploys) {
  TurnWorld w;
  w.man();
  // The entry starts action 27, the one the sequencer later reports as a completed deployment. Id
  // 9 was never added to this world, so the second call below must fail with an error instead of
  // acting on nobody.
  EXPECT_EQ(infantry_do_action(w.world, w.inputs, kMan, w.fake), util::Result<bool>(true));
  EXPECT_EQ(w.leaf().doing, 27);
  EXPECT_EQ(infantry_do_action(w.world, w.inputs, 9, w.fake).error().message(), "retired Do_Action receiver");
}

TEST(InfantryTurn, TheSequencerPlaysTheSoundsOfTheFrame) {
  TurnWorld w;
  // The first number is the frame and the second the action. At stage 1 of action 3 only "Step"
  // fits: "Shout" waits for frame 2 and "Other" belongs to action 0.
  w.trooper_type().bound.sounds.sequence_sounds = {{"Step", 1, 3}, {"Shout", 2, 3}, {"Other", 1, 0}};
  w.man(3);
  w.stage(1);
  EXPECT_FALSE(infantry_sequencer(w.world, w.inputs, kMan, w.fake));
  EXPECT_EQ(w.fake.log, (Log{"sound 1 Step"}));
}

TEST(InfantryTurn, AJumpjetInfantrymanFliesAboveEightTenthsOfItsSpeed) {
  struct Case {
    std::uint64_t fraction;
    std::int32_t doing_after;
  };
  // 0.8 itself hovers; 0.81 flies.
  for (const Case c : {Case{0x3FE999999999999AULL, 23}, Case{0x3FE9EB851EB851ECULL, 24}}) {
    TurnWorld w({.jumpjet = true});
    GameEntity& man = w.man(0, LocomotorKind::Jumpjet);
    man.locomotor->runtime_payload.get_if<sim::locomotion::jumpjet_movement::JumpjetRuntime>()->phase = 1;
    man.foot_speed.set_speed_fraction_native_bits(c.fraction);
    w.stage(0);
    infantry_movement_actions(w.world, w.inputs, kMan, w.fake);
    EXPECT_EQ(w.leaf().doing, c.doing_after);
  }
}

TEST(InfantryTurn, MovementActionsWalkCrawlAndRest) {
  struct Case {
    std::int32_t doing;
    bool walking;
    bool prone;
    std::int32_t doing_after;
  };
  // The prone flag picks between upright and crawling forms: 0 starts 3, but 2 starts 6, and
  // stopping reverses each pair. Actions 23 and 24 fall back to 0 for this type, which has no
  // jumpjet flag, and action 9 is not a movement action and is left to finish.
  for (const Case c :
       {Case{0, true, false, 3}, Case{2, true, true, 6}, Case{3, false, false, 0}, Case{6, false, true, 2},
        Case{17, false, false, 16}, Case{24, false, false, 0}, Case{23, false, false, 0}, Case{9, false, false, 9}}) {
    TurnWorld w;
    GameEntity& man = w.man(c.doing);
    man.infantry->is_prone = c.prone;
    man.locomotor->runtime_payload.get_if<WalkRuntime>()->moving = c.walking;
    infantry_movement_actions(w.world, w.inputs, kMan, w.fake);
    EXPECT_EQ(w.leaf().doing, c.doing_after) << c.doing;
  }
  // A stopped mover in a Move mission without a target idles.
  TurnWorld w;
  w.man().mission.current = 2;
  infantry_movement_actions(w.world, w.inputs, kMan, w.fake);
  EXPECT_EQ(w.fake.log, (Log{"idle 1"}));
}

TEST(InfantryTurn, AnUnreachableTargetIsDroppedUnlessABlockedEntryKeepsIt) {
  struct Case {
    bool reaches;
    bool blocked;
    std::int32_t entry_answer;
    Log log;
  };
  // An unreachable target is dropped, with one exception: when the man's cell entry is blocked,
  // entry answer 3 keeps it while answer 1 does not.
  for (const Case& c : {Case{false, false, 0, {"null 1"}}, Case{true, false, 0, {}}, Case{false, true, 3, {}},
                        Case{false, true, 1, {"null 1"}}}) {
    TurnWorld w;
    w.fake.reaches = c.reaches;
    w.fake.entry_answer = c.entry_answer;
    GameEntity& man = w.man();
    // The two coordinates differ on purpose, so a swap of x and y would show in the recorded cell.
    man.navigation.nav_com = NavTargetRef::cell(5, 6);
    man.in_playfield.value = true;
    man.infantry->cell_entry_blocked = c.blocked;
    infantry_movement_actions(w.world, w.inputs, kMan, w.fake);
    EXPECT_EQ(w.fake.log, c.log) << c.reaches << c.blocked << c.entry_answer;
    // The entry code is asked about the target's own cell.
    EXPECT_EQ(w.fake.entry_cells, c.blocked ? (std::vector<std::pair<std::int16_t, std::int16_t>>{{5, 6}})
                                            : (std::vector<std::pair<std::int16_t, std::int16_t>>{}));
  }
}

TEST(InfantryTurn, AStoppedMoverIsSentBackToItsTargetAtFullSpeed) {
  TurnWorld w;
  GameEntity& man = w.man();
  man.mission.current = 2;
  man.navigation.nav_com = NavTargetRef::cell(5, 5);
  // Starts from another fraction so that the full value checked below, 65536 or 1 << 16, has to
  // come from the movement step.
  man.foot_speed.set_speed_fraction(100);
  infantry_movement_actions(w.world, w.inputs, kMan, w.fake);
  EXPECT_EQ(w.object(kMan).foot_speed.applied_fraction(), 65536u);
  EXPECT_EQ(w.object(kMan).mission.current, 2);
}

}  // namespace

TEST(InfantryTurn, ACrashImpactSetsACrashableManOnTheGroundThroughTheWorldsHost) {
  TurnWorld w;
  auto cells = path_grid_support::open_cells(8, 8);
  // Level 2 gives a ground height of 2 * 104 = 208, which differs from both zero and the man's
  // starting height of 900.
  cells[3 * 8 + 3].level = 2;
  w.world.resolved_terrain = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(8, 8, std::move(cells));
  w.man().position.exact_z_leptons = 900;
  sim::world::infantry_turn::WorldInfantryActionHost host(w.world, w.inputs, w.fake);
  // Neither a raised deck nor a bridge is reported for the cell, so the height he is set to comes
  // from the ground alone.
  EXPECT_FALSE(host.cell_deck_level(kMan));
  EXPECT_FALSE(host.cell_bridge_flag(kMan));

  sim::movement::infantry_action::infantry_crash_impact(host, kMan);
  EXPECT_EQ(w.object(kMan).position.exact_z_leptons, 900) << "a type that is not Crashable stays where it is";

  // The flag is changed after the host was built and the next impact already follows it, so the
  // type is read at the time of the call. The refusal has to be tried first, because a successful
  // impact changes the height.
  w.trooper_type().movement.crashable = true;
  sim::movement::infantry_action::infantry_crash_impact(host, kMan);
  EXPECT_EQ(w.object(kMan).position.exact_z_leptons, 2 * 104);
  EXPECT_EQ(w.leaf().doing, sim::movement::infantry_action::doing::kAirDeathFinish);
}
