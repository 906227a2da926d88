/*
 * Checks the functions that tell where a foot object is, where it is heading and whether it
 * belongs on a bridge. Objects are built at one fixed spot with a second spot stored as the head
 * in the runtime of their locomotor, so an answer shows which source was used. The later tests
 * reach the same answers through an entity store, by id or navigation target, with small fakes
 * standing in for buildings, unknown ids and the bridge verdict. Failures are compared by their
 * message.
 */
#include "sim/movement/foot_coordinate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entity_store_test_support.h"
#include "map/resolved_terrain/grid.h"
#include "map/resolved_terrain/native_cell_query.h"
#include "path_grid_support.h"
#include "sim/game_entity/game_entity.h"

namespace {

namespace foot = sim::movement::foot_coordinate;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
using sim::locomotion::drive_locomotion::DriveLocomotionRuntime;
using sim::locomotion::drive_locomotion::DriveRuntime;
using sim::locomotion::drive_locomotion::ShipLocomotionRuntime;
using sim::locomotion::drive_locomotion::ShipRuntime;
using sim::locomotion::jumpjet_movement::JumpjetRuntime;
using sim::locomotion::runtime_payload::HoverRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::locomotion::runtime_payload::WalkRuntime;
using sim::movement::locomotor::LocomotorState;

// The height of 208 is not stored as such: it follows from level 2 at 104 units a level.
constexpr DriveCoord kHere{600, 900, 208};
// Differs from kHere on all three axes, so the two cannot be confused in a result.
constexpr DriveCoord kHead{1000, 1100, 0};
// As a stored head this means no heading: navigation falls back to the object's own place, while
// stored_head still returns the zero.
constexpr DriveCoord kZero{};

GameEntity at_here() {
  GameEntity e;
  e.position.put_world_xy({kHere.x, kHere.y});
  // This is a level, not a height; the functions turn it into 2 * 104 = 208.
  e.position.z = 2;
  return e;
}

// An object at kHere whose locomotor of the kind has the head stored, when
// one is given, in the kind's runtime.
GameEntity mover(LocomotorKind kind, std::optional<DriveCoord> head) {
  GameEntity e = at_here();
  // The payload is made for the same kind, which the switch below relies on: it dereferences what
  // get_if returns without checking it.
  LocomotorState loco{.kind = kind, .runtime_payload = LocomotorRuntimePayload::for_kind(kind, 0)};
  auto& p = loco.runtime_payload;
  switch (kind) {
    case LocomotorKind::Drive: {
      DriveLocomotionRuntime track;
      track.head_to = head;
      p.get_if<DriveRuntime>()->retained = track;
      break;
    }
    case LocomotorKind::Ship: {
      ShipLocomotionRuntime track;
      track.head_to = head;
      p.get_if<ShipRuntime>()->retained = track;
      break;
    }
    // Mech shares the walk runtime, so both kinds keep their head in the same field.
    case LocomotorKind::Walk:
    case LocomotorKind::Mech:
      p.get_if<WalkRuntime>()->head = head;
      break;
    case LocomotorKind::Hover:
      p.get_if<HoverRuntime>()->head = head;
      break;
    case LocomotorKind::Jumpjet:
      // The jumpjet's destination is not optional, so a missing head has to be stored as zero.
      p.get_if<JumpjetRuntime>()->destination = head.value_or(kZero);
      break;
    // The remaining kinds get no head; one passed in for them is dropped, and the object then
    // answers with its own place.
    default:
      break;
  }
  e.locomotor = std::move(loco);
  return e;
}

TEST(FootCoordinate, CurrentCoordinate) {
  GameEntity e = at_here();
  EXPECT_EQ(foot::current_coordinate(e), kHere);
  // An exact height takes the place of the one from the level, and a negative one is passed on as
  // it is.
  e.position.exact_z_leptons = -7;
  EXPECT_EQ(foot::current_coordinate(e), (DriveCoord{600, 900, -7}));
}

TEST(FootCoordinate, NavigationAndStoredHeadByKind) {
  struct Case {
    LocomotorKind kind;
    std::optional<DriveCoord> head;
    DriveCoord navigation;
    std::optional<DriveCoord> stored;
  };
  // A jumpjet navigates to its destination but reports no stored head. Fly, Teleport, Rocket and
  // Tunnel are given kHead too, yet answer kHere and no head.
  const std::vector<Case> cases = {
      {LocomotorKind::Drive, kHead, kHead, kHead},
      {LocomotorKind::Drive, kZero, kHere, kZero},
      {LocomotorKind::Drive, std::nullopt, kHere, std::nullopt},
      {LocomotorKind::Ship, kHead, kHead, kHead},
      {LocomotorKind::Walk, kHead, kHead, kHead},
      {LocomotorKind::Walk, kZero, kHere, kZero},
      {LocomotorKind::Mech, kHead, kHead, kHead},
      {LocomotorKind::Hover, kHead, kHead, kHead},
      {LocomotorKind::Hover, std::nullopt, kHere, std::nullopt},
      {LocomotorKind::Jumpjet, kHead, kHead, std::nullopt},
      {LocomotorKind::Jumpjet, std::nullopt, kHere, std::nullopt},
      {LocomotorKind::Fly, kHead, kHere, std::nullopt},
      {LocomotorKind::Teleport, kHead, kHere, std::nullopt},
      {LocomotorKind::Rocket, kHead, kHere, std::nullopt},
      {LocomotorKind::Tunnel, kHead, kHere, std::nullopt},
  };
  for (const Case& c : cases) {
    const GameEntity e = mover(c.kind, c.head);
    // The terrain may be null here because none of these objects is in a tube.
    const auto navigation = foot::navigation_coordinate(e, nullptr);
    ASSERT_TRUE(navigation) << static_cast<int>(c.kind);
    EXPECT_EQ(*navigation, c.navigation) << static_cast<int>(c.kind);
    EXPECT_EQ(foot::stored_head(e), c.stored) << static_cast<int>(c.kind);
  }
}

TEST(FootCoordinate, DriveWithoutTrackStateStandsForItself) {
  GameEntity e = mover(LocomotorKind::Drive, kHead);
  // Removes the whole track state, not just its head. That is no error: the object answers with
  // its own place.
  e.locomotor->runtime_payload.get_if<DriveRuntime>()->retained.reset();
  EXPECT_EQ(foot::navigation_coordinate(e, nullptr), kHere);
  EXPECT_EQ(foot::stored_head(e), std::nullopt);
}

TEST(FootCoordinate, TubesAndErrors) {
  auto cells = path_grid_support::open_cells(4, 4);
  ResolvedTerrainGrid terrain = ResolvedTerrainGrid::from_cells(4, 4, std::move(cells));
  // The grid holds this one tube, so index 0 is valid and index 1 is missing.
  terrain.tube_facts.push_back(map::tube_facts::TubeFact{{2, 3}, {0, 0}, 2, {}, {}});

  GameEntity tubed = mover(LocomotorKind::Drive, kHead);
  tubed.low_bridge_tube_state.emplace();
  // The tube goes before the drive's stored head. The answer is the centre of the tube's first
  // cell, (2, 3): 2 * 256 + 128 = 640 and 3 * 256 + 128 = 896.
  EXPECT_EQ(foot::navigation_coordinate(tubed, &terrain), (DriveCoord{640, 896, 0}));

  // Gives the error message, or "ok" on success, so that a call which wrongly succeeds fails the
  // comparison with readable text.
  const auto text = [](const auto& r) { return r ? std::string("ok") : r.error().message(); };
  EXPECT_EQ(text(foot::navigation_coordinate(tubed, nullptr)), "Foot coordinate references a missing active TubeClass");
  tubed.low_bridge_tube_state->tube_id = 1;
  EXPECT_EQ(text(foot::navigation_coordinate(tubed, &terrain)),
            "Foot coordinate references a missing active TubeClass");
  // From 128 up the index names no tube: the locomotor decides.
  tubed.low_bridge_tube_state->tube_id = 128;
  EXPECT_EQ(foot::navigation_coordinate(tubed, nullptr), kHead);

  EXPECT_EQ(text(foot::navigation_coordinate(at_here(), nullptr)), "Foot coordinate requires an active locomotor");
  GameEntity jumper = mover(LocomotorKind::Jumpjet, kHead);
  // The kind still says Jumpjet but the payload is a walk runtime. Such a mismatch must give an
  // error, not fall back to the object's own place.
  jumper.locomotor->runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0);
  EXPECT_EQ(text(foot::navigation_coordinate(jumper, nullptr)), "Foot coordinate requires a JumpJet runtime");
}

TEST(FootCoordinate, ById) {
  sim::entity_store::EntityStore store;
  GameEntity e = mover(LocomotorKind::Walk, kHead);
  // The id has to be set before the object moves into the store, as the lookups below go by it.
  e.stable_id = 4;
  store.insert_with_hot(std::move(e), store_test::HotRow{});
  EXPECT_EQ(foot::foot_current_coordinate(store, 4), kHere);
  EXPECT_EQ(foot::foot_navigation_coordinate(store, nullptr, 4), kHead);
  EXPECT_EQ(foot::foot_current_coordinate(store, 5).error().message(), "Foot coordinate owner disappeared");
  EXPECT_EQ(foot::foot_navigation_coordinate(store, nullptr, 5).error().message(), "Foot coordinate owner disappeared");
}

// A 3 × 2 grid of level 1; cell (2, 1) stands at level 2.
ResolvedTerrainGrid small_grid() {
  auto cells = path_grid_support::open_cells(3, 2);
  for (auto& cell : cells) cell.level = 1;
  // Cells are stored row by row, so entry 5 is 1 * 3 + 2.
  cells[5].level = 2;
  return ResolvedTerrainGrid::from_cells(3, 2, std::move(cells));
}

TEST(FootCoordinate, CellTargets) {
  const ResolvedTerrainGrid terrain = small_grid();
  const auto query = map::resolved_terrain::native_cell::NativeCellQuery::isolated(terrain);
  // Without a query there is no level to read, so the height is 0 and no cell is too far out.
  EXPECT_EQ(foot::target_cell_coord(7, 9, nullptr), (DriveCoord{7 * 256 + 128, 9 * 256 + 128, 0}));
  EXPECT_EQ(foot::retained_cell_coord(7, 9, nullptr), (DriveCoord{7 * 256 + 128, 9 * 256 + 128, 0}));
  // The height is the cell's level times 104: 208 at level 2 here, and 104 at level 1 in the next
  // check.
  EXPECT_EQ(foot::target_cell_coord(2, 1, &query), (DriveCoord{640, 384, 208}));
  EXPECT_EQ(foot::retained_cell_coord(0, 1, &query), (DriveCoord{128, 384, 104}));
  // Off the grid: the dummy, stamped with the cell, answers at its level.
  const auto dummy_level = query.dummy().snapshot().level;
  EXPECT_EQ(foot::target_cell_coord(40, 1, &query), (DriveCoord{40 * 256 + 128, 384, dummy_level * 104}));
  // A retained cell must really exist, so off the grid this one aborts where the target form
  // settles for the dummy. The death test runs the call in a child process, which keeps the abort
  // from ending this test.
  EXPECT_DEATH((void)foot::retained_cell_coord(40, 1, &query), "Cell target has a Cell allocation identity");
}

// Structures answer their centre; ids that name no object answer when the
// pose knows them.
class FakeCoordinates : public foot::NavCoordinateHost {
 public:
  // Knows id 50 alone, which is in no store here, so its answer proves that the host was asked.
  std::optional<DriveCoord> target_get_coords(std::uint64_t id) override {
    if (id == 50) return DriveCoord{5, 6, 7};
    return std::nullopt;
  }
  util::Result<DriveCoord> structure_navigation_coordinate(const GameEntity& building,
                                                           std::optional<std::uint64_t> requester) override {
    asked_for = requester;
    // Carries the building's cell column, so the test can tell which building was passed: x = 600
    // lies in column 600 / 256 = 2.
    return DriveCoord{building.position.rx, 0, 0};
  }
  std::optional<std::uint64_t> asked_for;
};

TEST(FootCoordinate, NavComTargets) {
  sim::entity_store::EntityStore store;
  GameEntity walker = mover(LocomotorKind::Walk, kHead);
  walker.stable_id = 4;
  store.insert_with_hot(std::move(walker), store_test::HotRow{});
  GameEntity depot = at_here();
  depot.stable_id = 8;
  depot.category = sim::game_entity::EntityCategory::Structure;
  store.insert_with_hot(std::move(depot), store_test::HotRow{});
  FakeCoordinates host;
  using sim::components::NavTargetRef;
  // A cell target answers its centre, 1 * 256 + 128 = 384 and 2 * 256 + 128 = 640, with height 0
  // as no query is given.
  EXPECT_EQ(foot::nav_target_coordinate(NavTargetRef::cell(1, 2), store, nullptr, host, 4), (DriveCoord{384, 640, 0}));
  // A target that moves answers with where it is heading, not where it stands.
  EXPECT_EQ(foot::nav_target_coordinate(NavTargetRef::object(4), store, nullptr, host, 9), kHead);
  EXPECT_EQ(foot::nav_target_coordinate(NavTargetRef::object(8), store, nullptr, host, 9), (DriveCoord{2, 0, 0}));
  // The requester's id is handed on to the building as it is; no object 9 needs to be in the
  // store.
  EXPECT_EQ(host.asked_for, 9u);
  EXPECT_EQ(foot::nav_target_coordinate(NavTargetRef::object(50), store, nullptr, host, 9), (DriveCoord{5, 6, 7}));
  // Neither the store nor the host knows 51, and the message names the target, not the requester.
  EXPECT_EQ(foot::nav_target_coordinate(NavTargetRef::object(51), store, nullptr, host, 9).error().message(),
            "NavCom coordinate target 51 disappeared");
}

// Records what the verdict is asked and answers true.
class FakeVerdict : public foot::BridgeVerdictHost {
 public:
  util::Result<bool> navigation_should_be_on_bridge(const DriveCoord& destination, const DriveCoord& current,
                                                    bool on_bridge, bool in_tube) override {
    // Destination first, then the current place; the pairs compared in the test rely on this
    // order.
    asked = {destination, current};
    asked_on_bridge = on_bridge;
    asked_in_tube = in_tube;
    return true;
  }
  std::pair<DriveCoord, DriveCoord> asked;
  bool asked_on_bridge = false;
  bool asked_in_tube = false;
};

TEST(FootCoordinate, ShouldBeOnBridge) {
  const ResolvedTerrainGrid terrain = small_grid();
  sim::entity_store::EntityStore store;
  GameEntity walker = mover(LocomotorKind::Walk, kHead);
  walker.stable_id = 4;
  walker.on_bridge.value = true;
  store.insert_with_hot(std::move(walker), store_test::HotRow{});
  GameEntity tubed = mover(LocomotorKind::Walk, kHead);
  tubed.stable_id = 5;
  // The terrain of this test has no tubes, and still no missing tube is reported, because the
  // object's own place is used without looking one up.
  tubed.low_bridge_tube_state.emplace();
  store.insert_with_hot(std::move(tubed), store_test::HotRow{});
  GameEntity stuck = at_here();
  stuck.stable_id = 6;
  store.insert_with_hot(std::move(stuck), store_test::HotRow{});

  FakeVerdict host;
  EXPECT_EQ(foot::foot_should_be_on_bridge(store, &terrain, host, 4), true);
  // Outside a tube the destination is the navigation coordinate, here the walker's stored head.
  EXPECT_EQ(host.asked, std::pair(kHead, kHere));
  EXPECT_TRUE(host.asked_on_bridge);
  EXPECT_FALSE(host.asked_in_tube);
  // In a tube the object's own coordinate is the destination.
  EXPECT_EQ(foot::foot_should_be_on_bridge(store, &terrain, host, 5), true);
  EXPECT_EQ(host.asked, std::pair(kHere, kHere));
  EXPECT_TRUE(host.asked_in_tube);

  const auto text = [](const auto& r) { return r ? std::string("ok") : r.error().message(); };
  // Object 6 is in no tube and has no locomotor, so the error from the navigation coordinate is
  // passed up and no verdict is reached.
  EXPECT_EQ(text(foot::foot_should_be_on_bridge(store, &terrain, host, 6)),
            "Foot coordinate requires an active locomotor");
  // The terrain is required even for object 4, whose navigation coordinate can be had without it.
  EXPECT_EQ(text(foot::foot_should_be_on_bridge(store, nullptr, host, 4)), "ShouldBeOnBridge requires map cells");
  EXPECT_EQ(text(foot::foot_should_be_on_bridge(store, &terrain, host, 9)), "Foot bridge owner disappeared");
}

}  // namespace
