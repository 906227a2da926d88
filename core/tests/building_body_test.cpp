/*
 * Exercises the body state of a building: how a requested state is entered or queued, how its
 * stage steps with time, and how the end of a run reaches the ready latch. No world is built; each
 * test makes an entity or a bare body, keeps the StageClass beside it and passes frame numbers by
 * hand. The order of calls matters: construction control and sell rate are bound before the
 * request that uses them, and a queued state takes effect when it is applied.
 */
#include <gtest/gtest.h>

#include "sim/game_entity/game_entity.h"
#include "sim/subsystem_records/building_construction.h"
#include "util/save_codec/save_codec.h"

namespace {

using sim::building_construction::BuildingBody;
using sim::building_construction::speed_normalize;
using sim::game_entity::EntityCategory;
using sim::game_entity::GameEntity;
using sim::stage::StageClass;
using sim::timer::CdTimer;

// Mission numbers. The sale checks and the sell rate depend on the current mission, while a queued
// construction is enough for building_up.
constexpr std::int32_t kConstruction = 18;
constexpr std::int32_t kSelling = 19;

GameEntity structure() {
  return GameEntity::new_at_frame_from_constructor_word(1, 1, 0, 0, 0, 0, {}, 100, {}, EntityCategory::Structure, 0, 5,
                                                        false, 0, 0);
}

// Dereferences the building part and its body unchecked, so it is meant for structures alone.
const BuildingBody& body_of(const GameEntity& e) { return *e.building->building_body; }
std::uint8_t ready(const GameEntity& e) { return e.building_ready_latch(); }

// State and queue hold -1 for "none", which keeps 0 free for the build-up. The control holds
// start, count and rate; its default is a single stage with rate 0.
TEST(BuildingBody, ANewStructureHasABodyBeforeItsFirstState) {
  const GameEntity e = structure();
  EXPECT_EQ(body_of(e), BuildingBody{});
  EXPECT_EQ(body_of(e).state, -1);
  EXPECT_EQ(body_of(e).queued, -1);
  EXPECT_EQ(body_of(e).construction_control, (std::array<std::int32_t, 3>{0, 1, 0}));
  EXPECT_FALSE(body_of(e).sell_rate);
}

// The result is not a plain product: rate 4 takes 7 frames at speed 0 but 2 at speed 7. Speed 8
// still has its own value, 4 for rate 3, while speed 9 falls back to 1.
TEST(BuildingBody, SpeedNormalizeByGameSpeed) {
  struct Case {
    std::int32_t rate;
    std::int32_t speed;
    std::int32_t frames;
  };
  const Case cases[] = {
      {0, 3, 0},
      {1, 0, 2},
      {2, 6, 1},
      {3, 8, 4},
      {4, 7, 2},
      {4, 0, 7},
      {6, 3, 12},
      {12, 3, 24},
      {5, 0, 40},
      // Speeds only a damaged save holds run as speed 7.
      {3, 9, 1},
      {12, -1, 12},
      {12, 1000, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(speed_normalize(c.rate, c.speed), c.frames) << c.rate << " at " << c.speed;
}

// The first request enters at once because no state is held yet. The next one waits in the queue,
// but state 0 does not wait: it takes over immediately and empties the queue.
TEST(BuildingBody, RequestsEnterAtOnceOrQueue) {
  GameEntity e = structure();
  StageClass stage;
  e.begin_building_body(stage, 2, 10);
  EXPECT_EQ(e.building_body_state(), 2);
  EXPECT_TRUE(e.in_active_bstate());
  e.begin_building_body(stage, 1, 11);
  EXPECT_EQ(e.building_body_state(), 2);
  EXPECT_EQ(e.queued_building_body_state(), 1);

  // Bound before the request, which takes the starting stage 3 and the rate 2 from it.
  e.bind_building_construction_control({3, 8, 2});
  e.begin_building_body(stage, 0, 12);
  EXPECT_TRUE(e.in_construction_bstate());
  EXPECT_EQ(e.queued_building_body_state(), -1);
  // The build-up rate code is not scaled here.
  EXPECT_EQ(stage.value(), 3);
  EXPECT_EQ(stage.rate(), 2);
  EXPECT_EQ(stage.timer, CdTimer::started(12, 2));

  // The requested kind is not always the state number: 3 is queued as state 4, and 7 as state 5.
  for (const auto& [kind, state] : {std::pair{3, 4}, std::pair{7, 5}}) {
    e.begin_building_body(stage, kind, 13);
    EXPECT_EQ(e.queued_building_body_state(), state) << kind;
  }
}

TEST(BuildingBody, QueuedStateAppliesWithTheScaledRate) {
  GameEntity e = structure();
  StageClass stage;
  e.begin_building_body(stage, 1, 0);
  // Asks for the state already held. Applying the queue afterwards must not restart the stage, or
  // a running animation would jump back.
  e.begin_building_body(stage, 1, 1);
  const StageClass before = stage;
  e.apply_queued_building_body(stage, 5, 0);
  EXPECT_EQ(e.queued_building_body_state(), -1);
  EXPECT_EQ(stage, before);

  e.bind_building_construction_control({0, 10, 3});
  e.begin_building_body(stage, 0, 6);
  e.begin_building_body(stage, 1, 7);
  e.mission.current = kSelling;
  e.bind_building_sell_rate(2);
  e.begin_building_body(stage, 0, 8);  // selling: the sell rate replaces the build-up rate
  EXPECT_EQ(stage.rate(), 2);
  e.begin_building_body(stage, 2, 9);
  // Applying scales the rate by game speed, whereas entering state 0 took the same rate of 2
  // unscaled.
  e.apply_queued_building_body(stage, 9, 0);
  EXPECT_EQ(e.building_body_state(), 2);
  EXPECT_EQ(stage.value(), 0);
  EXPECT_EQ(stage.rate(), 3);  // the sell rate 2 at speed 0
}

// Ten stages from 0 end at 0 + 10 - 1 = 9, so the ninth step reports 1 and the tenth wraps to 0.
// The frame moves by 3 to match the stage's rate, which gives one step a pass.
TEST(BuildingBody, UpdateRunsTheBuildUpAndWraps) {
  BuildingBody body;
  body.state = 0;
  body.construction_control = {0, 10, 2};
  StageClass stage;
  stage.restart(0, 0, 3);
  std::int32_t frame = 0;
  std::vector<std::int32_t> results;
  for (int step = 0; step < 10; ++step) {
    frame += 3;
    results.push_back(body.update(stage, frame, 0, true, 0));
  }
  EXPECT_EQ(results, (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(stage.value(), 0);
  EXPECT_EQ(stage.rate(), 3);

  // Without a step: 1 only for state −1 or a stopped stage, and only when
  // controlled.
  EXPECT_EQ(body.update(stage, frame + 1, 0, true, 0), 0);
  BuildingBody fresh;
  StageClass idle;
  EXPECT_EQ(fresh.update(idle, 0, 0, true, 0), 1);
  EXPECT_EQ(fresh.update(idle, 0, 0, false, 0), 0);
}

TEST(BuildingBody, UpdateCueAtStage23AndOtherStatesStop) {
  BuildingBody body;
  body.state = 0;
  body.construction_control = {20, 10, 1};
  StageClass stage;
  stage.restart(22, 0, 1);
  // Stepping from 22 to 23 returns the cue value handed in, 7. The run ends at 29, so nothing
  // competes with it.
  EXPECT_EQ(body.update(stage, 1, 7, true, 0), 7);
  body.construction_control = {20, 4, 1};
  stage.restart(22, 0, 1);
  // With four stages from 20 the last is 23, and the end of the run wins over the cue. Otherwise
  // the building would miss its completion.
  EXPECT_EQ(body.update(stage, 1, 7, true, 0), 1);  // 23 is also the last value

  BuildingBody idle;
  idle.state = 1;
  StageClass loop;
  loop.restart(0, 0, 5);
  // Outside state 0 the first step that falls due leaves the stage stopped, with a rate of 0.
  EXPECT_EQ(idle.update(loop, 5, 0, true, 0), 0);
  EXPECT_EQ(loop.value(), 0);
  EXPECT_EQ(loop.rate(), 0);
}

TEST(BuildingBody, AdvanceSetsTheReadyLatchAndTheTestAgrees) {
  GameEntity e = structure();
  StageClass stage;
  e.bind_building_construction_control({0, 2, 1});
  e.begin_building_body(stage, 0, 0);
  // A question without side effects: it tells whether advancing at this frame would change
  // something. At rate 1 nothing is due at frame 0, and a step is due at frame 1.
  EXPECT_FALSE(e.building_body_advances(stage, 0, false));
  EXPECT_TRUE(e.building_body_advances(stage, 1, false));

  // Gated on the mission: the stage steps, but the run's end is not noted.
  GameEntity gated = e;
  StageClass gated_stage = stage;
  gated.advance_building_body(gated_stage, 1, 0, true, 0);
  EXPECT_EQ(gated_stage.value(), 1);
  EXPECT_EQ(ready(gated), 0);

  // A queued construction mission already opens the gate, so the same step now sets the latch.
  e.mission.queued = kConstruction;
  EXPECT_TRUE(e.building_up());
  e.advance_building_body(stage, 1, 0, true, 0);
  EXPECT_EQ(stage.value(), 1);
  EXPECT_EQ(ready(e), 1);
  // With the stage at rest, a set ready latch holds the building still.
  stage.changed = 0;
  EXPECT_FALSE(e.building_body_advances(stage, 1, false));
}

TEST(BuildingBody, PackUpAndWindDown) {
  GameEntity e = structure();
  StageClass stage;
  e.mission.current = kSelling;
  e.bind_building_construction_control({4, 6, 3});
  e.bind_building_sell_rate(2);
  std::int32_t phase = 0;
  // Enters state 0 from the control's first stage, 4, but at the sell rate 2 and not the build-up
  // rate 3. The phase is written through the reference.
  e.begin_building_pack_up_stage_two(stage, phase, 50);
  EXPECT_EQ(phase, 2);
  EXPECT_EQ(e.building_body_state(), 0);
  EXPECT_EQ(stage.value(), 4);
  EXPECT_EQ(stage.rate(), 2);

  // Remaining upgrades hold the wind-down back: phase and latch stay as they are. Once they are
  // gone, phase 0 moves to 1 and clears the latch. The return value is the phase found on entry,
  // hence 0 on that call and 1 on the next.
  e.building.write().building_upgrades.count = 2;
  std::get<sim::mission::leaf::BuildingMissionLeaf>(e.mission_leaf).ready_latch = 1;
  phase = 0;
  EXPECT_EQ(e.advance_building_down(phase), 0);
  EXPECT_EQ(phase, 0);
  EXPECT_EQ(ready(e), 1);
  e.building.write().building_upgrades.count = 0;
  EXPECT_EQ(e.advance_building_down(phase), 0);
  EXPECT_EQ(phase, 1);
  EXPECT_EQ(ready(e), 0);
  EXPECT_EQ(e.advance_building_down(phase), 1);
  phase = 2;
  EXPECT_EQ(e.advance_building_down(phase), 2);
}

// A recorded sale counts for nothing until the mission is selling. A delegated redeploy also needs
// an owner in the record.
TEST(BuildingBody, SaleChecksNeedSellingAndASale) {
  GameEntity e = structure();
  e.building.write().building_sale = sim::building_construction::BuildingDown{true, std::nullopt};
  EXPECT_FALSE(e.sale_is_undeploy_order());
  e.mission.current = kSelling;
  EXPECT_TRUE(e.sale_is_undeploy_order());
  EXPECT_FALSE(e.sale_admitted_delegated_redeploy());
  e.building.write().building_sale->delegated_owner = e.owner;
  EXPECT_TRUE(e.sale_admitted_delegated_redeploy());
}

TEST(BuildingBodyDeathTest, BodyOperationsRequireAStructure) {
  GameEntity unit = GameEntity::new_at_frame_from_constructor_word(2, 2, 0, 0, 0, 0, {}, 100, {}, EntityCategory::Unit,
                                                                   0, 5, false, 0, 0);
  StageClass stage;
  // Starting a body on a unit aborts, and so does reading its control. Applying a queue is
  // tolerated, so it can be called for units as well.
  EXPECT_DEATH(unit.begin_building_body(stage, 0, 0), "building body requires Structure");
  EXPECT_DEATH((void)unit.building_construction_control(), "building control requires Structure");
  unit.apply_queued_building_body(stage, 0, 0);  // does nothing
  EXPECT_FALSE(unit.building_body_state());
}

TEST(BuildingBody, SavedForms) {
  const BuildingBody body{-1, 4, {0, 10, 2}, 3};
  const auto bytes = util::save_codec::serialize(body);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 10,
                                               0,    0,    0,    2,    0, 0, 0, 1, 3, 0, 0, 0}));
  EXPECT_EQ(util::save_codec::deserialize<BuildingBody>(*bytes)->value, body);
  const sim::building_construction::BuildingDown sale{true, sim::intern::InternedId{5}};
  EXPECT_EQ(*util::save_codec::serialize(sale), (std::vector<std::uint8_t>{1, 1, 5, 0, 0, 0}));
}

TEST(BuildingBody, PlacementFrames) {
  using sim::building_construction::player_placement_frames_to_complete;
  // Here there is no frame count, which is different from a count of 0. At the other end, the
  // result for the largest inputs stops at INT32_MAX and does not overflow.
  EXPECT_EQ(player_placement_frames_to_complete(1, 2), std::nullopt);
  EXPECT_EQ(player_placement_frames_to_complete(5, 0), 3);
  EXPECT_EQ(player_placement_frames_to_complete(20, 2), 40);
  EXPECT_EQ(player_placement_frames_to_complete(INT32_MAX, INT32_MAX), INT32_MAX);
}

}  // namespace
