/*
 * Checks the timed teleport: how long the delay is, how arming records a warp, and how processing
 * carries it out. arm_teleport stores the destination and a timer that has not started, in phase
 * Relocate. The first process_teleport then moves the object and starts the timer at the current
 * frame, and later calls find it waiting in ChronoDelay. Immediate moves skip the wait, and a stop
 * treats the two phases differently.
 */
#include "sim/locomotion/teleport_movement.h"

#include <gtest/gtest.h>

#include "map/resolved_terrain/grid.h"
#include "path_grid_support.h"
#include "rules/ruleset/general.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"

namespace {

using namespace sim::locomotion::teleport_movement;
using rules::locomotor_type::LocomotorKind;
using rules::ruleset::general::GeneralRules;
using sim::components::DriveCoord;
using sim::game_entity::GameEntity;
using sim::timer::CdTimer;

// The payload is built for the given kind, so a Walk object carries no teleport runtime and can be
// used to test refusal.
GameEntity teleporter(const DriveCoord& at,
                      map::entities::EntityCategory category = map::entities::EntityCategory::Unit,
                      LocomotorKind kind = LocomotorKind::Teleport) {
  GameEntity e;
  e.stable_id = 1;
  e.category = category;
  e.position.put_location({at.x, at.y, at.z});
  sim::movement::locomotor::LocomotorState locomotor;
  locomotor.kind = kind;
  locomotor.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(kind, 0);
  e.locomotor = std::move(locomotor);
  return e;
}

// Returns a reference into the entity, so it is valid while the entity stays in place. The object
// must be of the Teleport kind, as the pointer is not checked.
TeleportRuntime& runtime_of(GameEntity& e) { return *e.locomotor->runtime_payload.get_if<TeleportRuntime>(); }

TEST(TeleportMovement, WarpDelayFromTheChronoRules) {
  struct Case {
    std::int32_t distance;
    bool trigger;
    std::int32_t factor;
    std::int32_t minimum;
    std::int32_t range_minimum;
    bool immediate;
    std::int32_t delay;
  };
  // The delay is distance / factor, raised to the minimum: 4800 / 48 = 100, while 480 / 48 = 10
  // becomes 16. The trigger being off, a distance below the range minimum (4800 < 5000) or a
  // factor of zero or less gives the minimum directly, so nothing is divided by zero. An immediate
  // warp takes 0. In the last case 10 / 48 is 0, and a minimum of -5 does not pull it lower.
  for (const Case c : {Case{4800, true, 48, 16, 0, false, 100}, Case{480, true, 48, 16, 0, false, 16},
                       Case{4800, true, 48, 16, 0, true, 0}, Case{4800, false, 48, 16, 0, false, 16},
                       Case{4800, true, 48, 16, 5000, false, 16}, Case{4800, true, 0, 16, 0, false, 16},
                       Case{4800, true, -3, 16, 0, false, 16}, Case{10, true, 48, -5, 0, false, 0}}) {
    GeneralRules rules;
    rules.chrono_trigger = c.trigger;
    rules.chrono_distance_factor = c.factor;
    rules.chrono_minimum_delay = c.minimum;
    rules.chrono_range_minimum = c.range_minimum;
    EXPECT_EQ(warp_delay(c.distance, rules, c.immediate), c.delay) << c.distance << " " << c.factor;
  }
}

TEST(TeleportMovement, ArmMeasuresFromThePointOrTheFoundationCentre) {
  const GeneralRules rules;
  auto unit = teleporter({128, 128, 0});
  ASSERT_TRUE(arm_teleport(unit, {128 + 4800, 128, 0}, nullptr, rules, false));
  const TeleportRuntime& armed = runtime_of(unit);
  EXPECT_EQ(armed.resolved, (DriveCoord{4928, 128, 0}));
  EXPECT_TRUE(armed.requested);
  // The -1 is the start of a timer that is not yet running; process_teleport replaces it with the
  // frame of the move.
  EXPECT_EQ(armed.warp, (TeleportState{DriveCoord{4928, 128, 0}, CdTimer{-1, 100}, TeleportPhase::Relocate}));

  // A 3 x 3 structure at the origin measures from (256, 256): 4800 away,
  // where its corner would be about 5062 away.
  auto building = teleporter({0, 0, 0}, map::entities::EntityCategory::Structure);
  ASSERT_TRUE(arm_teleport(building, {256 + 4800, 256, 0}, nullptr, rules, false, {3, 3}));
  // 4800 / 48 = 100. Measured from the corner it would be 5062 / 48, or 105, so the two origins
  // give different results.
  EXPECT_EQ(runtime_of(building).warp->delay_timer.duration, 100);

  auto walker = teleporter({0, 0, 0}, map::entities::EntityCategory::Infantry, LocomotorKind::Walk);
  EXPECT_FALSE(arm_teleport(walker, {256, 256, 0}, nullptr, rules, false));
}

TEST(TeleportMovement, ProcessRelocatesThenWaitsOutTheDelay) {
  const GeneralRules rules;
  sim::entity_store::EntityStore store;
  auto armed = teleporter({128, 128, 0});
  ASSERT_TRUE(arm_teleport(armed, {2000, 128, 0}, nullptr, rules, false));
  const auto id = store.insert_with_hot(std::move(armed), sim::entity_store::HotRow{});
  EXPECT_FALSE(process_teleport(store, nullptr, 50, id));
  const GameEntity& moved = *store.get(id);
  EXPECT_EQ(sim::movement::ground_pose::position_world_xy(moved.position),
            (sim::movement::ground_pose::WorldXy{2000, 128}));
  const auto& warp = moved.locomotor->runtime_payload.get_if<TeleportRuntime>()->warp;
  ASSERT_TRUE(warp.has_value());
  // The distance is 2000 - 128 = 1872, and 1872 / 48 = 39. The timer starts at frame 50, when the
  // object moved, not when it was armed.
  EXPECT_EQ(*warp, (TeleportState{DriveCoord{2000, 128, 0}, CdTimer{50, 39}, TeleportPhase::ChronoDelay}));
  EXPECT_TRUE(warp->warp_in_active());
  EXPECT_TRUE(process_teleport(store, nullptr, 51, id)) << "the delay is the timer check's";

  // Stopping keeps the delay running without a destination.
  teleport_stop_moving(*store.get_mut(id));
  const auto& stopped = *store.get(id)->locomotor->runtime_payload.get_if<TeleportRuntime>();
  EXPECT_FALSE(stopped.requested);
  // The object has already moved, so the stop drops the destination but keeps the timer and phase.
  EXPECT_EQ(stopped.warp, (TeleportState{std::nullopt, CdTimer{50, 39}, TeleportPhase::ChronoDelay}));

  EXPECT_FALSE(process_teleport(store, nullptr, 0, 77));

  auto broken = teleporter({128, 128, 0});
  // Relocate without a destination breaks the rule that an armed warp knows where to go.
  // Processing aborts with a message, which the death test observes in a child process.
  runtime_of(broken).warp = TeleportState{std::nullopt, CdTimer{-1, 5}, TeleportPhase::Relocate};
  const auto broken_id = store.insert_with_hot(std::move(broken), sim::entity_store::HotRow{});
  EXPECT_DEATH(process_teleport(store, nullptr, 0, broken_id), "armed Teleport has destination XYZ");
}

TEST(TeleportMovement, ImmediateMovesLeaveNoWarpAndArrivalsClearTheRequest) {
  const GeneralRules rules;
  sim::entity_store::EntityStore store;
  // A bridge cell with a deck at level 6: the object lands on the deck.
  auto cells = path_grid_support::open_cells(4, 1);
  cells[2].level = 2;
  cells[2].bridge_facts.raw_flags = 0x180;
  cells[2].bridge_facts.fixed_deck_level = 6;
  const auto grid = map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(4, 1, std::move(cells));
  auto object = teleporter({128, 128, 0});
  // The destination height 624 is six levels of 104, the height of the deck rather than of the
  // ground at level 2.
  ASSERT_TRUE(arm_teleport(object, {2 * 256 + 128, 128, 624}, &grid, rules, true));
  EXPECT_EQ(runtime_of(object).warp->delay_timer, (CdTimer{-1, 0}));
  const auto id = store.insert_with_hot(std::move(object), sim::entity_store::HotRow{});
  EXPECT_FALSE(process_teleport(store, &grid, 9, id));
  const GameEntity& landed = *store.get(id);
  EXPECT_TRUE(landed.on_bridge.value);
  EXPECT_EQ(landed.position.z, 6);
  EXPECT_EQ(landed.locomotor->layer, sim::movement::locomotor::MovementLayer::Bridge);
  EXPECT_EQ(landed.locomotor->runtime_payload.get_if<TeleportRuntime>()->warp, std::nullopt);
  EXPECT_TRUE(landed.locomotor->runtime_payload.get_if<TeleportRuntime>()->requested);

  // Armed for where it already stands: the request clears, nothing moves.
  GameEntity& again = *store.get_mut(id);
  // Read back from the object itself, so the destination matches its position in height as well.
  const auto here = sim::movement::ground_pose::position_world_coord(again.position);
  ASSERT_TRUE(arm_teleport(again, {here.x, here.y, here.z}, &grid, rules, false));
  EXPECT_TRUE(warp_destination_reached(again));
  EXPECT_FALSE(process_teleport(store, &grid, 10, id));
  EXPECT_FALSE(store.get(id)->locomotor->runtime_payload.get_if<TeleportRuntime>()->requested);
  EXPECT_FALSE(store.get(id)->locomotor->runtime_payload.get_if<TeleportRuntime>()->warp);

  // A Relocate warp is dropped by a stop.
  ASSERT_TRUE(arm_teleport(*store.get_mut(id), {9, 9, 9}, &grid, rules, false));
  teleport_stop_moving(*store.get_mut(id));
  // Nothing has moved yet in this phase, so the whole warp goes, unlike the running delay in the
  // previous test.
  EXPECT_FALSE(store.get(id)->locomotor->runtime_payload.get_if<TeleportRuntime>()->warp);
}

}  // namespace
