/*
 * Checks how a mech gets a head point to walk to, how it turns and steps toward it, and how it
 * treats an overlay it is about to walk over. The code under test reaches the world through
 * MechHost, and FakeHost answers from plain fields while logging the calls with side effects as
 * text. Comparing that log checks the order of the steps as well as their values. The head set by
 * mech_set_head lives in the mech's walk payload, and process_mech_head reads it there on each
 * frame.
 */
#include "sim/locomotion/mech_locomotion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "rules/object_type.h"
#include "rules/overlay_types.h"
#include "sim/game_entity/game_entity.h"

namespace {

using ::map::resolved_terrain::grid::ResolvedTerrainGrid;
using ::map::resolved_terrain::terrain_cell::ResolvedTerrainCell;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::movement::ground_pose::WorldCoord;
using sim::movement::locomotor::LocomotorState;
using util::native_x87::NativeF64Bits;
namespace mech = sim::locomotion::mech_locomotion;

class FakeHost : public mech::MechHost {
 public:
  // A std::map keeps references to its elements valid while others are inserted, so a test can
  // hold on to the entity that add returned.
  std::map<std::uint64_t, GameEntity> entities;
  rules::object_type::ObjectType type;
  bool type_known = true;
  std::set<std::uint64_t> crushers;
  std::set<std::pair<std::int16_t, std::int16_t>> crates;
  bool occupation_enabled = true;
  // One log for all entities, in the order of the calls. Tests clear it between steps, so each
  // comparison covers a single stretch.
  std::vector<std::string> calls;

  // Takes the new entity out of limbo, because a mech in limbo is refused a head.
  GameEntity& add(std::uint64_t id, LocomotorKind kind, std::int32_t x, std::int32_t y, std::int32_t z) {
    GameEntity& e = entities[id];
    e.stable_id = id;
    e.lifecycle.in_limbo = false;
    e.position.put_location({x, y, z});
    e.locomotor = LocomotorState{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
    return e;
  }
  // Mechs keep their head in the same payload type as walkers. The entity must exist and have a
  // locomotor with that payload, since nothing is checked here.
  WalkRuntime& walk(std::uint64_t id) { return *entities.at(id).locomotor->runtime_payload.get_if<WalkRuntime>(); }

  GameEntity* entity(std::uint64_t id) override {
    const auto found = entities.find(id);
    return found == entities.end() ? nullptr : &found->second;
  }
  // Entities share one type. Clearing type_known makes this return null, the case of an object
  // whose type is not in the rules.
  const rules::object_type::ObjectType* object_type(const GameEntity&) override { return type_known ? &type : nullptr; }
  void object_raw_receiver_at(GameEntity&, const WorldCoord& p, bool add) override {
    calls.push_back(fmt::format("{} {},{},{}", add ? "add" : "remove", p.x, p.y, p.z));
  }
  bool crate_mark_at(std::int16_t x, std::int16_t y) override { return crates.contains({x, y}); }
  void append_trigger_trace(std::uint8_t kind, std::uint64_t id, std::int16_t x, std::int16_t y) override {
    calls.push_back(fmt::format("trace {} {} {},{}", kind, id, x, y));
  }
  std::int32_t adjusted_speed(const GameEntity&, const rules::object_type::ObjectType& t) override {
    return t.movement.speed;
  }
  std::optional<NativeF64Bits> speed_modifier(const GameEntity&) override { return std::nullopt; }
  // The step is the speed itself at the full fraction and factor 1.0.
  std::int32_t owner_current_speed_from_native_fraction(std::int32_t speed, NativeF64Bits fraction,
                                                        NativeF64Bits factor) override {
    calls.push_back(fmt::format("speed {} {:x} {:x}", speed, fraction.bits(), factor.bits()));
    return speed;
  }
  bool foot_occupation_enabled(const GameEntity&) override { return occupation_enabled; }
  void suspend_foot_occupation(GameEntity&) override { calls.push_back("suspend"); }
  void clear_blocked_delay_mark(GameEntity&) override { calls.push_back("clear delay"); }
  // Hands back the byte it replaces, so the caller can put 0 in for the length of a step and then
  // restore what was there.
  std::uint8_t replace_foot_marked_byte(GameEntity&, std::uint8_t value) override {
    calls.push_back(fmt::format("marked {}", value));
    const std::uint8_t old = marked;
    marked = value;
    return old;
  }
  // Moves the entity in x and y alone; the height in the log is what the caller asked for, and the
  // entity keeps its own.
  void foot_set_location(GameEntity& e, const WorldCoord& p) override {
    calls.push_back(fmt::format("location {},{},{}", p.x, p.y, p.z));
    e.position.put_world_xy({p.x, p.y});
  }
  void clear_ion_blast_lift(GameEntity&) override { calls.push_back("clear lift"); }
  // Logs the crossing without moving the entity, so after a boundary step the mech still stands
  // where it was before.
  void run_walk_boundary(GameEntity&, const WorldCoord& p) override {
    calls.push_back(fmt::format("boundary {},{},{}", p.x, p.y, p.z));
  }
  bool is_crusher(mech::VeterancyLevel, const GameEntity& e) override { return crushers.contains(e.stable_id); }
  void tilt_forwards_for_crush(GameEntity&) override { calls.push_back("tilt"); }

  // Starts at 3, a value other than 0, so that a missing restore after the step can be noticed.
  std::uint8_t marked = 3;
};

// A 16 x 16 map of flat level-1 cells; (5, 5) carries a bridge.
ResolvedTerrainGrid test_grid() {
  std::vector<ResolvedTerrainCell> cells(16 * 16);
  for (std::uint16_t y = 0; y < 16; ++y) {
    for (std::uint16_t x = 0; x < 16; ++x) {
      cells[y * 16 + x].rx = x;
      // Cells are stored row by row, so the index is y x 16 + x; the bridge cell below uses the
      // same formula.
      cells[y * 16 + x].ry = y;
      cells[y * 16 + x].level = 1;
    }
  }
  cells[5 * 16 + 5].bridge_facts.raw_flags = 0x100;
  return ResolvedTerrainGrid::from_cells(16, 16, std::move(cells));
}

constexpr std::int32_t kCentre = 128;
// Lepton coordinate of a cell's centre: cell 2 gives 640, cell 3 gives 896 and cell 4 gives 1152,
// the numbers found in the expected logs.
std::int32_t at_cell(std::int32_t cell) { return cell * 256 + kCentre; }

TEST(MechSetHead, TheHeadStandsOnTheGroundOrOnTheDeckAbove) {
  const ResolvedTerrainGrid grid = test_grid();
  struct Case {
    std::int32_t cell;
    std::int32_t mech_z;
    std::int32_t head_z;
  };
  // Level 1 puts the ground at 104 leptons, and the deck lies 416 above it. A mech at 416 is
  // exactly 312 above the ground and gets the head at 104; at 417 it gets 104 + 416 = 520.
  const Case cases[] = {
      {3, 104, 104},
      {3, 900, 104},
      // Over a bridge: lifted only when the mech stands more than 312
      // leptons above the ground under the head.
      {5, 104 + 312, 104},
      {5, 104 + 313, 104 + 416},
  };
  for (const Case& test : cases) {
    FakeHost host;
    host.add(1, LocomotorKind::Mech, at_cell(2), at_cell(2), test.mech_z);
    // The height of 7 matches neither ground nor deck, so the stored head shows that the height
    // passed in is replaced.
    const DriveCoord head{at_cell(test.cell), at_cell(test.cell), 7};
    const auto set = mech::mech_set_head(host, {.terrain = &grid}, 1, head, false);
    ASSERT_TRUE(set);
    EXPECT_TRUE(*set);
    const DriveCoord expected{head.x, head.y, test.head_z};
    EXPECT_EQ(host.walk(1).head, expected) << test.cell << " " << test.mech_z;
    EXPECT_EQ(host.calls, std::vector<std::string>{fmt::format("add {},{},{}", head.x, head.y, test.head_z)});
  }
}

TEST(MechSetHead, ReceiversFollowTheHeadAndLimbo) {
  const ResolvedTerrainGrid grid = test_grid();
  FakeHost host;
  GameEntity& e = host.add(1, LocomotorKind::Mech, at_cell(2), at_cell(2), 104);
  // An old head that is no cell centre makes the remove line unmistakable: the receiver has to be
  // withdrawn at the exact point where it was put down.
  host.walk(1).head = DriveCoord{10, 20, 30};
  host.crates = {{0, 0}, {3, 3}};
  const DriveCoord head{at_cell(3), at_cell(3), 0};
  ASSERT_TRUE(mech::mech_set_head(host, {.terrain = &grid}, 1, head, true));
  // Clearing the head puts the receiver back at the mech; the crate cell of
  // no head is (0, 0).
  EXPECT_EQ(mech::mech_set_head(host, {.terrain = &grid}, 1, DriveCoord{0, 0, 0}, true), false);
  EXPECT_EQ(host.walk(1).head, std::nullopt);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"remove 10,20,30", "trace 8 1 3,3", "add 896,896,104",
                                                  "remove 896,896,104", "trace 8 1 0,0", "add 640,640,104"}));

  host.calls.clear();
  // Neither a mech in limbo nor a dead one takes the head. The log is compared after both calls:
  // together they add one receiver at the mech's own position and remove none, as there was no
  // head to withdraw.
  e.lifecycle.in_limbo = true;
  EXPECT_EQ(mech::mech_set_head(host, {.terrain = &grid}, 1, head, false), false);
  EXPECT_EQ(host.walk(1).head, std::nullopt);
  e.lifecycle.object_alive = false;
  EXPECT_EQ(mech::mech_set_head(host, {.terrain = &grid}, 1, head, false), false);
  EXPECT_EQ(host.calls, std::vector<std::string>{"add 640,640,104"});

  // A hover's head is withdrawn but never replaced.
  host.calls.clear();
  GameEntity& hover = host.add(2, LocomotorKind::Hover, at_cell(4), at_cell(4), 104);
  hover.locomotor->runtime_payload.get_if<sim::locomotion::runtime_payload::HoverRuntime>()->head = DriveCoord{1, 2, 3};
  EXPECT_EQ(mech::mech_set_head(host, {.terrain = &grid}, 2, head, false), false);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"remove 1,2,3", "add 1152,1152,104"}));

  // Map cells are needed to find the height of a new head, so their absence is an error here,
  // while the next call has no head to place and simply returns false.
  EXPECT_EQ(mech::mech_set_head(host, {}, 1, head, false).error().message(), "Mech head requires map cells");
  EXPECT_EQ(mech::mech_set_head(host, {}, 1, std::nullopt, false), false);
  EXPECT_EQ(mech::mech_set_head(host, {.terrain = &grid}, 9, head, false).error().message(), "retired Mech head owner");
}

TEST(MechProcessHead, ArrivesWithinSixteenLeptonsElseTurnsAndSteps) {
  const ResolvedTerrainGrid grid = test_grid();
  FakeHost host;
  host.type.movement.speed = 10;
  const std::int32_t x = at_cell(3);
  host.add(1, LocomotorKind::Mech, x, x, 104);
  // The limit is exclusive: 15 leptons away counts as arrived, with the head as the result and no
  // call to the host, while 16 is still a step.
  host.walk(1).head = DriveCoord{x + 15, x, 104};
  EXPECT_EQ(mech::process_mech_head(host, {.terrain = &grid}, 1, 0),
            mech::MechStep(mech::mech_step::Arrived{{x + 15, x, 104}}));
  EXPECT_TRUE(host.calls.empty());

  host.walk(1).head = DriveCoord{x + 16, x, 104};
  EXPECT_EQ(mech::process_mech_head(host, {.terrain = &grid}, 1, 0), mech::MechStep(mech::mech_step::Walking{}));
  // The two long numbers are the bits of 1.0, for the full fraction and for the factor used when
  // there is no modifier. The receiver is removed at the old position 896 before the mech moves to
  // 906, and the marked byte is 0 just for the time of the move.
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"speed 10 3ff0000000000000 3ff0000000000000", "remove 896,896,104", "suspend",
                                      "clear delay", "marked 0", "location 906,896,104", "clear lift", "marked 3"}));
  EXPECT_EQ(host.marked, 3);

  // A step into the next cell is the walk's boundary crossing.
  host.calls.clear();
  host.occupation_enabled = false;
  host.type.movement.speed = 200;
  // From 906 a step of 200 ends at 1106. That is column 4, which starts at 1024, so the move goes
  // to the boundary code and not to foot_set_location.
  host.walk(1).head = DriveCoord{x + 500, x, 104};
  EXPECT_EQ(mech::process_mech_head(host, {.terrain = &grid}, 1, 0), mech::MechStep(mech::mech_step::Walking{}));
  EXPECT_EQ(host.calls.back(), "boundary 1106,896,104");

  // Without a type there is no speed: the mech turns and stays put.
  host.calls.clear();
  host.type_known = false;
  EXPECT_EQ(mech::process_mech_head(host, {.terrain = &grid}, 1, 0), mech::MechStep(mech::mech_step::Walking{}));
  EXPECT_EQ(host.calls.front(), "speed 0 3ff0000000000000 3ff0000000000000");
  // The last three calls of a step are the location, the lift and the restored byte. The mech is
  // still at 906, since the fake boundary call did not move it, and a speed of 0 keeps it there.
  EXPECT_EQ(host.calls[host.calls.size() - 3], "location 906,896,104");
}

TEST(MechProcessHead, ARunningTurnHoldsTheMech) {
  const ResolvedTerrainGrid grid = test_grid();
  FakeHost host;
  host.type.movement.speed = 10;
  GameEntity& e = host.add(1, LocomotorKind::Mech, at_cell(3), at_cell(3), 104);
  host.walk(1).head = DriveCoord{at_cell(3), at_cell(3) - 100, 104};
  // A turn that starts at frame 10 and lasts 4 frames is still running at 13 and over at 14, the
  // two frames tried below.
  e.body_facing.rot_per_frame = 256;
  e.body_facing.start_frame = 10;
  e.body_facing.duration_frames = 4;
  const GameEntity before = e;
  EXPECT_EQ(mech::process_mech_head(host, {.terrain = &grid}, 1, 13), mech::MechStep(mech::mech_step::Walking{}));
  // An empty log means that a turning mech does not even ask for its speed; the call ends before
  // any work is done.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(e.position, before.position);
  EXPECT_EQ(e.body_facing, before.body_facing);

  // Once the turn is over a new one toward the head starts; the mech waits
  // for it before stepping.
  e.body_facing.current = 0x8000;
  e.body_facing.prev = 0x8000;
  EXPECT_EQ(mech::process_mech_head(host, {.terrain = &grid}, 1, 14), mech::MechStep(mech::mech_step::Walking{}));
  EXPECT_TRUE(mech::body_turn_running(e.body_facing, 14));
  // A full step logs many calls, so a single one shows that nothing was removed, marked or moved
  // while the new turn begins.
  EXPECT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(e.position, before.position);
}

TEST(MechProcessHead, OnlyMechsWithAHead) {
  FakeHost host;
  // The walker has a head in the very payload a mech uses, so it must be refused for its kind. The
  // others fail by a missing head, a missing locomotor and, for id 4, a missing entity.
  host.add(1, LocomotorKind::Walk, 512, 512, 0).locomotor->runtime_payload.get_if<WalkRuntime>()->head =
      DriveCoord{900, 512, 0};
  host.add(2, LocomotorKind::Mech, 512, 512, 0);
  host.add(3, LocomotorKind::Mech, 512, 512, 0).locomotor.reset();
  for (const std::uint64_t id : {1, 2, 3, 4}) {
    EXPECT_EQ(mech::process_mech_head(host, {}, id, 0), mech::MechStep(mech::mech_step::NotMech{})) << id;
  }
}

TEST(MechCrushAhead, OverlayTypeZeroAheadOfACrusher) {
  const ResolvedTerrainGrid grid = test_grid();
  struct Overlays : sim::pathfinding::passability::OverlayGridHost {
    // Type 0 is a real overlay and differs from no overlay at all; here it lies east of the mech
    // at (4, 3), with a type 1 to the west at (2, 3).
    std::optional<std::int32_t> overlay_id(std::int32_t x, std::int32_t y) const override {
      if (y != 3) return std::nullopt;
      if (x == 4) return 0;
      if (x == 2) return 1;
      return std::nullopt;
    }
  } overlays;
  struct Case {
    std::uint8_t direction;
    bool crusher;
    bool tilts;
    bool slowed;
    std::vector<std::string> calls;
  };
  // Direction 2 leads to (4, 3) and 6 to (2, 3). A crusher slows down on type 0 whether it tilts
  // or not, as the second case shows; the tilt needs the type's flag as well. Direction 0 leads
  // out of row 3, where there is no overlay, and 255 is no direction.
  const Case cases[] = {
      {2, true, true, true, {"tilt"}}, {2, true, false, true, {}}, {2, false, true, false, {}},
      {6, true, true, false, {}},      {0, true, true, false, {}}, {255, true, true, false, {}},
  };
  for (const Case& test : cases) {
    FakeHost host;
    GameEntity& e = host.add(1, LocomotorKind::Mech, at_cell(3), at_cell(3), 104);
    // The direction comes from the first entry of the path; the 4 behind it must have no effect.
    e.navigation.path_replay.directions = {test.direction, 4};
    if (test.crusher) host.crushers = {1};
    host.type.movement.tilts_when_crushes = test.tilts;
    mech::mech_crush_ahead(host, {.terrain = &grid, .overlays = &overlays}, 1);
    EXPECT_EQ(e.foot_speed.crush_slowdown, test.slowed) << int(test.direction);
    EXPECT_EQ(host.calls, test.calls) << int(test.direction);
  }
  FakeHost host;
  GameEntity& e = host.add(1, LocomotorKind::Mech, at_cell(3), at_cell(3), 104);
  e.navigation.path_replay.directions = {2};
  host.crushers = {1};
  // Same setup as a crushing case but without terrain: the function then returns without slowing
  // the mech and reports no error.
  mech::mech_crush_ahead(host, {.overlays = &overlays}, 1);
  EXPECT_FALSE(e.foot_speed.crush_slowdown);
}

}  // namespace
