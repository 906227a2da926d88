#include "sim/movement/walk_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "rules/object_type.h"
#include "sim/game_entity/wire.h"
#include "sim/mission/leaf.h"
#include "sim/movement/movement_tick.h"
#include "sim/movement/ready_producer.h"
#include "sim/scenario_session.h"
#include "sim/world/world_hash_entity.h"
#include "util/save_codec/json.h"
#include "walk_test_support.h"

namespace {

using map::entities::EntityCategory;
using rules::object_type::ObjectType;
using sim::entity_store::EntityStore;
using sim::game_entity::GameEntity;
using sim::movement::foot_speed::SpeedHost;
using sim::movement::foot_speed::VeterancySpeedInputs;
using util::native_x87::NativeF32Bits;
using util::native_x87::NativeF64Bits;
using walk_fake::DriveCoord;
using walk_fake::LocomotorKind;
using walk_fake::walk_of;
using walk_fake::WalkRuntime;
namespace pp = sim::movement::parallel_pass;
namespace tick = sim::movement::movement_tick;

constexpr std::uint32_t kFrame = 10;
constexpr NativeF64Bits kOne = NativeF64Bits::from_bits(0x3FF0000000000000ull);

struct FakeSpeed final : SpeedHost {
  std::int32_t speed = 10 * 65536 * 15;
  std::optional<std::array<NativeF32Bits, 3>> country_speed_mults(sim::intern::InternedId) const override {
    return std::nullopt;
  }
  std::int32_t veterancy_speed(const VeterancySpeedInputs&, const GameEntity&) const override { return speed; }
  std::optional<NativeF64Bits> speed_modifier(const GameEntity&) const override { return std::nullopt; }
  const ObjectType* object_type(const GameEntity&) const override { return nullptr; }
};

struct OpenGate final : pp::MoveGateHost {
  bool temporal_warp_holds(const GameEntity&) const override { return false; }
  bool zavido_frozen(const GameEntity&) const override { return false; }
};

struct NoOwnerSpeed final : sim::movement::ready_producer::OwnerSpeedHost {
  std::int32_t owner_current_speed(const GameEntity&) const override { return 0; }
};

std::string kind_name(const pp::MovePlan& plan) {
  static const char* const kNames[] = {"Skip",     "Serial",        "NoOp",       "SlopeSample",
                                       "WalkIdle", "WalkWaitTimer", "WalkWebbed", "WalkStep"};
  return kNames[plan.index()];
}

// An infantry walker at (1000, 1000) heading for (1000, 1500).
GameEntity walking(std::uint64_t id) {
  GameEntity e = walk_fake::walker(id, LocomotorKind::Walk, {1000, 1000, 0});
  e.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{1000, 1500, 0};
  return e;
}

struct World {
  EntityStore store;
  FakeSpeed speeds;
  OpenGate gate;
  std::uint64_t slope_samples = 0;

  pp::ParallelMoveView view() const {
    pp::ParallelMoveView v{store, gate, nullptr, map::resolved_terrain::native_cell::SharedCellDummy{}, kFrame};
    v.speeds = &speeds;
    v.rules_speed = kOne;
    return v;
  }
  std::vector<pp::MovementJob> jobs() const {
    std::vector<pp::MovementJob> out;
    for (std::uint64_t id = 1; store.get(id) != nullptr; ++id) {
      const auto slot = store.focused_slot(id);
      out.push_back({id, slot.index, slot.generation, true, std::nullopt});
    }
    return out;
  }
  void serial_turn(std::uint64_t id) {
    const tick::SpeedInputs inputs{speeds, kOne};
    tick::begin_movement(store, id, static_cast<std::int32_t>(kFrame), tick::StepContext{}, inputs);
  }
};

// The records and the state-hash digests of every object.
std::vector<std::string> records(const EntityStore& store) {
  std::vector<std::string> out;
  const auto objects = sim::world::world_hash::stored_objects(store);
  for (const std::uint64_t digest : sim::world::world_hash::entity_digests_serial(
           store, {}, sim::scenario_session::ScenarioSession{.binary_frame = kFrame}, objects)) {
    out.push_back(std::to_string(digest));
  }
  for (const GameEntity* e : objects) {
    out.push_back(*util::save_codec::to_json_text(sim::game_entity::wire::GameEntityWireRef::from_parts(*e, {}, 0)));
  }
  return out;
}

TEST(WalkPlan, AppliedPlansGiveTheWorldOfTheSerialStep) {
  struct Case {
    std::string name;
    std::function<void(GameEntity&)> change;
    std::string kind;
  };
  const auto walk = [](GameEntity& e) -> WalkRuntime& { return *e.locomotor->runtime_payload.get_if<WalkRuntime>(); };
  const std::vector<Case> cases = {
      {"stepping infantry", [](GameEntity& e) { e.navigation.path_runtime.path_blocked = true; }, "WalkStep"},
      {"stepping unit",
       [](GameEntity& e) {
         e.category = EntityCategory::Unit;
         e.body_facing.rot_per_frame = 4;
         e.body_facing.start_frame = 2;
         e.body_facing.duration_frames = 5;
       },
       "WalkStep"},
      {"unit still turning",
       [](GameEntity& e) {
         e.category = EntityCategory::Unit;
         e.body_facing.rot_per_frame = 4;
         e.body_facing.start_frame = 8;
         e.body_facing.duration_frames = 5;
       },
       "NoOp"},
      {"turning infantry steps",
       [](GameEntity& e) {
         e.body_facing.rot_per_frame = 4;
         e.body_facing.start_frame = 8;
         e.body_facing.duration_frames = 5;
       },
       "WalkStep"},
      {"webbed",
       [](GameEntity& e) {
         e.infantry.emplace().webbed = true;
         e.seldom->web = kFrame + 1;
         e.navigation.path_runtime.scold_latch = 1;
       },
       "WalkWebbed"},
      {"web ends this frame",
       [](GameEntity& e) {
         e.infantry.emplace().webbed = true;
         e.seldom->web = kFrame;
       },
       "WalkStep"},
      {"scold latch set", [](GameEntity& e) { e.navigation.path_runtime.scold_latch = 1; }, "Serial"},
      {"arrives at its head",
       [&](GameEntity& e) {
         walk(e).head = DriveCoord{1000, 1016, 0};
       },
       "Serial"},
      {"crosses into the next cell",
       [](GameEntity& e) {
         e.position.put_location({1000, 1020, 0});
       },
       "Serial"},
      {"crosses westward",
       [&](GameEntity& e) {
         e.position.put_location({1030, 1000, 0});
         walk(e).head = DriveCoord{500, 1000, 0};
       },
       "Serial"},
      {"idle with speed",
       [&](GameEntity& e) {
         walk(e).head.reset();
         e.foot_speed.set_speed_fraction(65536);
         e.navigation.path_runtime.scold_latch = 1;
       },
       "WalkIdle"},
      {"idle at rest", [&](GameEntity& e) { walk(e).head.reset(); }, "WalkIdle"},
      {"waits for its path timer",
       [&](GameEntity& e) {
         walk(e).head.reset();
         walk(e).destination = DriveCoord{5000, 5000, 0};
         e.navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(5, 10);
         e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = 6};
       },
       "WalkWaitTimer"},
      {"waits, not walking",
       [&](GameEntity& e) {
         walk(e).head.reset();
         walk(e).destination = DriveCoord{5000, 5000, 0};
         e.navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(5, 10);
         e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = 4};
       },
       "WalkWaitTimer"},
      {"timer ran out",
       [&](GameEntity& e) {
         walk(e).head.reset();
         walk(e).destination = DriveCoord{5000, 5000, 0};
       },
       "Serial"},
      {"path direction left",
       [&](GameEntity& e) {
         walk(e).head.reset();
         walk(e).destination = DriveCoord{5000, 5000, 0};
         e.navigation.path_replay.directions = {2, 255};
       },
       "Serial"},
  };
  for (const Case& c : cases) {
    World pass;
    World serial;
    for (World* w : {&pass, &serial}) {
      GameEntity e = walking(1);
      c.change(e);
      walk_fake::insert(w->store, std::move(e));
      walk_fake::insert(w->store, walking(2));
    }
    const auto jobs = pass.jobs();
    const auto plans = pp::compute_movement_batch(pass.view(), jobs);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(kind_name(plans[0]), c.kind) << c.name;
    EXPECT_EQ(kind_name(plans[1]), "WalkStep") << c.name;
    pp::MoveWorld parts{pass.store, pass.slope_samples, kFrame};
    const pp::BatchResult result = pp::apply_pure_movement_batch(parts, jobs, plans);
    for (const std::size_t i : result.serial) pass.serial_turn(jobs[i].id);
    for (const auto& job : jobs) serial.serial_turn(job.id);
    EXPECT_EQ(records(pass.store), records(serial.store)) << c.name;
  }
}

TEST(WalkPlan, AStepWritesTheSerialStepsFields) {
  World w;
  walk_fake::insert(w.store, walking(1));
  const auto jobs = w.jobs();
  const auto plan = pp::compute_one_mover(w.view(), jobs[0]);
  const auto* step = std::get_if<pp::plan::WalkStep>(&plan);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->position.rx, 3);
  EXPECT_EQ(step->position.sub_y.whole(), 1010 - 3 * 256);
  pp::MoveWorld parts{w.store, w.slope_samples, kFrame};
  EXPECT_EQ(pp::apply_pure_movement_batch(parts, jobs, std::vector{plan}).applied, std::vector<std::uint8_t>{1});
  const GameEntity& e = *w.store.get(1);
  EXPECT_EQ(e.position, step->position);
  EXPECT_EQ(e.foot_speed.native_applied_fraction(), 0x3FF0000000000000ull);
  EXPECT_TRUE(walk_of(w.store, 1).animation_moving);
}

TEST(WalkPlan, ArrivalRunsSeriallyWithinSeventeenLeptons) {
  struct Case {
    std::int32_t distance;
    std::string kind;
  };
  for (const Case& c : {Case{16, "Serial"}, Case{17, "WalkStep"}}) {
    World w;
    GameEntity e = walking(1);
    e.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{1000 + c.distance, 1000, 0};
    walk_fake::insert(w.store, std::move(e));
    EXPECT_EQ(kind_name(pp::compute_one_mover(w.view(), w.jobs()[0])), c.kind) << c.distance;
  }
}

TEST(WalkPlan, WithoutASpeedHostAWalkerStepsSerially) {
  World w;
  walk_fake::insert(w.store, walking(1));
  pp::ParallelMoveView view = w.view();
  view.speeds = nullptr;
  EXPECT_EQ(kind_name(pp::compute_one_mover(view, w.jobs()[0])), "Serial");
}

TEST(WalkPlan, APlanWakesItsSleepingMoverAndAGoneMoverCountsAsApplied) {
  World w;
  walk_fake::insert(w.store, walking(1));
  walk_fake::insert(w.store, walking(2));
  const auto jobs = w.jobs();
  const auto plans = pp::compute_movement_batch(w.view(), jobs);
  w.store.sleep_until(1, 500, 0);
  w.store.remove(2);
  pp::MoveWorld parts{w.store, w.slope_samples, kFrame};
  const auto result = pp::apply_pure_movement_batch(parts, jobs, plans);
  EXPECT_EQ(result.applied, (std::vector<std::uint8_t>{1, 1}));
  EXPECT_TRUE(result.serial.empty());
  EXPECT_EQ(w.store.sleep_cell(jobs[0].slot).wake_frame, 0u);
}

TEST(WalkPlan, AWebbedWalkerIsNotReallyMovingAfterItsPlan) {
  World w;
  GameEntity e = walking(1);
  e.infantry.emplace().webbed = true;
  e.seldom->web = kFrame + 5;
  auto& runtime = *e.locomotor->runtime_payload.get_if<WalkRuntime>();
  runtime.moving = true;
  runtime.animation_moving = true;
  walk_fake::insert(w.store, std::move(e));
  const NoOwnerSpeed speeds;
  const auto jobs = w.jobs();
  EXPECT_TRUE(sim::movement::ready_producer::is_really_moving_now(*w.store.get(1), speeds, kFrame));
  const auto plans = pp::compute_movement_batch(w.view(), jobs);
  ASSERT_EQ(kind_name(plans[0]), "WalkWebbed");
  pp::MoveWorld parts{w.store, w.slope_samples, kFrame};
  pp::apply_pure_movement_batch(parts, jobs, plans);
  EXPECT_TRUE(walk_of(w.store, 1).moving);
  EXPECT_FALSE(sim::movement::ready_producer::is_really_moving_now(*w.store.get(1), speeds, kFrame));
}

}  // namespace
