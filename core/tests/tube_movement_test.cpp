#include "sim/movement/tube_movement.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "map/tube_facts.h"
#include "sim/entity_store.h"
#include "sim/game_entity.h"
#include "sim/occupancy/occupancy_grid.h"

namespace {

using namespace sim::movement::tube_movement;
using map::entities::EntityCategory;
using map::tube_facts::TubeFact;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;

constexpr std::uint64_t kId = 6;

// Ground heights by cell; the object moves only through set_location.
struct FakeTubeHost final : TubeHost {
  sim::entity_store::EntityStore* store = nullptr;
  std::vector<TubeFact> tubes;
  std::map<std::pair<int, int>, std::int32_t> heights;
  std::optional<std::int32_t> speed = 4;  // 10 leptons a frame
  bool ground_fails = false;
  std::vector<std::string> log;

  const TubeFact* tube(std::uint32_t index) override { return index < tubes.size() ? &tubes[index] : nullptr; }
  std::int16_t cell_tube_index(std::uint16_t x, std::uint16_t) override { return x == 10 ? 0 : -1; }
  util::Result<std::int32_t> ground_height(std::int32_t x, std::int32_t y) override {
    if (ground_fails) return std::unexpected(util::Error(std::string("no ground")));
    return heights[{x / 256, y / 256}];
  }
  std::optional<std::int32_t> supported_ground(std::int32_t x, std::int32_t y) override {
    return heights[{x / 256, y / 256}];
  }
  std::int32_t bridge_deck_z(std::uint16_t, std::uint16_t) override { return 416; }
  std::optional<std::int32_t> type_speed(std::uint64_t) override { return speed; }
  std::pair<std::int32_t, std::int32_t> foundation(std::uint64_t) override { return {3, 2}; }
  std::int32_t world_z(std::uint64_t) override { return store->get(kId)->position.exact_z_leptons.value_or(0); }
  void set_location(std::uint64_t, const DriveCoord& at) override {
    store->get_mut(kId)->position.put_location({at.x, at.y, at.z});
    log.push_back(fmt::format("at {} {} {}", at.x, at.y, at.z));
  }
};

// A tube from cell (10, 10) eastward over three cells to (13, 10).
TubeFact east_tube(std::size_t steps = 3, std::int32_t direction = 2) {
  TubeFact t;
  t.entry = {10, 10};
  t.exit = {13, 10};
  t.direction = direction;
  t.path_steps.assign(steps, direction);
  return t;
}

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
  for (const Case c : {Case{2, 10, 256, 0, 10}, Case{1, 10, 362, 0, 9}, Case{2, 10, 362, 0, 14},
                       Case{3, 181, 100, 7, 56}, Case{0, 10, -256, 5, -5}, Case{2, 1, -100, 0, 0}}) {
    EXPECT_EQ(advance_amount({0, 0}, c.z, {0, -1000}, c.step, c.direction, c.per_cell).z, c.expected)
        << c.direction << " " << c.step << " " << c.per_cell;
  }
  EXPECT_EQ(advance_amount({500, 500}, 0, {500, 0}, 10, 0, 0).xy, (std::array<std::int32_t, 2>{500, 490}));
}

TEST(TubeMovement, FirstHeightClimbsOneShareOfTheTube) {
  Fixture f(EntityCategory::Unit, {kCentre10, kCentre10, 0}, std::nullopt);
  f.host.heights[{13, 10}] = 300;
  f.host.heights[{10, 10}] = 30;
  EXPECT_EQ(*tube_first_z(f.world, kId, east_tube(), false), 120);
  f.store.get_mut(kId)->position.exact_z_leptons = 50;
  EXPECT_EQ(*tube_first_z(f.world, kId, east_tube(), true), 140);
  // Without an exact height it gets the deck's on a bridge, the ground's
  // elsewhere.
  f.store.get_mut(kId)->position.exact_z_leptons.reset();
  f.store.get_mut(kId)->on_bridge.value = true;
  EXPECT_EQ(*tube_first_z(f.world, kId, east_tube(), true), 416 + 90);
  EXPECT_EQ(f.store.get(kId)->position.exact_z_leptons, 416);
  f.host.ground_fails = true;
  EXPECT_EQ(tube_first_z(f.world, kId, east_tube(), false).error().message(), "no ground");
}

TEST(TubeMovement, UnitsMoveHalfAgainAsFastInside) {
  for (const auto& [category, moved] : {std::pair{EntityCategory::Unit, 15}, std::pair{EntityCategory::Infantry, 10}}) {
    Fixture f(category, {kCentre10, kCentre10, 0}, LowBridgeTubeMovementState{0, 0, {kCentre10 + 256, kCentre10, 0}});
    EXPECT_EQ(tick_active_tube_object(f.world, kId), 1);
    EXPECT_EQ(f.host.log, std::vector<std::string>{fmt::format("at {} {} 0", kCentre10 + moved, kCentre10)});
    EXPECT_EQ(f.state().cursor, 0);
  }
}

TEST(TubeMovement, OvershootCarriesIntoTheNextCell) {
  Fixture f(EntityCategory::Unit, {kCentre10 + 251, kCentre10, 0},
            LowBridgeTubeMovementState{0, 0, {kCentre10 + 256, kCentre10, 0}});
  f.host.heights[{13, 10}] = 300;  // 100 a cell
  EXPECT_EQ(tick_active_tube_object(f.world, kId), 1);
  EXPECT_EQ(f.state().cursor, 1);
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
  for (const Case c : {Case{EntityCategory::Infantry, true, false, 4}, Case{EntityCategory::Unit, true, false, 2},
                       Case{EntityCategory::Unit, false, true, 3}, Case{EntityCategory::Unit, false, false, 3}}) {
    Fixture f(c.category, {13 * 256 + 128, kCentre10, 0}, LowBridgeTubeMovementState{0, 3, {}});
    if (c.ground_occupant) f.occupancy.add(13, 10, 9, sim::occupancy::MovementLayer::Ground, std::nullopt, false);
    if (c.bridge_occupant) f.occupancy.add(13, 10, 9, sim::occupancy::MovementLayer::Bridge, std::nullopt, false);
    EXPECT_EQ(tick_active_tube_object(f.world, kId), c.answer);
    EXPECT_TRUE(f.host.log.empty());
  }
  // The last target reached ends the tube in the same frame.
  Fixture last(EntityCategory::Infantry, {13 * 256 + 120, kCentre10, 0},
               LowBridgeTubeMovementState{0, 2, {13 * 256 + 128, kCentre10, 0}});
  EXPECT_EQ(tick_active_tube_object(last.world, kId), 4);
  EXPECT_EQ(last.state().cursor, 3);
}

TEST(TubeMovement, NotTickedOutsideATube) {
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
  for (const auto& [direction, facing] : {std::pair{0, 32768}, std::pair{2, 49152}, std::pair{4, 0}}) {
    Fixture f(EntityCategory::Unit, {kCentre10, kCentre10, 0}, std::nullopt);
    f.host.tubes[0].direction = direction;
    f.store.get_mut(kId)->body_facing.rot_per_frame = 0x100;
    update_unit_final_facing(f.world, kId);
    EXPECT_EQ(f.store.get(kId)->body_facing.current, facing);
    EXPECT_EQ(f.store.get(kId)->body_facing.reached(100), facing);
  }
  // A cell without a tube leaves the facing alone.
  Fixture off(EntityCategory::Unit, {11 * 256, kCentre10, 0}, std::nullopt);
  update_unit_final_facing(off.world, kId);
  EXPECT_EQ(off.store.get(kId)->body_facing.current, 0);
}

}  // namespace
