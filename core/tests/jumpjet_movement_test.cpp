/*
 * Gives a jumpjet move, stop and foot-destination orders on a small map and checks what they
 * answer and change. A Fixture joins an entity store holding one jumpjet, a 12 by 12 grid and a
 * FakeHost into the order world that the functions take. Tests set the entity's state and the
 * host's answers first, then give the order. The result is read from the return value, the entity
 * with its runtime, and the list of calls the host received.
 */
#include "sim/movement/jumpjet_movement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"

namespace {

using map::entities::EntityCategory;
using map::resolved_terrain::grid::ResolvedTerrainGrid;
using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
using sim::entity_store::EntityStore;
using sim::game_entity::GameEntity;
using sim::locomotion::jumpjet_movement::CellXy;
using sim::locomotion::jumpjet_movement::JumpjetRuntime;
using sim::locomotion::runtime_payload::LocomotorRuntimePayload;
using sim::movement::locomotor::LocomotorState;
namespace jj = sim::movement::jumpjet_movement;

constexpr std::uint64_t kId = 17;

// Stands in for the world around the orders. Searches answer from the public fields, which a test
// changes to make a search fail, while side effects are noted in calls, so a test can also prove
// that nothing was asked for.
struct FakeHost final : jj::JumpjetWorldHost {
  std::optional<CellXy> passable;  // none: the asked cell itself
  std::optional<CellXy> stop_cell = CellXy{6, 6};
  // This is an offset from the cell's corner, not a coordinate: in cell (5, 5) it leads to x 1280
  // + 200 = 1480 and y 1280 + 60 = 1340.
  std::optional<std::pair<std::int32_t, std::int32_t>> spot = std::pair{200, 60};
  // The centre of cell (5, 5), matching the NavTargetRef::cell(5, 5) that the foot-destination
  // test passes; the host ignores the target it is asked about.
  util::Result<DriveCoord> target_at = DriveCoord{5 * 256 + 128, 5 * 256 + 128, 0};
  std::vector<std::string> calls;

  void complete_unload_by_jumpjet_move(std::uint64_t) override { calls.push_back("unload done"); }
  void release_raw_receiver_at(std::uint64_t, const DriveCoord& at) override {
    calls.push_back("release " + std::to_string(at.x) + "," + std::to_string(at.y));
  }
  std::optional<CellXy> nearby_passable_cell(std::uint64_t, CellXy cell, std::optional<bool>) override {
    return passable.value_or(cell);
  }
  std::optional<CellXy> stop_search_cell(std::uint64_t, CellXy) override { return stop_cell; }
  std::optional<std::pair<std::int32_t, std::int32_t>> free_infantry_spot_offset(std::uint64_t,
                                                                                 const DriveCoord&) override {
    return spot;
  }
  util::Result<DriveCoord> nav_target_coordinate(std::uint64_t, const NavTargetRef&) override { return target_at; }
  void queue_destroy_jumpjet(std::uint64_t) override { calls.push_back("destroy"); }
};

// A 12 x 12 map of level-1 cells; (8, 8) carries a high bridge without a
// deck level.
ResolvedTerrainGrid test_grid() {
  auto cells = path_grid_support::open_cells(12, 12);
  // Level 1 puts the floor at 104 leptons, which is the z of the expected landing points.
  for (auto& cell : cells) cell.level = 1;
  // Cells lie row by row, so (8, 8) is index 8 * 12 + 8 = 104. The flag has to be set before the
  // cells are moved into the grid.
  cells[8 * 12 + 8].bridge_facts.raw_flags = 0x100;
  return ResolvedTerrainGrid::from_cells(12, 12, std::move(cells));
}

DriveCoord centre(std::int32_t x, std::int32_t y, std::int32_t z) { return {x * 256 + 128, y * 256 + 128, z}; }

// The order world refers to the store, grid and host beside it, so they must be declared before
// it, and a test can still change the host after construction.
struct Fixture {
  EntityStore store;
  ResolvedTerrainGrid grid = test_grid();
  FakeHost host;
  // 300 is the start that both path timers get from a foot destination, and 60 is the length of
  // the blocked timer.
  jj::JumpjetOrderWorld world{store, &grid, host, 300, 60};

  explicit Fixture(EntityCategory category = EntityCategory::Unit) {
    GameEntity e;
    e.stable_id = kId;
    e.category = category;
    e.health.current = 100;
    e.position.put_location({3 * 256 + 128, 3 * 256 + 128, 104});
    e.locomotor = LocomotorState{.kind = LocomotorKind::Jumpjet,
                                 .runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Jumpjet, 0)};
    e.lifecycle.in_limbo = false;
    store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  GameEntity& entity() { return *store.get_mut(kId); }
  // Dereferences without a check, so it may be called just while the payload is a jumpjet's; a
  // test that swaps the payload must not use it afterwards.
  JumpjetRuntime& runtime() { return *entity().locomotor->runtime_payload.get_if<JumpjetRuntime>(); }
};

// Outcome 0 is an order taken while flying on, 1 one that turned a landing (phase 4) into a
// take-off, and 2 one that found no destination. The all-zero coordinate counts as no destination.
TEST(JumpjetMovement, MoveOutcomes) {
  struct Case {
    const char* name;
    EntityCategory category;
    std::uint32_t phase;
    DriveCoord destination;
    bool free_spot;
    std::uint8_t outcome;
  };
  const Case cases[] = {
      {"unit under way", EntityCategory::Unit, 3, centre(5, 5, 0), true, 0},
      {"landing turns into a take-off", EntityCategory::Unit, 4, centre(5, 5, 0), true, 1},
      {"zero destination", EntityCategory::Unit, 3, {}, true, 2},
      {"infantry on a free spot", EntityCategory::Infantry, 3, centre(5, 5, 0), true, 0},
      {"infantry without a free spot", EntityCategory::Infantry, 3, centre(5, 5, 0), false, 2},
  };
  for (const Case& c : cases) {
    Fixture f(c.category);
    f.runtime().phase = c.phase;
    // An empty spot makes the infantry's order fail even though its cell was found.
    if (!c.free_spot) f.host.spot.reset();
    EXPECT_EQ(jj::jumpjet_move_to(f.world, kId, c.destination), c.outcome) << c.name;
  }
}

TEST(JumpjetMovement, MoveDestinationsAndNavCom) {
  // A unit lands on the found cell's centre at the floor; on a bridge cell
  // without a deck level, 416 above it.
  struct Case {
    CellXy found;
    DriveCoord destination;
  };
  for (const Case c : {Case{{5, 5}, centre(5, 5, 104)}, Case{{8, 8}, centre(8, 8, 104 + 416)}}) {
    Fixture f;
    // The order asks for (4, 4) while the host finds another cell, so the checks prove that
    // destination and NavCom both follow the found cell. For (8, 8) the height is 104 + 416 = 520.
    f.host.passable = c.found;
    EXPECT_EQ(jj::jumpjet_move_to(f.world, kId, centre(4, 4, 0)), 0);
    EXPECT_EQ(f.runtime().destination, c.destination);
    EXPECT_EQ(f.entity().navigation.nav_com, NavTargetRef::cell(c.found.x, c.found.y));
    EXPECT_TRUE(f.entity().names_unread);
  }
  // An infantry lands on its spot's offset from the cell's corner.
  Fixture infantry(EntityCategory::Infantry);
  EXPECT_EQ(jj::jumpjet_move_to(infantry.world, kId, centre(5, 5, 0)), 0);
  EXPECT_EQ(infantry.runtime().destination, (DriveCoord{5 * 256 + 200, 5 * 256 + 60, 104}));
  // An owner on its way to Enter keeps its NavCom.
  Fixture entering;
  entering.entity().mission.current = jj::kMissionEnter;
  jj::jumpjet_move_to(entering.world, kId, centre(5, 5, 0));
  // The fixture starts without a NavCom, so finding it still empty shows that the move did not
  // write one.
  EXPECT_FALSE(entering.entity().navigation.nav_com);
}

TEST(JumpjetMovement, LiftOffEndsUnloadAndTheDeployLatch) {
  struct Case {
    std::int32_t current;
    std::int32_t queued;
    bool unload_done;
  };
  // Mission 16 is looked for in the current field, and in the queued one when current is -1. With
  // 2 current, the queued 16 does not count and no unload is ended.
  for (const Case c : {Case{16, -1, true}, Case{-1, 16, true}, Case{2, 16, false}}) {
    Fixture f;
    // Phase 4 is what makes the order a lift-off, answered with 1; the latch is cleared in every
    // case, whether or not an unload ends.
    f.runtime().phase = 4;
    f.entity().mission.current = c.current;
    f.entity().mission.queued = c.queued;
    f.entity().seldom->deploy_attachment.landing_for_deploy = true;
    EXPECT_EQ(jj::jumpjet_move_to(f.world, kId, centre(5, 5, 0)), 1);
    EXPECT_FALSE(f.entity().seldom->deploy_attachment.landing_for_deploy);
    EXPECT_EQ(f.host.calls, c.unload_done ? std::vector<std::string>{"unload done"} : std::vector<std::string>{})
        << c.current << " " << c.queued;
  }
  // Without a lift-off the latch stays.
  Fixture cruising;
  cruising.runtime().phase = 3;
  cruising.entity().seldom->deploy_attachment.landing_for_deploy = true;
  jj::jumpjet_move_to(cruising.world, kId, centre(5, 5, 0));
  EXPECT_TRUE(cruising.entity().seldom->deploy_attachment.landing_for_deploy);
}

TEST(JumpjetMovement, StopOutcomes) {
  struct Case {
    const char* name;
    bool skip;
    bool moving;
    std::uint32_t phase;
    std::optional<CellXy> stop_cell;
    std::int32_t health;
    std::vector<std::string> calls;
    DriveCoord destination;
  };
  // Each case starts with this destination, so finding it afterwards means that the stop did not
  // redirect the jumpjet.
  const DriveCoord away = centre(9, 9, 0);
  // The skipped and not-moving cases have no stop cell either: had the stop gone on to search, the
  // host would have been told to destroy the jumpjet.
  const Case cases[] = {
      {"skipped", true, true, 3, std::nullopt, 100, {}, away},
      {"not moving", false, false, 3, std::nullopt, 100, {}, away},
      {"no landing cell destroys it", false, true, 3, std::nullopt, 100, {"destroy"}, away},
      {"the cell (0, 0) is no landing cell", false, true, 3, CellXy{0, 0}, 100, {"destroy"}, away},
      {"a dead jumpjet is not destroyed again", false, true, 3, std::nullopt, 0, {}, away},
      {"lands on the found cell", false, true, 3, CellXy{6, 6}, 100, {}, centre(6, 6, 104)},
      // A landing jumpjet sent to its landing cell takes off again.
      {"lift-off toward the found cell", false, true, 4, CellXy{6, 6}, 100, {}, centre(6, 6, 104)},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.runtime().moving = c.moving;
    f.runtime().phase = c.phase;
    f.runtime().destination = away;
    f.host.stop_cell = c.stop_cell;
    f.entity().health.current = c.health;
    f.entity().seldom->deploy_attachment.landing_for_deploy = true;
    const auto stopped = jj::jumpjet_stop_moving(f.world, kId, c.skip);
    // The result is checked twice: first that it holds a value and not an error, then that the
    // value is true. Even a stop that queues the destruction answers true.
    ASSERT_TRUE(stopped) << c.name;
    EXPECT_TRUE(*stopped) << c.name;
    EXPECT_EQ(f.host.calls, c.calls) << c.name;
    EXPECT_EQ(f.runtime().destination, c.destination) << c.name;
    // The latch was set before the stop and falls just in the case that lifts off from phase 4.
    EXPECT_EQ(f.entity().seldom->deploy_attachment.landing_for_deploy, c.phase != 4) << c.name;
  }
  // Not a jumpjet: nothing happens.
  Fixture walker;
  // The kind decides here: with Walk the stop answers true at once, although a jumpjet payload is
  // still installed.
  walker.entity().locomotor->kind = LocomotorKind::Walk;
  EXPECT_TRUE(*jj::jumpjet_stop_moving(walker.world, kId, false));
}

TEST(JumpjetMovement, RefusedWithoutMapCellsOrRuntime) {
  Fixture f;
  jj::JumpjetOrderWorld no_map{f.store, nullptr, f.host, 0, 60};
  EXPECT_EQ(jj::jumpjet_move_to(no_map, kId, centre(5, 5, 0)), jj::kOrderRefused);
  // A stop reports refusal as an error that names the id, where a move returns the code
  // kOrderRefused.
  EXPECT_EQ(jj::jumpjet_stop_moving(no_map, kId, false).error().message(), "Jumpjet 17 stop order refused");
  EXPECT_FALSE(jj::jumpjet_foot_destination(no_map, kId, NavTargetRef::cell(5, 5)));
  EXPECT_EQ(jj::jumpjet_move_to(f.world, 99, centre(5, 5, 0)), jj::kOrderRefused);
  // The reverse of the walker above: the kind stays Jumpjet but its runtime is gone, and that is
  // refused rather than passed over.
  f.entity().locomotor->runtime_payload = LocomotorRuntimePayload::for_kind(LocomotorKind::Walk, 0);
  EXPECT_EQ(jj::jumpjet_move_to(f.world, kId, centre(5, 5, 0)), jj::kOrderRefused);
  EXPECT_EQ(jj::jumpjet_stop_moving(f.world, kId, false).error().message(), "Jumpjet 17 stop order refused");
  EXPECT_TRUE(f.host.calls.empty());
}

TEST(JumpjetMovement, FootDestinationPublishesMovesAndRestartsTheTimers) {
  Fixture f(EntityCategory::Infantry);
  const NavTargetRef target = NavTargetRef::cell(5, 5);
  EXPECT_TRUE(jj::jumpjet_foot_destination(f.world, kId, target));
  EXPECT_EQ(f.entity().navigation.nav_com, target);
  EXPECT_EQ(f.runtime().destination, (DriveCoord{5 * 256 + 200, 5 * 256 + 60, 104}));
  const auto& timers = f.entity().navigation.path_runtime;
  // Both timers start at the order world's 300, but the movement timer has length 0 and the
  // blocked timer 60.
  EXPECT_EQ(timers.movement_timer, sim::timer::CdTimer::started(300, 0));
  EXPECT_EQ(timers.blocked_timer, sim::timer::CdTimer::started(300, 60));
  EXPECT_FALSE(timers.path_blocked);

  // No free spot: the NavCom is published but the order is not carried out.
  Fixture full(EntityCategory::Infantry);
  full.host.spot.reset();
  // Set beforehand so that a reset would show: the failed move leaves the flag alone, though the
  // NavCom was already published.
  full.entity().navigation.path_runtime.path_blocked = true;
  EXPECT_FALSE(jj::jumpjet_foot_destination(full.world, kId, target));
  EXPECT_EQ(full.entity().navigation.nav_com, target);
  EXPECT_TRUE(full.entity().navigation.path_runtime.path_blocked);

  // A target without coordinates changes nothing.
  Fixture lost(EntityCategory::Infantry);
  // The coordinate is asked for before anything is written, so this failure, unlike a missing
  // spot, leaves even the NavCom empty.
  lost.host.target_at = std::unexpected(util::Error(std::string("gone")));
  EXPECT_FALSE(jj::jumpjet_foot_destination(lost.world, kId, target));
  EXPECT_FALSE(lost.entity().navigation.nav_com);
  EXPECT_FALSE(lost.runtime().moving);
}

}  // namespace
