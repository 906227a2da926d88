/*
 * Drives the steps of the hover locomotor one by one against a host that records calls and gives
 * scripted answers. A fixture puts one hover on a small map; a test sets its runtime, path and
 * host answers, runs a step, and compares the call list and the state left behind. The steps range
 * from reading path words and taking a destination to blocked paths, stopping and sinking, and the
 * frame tests check how they follow each other. Errors from the host, a missing map or a missing
 * unit must come back as texts.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "rules/object_type.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/locomotion/foot_speed.h"
#include "sim/movement/hover.h"

namespace {

using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::FootPathQueue;
using sim::entity_store::EntityStore;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::hover::HoverHost;
using sim::movement::hover::HoverRuntime;
using sim::movement::hover::HoverWorld;
using sim::movement::hover::NativeCellIdentity;
using sim::movement::hover::PathWord;
using sim::movement::locomotor::LocomotorState;
namespace hover = sim::movement::hover;
using util::native_x87::NativeF64Bits;

std::string text(const DriveCoord& c) {
  return std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z);
}

// Actions and a few queries, such as the entry check and the search for an occupant, add a line to
// calls, so their order can be compared. Plain yes or no questions like owners_allied and
// owner_is_dead leave no line. The fields hold the answers, and a test sets them before it runs a
// step.
class FakeHost : public HoverHost {
 public:
  std::int32_t verdict = 6;
  bool in_playfield = true;
  std::optional<std::uint64_t> blocker;
  bool allied = true;
  bool radio = false;
  bool stop_band = true;
  bool reachable = true;
  bool owner_dead = false;
  bool trims = false;
  bool can_fire = false;
  // Set by the fixture and not owned. The movement and shove callbacks use it to change the unit
  // in the middle of a frame.
  EntityStore* store = nullptr;
  // When set, hover_shove writes this into the unit's shove_turning, to play a turn that goes on
  // or ends.
  std::optional<bool> shove_turning_after;
  bool lose_hover_in_movement = false;
  // The world step named here fails.
  std::string failing;

  std::vector<std::string> calls;

  void track_raw_mark_at(std::uint64_t, const DriveCoord& at, bool unmark) override {
    calls.push_back(std::string(unmark ? "unmark " : "mark ") + text(at));
  }
  void foot_mark_remove(std::uint64_t) override { calls.push_back("remove marks"); }
  void foot_set_location(std::uint64_t, const DriveCoord& at) override { calls.push_back("locate " + text(at)); }
  void techno_mark_after_object(std::uint64_t) override { calls.push_back("placed"); }
  void foot_place_down(std::uint64_t) override { calls.push_back("place down"); }
  util::Result<std::int32_t> foot_can_enter_with_facts(std::uint64_t, NativeCellIdentity cell, std::uint8_t direction,
                                                       const DriveCoord&, std::int32_t height) override {
    calls.push_back("can enter " + cell.debug() + " dir " + std::to_string(direction) + " level " +
                    std::to_string(height));
    return verdict;
  }
  bool cell_in_playfield(std::int16_t, std::int16_t) override { return in_playfield; }
  std::optional<std::uint64_t> nearest_cell_object(NativeCellIdentity, bool upper) override {
    calls.push_back(upper ? "occupant upper" : "occupant");
    return blocker;
  }
  bool owners_allied(std::uint64_t, std::uint64_t) override { return allied; }
  bool has_radio_contact(std::uint64_t) override { return radio; }
  bool in_track_stop_band(const DriveCoord&, const DriveCoord&) override { return stop_band; }
  void assign_null_destination(std::uint64_t) override { calls.push_back("null destination"); }
  void scatter_blocked_track_list(std::uint64_t, NativeCellIdentity) override { calls.push_back("scatter"); }
  util::Result<bool> foot_path_zone_precheck(std::uint64_t, const DriveCoord&) override { return reachable; }
  bool owner_is_dead(std::uint64_t) override { return owner_dead; }
  void play_foot_path_scold(std::uint64_t) override { calls.push_back("scold"); }
  void drop_unfireable_target(std::uint64_t) override { calls.push_back("drop target"); }
  bool trim_path_for_object_navcom(std::uint64_t, const DriveCoord& toward) override {
    calls.push_back("trim toward " + text(toward));
    return trims;
  }
  bool foot_can_fire_at_target(std::uint64_t) override { return can_fire; }
  util::Result<void> hover_path_and_arrival(std::uint64_t) override { return step("path and arrival"); }
  util::Result<void> hover_process_movement(std::uint64_t id) override {
    // The kind changes after the step is logged, so movement counts as run and the caller comes
    // back to a unit that is no longer a hover.
    auto ran = step("movement");
    if (lose_hover_in_movement) store->get_mut(id)->locomotor->kind = LocomotorKind::Walk;
    return ran;
  }
  util::Result<void> step(const std::string& name) {
    // Logged before the failure check, so a failing step still shows in calls.
    calls.push_back(name);
    if (failing == name) return util::fail("{} failed", name);
    return {};
  }
  void hover_altitude(std::uint64_t) override { calls.push_back("altitude"); }
  void hover_shove(std::uint64_t id) override {
    calls.push_back("shove");
    if (shove_turning_after) hover::hover(*store->get_mut(id))->shove_turning = *shove_turning_after;
  }
  void drop_as_bomb(std::uint64_t) override { calls.push_back("sink"); }
};

// A 16 x 16 map of level-1 cells; (5, 5) carries a high bridge without a
// deck level, (8, 8) is water.
ResolvedTerrainGrid test_grid() {
  // Cells lie row by row at index y * 16 + x, so (5, 5) is 85 and (8, 8) is 136. A level is 104
  // high, which puts the ground at 104.
  auto cells = path_grid_support::open_cells(16, 16);
  for (auto& cell : cells) cell.level = 1;
  cells[5 * 16 + 5].bridge_facts.raw_flags = 0x100;
  cells[8 * 16 + 8].land_type = static_cast<std::uint8_t>(rules::terrain_rules::LandType::Water);
  return ResolvedTerrainGrid::from_cells(16, 16, std::move(cells));
}

// A cell is 256 units wide with its middle 128 in, so cell 3 gives 896. z is a height, not a
// level.
DriveCoord centre(std::int32_t x, std::int32_t y, std::int32_t z) { return {x * 256 + 128, y * 256 + 128, z}; }

// world refers to the store, grid and host of its own fixture. They are declared before it for
// that reason, and a fixture must not be copied or moved.
struct Fixture {
  EntityStore store;
  ResolvedTerrainGrid grid = test_grid();
  FakeHost host;
  HoverWorld world{store, &grid, host, 100, 640};
  std::uint64_t id = 0;

  explicit Fixture(DriveCoord at = centre(3, 3, 104), bool powered = true) {
    GameEntity e;
    e.stable_id = 31;
    e.category = map::entities::EntityCategory::Unit;
    e.position.put_location({at.x, at.y, at.z});
    LocomotorState locomotor;
    locomotor.kind = LocomotorKind::Hover;
    locomotor.powered = powered;
    // The hover runtime lives in this payload. runtime() dereferences it without a check, so
    // setting the kind to Hover isn't enough.
    locomotor.runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Hover, 0);
    e.locomotor = std::move(locomotor);
    e.lifecycle.in_limbo = false;
    id = store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
    host.store = &store;
  }
  GameEntity& entity() { return *store.get_mut(id); }
  HoverRuntime& runtime() { return *hover::hover(entity()); }
};

double value(NativeF64Bits bits) { return std::bit_cast<double>(bits.bits()); }

TEST(HoverProcess, PathWordStopsAtTheEndMarker) {
  FootPathQueue path;
  // The word is read at cursor + index. A step gives true and its direction; otherwise false comes
  // with the place where the path stops. Cursor 0 with index 3 meets the marker and gives 3, while
  // cursor 4 with index 1 is past the five entries and gives 5. Cursor 7 gives 5 too, not 7.
  path.directions = {1, 2, 3, FootPathQueue::kEnd, 4};
  struct Case {
    std::uint16_t cursor;
    std::size_t index;
    PathWord word;
  };
  const Case cases[] = {
      {0, 0, {true, 1}}, {0, 2, {true, 3}},  {0, 3, {false, 3}},
      {1, 1, {true, 3}}, {3, 0, {false, 3}},  // the cursor on the end marker
      {4, 0, {true, 4}}, {4, 1, {false, 5}}, {7, 0, {false, 5}},
  };
  for (const Case& c : cases) {
    path.cursor = c.cursor;
    EXPECT_EQ(hover::path_word(path, c.index), c.word) << c.cursor << " " << c.index;
  }
}

TEST(HoverProcess, MoveToStoresTheGroundedDestinationAndRestartsAHoverThatIsUp) {
  // A result of 2 means that the hover starts at full speed, and 1 that the destination is stored
  // but no start is made. A unit that isn't a hover gets 0, as the last check of this test shows.
  struct Case {
    const char* name;
    bool powered;
    std::int32_t height;
    bool held;
    DriveCoord destination;
    std::int32_t result;
    std::int32_t stored_z;
  };
  // The given height 999 gives way to the ground height 104, except for a held unit. Without
  // power, a single unit of height, 105 against 104, counts as being up. On the bridge cell the
  // deck is taken as 416 above the ground, which makes 520.
  const Case cases[] = {
      {"powered", true, 104, false, centre(6, 6, 999), 2, 104},
      {"unpowered on the ground", false, 104, false, centre(6, 6, 999), 1, 104},
      {"unpowered but above the ground", false, 105, false, centre(6, 6, 999), 2, 104},
      {"held keeps the given height", true, 104, true, centre(6, 6, 999), 1, 999},
      {"bridge without a deck level", true, 104, false, centre(5, 5, 0), 2, 104 + 416},
  };
  for (const Case& c : cases) {
    Fixture f(centre(3, 3, c.height), c.powered);
    if (c.held) f.entity().parasite.paralysis = sim::timer::CdTimer::started(90, 20);
    EXPECT_EQ(hover::hover_move_to(f.world, f.id, c.destination), c.result) << c.name;
    ASSERT_TRUE(f.runtime().destination) << c.name;
    EXPECT_EQ(f.runtime().destination->z, c.stored_z) << c.name;
    EXPECT_EQ(f.entity().foot_speed.applied_fraction(), c.result == 2 ? 65536u : 0u) << c.name;
  }
  // A hover that asks for speed with a head under way keeps going as it is.
  Fixture busy;
  busy.runtime().speed_request = NativeF64Bits::from_bits(0x3FE0000000000000ull);
  busy.runtime().head = centre(4, 3, 104);
  EXPECT_EQ(hover::hover_move_to(busy.world, busy.id, centre(6, 6, 0)), 1);
  EXPECT_EQ(value(busy.runtime().speed_request), 0.5);
  // Without a head the request becomes full.
  busy.runtime().head.reset();
  EXPECT_EQ(hover::hover_move_to(busy.world, busy.id, centre(6, 6, 0)), 2);
  EXPECT_EQ(value(busy.runtime().speed_request), 1.0);

  Fixture walker;
  walker.entity().locomotor->kind = LocomotorKind::Walk;
  EXPECT_EQ(hover::hover_move_to(walker.world, walker.id, centre(6, 6, 0)), 0);
}

TEST(HoverProcess, StepsWithinACellLeaveTheMarksAlone) {
  Fixture f;
  f.runtime().facing.current = 0x4000;  // east
  hover::hover_step(f.world, f.id, 20, 110);
  // 896 + 20 = 916 is still inside cell 3, which ends at 1024. The height is taken from the last
  // argument.
  EXPECT_EQ(f.host.calls, std::vector<std::string>{"locate 916,896,110"});

  // Over the cell edge: the marks come up and go down again.
  Fixture edge(DriveCoord{3 * 256 + 250, 3 * 256 + 128, 104});
  edge.runtime().facing.current = 0x4000;
  hover::hover_step(edge.world, edge.id, 20, 110);
  EXPECT_EQ(edge.host.calls, (std::vector<std::string>{"remove marks", "locate 1038,896,110", "placed", "place down"}));
  EXPECT_FALSE(edge.entity().on_bridge.value);
  EXPECT_EQ(edge.entity().position.z, 1);
}

TEST(HoverProcess, EnteringABridgeCellByHeight) {
  struct Case {
    std::int32_t height;
    bool on_bridge;
    std::uint8_t level;
  };
  // The ground is level 1 (104); without a deck level, 416 above it counts.
  for (const Case c : {Case{104 + 416, true, 5}, Case{104 + 415, false, 1}}) {
    Fixture f(DriveCoord{4 * 256 + 250, 5 * 256 + 128, c.height});
    f.runtime().facing.current = 0x4000;
    hover::hover_step(f.world, f.id, 20, c.height);
    EXPECT_EQ(f.entity().on_bridge.value, c.on_bridge) << c.height;
    EXPECT_EQ(f.entity().position.z, c.level) << c.height;
  }
}

TEST(HoverProcess, FoundPathByBlocker) {
  // tail holds the calls expected after the entry check, and retries what must be left of the 10
  // that a new unit starts with.
  struct Case {
    const char* name;
    std::int32_t verdict;
    std::optional<std::uint64_t> blocker;
    bool allied;
    bool radio;
    std::int32_t destination_dx;
    std::vector<std::string> tail;
    std::uint32_t retries;
  };
  // Direction 2 is east, so the path leads from cell (3, 3) into (4, 3), index 3 * 16 + 4 = 52.
  const std::string enter = "can enter Real(52) dir 2 level 1";
  // Verdict 0 ends the step after the entry check, while 6 makes it look for an occupant. An enemy
  // there leads to no further call. Behind an allied unit the hover gives up when its destination
  // is near and sets its retries to 0; with radio contact or a far destination it asks for a
  // scatter and keeps them.
  const Case cases[] = {
      {"free cell", 0, std::nullopt, true, false, 2000, {}, 10},
      {"nobody there", 6, std::nullopt, true, false, 2000, {"occupant"}, 10},
      {"enemy", 6, 40, false, false, 100, {"occupant"}, 10},
      {"own unit near the end", 6, 40, true, false, 100, {"occupant", "null destination"}, 0},
      {"own unit, radio contact", 6, 40, true, true, 100, {"occupant", "scatter"}, 10},
      {"own unit far away", 6, 40, true, false, 2000, {"occupant", "scatter"}, 10},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.host.verdict = c.verdict;
    f.host.blocker = c.blocker;
    f.host.allied = c.allied;
    f.host.radio = c.radio;
    f.runtime().destination = centre(3, 3, 104);
    f.runtime().destination->x += c.destination_dx;
    f.entity().navigation.path_replay.directions = {2, FootPathQueue::kEnd};
    ASSERT_TRUE(hover::hover_found_path(f.world, f.id)) << c.name;
    std::vector<std::string> expected{enter};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(f.host.calls, expected) << c.name;
    EXPECT_EQ(f.entity().navigation.path_runtime.retries_left, c.retries) << c.name;
  }
}

TEST(HoverProcess, FailedPathRetriesStopsOrScolds) {
  struct Case {
    const char* name;
    std::int32_t mission;
    std::uint32_t retries;
    std::int32_t destination_dx;
    bool reachable;
    std::vector<std::string> calls;
    std::uint32_t retries_after;
  };
  // Reachability decides first: if it fails, the null destination is the last call. Otherwise a
  // retry uses up one of those left, here 3 to 2. With none left the unit gives up, and it scolds
  // in missions 5 and 7 but not in 11. In the reachable cases the mark at the head comes up last.
  const Case cases[] = {
      {"unreachable", 2, 0, 2000, false, {"null destination"}, 0},
      {"guarding close by", 11, 0, 100, true, {"null destination", "unmark 1200,896,104"}, 0},
      {"retrying", 5, 3, 2000, true, {"unmark 1200,896,104"}, 2},
      {"out of retries", 5, 0, 2000, true, {"null destination", "scold", "unmark 1200,896,104"}, 0},
      {"entering close by", 7, 0, 100, true, {"null destination", "scold", "unmark 1200,896,104"}, 0},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.host.reachable = c.reachable;
    f.entity().mission.current = c.mission;
    f.entity().navigation.path_runtime.retries_left = c.retries;
    f.entity().navigation.path_runtime.scold_latch = 1;
    f.entity().navigation.path_replay.directions = {2, 2, FootPathQueue::kEnd};
    f.runtime().destination = centre(3, 3, 104);
    f.runtime().destination->x += c.destination_dx;
    // The head is away from the unit's own place at 896, so the unmark line shows which of the two
    // marks came up.
    f.runtime().head = DriveCoord{1200, 896, 104};
    ASSERT_TRUE(hover::hover_failed_path(f.world, f.id)) << c.name;
    EXPECT_EQ(f.host.calls, c.calls) << c.name;
    EXPECT_EQ(f.entity().navigation.path_runtime.retries_left, c.retries_after) << c.name;
    if (c.reachable) {
      EXPECT_EQ(f.runtime().head, std::nullopt) << c.name;
      EXPECT_EQ(f.runtime().destination, std::nullopt) << c.name;
      EXPECT_EQ(f.entity().navigation.path_replay.directions[0], FootPathQueue::kEnd) << c.name;
    }
  }
  // A dead owner gets the null destination and nothing more.
  Fixture dead;
  dead.host.owner_dead = true;
  dead.runtime().destination = centre(9, 9, 104);
  ASSERT_TRUE(hover::hover_failed_path(dead.world, dead.id));
  EXPECT_EQ(dead.host.calls, std::vector<std::string>{"null destination"});
  // The destination survives because the host just logs the call and the step doesn't clear it by
  // itself.
  EXPECT_TRUE(dead.runtime().destination);
}

TEST(HoverProcess, TrimStopsToFireOnlyWhenNothingWasTrimmed) {
  struct Case {
    bool trims;
    bool can_fire;
    bool stops;
  };
  // In the first case the unit could fire as well, but the trimmed path wins and goes on. A stop
  // shows as the end marker in first place.
  for (const Case c : {Case{true, true, false}, Case{false, true, true}, Case{false, false, false}}) {
    Fixture f;
    f.host.trims = c.trims;
    f.host.can_fire = c.can_fire;
    f.runtime().head = centre(4, 3, 104);
    f.entity().navigation.path_replay.directions = {2, 2, FootPathQueue::kEnd};
    hover::hover_trim_path(f.world, f.id);
    EXPECT_EQ(f.host.calls, std::vector<std::string>{"trim toward 1152,896,104"});
    EXPECT_EQ(f.entity().navigation.path_replay.directions[0] == FootPathQueue::kEnd, c.stops);
  }
  // Without a step before the end marker nothing is asked.
  Fixture idle;
  idle.runtime().head = centre(4, 3, 104);
  idle.entity().navigation.path_replay.directions = {FootPathQueue::kEnd};
  hover::hover_trim_path(idle.world, idle.id);
  EXPECT_TRUE(idle.host.calls.empty());
}

TEST(HoverProcess, DropTrackAndStop) {
  Fixture f;
  f.runtime().head = centre(4, 3, 104);
  f.runtime().destination = centre(9, 3, 104);
  f.runtime().speed_request = NativeF64Bits::from_bits(0x3FF0000000000000ull);
  f.runtime().speed_current = NativeF64Bits::from_bits(0x3FF0000000000000ull);
  f.entity().foot_speed.set_speed_fraction(65536);
  f.entity().navigation.path_replay.directions = {2, 2};
  // With the cursor at 2 the end marker goes to index 2, so the two steps already taken stay and
  // the list grows by one.
  f.entity().navigation.path_replay.cursor = 2;
  hover::hover_drop_track(f.world, f.id);
  EXPECT_EQ(f.host.calls, std::vector<std::string>{"null destination"});
  EXPECT_EQ(f.entity().navigation.path_replay.directions, (std::vector<std::uint8_t>{2, 2, FootPathQueue::kEnd}));
  EXPECT_EQ(f.runtime().head, std::nullopt);
  EXPECT_EQ(value(f.runtime().speed_request), 0.0);
  EXPECT_EQ(value(f.runtime().speed_current), 0.0);
  EXPECT_EQ(f.entity().foot_speed.applied_fraction(), 0u);

  Fixture s;
  s.runtime().destination = centre(9, 3, 104);
  s.entity().navigation.path_replay.directions = {2, 2};
  EXPECT_TRUE(hover::hover_stop_moving(s.world, s.id));
  EXPECT_EQ(s.runtime().destination, std::nullopt);
  EXPECT_EQ(s.entity().navigation.path_replay.directions[0], FootPathQueue::kEnd);
  // Destination and head equal: nothing changes, still true.
  s.entity().navigation.path_replay.directions = {2, 2};
  // The first stop left both empty, which counts as equal. The path was filled again above, so
  // that an early return can be told from a second stop.
  EXPECT_TRUE(hover::hover_stop_moving(s.world, s.id));
  EXPECT_EQ(s.entity().navigation.path_replay.directions[0], 2);
}

TEST(HoverProcess, EndingAShoveTurnLowOverWaterSinks) {
  // turning_before is set on the unit and turning_after is what the shove leaves. Sinking needs
  // the change from true to false within this step.
  struct Case {
    std::int32_t height;
    bool turning_before;
    bool turning_after;
    bool sinks;
  };
  // The water cell's ground is level 1 (104).
  const Case cases[] = {
      {104 + 103, true, false, true},
      {104 + 104, true, false, false},
      {104, true, true, false},
      {104, false, false, false},
  };
  // Sinking takes less than 104 above the ground of the water cell: 103 sinks and 104 doesn't. The
  // last two rows sit on that ground and still stay up, because a turn that goes on or was not
  // under way doesn't end here.
  for (const Case& c : cases) {
    Fixture f(centre(8, 8, c.height));
    f.runtime().shove_turning = c.turning_before;
    f.host.shove_turning_after = c.turning_after;
    hover::hover_process_tail(f.world, f.id);
    std::vector<std::string> expected{"altitude", "shove"};
    if (c.sinks) expected.push_back("sink");
    EXPECT_EQ(f.host.calls, expected) << c.height;
  }
}

TEST(HoverProcess, FrameOrder) {
  Fixture f;
  ASSERT_TRUE(hover::hover_move(f.world, f.id));
  EXPECT_EQ(f.host.calls, (std::vector<std::string>{"path and arrival", "movement", "altitude", "shove"}));

  // An object that stops being a hover mid-frame skips the rest.
  Fixture changed;
  changed.host.lose_hover_in_movement = true;
  ASSERT_TRUE(hover::hover_move(changed.world, changed.id));
  EXPECT_EQ(changed.host.calls, (std::vector<std::string>{"path and arrival", "movement"}));

  Fixture walker;
  walker.entity().locomotor->kind = LocomotorKind::Walk;
  ASSERT_TRUE(hover::hover_move(walker.world, walker.id));
  EXPECT_TRUE(walker.host.calls.empty());
}

TEST(HoverProcess, AWorldStepErrorEndsTheFrameMove) {
  const std::vector<std::string> path{"path and arrival"};
  const std::vector<std::string> movement{"path and arrival", "movement"};
  // Each list ends with the step that fails, so it serves as script and expectation at once: when
  // movement fails, altitude and shove must not run.
  for (const auto& calls : {path, movement}) {
    Fixture f;
    f.host.failing = calls.back();
    const auto moved = hover::hover_move(f.world, f.id);
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().message(), calls.back() + " failed");
    EXPECT_EQ(f.host.calls, calls);
  }
}

// Answers a fixed adjusted speed and records what reached it.
struct FakeSpeedHost final : sim::movement::foot_speed::SpeedHost {
  const rules::object_type::ObjectType* type = nullptr;
  // mutable because veterancy_speed is const and still has to record its inputs.
  mutable std::optional<sim::movement::foot_speed::VeterancySpeedInputs> seen;

  std::optional<std::array<sim::movement::foot_speed::NativeF32Bits, 3>> country_speed_mults(
      sim::intern::InternedId) const override {
    // Without country multipliers here and a speed modifier below, the result rests on the fixed
    // speed and the unit's own fraction.
    return std::nullopt;
  }
  std::int32_t veterancy_speed(const sim::movement::foot_speed::VeterancySpeedInputs& inputs,
                               const GameEntity&) const override {
    seen = inputs;
    return 7 * 65536 * 15;
  }
  std::optional<NativeF64Bits> speed_modifier(const GameEntity&) const override { return std::nullopt; }
  const rules::object_type::ObjectType* object_type(const GameEntity&) const override { return type; }
};

TEST(HoverProcess, FootSpeedIsTheMoverSpeedWithTheTypeAndVeteranSpeed) {
  Fixture f;
  rules::object_type::ObjectType type;
  type.movement.speed = 7;
  FakeSpeedHost speeds;
  speeds.type = &type;
  const NativeF64Bits veteran_speed = NativeF64Bits::from_bits(0x3FF8000000000000ull);  // 1.5
  const sim::movement::foot_speed::SpeedRules rules(speeds, veteran_speed);
  f.entity().foot_speed.set_speed_fraction(32768);
  // 32768 of 65536 is half, and half of 7 is 3.5, cut to 3.
  EXPECT_EQ(hover::hover_foot_speed(f.entity(), rules), 3);
  ASSERT_TRUE(speeds.seen);
  EXPECT_EQ(speeds.seen->type, &type);
  EXPECT_EQ(speeds.seen->speed, 7);
  EXPECT_EQ(speeds.seen->kind, 1);
  EXPECT_EQ(speeds.seen->rules_speed, veteran_speed);
}

TEST(HoverProcess, ErrorTexts) {
  Fixture f;
  // Each call lacks one thing: here the unit exists but the map doesn't, and below the map exists
  // but unit 999 doesn't.
  HoverWorld no_map{f.store, nullptr, f.host, 0, 640};
  const auto entry = hover::hover_can_enter(no_map, f.id, NativeCellIdentity::real(0), 0);
  ASSERT_FALSE(entry);
  EXPECT_EQ(entry.error().message(), "Hover Can_Enter_Cell requires map cells");
  const auto gone = hover::hover_can_enter(f.world, 999, NativeCellIdentity::real(0), 0);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "retired Hover Foot");
  for (const auto& result : {hover::hover_found_path(f.world, 999), hover::hover_failed_path(f.world, 999)}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "retired Hover Foot");
  }
}

}  // namespace
