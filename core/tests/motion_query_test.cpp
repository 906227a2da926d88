/*
 * Checks the questions asked of an entity's locomotor: whether it moves, where to, whether it is
 * powered, and whether its ground processing can rest. Each test is a table whose rows start from
 * a fresh entity, change a few fields and name the expected answer. The answers depend on the
 * locomotor kind together with its runtime payload, so the rows go through the kinds one by one.
 * An entity without a locomotor gets no answer for movement, destination and power, and does not
 * rest.
 */
#include "sim/movement/motion_query.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "sim/game_entity/game_entity.h"
#include "walk_test_support.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
namespace mq = sim::movement::motion_query;
namespace rp = sim::locomotion::runtime_payload;

constexpr DriveCoord kHere{640, 896, 0};
constexpr DriveCoord kThere{1000, 2000, 30};
// The zero coordinate is a real answer, given by a locomotor that has no destination to report. It
// differs from nullopt, which means that the question could not be answered at all.
constexpr DriveCoord kNowhere{};

GameEntity of_kind(LocomotorKind kind) { return walk_fake::walker(7, kind, kHere); }

// Dereferences the result of get_if unchecked, so the entity needs a locomotor whose payload
// really is a T. Walk and Mech both use WalkRuntime.
template <class T>
T& runtime(GameEntity& e) {
  return *e.locomotor->runtime_payload.get_if<T>();
}

struct Case {
  std::string name;
  LocomotorKind kind;
  std::function<void(GameEntity&)> change;
  // Holds one of three answers, kTrue, kFalse or kNoAnswer, so it cannot be a bool.
  std::uint8_t moving;
  std::optional<DriveCoord> destination;
};

TEST(MotionQuery, MovingAndDestinationByKind) {
  const auto none = [](GameEntity&) {};
  // Idle kinds differ in their destination: drive, walk and fly answer kNowhere, while teleport
  // and tunnel answer kHere, the place where they stand. The mismatched row changes the kind to
  // Hover but keeps the walker's payload, and gets no answer.
  const std::vector<Case> cases = {
      {"no locomotor", LocomotorKind::Walk, [](GameEntity& e) { e.locomotor.reset(); }, mq::kNoAnswer, std::nullopt},
      {"mismatched runtime", LocomotorKind::Walk, [](GameEntity& e) { e.locomotor->kind = LocomotorKind::Hover; },
       mq::kNoAnswer, std::nullopt},
      {"drive without a track", LocomotorKind::Drive, none, mq::kFalse, kNowhere},
      {"drive heading somewhere", LocomotorKind::Drive,
       [](GameEntity& e) {
         // Installs the track state that the row before goes without, then stores the destination.
         e.locomotor->ensure_installed_track_state();
         e.locomotor->store_track_destination(false, kThere);
       },
       mq::kTrue, kThere},
      {"walker standing", LocomotorKind::Walk, [](GameEntity& e) { runtime<rp::WalkRuntime>(e).destination = kThere; },
       mq::kFalse, kNowhere},
      {"walker walking", LocomotorKind::Walk,
       [](GameEntity& e) {
         // The standing walker above has the same destination but answers kNowhere, so a walker's
         // destination counts only while moving is set.
         runtime<rp::WalkRuntime>(e).moving = true;
         runtime<rp::WalkRuntime>(e).destination = kThere;
       },
       mq::kTrue, kThere},
      {"mech walking nowhere", LocomotorKind::Mech, [](GameEntity& e) { runtime<rp::WalkRuntime>(e).moving = true; },
       mq::kTrue, kNowhere},
      {"hover with a head", LocomotorKind::Hover, [](GameEntity& e) { runtime<rp::HoverRuntime>(e).head = kThere; },
       mq::kTrue, kNowhere},
      {"fly climbing", LocomotorKind::Fly,
       [](GameEntity& e) {
         // A pitch of 1 is enough to count as moving. The parked row has the same destination but
         // no pitch, and answers kNowhere.
         e.flight_attitude.pitch = 1;
         runtime<rp::FlyRuntime>(e).destination = kThere;
       },
       mq::kTrue, kThere},
      {"fly parked", LocomotorKind::Fly, [](GameEntity& e) { runtime<rp::FlyRuntime>(e).destination = kThere; },
       mq::kFalse, kNowhere},
      {"jumpjet", LocomotorKind::Jumpjet,
       [](GameEntity& e) {
         runtime<rp::JumpjetRuntime>(e).moving = true;
         runtime<rp::JumpjetRuntime>(e).destination = kThere;
       },
       mq::kTrue, kThere},
      {"teleport idle", LocomotorKind::Teleport, none, mq::kFalse, kHere},
      {"teleport requested", LocomotorKind::Teleport,
       [](GameEntity& e) { runtime<rp::TeleportRuntime>(e).requested = true; }, mq::kTrue, kNowhere},
      {"rocket", LocomotorKind::Rocket, [](GameEntity& e) { runtime<rp::RocketRuntime>(e).destination = kThere; },
       mq::kTrue, kThere},
      {"tunnel idle", LocomotorKind::Tunnel, none, mq::kFalse, kHere},
      {"tunnel digging", LocomotorKind::Tunnel,
       [](GameEntity& e) { runtime<rp::TunnelRuntime>(e).destination = kThere; }, mq::kTrue, kThere},
  };
  for (const Case& c : cases) {
    GameEntity e = of_kind(c.kind);
    c.change(e);
    EXPECT_EQ(mq::is_moving(e), c.moving) << c.name;
    // The null pointer stands for no terrain.
    EXPECT_EQ(mq::destination(e, nullptr), c.destination) << c.name;
  }
}

// An unpowered hover still counts as powered while it floats above its surface. A walker gets no
// such exception, even at height 900.
TEST(MotionQuery, PoweredFlagAndFloatingHovers) {
  struct Power {
    std::string name;
    LocomotorKind kind;
    bool powered;
    std::optional<std::int32_t> height;
    bool on_bridge;
    std::uint8_t expected;
  };
  // Off a bridge, 417 leaves 1 after the 416 are taken off and counts as floating, while 416
  // leaves 0 and does not. On a bridge nothing comes off, so 10 floats and 0 rests.
  const std::vector<Power> cases = {
      {"powered walker", LocomotorKind::Walk, true, std::nullopt, false, mq::kTrue},
      {"unpowered walker in the air", LocomotorKind::Walk, false, 900, false, mq::kFalse},
      {"unpowered hover without exact height", LocomotorKind::Hover, false, std::nullopt, false, mq::kFalse},
      // Without terrain 416 leptons come off a mover that is off a bridge.
      {"hover 417 up off a bridge", LocomotorKind::Hover, false, 417, false, mq::kTrue},
      {"hover 416 up off a bridge", LocomotorKind::Hover, false, 416, false, mq::kFalse},
      {"hover 10 up on a bridge", LocomotorKind::Hover, false, 10, true, mq::kTrue},
      {"hover resting on a bridge", LocomotorKind::Hover, false, 0, true, mq::kFalse},
  };
  for (const Power& c : cases) {
    GameEntity e = of_kind(c.kind);
    e.locomotor->powered = c.powered;
    e.position.exact_z_leptons = c.height;
    e.on_bridge.value = c.on_bridge;
    EXPECT_EQ(mq::is_powered(e, nullptr), c.expected) << c.name;
  }
  // With terrain, the surface under the hover: a flat map at level 0.
  std::vector<map::resolved_terrain::terrain_cell::ResolvedTerrainCell> cells(16);
  // Numbers the 16 cells row by row on a 4 by 4 map: index 6 becomes rx 2, ry 1.
  for (std::uint16_t i = 0; i < 16; ++i) {
    cells[i].rx = i % 4;
    cells[i].ry = i / 4;
  }
  const auto grid = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(4, 4, std::move(cells));
  // With the grid passed in, a height of 10 is enough to float, whereas without terrain even 416
  // was not.
  for (const auto& [height, expected] : {std::pair{10, mq::kTrue}, std::pair{0, mq::kFalse}}) {
    GameEntity hover = of_kind(LocomotorKind::Hover);
    hover.locomotor->powered = false;
    hover.position.exact_z_leptons = height;
    EXPECT_EQ(mq::is_powered(hover, &grid), expected) << height;
  }
  GameEntity bare = of_kind(LocomotorKind::Walk);
  bare.locomotor.reset();
  EXPECT_EQ(mq::is_powered(bare, nullptr), mq::kNoAnswer);
}

}  // namespace

namespace {

// One pending thing is enough to keep an entity from resting, so most rows add a single one to an
// idle entity. A hover does not rest even when idle.
TEST(MotionQuery, GroundProcessRestsOnlyWithNothingPending) {
  struct Rest {
    std::string name;
    LocomotorKind kind;
    std::function<void(GameEntity&)> change;
    bool expected;
  };
  const auto none = [](GameEntity&) {};
  // Builds the change for a turn of 5 frames. The inner lambda copies start, because it runs long
  // after this call and its parameter are gone.
  const auto turn = [](std::optional<std::uint32_t> start) {
    return [start](GameEntity& e) {
      e.body_facing.rot_per_frame = 1;
      e.body_facing.duration_frames = 5;
      e.body_facing.start_frame = start;
    };
  };
  const std::vector<Rest> cases = {
      {"idle walker", LocomotorKind::Walk, none, true},
      {"idle mech", LocomotorKind::Mech, none, true},
      {"idle drive", LocomotorKind::Drive, none, true},
      {"hover", LocomotorKind::Hover, none, false},
      {"no locomotor", LocomotorKind::Walk, [](GameEntity& e) { e.locomotor.reset(); }, false},
      {"stash", LocomotorKind::Walk, [](GameEntity& e) { e.locomotor->begin_piggyback(LocomotorKind::Walk, 0); },
       false},
      {"lift", LocomotorKind::Walk, [](GameEntity& e) { e.lift.write().swap_active = true; }, false},
      {"destination setter", LocomotorKind::Walk, [](GameEntity& e) { e.navigation.pending_destination_setter = true; },
       false},
      {"path step left", LocomotorKind::Walk,
       [](GameEntity& e) {
         e.navigation.path_replay.directions = {2, 255};
       },
       false},
      {"path at its end", LocomotorKind::Walk,
       [](GameEntity& e) {
         e.navigation.path_replay.directions = {2, 255};
         // Same path as the row before, but the cursor now stands on the closing 255, so no step
         // is left and the walker rests.
         e.navigation.path_replay.cursor = 1;
       },
       true},
      {"speed", LocomotorKind::Walk,
       [](GameEntity& e) { e.foot_speed.set_speed_fraction_native_bits(0x3FE0000000000000ull); }, false},
      {"scold", LocomotorKind::Walk, [](GameEntity& e) { e.navigation.path_runtime.scold_latch = 1; }, false},
      {"turning", LocomotorKind::Walk, turn(75), false},
      {"turn done", LocomotorKind::Walk, turn(70), true},
      {"stopped turn timer", LocomotorKind::Walk, turn(std::nullopt), false},
      {"walk head", LocomotorKind::Walk, [](GameEntity& e) { runtime<rp::WalkRuntime>(e).head = kThere; }, false},
      {"walk destination", LocomotorKind::Mech, [](GameEntity& e) { runtime<rp::WalkRuntime>(e).destination = kThere; },
       false},
      {"drive destination", LocomotorKind::Drive,
       [](GameEntity& e) {
         // Done before the store call, since an idle drive in this table has had no track state
         // installed by the test.
         e.locomotor->ensure_installed_track_state();
         e.locomotor->store_track_destination(false, kThere);
       },
       false},
      {"drive turn latched", LocomotorKind::Drive,
       [](GameEntity& e) {
         e.locomotor->ensure_installed_track_state();
         e.locomotor->store_track_turn_latched(false, true);
       },
       false},
  };
  for (const Rest& c : cases) {
    GameEntity e = of_kind(c.kind);
    c.change(e);
    // The turn rows are measured against frame 77: a start at 75 is 2 frames old and still within
    // the 5, a start at 70 is 7 frames old and done. A turn without a start frame counts as
    // pending.
    EXPECT_EQ(mq::ground_process_rests(e, 77), c.expected) << c.name;
  }
}

}  // namespace
