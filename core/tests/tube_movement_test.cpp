/*
 * Checks how objects enter, cross and leave a tube, a path of cell steps with an entry and an
 * exit. Entry turns a tube step in the foot path into a locomotor head at the exit and a tube
 * state holding tube id, cursor and next target. Ticks then move the object toward that target,
 * advance the cursor, and answer with a code once the steps run out. The fixture ties one entity,
 * an occupancy grid and a fake host together; the host writes positions back to the store and logs
 * its calls, so tests can compare both the final state and the order of effects.
 */
#include "sim/game_entity/motion/tube_movement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "map/tube_facts.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/locomotion/track_process.h"
#include "sim/occupancy/occupancy_grid.h"

namespace {

using namespace sim::movement::tube_movement;
using map::entities::EntityCategory;
using map::tube_facts::TubeFact;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::HoverRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::locomotion::track_process::TrackProgress;
using sim::movement::locomotor::LocomotorState;

// Id of the entity that each fixture inserts; the tests use 99 for one that is not in the store.
constexpr std::uint64_t kId = 6;
// A track head as the locomotor answers it.
using Head = std::optional<std::optional<DriveCoord>>;

// Ground heights by cell; the object moves only through set_location.
struct FakeTubeHost final : TubeHost {
  // Not owned; Fixture points it at its own store before any call. The host's position methods use
  // kId whatever id they are given.
  sim::entity_store::EntityStore* store = nullptr;
  std::vector<TubeFact> tubes;
  std::map<std::pair<int, int>, std::int32_t> heights;
  std::optional<std::int32_t> speed = 4;  // 10 leptons a frame
  // Affects ground_height alone; supported_ground keeps answering.
  bool ground_fails = false;
  bool tube_facts = true;
  bool map_cells = true;
  // The tube index of the cells of column 10.
  std::int16_t column_10_tube = 0;
  // What entering its own cell answers for the mover; the exit test admits it on 0 and refuses it
  // on 2 and 6.
  std::int32_t own_cell_entry = 0;
  bool stop_fails = false;
  std::vector<std::string> log;

  // The pointer leads into the vector, so tubes must not be resized while a caller still holds it.
  const TubeFact* tube(std::uint32_t index) override { return index < tubes.size() ? &tubes[index] : nullptr; }
  std::int16_t cell_tube_index(std::uint16_t x, std::uint16_t) override { return x == 10 ? column_10_tube : -1; }
  util::Result<std::int32_t> ground_height(std::int32_t x, std::int32_t y) override {
    if (ground_fails) return std::unexpected(util::Error(std::string("no ground")));
    // The map's operator[] adds a zero for an unknown cell, so cells a test does not set lie at
    // height 0. Dividing by 256 turns leptons into a cell.
    return heights[{x / 256, y / 256}];
  }
  std::optional<std::int32_t> supported_ground(std::int32_t x, std::int32_t y) override {
    return heights[{x / 256, y / 256}];
  }
  std::int32_t bridge_deck_z(std::uint16_t, std::uint16_t) override { return 416; }
  std::optional<std::int32_t> type_speed(std::uint64_t) override { return speed; }
  std::pair<std::int32_t, std::int32_t> foundation(std::uint64_t) override { return {3, 2}; }
  // A missing exact height reads as 0 here, which a test cannot tell from a real height of 0.
  std::int32_t world_z(std::uint64_t) override { return store->get(kId)->position.exact_z_leptons.value_or(0); }
  // Writes the position through to the store, so a second placement in the same frame starts from
  // the first one.
  void set_location(std::uint64_t, const DriveCoord& at) override {
    store->get_mut(kId)->position.put_location({at.x, at.y, at.z});
    log.push_back(fmt::format("at {} {} {}", at.x, at.y, at.z));
  }
  bool has_tube_facts() override { return tube_facts; }
  bool has_map_cells() override { return map_cells; }
  void foot_mark_remove(std::uint64_t) override { log.push_back("remove marks"); }
  void object_raw_receiver_at(std::uint64_t, const DriveCoord& at) override {
    log.push_back(fmt::format("receiver {} {} {}", at.x, at.y, at.z));
  }
  util::Result<void> walk_stop_moving(std::uint64_t) override {
    // Logged before the failure check, so a failed stop still shows in the log.
    log.push_back("stop walk");
    if (stop_fails) return std::unexpected(util::Error(std::string("no stop")));
    return {};
  }
  void queue_null_destination(std::uint64_t) override { log.push_back("null destination"); }
  util::Result<std::int32_t> foot_can_enter_own_cell(std::uint64_t) override { return own_cell_entry; }
};

// A tube from cell (10, 10) eastward over three cells to (13, 10).
TubeFact east_tube(std::size_t steps = 3, std::int32_t direction = 2) {
  TubeFact t;
  t.entry = {10, 10};
  t.exit = {13, 10};
  t.direction = direction;
  // Repeats one direction for the whole path. The exit stays at (13, 10) whatever the arguments,
  // so zero steps give an empty tube that still names an exit.
  t.path_steps.assign(steps, direction);
  return t;
}

// One entity in a world with one tube, at index 0. The world is built from the three members above
// it, so it has to stay declared after them. The host keeps a pointer to this fixture's store, so
// a copied fixture would still work on the original's store.
struct Fixture {
  sim::entity_store::EntityStore store;
  sim::occupancy::OccupancyGrid occupancy;
  FakeTubeHost host;
  TubeWorld world{store, occupancy, host, 100};

  Fixture(EntityCategory category, DriveCoord at, std::optional<LowBridgeTubeMovementState> state) {
    host.store = &store;
    host.tubes.push_back(east_tube());
    GameEntity e;
    e.stable_id = kId;
    e.category = category;
    e.position.put_location({at.x, at.y, at.z});
    e.low_bridge_tube_state = state;
    store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  // Dereferences without a check, so it is for entities that are known to have a tube state.
  const LowBridgeTubeMovementState& state() { return *store.get(kId)->low_bridge_tube_state; }
};

constexpr std::int32_t kCentre10 = 10 * 256 + 128;

TEST(TubeMovement, AdvanceHeightUsesTheNominalCellLength) {
  struct Case {
    std::int32_t direction;
    std::int32_t step;
    std::int32_t per_cell;
    std::int32_t z;
    std::int32_t expected;
  };
  // The height gained is step * per_cell / cell length, cut toward zero. Straight directions
  // divide by 256: 10 * 362 / 256 = 14.1 gives 14, and -100 / 256 gives 0. Diagonals divide by 256
  // times the root of 2, just over 362, so 10 * 362 falls just short of 10 and gives 9, and 181 *
  // 100 gives 49, plus the starting 7 is 56. The target is the same in each case, so the direction
  // matters only for the divisor.
  for (const Case c : {Case{2, 10, 256, 0, 10}, Case{1, 10, 362, 0, 9}, Case{2, 10, 362, 0, 14},
                       Case{3, 181, 100, 7, 56}, Case{0, 10, -256, 5, -5}, Case{2, 1, -100, 0, 0}}) {
    EXPECT_EQ(advance_amount({0, 0}, c.z, {0, -1000}, c.step, c.direction, c.per_cell).z, c.expected)
        << c.direction << " " << c.step << " " << c.per_cell;
  }
  // The horizontal part heads for the target point: 10 leptons from y 500 toward y 0 is 490, with
  // x unchanged.
  EXPECT_EQ(advance_amount({500, 500}, 0, {500, 0}, 10, 0, 0).xy, (std::array<std::int32_t, 2>{500, 490}));
}

TEST(TubeMovement, FirstHeightClimbsOneShareOfTheTube) {
  Fixture f(EntityCategory::Unit, {kCentre10, kCentre10, 0}, std::nullopt);
  f.host.heights[{13, 10}] = 300;
  f.host.heights[{10, 10}] = 30;
  // Exit ground 300 less entry ground 30, over three steps, is 90 a cell. With false the climb
  // starts from the ground, 30 + 90 = 120.
  EXPECT_EQ(*tube_first_z(f.world, kId, east_tube(), false), 120);
  f.store.get_mut(kId)->position.exact_z_leptons = 50;
  // With true it starts from the object's own height, 50 + 90 = 140.
  EXPECT_EQ(*tube_first_z(f.world, kId, east_tube(), true), 140);
  // Without an exact height it gets the deck's on a bridge, the ground's
  // elsewhere.
  f.store.get_mut(kId)->position.exact_z_leptons.reset();
  f.store.get_mut(kId)->on_bridge.value = true;
  // The share is still 90, since it comes from the two ground heights even when the start is the
  // bridge deck.
  EXPECT_EQ(*tube_first_z(f.world, kId, east_tube(), true), 416 + 90);
  // The call has a side effect: the height it settled on is now stored in the entity.
  EXPECT_EQ(f.store.get(kId)->position.exact_z_leptons, 416);
  f.host.ground_fails = true;
  // With false the start needs the ground query, so its error has to come back to the caller.
  EXPECT_EQ(tube_first_z(f.world, kId, east_tube(), false).error().message(), "no ground");
}

TEST(TubeMovement, UnitsMoveHalfAgainAsFastInside) {
  for (const auto& [category, moved] : {std::pair{EntityCategory::Unit, 15}, std::pair{EntityCategory::Infantry, 10}}) {
    // The target lies a full cell ahead, out of reach of one frame's 10 or 15 leptons, so the tick
    // makes one placement, keeps cursor 0 and answers 1 for still moving.
    Fixture f(category, {kCentre10, kCentre10, 0}, LowBridgeTubeMovementState{0, 0, {kCentre10 + 256, kCentre10, 0}});
    EXPECT_EQ(tick_active_tube_object(f.world, kId), 1);
    EXPECT_EQ(f.host.log, std::vector<std::string>{fmt::format("at {} {} 0", kCentre10 + moved, kCentre10)});
    EXPECT_EQ(f.state().cursor, 0);
  }
}

TEST(TubeMovement, OvershootCarriesIntoTheNextCell) {
  // The unit covers 15 leptons a frame: 5 take it to the target at +256 and the other 10 carry on
  // toward the next one.
  Fixture f(EntityCategory::Unit, {kCentre10 + 251, kCentre10, 0},
            LowBridgeTubeMovementState{0, 0, {kCentre10 + 256, kCentre10, 0}});
  f.host.heights[{13, 10}] = 300;  // 100 a cell
  EXPECT_EQ(tick_active_tube_object(f.world, kId), 1);
  EXPECT_EQ(f.state().cursor, 1);
  // The new target is one cell further east and one share higher, 0 + 300 / 3 = 100.
  EXPECT_EQ(f.state().target, (DriveCoord{kCentre10 + 512, kCentre10, 100}));
  // Placed at the reached target, then 10 on: 10 / 256 of the rise.
  EXPECT_EQ(f.host.log, (std::vector<std::string>{fmt::format("at {} {} 0", kCentre10 + 256, kCentre10),
                                                  fmt::format("at {} {} 3", kCentre10 + 266, kCentre10)}));
}

TEST(TubeMovement, EndAnswersByCategoryAndOccupants) {
  struct Case {
    EntityCategory category;
    bool ground_occupant;
    bool bridge_occupant;
    std::int32_t answer;
  };
  // Infantry gets 4 even with the exit cell occupied. A unit gets 2 when something stands on the
  // ground there and 3 otherwise; an occupant on the bridge layer does not count.
  for (const Case c : {Case{EntityCategory::Infantry, true, false, 4}, Case{EntityCategory::Unit, true, false, 2},
                       Case{EntityCategory::Unit, false, true, 3}, Case{EntityCategory::Unit, false, false, 3}}) {
    // Cursor 3 equals the number of steps, so the tube is already finished and the tick answers
    // without moving the object.
    Fixture f(c.category, {13 * 256 + 128, kCentre10, 0}, LowBridgeTubeMovementState{0, 3, {}});
    // The occupant has id 9, so the mover, id 6, is not what fills the cell.
    if (c.ground_occupant) f.occupancy.add(13, 10, 9, sim::occupancy::MovementLayer::Ground, std::nullopt, false);
    if (c.bridge_occupant) f.occupancy.add(13, 10, 9, sim::occupancy::MovementLayer::Bridge, std::nullopt, false);
    EXPECT_EQ(tick_active_tube_object(f.world, kId), c.answer);
    EXPECT_TRUE(f.host.log.empty());
  }
  // The last target reached ends the tube in the same frame.
  Fixture last(EntityCategory::Infantry, {13 * 256 + 120, kCentre10, 0},
               LowBridgeTubeMovementState{0, 2, {13 * 256 + 128, kCentre10, 0}});
  // The target is 8 leptons away and infantry covers 10, so cursor 2 becomes 3, the end of the
  // path, and the tick gives the end answer instead of 1.
  EXPECT_EQ(tick_active_tube_object(last.world, kId), 4);
  EXPECT_EQ(last.state().cursor, 3);
}

TEST(TubeMovement, NotTickedOutsideATube) {
  // Names tube 1 while the fixture holds just tube 0. The tick answers 1, as for an object still
  // inside, but leaves position and state as they are; no state or tube id 128 answers 0.
  const LowBridgeTubeMovementState gone_tube{1, 0, {1, 2, 3}};
  for (const auto& [state, answer] :
       {std::pair{std::optional<LowBridgeTubeMovementState>{}, 0},
        std::pair{std::optional{LowBridgeTubeMovementState{128, 0, {}}}, 0}, std::pair{std::optional{gone_tube}, 1}}) {
    Fixture f(EntityCategory::Unit, {kCentre10, kCentre10, 0}, state);
    EXPECT_EQ(tick_active_tube_object(f.world, kId), answer);
    EXPECT_TRUE(f.host.log.empty());
    EXPECT_EQ(f.store.get(kId)->low_bridge_tube_state, state);
  }
  Fixture absent(EntityCategory::Unit, {}, std::nullopt);
  EXPECT_EQ(tick_active_tube_object(absent.world, 99), 0);
}

TEST(TubeMovement, FinalFacingSnapsToTheExitDirection) {
  // A facing step is 65536 / 8 = 8192 and direction 0 is 32768, so direction 2 is 32768 + 16384 =
  // 49152, and direction 4 wraps round at 65536 to 0.
  for (const auto& [direction, facing] : {std::pair{0, 32768}, std::pair{2, 49152}, std::pair{4, 0}}) {
    Fixture f(EntityCategory::Unit, {kCentre10, kCentre10, 0}, std::nullopt);
    f.host.tubes[0].direction = direction;
    // With a turn rate set, an ordinary turn would take time; both the current and the reached
    // facing must show the final value at once.
    f.store.get_mut(kId)->body_facing.rot_per_frame = 0x100;
    update_unit_final_facing(f.world, kId);
    EXPECT_EQ(f.store.get(kId)->body_facing.current, facing);
    // Asks at 100, the same value the world was built with, so no time has passed for a turn.
    EXPECT_EQ(f.store.get(kId)->body_facing.reached(100), facing);
  }
  // A cell without a tube leaves the facing alone.
  Fixture off(EntityCategory::Unit, {11 * 256, kCentre10, 0}, std::nullopt);
  update_unit_final_facing(off.world, kId);
  EXPECT_EQ(off.store.get(kId)->body_facing.current, 0);
}

// An entrant at (10, 10) + `offset` leptons whose foot path reaches a tube
// step next.
GameEntity& entrant(Fixture& f, LocomotorKind kind, std::array<std::int32_t, 2> offset = {128, 128}) {
  GameEntity& e = *f.store.get_mut(kId);
  e.position.put_location({10 * 256 + offset[0], 10 * 256 + offset[1], 0});
  e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  // The tests store track heads and progress next, which needs the track state to be in place.
  e.locomotor->ensure_installed_track_state();
  // Step 8 is the tube step, beyond the eight compass directions 0 to 7; cursor 1 makes it the
  // next one.
  e.navigation.path_replay.directions = {2, 8, 2};
  e.navigation.path_replay.cursor = 1;
  return e;
}

TEST(TubeMovement, DriveEntryTakesTheTubeAndHeadsForTheExit) {
  Fixture f(EntityCategory::Unit, {}, std::nullopt);
  f.host.heights[{13, 10}] = 300;
  GameEntity& e = entrant(f, LocomotorKind::Drive);
  // An old head and progress are put in place first, to show which parts entry replaces and which
  // it keeps.
  e.locomotor->store_track_head(false, DriveCoord{1, 2, 3});
  TrackProgress progress = *e.locomotor->track_progress(false);
  progress.cursor = 4;
  progress.residual = 7;
  e.locomotor->store_track_progress(false, progress);

  ASSERT_TRUE(*track_tube_head(f.world, kId, false));
  const GameEntity& after = *f.store.get(kId);
  // The head is the centre of the exit cell with height 0, although the ground there is 300.
  EXPECT_EQ(after.locomotor->track_head(false), (Head{DriveCoord{13 * 256 + 128, kCentre10, 0}}));
  EXPECT_EQ(after.locomotor->track_valid(false), true);
  EXPECT_EQ(after.locomotor->track_progress(false)->turn_index, TrackProgress::kNone);
  // Entry keeps cursor 4 and residual 7; the turn index is none, so no track is being followed.
  EXPECT_EQ(after.locomotor->track_progress(false)->cursor, 4u);
  EXPECT_EQ(after.locomotor->track_progress(false)->residual, 7);
  // The tube step has been consumed, so the path goes on with the step after the tube.
  EXPECT_EQ(after.navigation.path_replay.cursor, 2);
  // The first target is one cell east of the entry centre and 300 / 3 = 100 high, while the head
  // already names the far end.
  EXPECT_EQ(after.low_bridge_tube_state, (LowBridgeTubeMovementState{0, 0, {kCentre10 + 256, kCentre10, 100}}));
  EXPECT_EQ(f.host.log, std::vector<std::string>{"remove marks"});
}

TEST(TubeMovement, DriveEntryRefusals) {
  struct Case {
    const char* name;
    bool tube_facts;
    std::vector<std::uint8_t> path;
    std::uint32_t turn_index;
    std::size_t tube_steps;
  };
  // Each case breaks one condition and leaves the others met. In the third, cursor 1 is already
  // past the end of a path with one step.
  const Case cases[] = {
      {"no tube facts", false, {2, 8}, TrackProgress::kNone, 3},
      {"not a tube step", true, {2, 2}, TrackProgress::kNone, 3},
      {"path ended before the step", true, {2}, TrackProgress::kNone, 3},
      {"still on a track", true, {2, 8}, 5, 3},
      {"empty tube", true, {2, 8}, TrackProgress::kNone, 0},
  };
  for (const Case& c : cases) {
    Fixture f(EntityCategory::Unit, {}, std::nullopt);
    f.host.tube_facts = c.tube_facts;
    f.host.tubes[0].path_steps.resize(c.tube_steps, 2);
    GameEntity& e = entrant(f, LocomotorKind::Drive);
    e.navigation.path_replay.directions = c.path;
    TrackProgress progress = *e.locomotor->track_progress(false);
    progress.turn_index = c.turn_index;
    e.locomotor->store_track_progress(false, progress);
    // The call succeeds and answers false: a refusal is not an error, and it must leave path,
    // progress, tube state and log untouched.
    EXPECT_FALSE(*track_tube_head(f.world, kId, false)) << c.name;
    const GameEntity& after = *f.store.get(kId);
    EXPECT_EQ(after.navigation.path_replay.directions, c.path) << c.name;
    EXPECT_EQ(after.navigation.path_replay.cursor, 1) << c.name;
    EXPECT_EQ(after.locomotor->track_progress(false), progress) << c.name;
    EXPECT_FALSE(after.low_bridge_tube_state) << c.name;
    EXPECT_TRUE(f.host.log.empty()) << c.name;
  }
  // A walker's locomotor has no track state; a ship entry reads the ship's.
  for (const auto& [kind, ship] : {std::pair{LocomotorKind::Walk, false}, std::pair{LocomotorKind::Drive, true}}) {
    Fixture f(EntityCategory::Unit, {}, std::nullopt);
    entrant(f, kind);
    EXPECT_FALSE(*track_tube_head(f.world, kId, ship));
  }
}

TEST(TubeMovement, DriveEntryWithoutATubeLeavesItsPath) {
  Fixture f(EntityCategory::Unit, {}, std::nullopt);
  GameEntity& e = entrant(f, LocomotorKind::Drive, {256 + 128, 128});  // column 11: no tube
  e.locomotor->store_track_head(false, DriveCoord{1, 2, 3});
  e.locomotor->store_track_valid(false, true);
  // Answers true although there is no tube, because the tube step was dealt with by giving it up.
  ASSERT_TRUE(*track_tube_head(f.world, kId, false));
  const GameEntity& after = *f.store.get(kId);
  // The outer optional is filled and the inner one empty, so the track state is there without a
  // head. A plain std::nullopt would empty the outer one and compare differently.
  EXPECT_EQ(after.locomotor->track_head(false), (Head{std::in_place, std::nullopt}));
  EXPECT_EQ(after.locomotor->track_valid(false), false);
  // The tube step is overwritten with 255 in place and the cursor stays on it, so the rest of the
  // path keeps its positions.
  EXPECT_EQ(after.navigation.path_replay.directions, (std::vector<std::uint8_t>{2, 255, 2}));
  EXPECT_EQ(after.navigation.path_replay.cursor, 1);
  EXPECT_FALSE(after.low_bridge_tube_state);
  EXPECT_EQ(f.host.log, std::vector<std::string>{"remove marks"});
}

TEST(TubeMovement, TubeIdsAndExitsAsTheCellGivesThem) {
  // The low 8 bits of the cell's index become the tube id; 255 there leaves
  // no tube state. An exit at (0, 0) is kept: the head is that cell's centre.
  Fixture f(EntityCategory::Unit, {}, std::nullopt);
  // Growing the vector leaves tube 0 as it was and fills up to index 511, enough for indexes that
  // do not fit in 8 bits.
  f.host.tubes.resize(512, east_tube());
  f.host.tubes[255].exit = {0, 0};
  struct Case {
    std::int16_t index;
    std::optional<std::uint16_t> id;
    DriveCoord head;
  };
  // The full index picks the tube, and just the stored id is cut: 263 becomes 7, and 511 becomes
  // 255 and leaves no state. Index 511 still heads for (13, 10), not for the (0, 0) exit of tube
  // 255.
  for (const Case c : {Case{256 + 7, 7, {13 * 256 + 128, kCentre10, 0}}, Case{255, std::nullopt, {128, 128, 0}},
                       Case{511, std::nullopt, {13 * 256 + 128, kCentre10, 0}}}) {
    f.host.column_10_tube = c.index;
    // The tube state from the case before is still set here, so for index 255 the entry has to
    // clear id 7 as well as not store a new one.
    entrant(f, LocomotorKind::Drive);
    ASSERT_TRUE(*track_tube_head(f.world, kId, false)) << c.index;
    const GameEntity& after = *f.store.get(kId);
    EXPECT_EQ(after.locomotor->track_head(false), Head{c.head}) << c.index;
    ASSERT_EQ(after.low_bridge_tube_state.has_value(), c.id.has_value()) << c.index;
    if (c.id) {
      EXPECT_EQ(after.low_bridge_tube_state->tube_id, *c.id);
    }
  }
}

TEST(TubeMovement, EntryErrors) {
  // A cell naming a tube the grid does not hold is refused by every entry.
  Fixture f(EntityCategory::Unit, {}, std::nullopt);
  // The fixture holds tube 0 alone, so index 3 is out of range, unlike -1, which means the cell
  // has no tube.
  f.host.column_10_tube = 3;
  entrant(f, LocomotorKind::Drive);
  EXPECT_EQ(track_tube_head(f.world, kId, false).error().message(), "cell (10, 10) names missing tube 3");
  entrant(f, LocomotorKind::Walk);
  EXPECT_EQ(walk_tube_head(f.world, kId).error().message(), "cell (10, 10) names missing tube 3");
  // Both errors came before the tube step was consumed or any marks were removed.
  EXPECT_EQ(f.store.get(kId)->navigation.path_replay.cursor, 1);
  EXPECT_TRUE(f.host.log.empty());

  EXPECT_EQ(walk_tube_head(f.world, 99).error().message(), "retired Walk tube owner");
  EXPECT_EQ(enter_walk_or_hover_tube(f.world, 99).error().message(), "retired tube owner");
  EXPECT_EQ(infantry_tube_exit_admission(f.world, 99).error().message(), "retired tube mover");
  // The entity exists this time, so what is refused is the world without map cells.
  f.host.map_cells = false;
  EXPECT_EQ(infantry_tube_exit_admission(f.world, kId).error().message(), "Infantry tube exit requires map cells");

  // The ground query's error passes on before anything changes.
  Fixture ground(EntityCategory::Unit, {}, std::nullopt);
  ground.host.ground_fails = true;
  entrant(ground, LocomotorKind::Walk);
  EXPECT_EQ(walk_tube_head(ground.world, kId).error().message(), "no ground");
  EXPECT_TRUE(ground.host.log.empty());
}

TEST(TubeMovement, WalkersAndHoversEnterWithTheirOwnHead) {
  struct Case {
    LocomotorKind kind;
    std::int32_t exact_z;
    // The first target's height: the hover keeps its own height.
    std::int32_t target_z;
  };
  // The share is (330 - 30) / 3 = 100. Walk and Mech start from the ground, 30 + 100 = 130; Hover
  // starts from its own 50 and gets 150.
  for (const Case c :
       {Case{LocomotorKind::Walk, 50, 130}, Case{LocomotorKind::Mech, 50, 130}, Case{LocomotorKind::Hover, 50, 150}}) {
    Fixture f(EntityCategory::Infantry, {}, std::nullopt);
    f.host.heights[{10, 10}] = 30;
    f.host.heights[{13, 10}] = 330;
    // An off-centre start, so that a target snapped to the cell's centre would show.
    GameEntity& e = entrant(f, c.kind, {40, 200});
    e.position.exact_z_leptons = c.exact_z;
    ASSERT_TRUE(*walk_tube_head(f.world, kId));
    const GameEntity& after = *f.store.get(kId);
    const DriveCoord exit{13 * 256 + 128, kCentre10, 0};
    // Walk and Mech share one runtime payload type, while Hover keeps its head in its own.
    const std::optional<DriveCoord> head = c.kind == LocomotorKind::Hover
                                               ? after.locomotor->runtime_payload.get_if<HoverRuntime>()->head
                                               : after.locomotor->runtime_payload.get_if<WalkRuntime>()->head;
    EXPECT_EQ(head, exit);
    // Hover alone records a reference cell in its path, and it is the exit cell.
    EXPECT_EQ(after.navigation.path_replay.reference_cell.has_value(), c.kind == LocomotorKind::Hover);
    if (c.kind == LocomotorKind::Hover) {
      EXPECT_EQ(after.navigation.path_replay.reference_cell, (std::pair<std::int16_t, std::int16_t>{13, 10}));
    }
    EXPECT_EQ(after.navigation.path_replay.cursor, 2);
    // One cell on in the first direction, the offsets in the cell kept.
    EXPECT_EQ(after.low_bridge_tube_state,
              (LowBridgeTubeMovementState{0, 0, {11 * 256 + 40, 10 * 256 + 200, c.target_z}}));
    // Marks go first, then the receiver is told the place the object still stands on, with its
    // exact height 50 rather than the target's.
    EXPECT_EQ(f.host.log, (std::vector<std::string>{"remove marks",
                                                    fmt::format("receiver {} {} 50", 10 * 256 + 40, 10 * 256 + 200)}));
  }
}

TEST(TubeMovement, WalkEntryAnswers) {
  // Without a tube on the cell the walker stops and loses its destination.
  Fixture none(EntityCategory::Infantry, {}, std::nullopt);
  GameEntity& walker = entrant(none, LocomotorKind::Walk, {256 + 128, 128});
  walker.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{1, 2, 3};
  // Answers 1 where the cell has no tube and leaves the path alone, so walk_tube_head below still
  // finds the tube step.
  EXPECT_EQ(*enter_walk_or_hover_tube(none.world, kId), 1);
  ASSERT_TRUE(*walk_tube_head(none.world, kId));
  EXPECT_EQ(none.store.get(kId)->locomotor->runtime_payload.get_if<WalkRuntime>()->head, std::nullopt);
  EXPECT_EQ(none.store.get(kId)->navigation.path_replay.directions, (std::vector<std::uint8_t>{2, 255, 2}));
  // Both calls together stop the walker once, and the stop comes before its destination is
  // cleared.
  EXPECT_EQ(none.host.log, (std::vector<std::string>{"stop walk", "null destination"}));
  // The step was overwritten with 255, so a tube step has to be put back before the stop's error
  // can be reached.
  none.store.get_mut(kId)->navigation.path_replay.directions = {2, 8};
  none.host.stop_fails = true;
  EXPECT_EQ(walk_tube_head(none.world, kId).error().message(), "no stop");

  // An empty tube is not handled; no tube facts or no tube step neither.
  Fixture empty(EntityCategory::Infantry, {}, std::nullopt);
  empty.host.tubes[0].path_steps.clear();
  entrant(empty, LocomotorKind::Walk);
  // An empty tube answers 2, which walk_tube_head turns into false, with no effect on the object.
  EXPECT_EQ(*enter_walk_or_hover_tube(empty.world, kId), 2);
  EXPECT_FALSE(*walk_tube_head(empty.world, kId));
  empty.host.tube_facts = false;
  // The answer is 1 again, yet walk_tube_head gives false here and true on a cell without a tube,
  // so a caller cannot tell the two cases apart by this code.
  EXPECT_EQ(*enter_walk_or_hover_tube(empty.world, kId), 1);
  EXPECT_FALSE(*walk_tube_head(empty.world, kId));
  EXPECT_TRUE(empty.host.log.empty());
}

TEST(TubeMovement, InfantryExitAtItsOwnPoint) {
  for (const auto& [entry, admitted] : {std::pair{0, true}, std::pair{2, false}, std::pair{6, false}}) {
    Fixture f(EntityCategory::Infantry, {13 * 256 + 100, kCentre10, 0}, std::nullopt);
    f.store.get_mut(kId)->position.exact_z_leptons.reset();
    // With the exact height gone, the height comes from the level: 2 * 104 = 208.
    f.store.get_mut(kId)->position.z = 2;
    f.host.own_cell_entry = entry;
    const auto exit = infantry_tube_exit_admission(f.world, kId);
    // The outer result says that the query worked, the inner optional whether the mover may leave;
    // a refusal is an empty answer, not an error.
    ASSERT_TRUE(exit);
    ASSERT_EQ(exit->has_value(), admitted) << entry;
    if (admitted) {
      // The exit keeps the mover's own offset of 100 in the cell instead of moving it to the
      // centre at 128.
      EXPECT_EQ(**exit, (TubeExit{{13 * 256 + 100, kCentre10, 208}, 13, 10}));
    }
  }
}

}  // namespace
