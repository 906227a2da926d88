/*
 * Checks the walk plans of the parallel movement pass against the serial walker. A typical test
 * builds the same small world twice, computes plans for one through a read-only view, applies them
 * and gives the refused movers their serial turn, while the other world is only stepped serially.
 * The two are then compared by saved records and state-hash digests, with cell lists, raw marks,
 * random state or path batch added where the plan touches them. Other tests look at one plan's
 * fields, or change the world between computing and applying to see when a plan is refused. The
 * fake hosts must answer both sides alike, or a comparison says nothing about the plan.
 */
#include "sim/movement/walk_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "map/resolved_terrain/grid.h"
#include "move_plan_support.h"
#include "path_grid_support.h"
#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "sim/game_entity/mission/leaf.h"
#include "sim/game_entity/motion/movement_bridge.h"
#include "sim/game_entity/saved_codec.h"
#include "sim/game_entity/wire.h"
#include "sim/locomotion/movement_tick.h"
#include "sim/locomotion/walk_head.h"
#include "sim/locomotion/walk_host.h"
#include "sim/movement/bump_crush.h"
#include "sim/movement/foot_mark.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/path_batch.h"
#include "sim/movement/ready_producer.h"
#include "sim/pathfinding/core.h"
#include "sim/rng/sim_rng.h"
#include "sim/session/scenario_session.h"
#include "sim/world/simulation.h"
#include "sim/world/world_hash_entity.h"
#include "sim/world_movers/walk_blocking.h"
#include "util/save_codec/json.h"
#include "walk_fake_host.h"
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
using move_plan_support::kind_name;
using move_plan_support::OpenGate;
namespace tick = sim::movement::movement_tick;

// The timers, webs and turns of the cases are placed around this frame. A web until 11 still holds
// in it, a web until 10 is over, and a turn of 5 frames begun at 8 runs until 13.
constexpr std::uint32_t kFrame = 10;
// These are the bits of the double 1.0, so the rules' speed factor leaves the host's speed as it
// is.
constexpr NativeF64Bits kOne = NativeF64Bits::from_bits(0x3FF0000000000000ull);

// Gives each walker the same speed and has no country, modifier or object type to change it. The
// value works out at 10 leptons a frame: a walker at y 1000 stands at 1010 after one step. The
// crossing cases count on that length, so changing it moves their cell edges.
struct FakeSpeed final : SpeedHost {
  std::int32_t speed = 10 * 65536 * 15;
  std::optional<std::array<NativeF32Bits, 3>> country_speed_mults(sim::intern::InternedId) const override {
    return std::nullopt;
  }
  std::int32_t veterancy_speed(const VeterancySpeedInputs&, const GameEntity&) const override { return speed; }
  std::optional<NativeF64Bits> speed_modifier(const GameEntity&) const override { return std::nullopt; }
  const ObjectType* object_type(const GameEntity&) const override { return nullptr; }
};

// Answers zero for the owner's speed, so when is_really_moving_now says yes in the web test, the
// yes comes from the walker's own fields.
struct NoOwnerSpeed final : sim::movement::ready_producer::OwnerSpeedHost {
  std::int32_t owner_current_speed(const GameEntity&) const override { return 0; }
};

// An infantry walker at (1000, 1000) heading for (1000, 1500).
GameEntity walking(std::uint64_t id) {
  // Both coordinates lie in cell 3, at offset 232 (1000 - 3 * 256). The cell ends at 1024, so one
  // step of 10 to y 1010 stays inside it, and the head 500 leptons away is far from arrival.
  GameEntity e = walk_fake::walker(id, LocomotorKind::Walk, {1000, 1000, 0});
  e.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{1000, 1500, 0};
  return e;
}

// The least a plan can be made from: walkers, a speed and an open gate. The view has no terrain,
// path grid, crossing host, entry host or path batch, so a walker that needs one of them is
// expected to come out as Serial.
struct World {
  EntityStore store;
  FakeSpeed speeds;
  OpenGate gate;
  std::uint64_t slope_samples = 0;

  // The view refers to this world's store, gate and speeds, so it must not outlive the world.
  // Tests take a copy and add or clear fields on it to give the plan more or less to work with.
  pp::ParallelMoveView view() const {
    pp::ParallelMoveView v{store, gate, nullptr, map::resolved_terrain::native_cell::SharedCellDummy{}, kFrame};
    v.speeds = &speeds;
    v.rules_speed = kOne;
    return v;
  }
  std::vector<pp::MovementJob> jobs() const {
    std::vector<pp::MovementJob> out;
    // Counts ids up from 1 and stops at the first one missing, so walkers must be inserted with
    // consecutive ids. A walker behind a gap would get no job and its plan would go untested.
    for (std::uint64_t id = 1; store.get(id) != nullptr; ++id) {
      const auto slot = store.focused_slot(id);
      out.push_back({id, slot.index, slot.generation, true, std::nullopt});
    }
    return out;
  }
  // Runs the movement tick alone and drops its outcome. A crossing or a path request that the tick
  // hands back is not carried further, which is fair to the comparison because a refused mover in
  // the pass's world goes through this same call.
  void serial_turn(std::uint64_t id) {
    const tick::SpeedInputs inputs{speeds, kOne};
    tick::begin_movement(store, id, static_cast<std::int32_t>(kFrame), tick::StepContext{}, inputs);
  }
};

// The records and the state-hash digests of every object.
std::vector<std::string> records(const EntityStore& store) {
  // The digests come before the records, and both follow the order of stored_objects, so two
  // stores compare equal only if they hold the same objects in the same order.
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

// Each case changes walker 1 and names the plan it must get, while walker 2 always takes a plain
// step. That shows that one mover's refusal or odd state does not disturb its neighbour in the
// batch.
TEST(WalkPlan, AppliedPlansGiveTheWorldOfTheSerialStep) {
  struct Case {
    std::string name;
    std::function<void(GameEntity&)> change;
    std::string kind;
  };
  // Lets a case change the walk runtime in place. It dereferences the payload without a check, so
  // it may only be given an entity with a Walk locomotor.
  const auto walk = [](GameEntity& e) -> WalkRuntime& { return *e.locomotor->runtime_payload.get_if<WalkRuntime>(); };
  const std::vector<Case> cases = {
      {"stepping infantry", [](GameEntity& e) { e.navigation.path_runtime.path_blocked = true; }, "WalkStep"},
      {"stepping unit",
       [](GameEntity& e) {
         e.category = EntityCategory::Unit;
         e.body_facing.rot_per_frame = 4;
         // The turn began at frame 2 and takes 5 frames, so it was over at frame 7 and the unit
         // may step in frame 10.
         e.body_facing.start_frame = 2;
         e.body_facing.duration_frames = 5;
       },
       "WalkStep"},
      {"unit still turning",
       [](GameEntity& e) {
         e.category = EntityCategory::Unit;
         e.body_facing.rot_per_frame = 4;
         // Begun at frame 8 for 5 frames, this turn lasts until 13. A unit has to finish it first,
         // so its plan is NoOp and not a step.
         e.body_facing.start_frame = 8;
         e.body_facing.duration_frames = 5;
       },
       "NoOp"},
      {"turning infantry steps",
       [](GameEntity& e) {
         // The same unfinished turn as the unit's above, but on an infantry, which steps all the
         // same. The category alone makes the difference.
         e.body_facing.rot_per_frame = 4;
         e.body_facing.start_frame = 8;
         e.body_facing.duration_frames = 5;
       },
       "WalkStep"},
      {"webbed",
       [](GameEntity& e) {
         e.infantry.emplace().webbed = true;
         // One frame past the current one is the shortest web that still holds. Equality is not
         // enough, as the next case shows with a web that ends at the current frame and lets the
         // walker step.
         e.seldom->web = kFrame + 1;
         // A set latch sends a stepping walker down the serial road, as a later case shows. A
         // webbed or an idle walker keeps its plan, so those plans have to leave the latch as the
         // serial tick does.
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
         // The head is 16 leptons away. That counts as arriving although a step is only 10 leptons
         // long, so the distance is what decides, not whether the step would reach the head.
         walk(e).head = DriveCoord{1000, 1016, 0};
       },
       "Serial"},
      {"crosses into the next cell",
       [](GameEntity& e) {
         // From y 1020 the step ends at 1030, past the cell edge at 1024. This view has no
         // crossing host to answer for the new cell, so the mover is left to the serial road; the
         // crossing test below supplies one.
         e.position.put_location({1000, 1020, 0});
       },
       "Serial"},
      {"crosses westward",
       [&](GameEntity& e) {
         // The same edge from the other side: x goes from 1030 to 1020, out of column 4 into
         // column 3.
         e.position.put_location({1030, 1000, 0});
         walk(e).head = DriveCoord{500, 1000, 0};
       },
       "Serial"},
      {"idle with speed",
       [&](GameEntity& e) {
         walk(e).head.reset();
         // The walker has no head but still a full speed fraction, so the records show whether the
         // idle plan deals with the leftover speed as the serial tick does. The case after it
         // starts without any change to speed.
         e.foot_speed.set_speed_fraction(65536);
         e.navigation.path_runtime.scold_latch = 1;
       },
       "WalkIdle"},
      {"idle at rest", [&](GameEntity& e) { walk(e).head.reset(); }, "WalkIdle"},
      {"waits for its path timer",
       [&](GameEntity& e) {
         walk(e).head.reset();
         walk(e).destination = DriveCoord{5000, 5000, 0};
         // Started at frame 5 for 10 frames, the timer runs until 15. At frame 10 the walker has a
         // destination and no head, but may not ask for a path yet, so it only waits.
         e.navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(5, 10);
         e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = 6};
       },
       "WalkWaitTimer"},
      {"waits, not walking",
       [&](GameEntity& e) {
         walk(e).head.reset();
         walk(e).destination = DriveCoord{5000, 5000, 0};
         e.navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(5, 10);
         // Differs from the case before only in the Doing, 4 in place of 6. Both give the same
         // kind of plan, and the record comparison covers what the wait does with either value.
         e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = 4};
       },
       "WalkWaitTimer"},
      {"timer ran out",
       [&](GameEntity& e) {
         walk(e).head.reset();
         // With a destination, no head and no timer started, the walker has to ask for a path.
         // This view has no path batch to put the request into, so the plan is Serial.
         walk(e).destination = DriveCoord{5000, 5000, 0};
       },
       "Serial"},
      {"path direction left",
       [&](GameEntity& e) {
         walk(e).head.reset();
         walk(e).destination = DriveCoord{5000, 5000, 0};
         // One direction is still to be walked, so the walker wants to enter the next cell. That
         // needs the entry host's answer, which this view does not have.
         e.navigation.path_replay.directions = {2, 255};
       },
       "Serial"},
  };
  for (const Case& c : cases) {
    World pass;
    World serial;
    for (World* w : {&pass, &serial}) {
      // The walker is built and changed anew for each world, so both start alike and share nothing
      // that one side could alter under the other.
      GameEntity e = walking(1);
      c.change(e);
      walk_fake::insert(w->store, std::move(e));
      walk_fake::insert(w->store, walking(2));
    }
    const auto jobs = pass.jobs();
    std::vector<pp::MovePlan> plans;
    pp::compute_movement_batch(pass.view(), jobs, plans);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(kind_name(plans[0]), c.kind) << c.name;
    EXPECT_EQ(kind_name(plans[1]), "WalkStep") << c.name;
    pp::MoveWorld parts{pass.store, pass.slope_samples, kFrame};
    const pp::BatchResult result = pp::apply_pure_movement_batch(parts, jobs, plans);
    // Refused movers take their turn after the whole batch, while the serial world goes strictly
    // by id. When walker 1 is refused the two orders differ, and the records agree only because
    // neither walker's turn depends on the other's.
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
  // Cell 3 spans 768 to 1023. The step takes y from 1000 to 1010, which leaves x and y in that
  // cell, with y at offset 242.
  EXPECT_EQ(step->position.rx, 3);
  EXPECT_EQ(step->position.sub_y.whole(), 1010 - 3 * 256);
  pp::MoveWorld parts{w.store, w.slope_samples, kFrame};
  // The vector holds a copy of the plan, so the pointer taken into the local one stays valid and
  // can be compared with the stored position afterwards.
  EXPECT_EQ(pp::apply_pure_movement_batch(parts, jobs, std::vector{plan}).applied, std::vector<std::uint8_t>{1});
  const GameEntity& e = *w.store.get(1);
  EXPECT_EQ(e.position, step->position);
  // The applied speed fraction is the double 1.0, full speed, written by the plan itself because
  // no serial turn runs in this test.
  EXPECT_EQ(e.foot_speed.native_applied_fraction(), 0x3FF0000000000000ull);
  EXPECT_TRUE(walk_of(w.store, 1).animation_moving);
}

// Pins both sides of the arrival limit: at 16 leptons the mover goes to the serial road, at 17 it
// still takes a step in the pass. The head lies due east, so its offset is the whole distance.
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

// Without a speed host the length of the step can't be worked out, so the plan has to hand the
// walker over and not guess or stand still.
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
  std::vector<pp::MovePlan> plans;
  pp::compute_movement_batch(w.view(), jobs, plans);
  // Both changes come after the plans were computed, so they test applying alone: walker 1 now
  // sleeps until frame 500 and walker 2 has left the store.
  w.store.sleep_until(1, 500, 0);
  w.store.remove(2);
  pp::MoveWorld parts{w.store, w.slope_samples, kFrame};
  const auto result = pp::apply_pure_movement_batch(parts, jobs, plans);
  // A mover that is gone counts as applied and stays out of the serial list. Otherwise the caller
  // would give a serial turn to an id the store no longer holds.
  EXPECT_EQ(result.applied, (std::vector<std::uint8_t>{1, 1}));
  EXPECT_TRUE(result.serial.empty());
  // The sleep cell is read by slot. A wake frame of 0 in place of 500 shows that applying the plan
  // ended the sleep.
  EXPECT_EQ(w.store.sleep_cell(jobs[0].slot).wake_frame, 0u);
}

TEST(WalkPlan, AWebbedWalkerIsNotReallyMovingAfterItsPlan) {
  World w;
  GameEntity e = walking(1);
  e.infantry.emplace().webbed = true;
  // The web holds until frame 15, so the walker is still caught in frame 10 and the plan is
  // WalkWebbed.
  e.seldom->web = kFrame + 5;
  auto& runtime = *e.locomotor->runtime_payload.get_if<WalkRuntime>();
  runtime.moving = true;
  runtime.animation_moving = true;
  walk_fake::insert(w.store, std::move(e));
  const NoOwnerSpeed speeds;
  const auto jobs = w.jobs();
  EXPECT_TRUE(sim::movement::ready_producer::is_really_moving_now(*w.store.get(1), speeds, kFrame));
  std::vector<pp::MovePlan> plans;
  pp::compute_movement_batch(w.view(), jobs, plans);
  ASSERT_EQ(kind_name(plans[0]), "WalkWebbed");
  pp::MoveWorld parts{w.store, w.slope_samples, kFrame};
  pp::apply_pure_movement_batch(parts, jobs, plans);
  // The moving flag stays set through the plan, yet the walker no longer counts as really moving.
  // So the plan must change other state that is_really_moving_now reads; clearing this flag would
  // not be the same thing.
  EXPECT_TRUE(walk_of(w.store, 1).moving);
  EXPECT_FALSE(sim::movement::ready_producer::is_really_moving_now(*w.store.get(1), speeds, kFrame));
}

// The answers of a cell crossing's neighbours, the same for the plan and
// for the serial boundary.
struct CrossFacts final : pp::WalkCrossHost, sim::movement::foot_mark::FootMarkHost {
  // The default answers let a crossing be planned. Turning one of the three off makes the plan
  // Serial, and the ground layer answer serves both interfaces, so the plan and the serial marks
  // can't disagree on it.
  bool ground_layer = true;
  bool recalc_clean = true;
  bool discovery_noop = true;
  bool on_ground_layer(const GameEntity&) const override { return ground_layer; }
  bool cell_recalc_clean(std::uint16_t, std::uint16_t) const override { return recalc_clean; }
  bool discovery_is_noop(const GameEntity&, std::uint16_t, std::uint16_t) const override { return discovery_noop; }
  bool on_ground_display_layer(const GameEntity&) const override { return ground_layer; }
  // The serial boundary asks for these effects while marking. They do nothing here, so what
  // remains to compare is the walker's records and the cell lists.
  void discover_at_cell(std::uint64_t, std::uint16_t, std::uint16_t) override {}
  void foot_mark_raw(std::uint64_t, bool) override {}
  void recalc_track_cell(std::uint64_t) override {}
  void release_locomotor_occupation(std::uint64_t) override {}
  void stop_receiving_animation(std::uint64_t) override {}
};

namespace foot_mark = sim::movement::foot_mark;

// The serial boundary's neighbours: the marks, the location and the bridge
// answer as the world gives them.
struct BoundaryHost final : walk_fake::FakeWalkHost {
  foot_mark::MarkWorld& marks;
  const sim::pathfinding::core::PathGrid& cells;
  explicit BoundaryHost(foot_mark::MarkWorld& m, const sim::pathfinding::core::PathGrid& c) : marks(m), cells(c) {}
  void foot_mark_remove_with(std::uint64_t id) override { foot_mark::foot_mark_remove_with(marks, id, false); }
  void foot_set_location(std::uint64_t id, const DriveCoord& at) override {
    marks.store.get_mut(id)->position.put_location({at.x, at.y, at.z});
  }
  std::int32_t resolve_cell_transition_bridge_state(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                                                    bool on_bridge) override {
    // The call carries no id, so the walker whose position is used comes from current. The caller
    // must set current before it runs the boundary, since its starting value 0 names no walker of
    // these tests.
    return sim::movement::movement_bridge::resolve_cell_transition_bridge_state(
        marks.store.get_mut(current)->position, &cells, marks.terrain, x0, y0, x1, y1, on_bridge);
  }
  void techno_mark_after_object(std::uint64_t id) override { foot_mark::techno_mark_after_object(marks, id); }
  void foot_place_down(std::uint64_t id) override { foot_mark::foot_place_down(marks, id, false); }
  // The walker of the boundary being run.
  std::uint64_t current = 0;
};

// An 8 x 8 map whose cell (4, 3) carries a bridge beside the level-4 cell
// (3, 3).
map::resolved_terrain::grid::ResolvedTerrainGrid crossing_map(bool bridge) {
  auto cells = path_grid_support::open_cells(8, 8);
  if (bridge) {
    // The cells lie row by row, so index 3 * 8 + 3 is cell (3, 3) and 3 * 8 + 4 is (4, 3). Raising
    // the first to level 4 lets a walker go straight across onto the deck of the second; without
    // the bridge the map is plain open ground.
    cells[3 * 8 + 3].level = 4;
    cells[3 * 8 + 4].bridge_facts.raw_flags = map::bridge_facts::kStructuralBridgeFlag;
  }
  return map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(8, 8, std::move(cells));
}

// The member order matters: cells is built from terrain, and marks and boundary are wired to the
// members above them. The world must stay where it was made, because boundary holds a reference to
// marks and marks points at terrain, and in a copy those would still lead to the old world.
struct CrossWorld {
  map::resolved_terrain::grid::ResolvedTerrainGrid terrain;
  sim::pathfinding::core::PathGrid cells;
  EntityStore store;
  sim::occupancy::OccupancyGrid occupancy;
  sim::occupancy::RawCellOccupationGrid raw;
  FakeSpeed speeds;
  OpenGate gate;
  CrossFacts facts;
  foot_mark::MarkWorld marks{store, occupancy, &terrain, facts};
  BoundaryHost boundary{marks, cells};
  std::uint64_t slope_samples = 0;

  explicit CrossWorld(bool bridge)
      : terrain(crossing_map(bridge)),
        cells(sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr)) {}

  // Adds to the plain view what a crossing needs: terrain, the path grid for the bridge state, and
  // the crossing host. The cell lists are not part of it; they are handed over only when the plan
  // is applied.
  pp::ParallelMoveView view() const {
    pp::ParallelMoveView v{store, gate, &terrain, terrain.shared_cell_dummy_handle(), kFrame};
    v.speeds = &speeds;
    v.rules_speed = kOne;
    v.path_grid = &cells;
    v.crossing = &facts;
    return v;
  }
  void add(GameEntity e, bool marked) {
    const std::uint64_t id = e.stable_id;
    // The flag is cleared first, so a walker counts as marked only if foot_mark_put marks it. With
    // marked false it stands in no cell list, which is the state the unmarked case needs.
    e.lifecycle.cell_marked = false;
    walk_fake::insert(store, std::move(e));
    if (marked) foot_mark::foot_mark_put(marks, id, false);
  }
  // The tick either finishes the turn itself or reports a boundary crossing with the position
  // reached. Only in the second case does the walk boundary run, with the real marking code behind
  // the host, to move the walker over to the new cell.
  void serial_turn(std::uint64_t id) {
    const tick::SpeedInputs inputs{speeds, kOne};
    const tick::StepContext context{&terrain, &cells, false};
    const auto outcome = tick::begin_movement(store, id, static_cast<std::int32_t>(kFrame), context, inputs);
    if (!outcome.boundary_crossing) return;
    sim::locomotion::walk_world::WalkWorld walk{
        store, occupancy, raw, &terrain, &cells, boundary, static_cast<std::int32_t>(kFrame)};
    boundary.current = id;
    sim::locomotion::walk_host::run_walk_boundary(walk, id, outcome.boundary_crossing->position);
  }
  // Lists the cells row by row and the occupants in their stored order, so a different order
  // inside one cell shows up as a difference too. A missing spot prints as -1 and a missing slot
  // is spelled out.
  std::vector<std::string> cell_lists() const {
    std::vector<std::string> out;
    for (std::uint16_t y = 0; y < 8; ++y) {
      for (std::uint16_t x = 0; x < 8; ++x) {
        const auto* cell = occupancy.get(x, y);
        if (cell == nullptr) continue;
        for (const auto& o : cell->occupants()) {
          out.push_back(fmt::format("{},{}: {} layer {} spot {}{}", x, y, o.entity_id, static_cast<int>(o.layer),
                                    o.spot ? static_cast<int>(*o.spot) : -1, o.slot ? "" : " no slot"));
        }
      }
    }
    return out;
  }
};

// An infantry 6 leptons short of the east edge of cell (3, 3), heading for
// the centre of cell (4, 3); its step of 10 leptons crosses.
GameEntity crossing(std::uint64_t id) {
  // The step takes x from 1018 to 1028, which is column 4 at offset 4, while y stays at 868 in row
  // 3. Cases that need another edge overwrite the position and the head.
  GameEntity e = walk_fake::walker(id, LocomotorKind::Walk, {3 * 256 + 250, 3 * 256 + 100, 0});
  e.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{4 * 256 + 128, 3 * 256 + 100, 0};
  return e;
}

TEST(WalkPlan, CrossingsGiveTheWorldOfTheSerialBoundary) {
  struct Case {
    std::string name;
    std::function<void(CrossWorld&, GameEntity&)> change;
    std::string kind;
    // The last two fields may be left out of a row. A single trailing true asks for the bridge
    // map, and the pair false, false keeps the plain map but leaves the walker unmarked.
    bool bridge = false;
    bool marked = true;
  };
  const std::vector<Case> cases = {
      {"eastward", [](CrossWorld&, GameEntity&) {}, "WalkCrossCell"},
      {"southward into spot 3",
       [](CrossWorld&, GameEntity& e) {
         // Here y crosses from 1018 to 1028, out of row 3 into row 4. The head's offsets 60 and
         // 200 are those that the admission cases further down call spot 3.
         e.position.put_location({3 * 256 + 60, 3 * 256 + 250, 0});
         e.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{3 * 256 + 60, 4 * 256 + 200, 0};
       },
       "WalkCrossCell"},
      {"onto a bridge deck", [](CrossWorld&, GameEntity&) {}, "WalkCrossCell", true},
      {"off the bridge deck",
       [](CrossWorld&, GameEntity& e) {
         e.position.put_location({4 * 256 + 6, 3 * 256 + 100, 0});
         // The bridge flag and the locomotor's layer are set together, and before add marks the
         // walker, so it starts out consistently on the deck. The step then goes from x 1030 to
         // 1020, back onto the level-4 cell.
         e.on_bridge.value = true;
         e.locomotor->layer = sim::movement::locomotor::MovementLayer::Bridge;
         e.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{3 * 256 + 128, 3 * 256 + 100, 0};
       },
       "WalkCrossCell", true},
      {"a unit", [](CrossWorld&, GameEntity& e) { e.category = EntityCategory::Unit; }, "Serial"},
      {"not marked in its cell", [](CrossWorld&, GameEntity&) {}, "Serial", false, false},
      {"tethered", [](CrossWorld&, GameEntity& e) { e.seldom->tether.partner = 7; }, "Serial"},
      {"off the ground layer", [](CrossWorld& w, GameEntity&) { w.facts.ground_layer = false; }, "Serial"},
      {"cell recalculation not clean", [](CrossWorld& w, GameEntity&) { w.facts.recalc_clean = false; }, "Serial"},
      {"discovers", [](CrossWorld& w, GameEntity&) { w.facts.discovery_noop = false; }, "Serial"},
      {"leaves the map",
       [](CrossWorld&, GameEntity& e) {
         // The map is 8 cells wide and ends at x 2048. The step from 2042 to 2052 would enter
         // column 8, which does not exist, so no crossing can be planned.
         e.position.put_location({7 * 256 + 250, 3 * 256 + 100, 0});
         e.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{8 * 256 + 128, 3 * 256 + 100, 0};
       },
       "Serial"},
  };
  for (const Case& c : cases) {
    CrossWorld pass(c.bridge);
    CrossWorld serial(c.bridge);
    for (CrossWorld* w : {&pass, &serial}) {
      GameEntity e = crossing(1);
      // The change gets the world as well as the walker, since some cases alter the host's
      // answers. It is made to both worlds and before the walker is added, so the marks fit the
      // changed position.
      c.change(*w, e);
      w->add(std::move(e), c.marked);
      GameEntity second = crossing(2);
      // The second walker goes from x 356 to 366 inside cell (1, 1), away from the crossing. It
      // must get a plain step in each case, whatever becomes of the first.
      second.position.put_location({1 * 256 + 100, 1 * 256 + 100, 0});
      second.locomotor->runtime_payload.get_if<WalkRuntime>()->head = DriveCoord{1 * 256 + 200, 1 * 256 + 100, 0};
      w->add(std::move(second), true);
    }
    std::vector<pp::MovementJob> jobs;
    for (const std::uint64_t id : {1u, 2u}) {
      const auto slot = pass.store.focused_slot(id);
      jobs.push_back({id, slot.index, slot.generation, true, std::nullopt});
    }
    std::vector<pp::MovePlan> plans;
    pp::compute_movement_batch(pass.view(), jobs, plans);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(kind_name(plans[0]), c.kind) << c.name;
    EXPECT_EQ(kind_name(plans[1]), "WalkStep") << c.name;
    // The occupancy grid is passed along because a crossing moves the walker from one cell list to
    // another. Without it the plan is refused, as a later test shows.
    pp::MoveWorld parts{pass.store, pass.slope_samples, kFrame, &pass.occupancy};
    const pp::BatchResult result = pp::apply_pure_movement_batch(parts, jobs, plans);
    for (const std::size_t i : result.serial) pass.serial_turn(jobs[i].id);
    for (const auto& job : jobs) serial.serial_turn(job.id);
    EXPECT_EQ(records(pass.store), records(serial.store)) << c.name;
    EXPECT_EQ(pass.cell_lists(), serial.cell_lists()) << c.name;
  }
}

TEST(WalkPlan, ACrossingOntoABridgeDeckTakesTheDeckLayer) {
  CrossWorld w(true);
  w.add(crossing(1), true);
  const auto slot = w.store.focused_slot(1);
  const std::vector<pp::MovementJob> jobs{{1, slot.index, slot.generation, true, std::nullopt}};
  std::vector<pp::MovePlan> plans;
  pp::compute_movement_batch(w.view(), jobs, plans);
  const auto* cross = std::get_if<pp::plan::WalkCrossCell>(&plans[0]);
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->bridge_code, sim::movement::movement_bridge::kOntoDeck);
  // The old layer 0 is the ground and the new layer 1 the bridge. The plan already settles the
  // change of layer, so applying it needs no second look at the bridge.
  EXPECT_EQ(std::tuple(cross->old_layer, cross->new_layer, cross->new_x, cross->new_y), std::tuple(0, 1, 4, 3));
  pp::MoveWorld parts{w.store, w.slope_samples, kFrame, &w.occupancy};
  EXPECT_EQ(pp::apply_pure_movement_batch(parts, jobs, plans).applied, std::vector<std::uint8_t>{1});
  const GameEntity& e = *w.store.get(1);
  EXPECT_TRUE(e.on_bridge.value);
  EXPECT_EQ(e.locomotor->layer, sim::movement::locomotor::MovementLayer::Bridge);
  // The deck is reached at four levels of 104 leptons, 416, although the walker's own z started at
  // 0.
  EXPECT_EQ(e.position.exact_z_leptons, 4 * 104);
  // One line in the whole map means that the walker was also taken out of the list of cell (3, 3),
  // not just added to (4, 3).
  EXPECT_EQ(w.cell_lists(), std::vector<std::string>{"4,3: 1 layer 1 spot 0"});
}

TEST(WalkPlan, ACrossingWithoutTheCellListsIsRefused) {
  CrossWorld w(false);
  w.add(crossing(1), true);
  const auto slot = w.store.focused_slot(1);
  const std::vector<pp::MovementJob> jobs{{1, slot.index, slot.generation, true, std::nullopt}};
  std::vector<pp::MovePlan> plans;
  pp::compute_movement_batch(w.view(), jobs, plans);
  ASSERT_EQ(kind_name(plans[0]), "WalkCrossCell");
  // These parts lack the occupancy grid. The plan itself is sound, so the refusal comes only when
  // it is applied, and it must come before the walker is touched: its column stays 3.
  pp::MoveWorld parts{w.store, w.slope_samples, kFrame};
  EXPECT_EQ(pp::apply_pure_movement_batch(parts, jobs, plans).serial, std::vector<std::size_t>{0});
  EXPECT_EQ(w.store.get(1)->position.rx, 3);
}

// The entry answers of an admission, the same for the plan and the serial
// walker.
struct EntryFacts final : pp::WalkEntryHost {
  // Code 0 lets the walker in and 2 tells it to wait. An empty answer means that none can be given
  // here, and the plan then falls back to Serial.
  std::optional<std::uint8_t> code = 0;
  bool crate = false;
  std::optional<std::uint8_t> foot_entry_code(const GameEntity&, map::cell_grid::NativeCellIdentity,
                                              std::uint8_t) const override {
    return code;
  }
  bool crate_pickup_due(const GameEntity&, std::uint16_t, std::uint16_t) const override { return crate; }
};

// Used only by the serial spot placement. Nobody is allied or invulnerable and no gate is open, so
// these answers give no occupant special treatment.
struct NoCrush final : sim::movement::bump_crush::CrushHost {
  bool is_allied(sim::intern::InternedId, sim::intern::InternedId) const override { return false; }
  bool invulnerable(const GameEntity&, std::int32_t) const override { return false; }
  bool is_open_gate(std::uint64_t) const override { return false; }
};

// The serial walker's admission neighbours: the spot placement draws from
// the world's generator.
struct AdmissionHost final : walk_fake::FakeWalkHost {
  sim::movement::bump_crush::PlacementWorld placement;
  explicit AdmissionHost(sim::movement::bump_crush::PlacementWorld p) : placement(p) {}
  std::optional<std::uint8_t> place_infantry_in_native_cell(sim::occupancy::RawCell cell,
                                                            sim::movement::locomotor::MovementLayer layer,
                                                            const DriveCoord& preferred, bool force) override {
    const auto placed = sim::movement::bump_crush::place_infantry_in_native_cell(
        placement, cell, layer == sim::movement::locomotor::MovementLayer::Bridge, preferred.x, preferred.y, force);
    return placed.found ? std::optional(placed.spot) : std::nullopt;
  }
};

// The host is built on raw, occupancy, crush and rng, so it is declared after them. Both worlds of
// a comparison seed the generator with 11, which makes equal states at the end mean that both drew
// the same numbers.
struct AdmitWorld {
  map::resolved_terrain::grid::ResolvedTerrainGrid terrain = crossing_map(false);
  sim::pathfinding::core::PathGrid cells =
      sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(terrain, nullptr);
  EntityStore store;
  sim::occupancy::OccupancyGrid occupancy;
  sim::occupancy::RawCellOccupationGrid raw;
  sim::rng::SimRng rng{11};
  FakeSpeed speeds;
  OpenGate gate;
  EntryFacts entry;
  NoCrush crush;
  AdmissionHost host{{raw, occupancy, crush, rng}};
  std::uint64_t slope_samples = 0;

  pp::ParallelMoveView view() const {
    pp::ParallelMoveView v{store, gate, &terrain, terrain.shared_cell_dummy_handle(), kFrame};
    v.speeds = &speeds;
    v.rules_speed = kOne;
    v.path_grid = &cells;
    v.raw = &raw;
    v.entry = &entry;
    return v;
  }
  // Applying an admission needs the raw marks, the terrain and the path grid besides the cell
  // lists. The parts refer to this world, so what is applied shows up in it directly.
  pp::MoveWorld parts() {
    pp::MoveWorld w{store, slope_samples, kFrame, &occupancy};
    w.raw = &raw;
    w.terrain = &terrain;
    w.path_grid = &cells;
    return w;
  }
  // A walker marked at its point, walking its path's first direction.
  void add(GameEntity e) {
    // The mark is written from the walker's owner and current point, so it has to happen before
    // the entity is moved into the store.
    sim::locomotion::walk_head::raw_at(raw, e.owner, sim::locomotion::walk_head::current_point(e), true, &terrain,
                                       &cells);
    walk_fake::insert(store, std::move(e));
  }
  // The serial walker: its movement tick, then a code-0 admission as the
  // walk road answers it, and the step toward the admitted head.
  void serial_turn(std::uint64_t id) {
    const tick::SpeedInputs inputs{speeds, kOne};
    const tick::StepContext context{&terrain, &cells, false};
    auto outcome = tick::begin_movement(store, id, static_cast<std::int32_t>(kFrame), context, inputs);
    if (!outcome.deferred_plan) return;
    const GameEntity& e = *store.get(id);
    const auto& path = e.navigation.path_replay;
    if (tick::path_used_up(path) || entry.code != std::optional<std::uint8_t>(0)) return;
    // Turns the direction at the cursor into a cell offset; 2 is east and 0 is north, as the cases
    // use them. The target keeps the walker's place within its cell: from x 968 with direction 2
    // it becomes 1224, offset 200 in column 4.
    const auto [dx, dy] = sim::components::FootPathQueue::kDirectionOffsets[path.directions[path.cursor]];
    const DriveCoord here = sim::locomotion::walk_head::current_point(e);
    sim::locomotion::walk_world::WalkWorld walk{
        store, occupancy, raw, &terrain, &cells, host, static_cast<std::int32_t>(kFrame)};
    const auto found = sim::locomotion::walk_head::walk_find_sub_cell_dest(
        walk, id, DriveCoord{here.x + dx * 256, here.y + dy * 256, here.z});
    ASSERT_TRUE(found.has_value());
    GameEntity& w = *store.get_mut(id);
    if (*found) {
      sim::locomotion::walk_head::finish_fresh_head(w, static_cast<std::int32_t>(kFrame));
      // The plan is copied out first, because it lives in the outcome that is cleared and then
      // passed on. The step toward the new head is taken in this same turn, as the pass does with
      // one plan.
      const tick::WalkPlan plan = outcome.deferred_plan->plan;
      outcome.deferred_plan.reset();
      tick::advance_ordinary_mover(store, id, context, static_cast<std::int32_t>(kFrame), inputs, outcome, plan);
    } else {
      // No free spot was found: the walker stops and keeps no head, so that a later turn starts
      // from a clean state.
      w.foot_speed.set_speed_fraction(0);
      w.locomotor->runtime_payload.get_if<WalkRuntime>()->head.reset();
    }
  }
  // Lists only cells with a bit set and leaves the owner out, so a mark with the right bits and
  // another owner would not show up here.
  std::vector<std::string> marks() const {
    std::vector<std::string> out;
    for (std::uint16_t y = 0; y < 8; ++y) {
      for (std::uint16_t x = 0; x < 8; ++x) {
        for (const auto layer :
             {sim::movement::locomotor::MovementLayer::Ground, sim::movement::locomotor::MovementLayer::Bridge}) {
          const auto o = raw.occupant_at(sim::occupancy::RawCell::at(x, y), layer);
          if (o.bits != 0) out.push_back(fmt::format("{},{},{}: {:#x}", x, y, static_cast<int>(layer), o.bits));
        }
      }
    }
    return out;
  }
};

// An infantry in cell (3, 3) at the offsets, with a destination and the
// path direction left at its cursor.
GameEntity admitted(std::uint64_t id, std::int32_t cx, std::int32_t cy, std::int32_t ox, std::int32_t oy,
                    std::uint8_t direction) {
  GameEntity e = walk_fake::walker(id, LocomotorKind::Walk, {cx * 256 + ox, cy * 256 + oy, 0});
  // Set by hand, because add writes only the raw mark and does not go through foot_mark_put as the
  // crossing tests do.
  e.lifecycle.cell_marked = true;
  // The destination lies in cell (7, 7), away from each cell the cases start in, so the walker
  // still has to walk its path's direction.
  e.locomotor->runtime_payload.get_if<WalkRuntime>()->destination = DriveCoord{7 * 256, 7 * 256, 0};
  e.navigation.path_replay.directions = {direction, 255};
  return e;
}

TEST(WalkPlan, AdmissionsGiveTheWorldOfTheSerialWalker) {
  using sim::movement::locomotor::MovementLayer;
  using sim::occupancy::RawCell;
  struct Case {
    std::string name;
    std::function<void(AdmitWorld&, GameEntity&, GameEntity&)> change;
    std::string first;
    std::string second;
  };
  // Writes marks of the walkers' own house on the ground layer. Bits 0x04, 0x08 and 0x10 stand for
  // one infantry spot each, so 0x1C leaves none free, while 0x20 stands for a vehicle and 0x40 for
  // a structure.
  const auto mark = [](AdmitWorld& w, std::uint16_t x, std::uint16_t y, std::uint8_t bits) {
    w.raw.write_occupant(RawCell::at(x, y), MovementLayer::Ground, bits, walk_fake::kOwner, true);
  };
  // The second walker, in cell (1, 1), is admitted east into (2, 1) at spot 3.
  const std::vector<Case> cases = {
      {"a corner spot", [](AdmitWorld&, GameEntity&, GameEntity&) {}, "WalkFreshHead", "WalkFreshHead"},
      {"its spot taken, the next one", [&](AdmitWorld& w, GameEntity&, GameEntity&) { mark(w, 4, 3, 0x04); },
       "WalkFreshHead", "WalkFreshHead"},
      {"every spot taken", [&](AdmitWorld& w, GameEntity&, GameEntity&) { mark(w, 4, 3, 0x1C); }, "Serial",
       "WalkFreshHead"},
      {"a centre spot draws",
       [](AdmitWorld&, GameEntity& e, GameEntity&) {
         // From the centre of its cell the walker asks for a centre spot, which the placement
         // settles with a random draw. The plan's view has no generator, so the choice must be
         // left to the serial turn.
         e.position.put_location({3 * 256 + 128, 3 * 256 + 128, 0});
       },
       "Serial", "WalkFreshHead"},
      {"a vehicle in the cell", [&](AdmitWorld& w, GameEntity&, GameEntity&) { mark(w, 4, 3, 0x20); }, "Serial",
       "WalkFreshHead"},
      {"a structure in the cell", [&](AdmitWorld& w, GameEntity&, GameEntity&) { mark(w, 4, 3, 0x40); }, "Serial",
       "WalkFreshHead"},
      {"the cell must be waited for", [](AdmitWorld& w, GameEntity&, GameEntity&) { w.entry.code = 2; }, "Serial",
       "Serial"},
      {"the answer gathered facts", [](AdmitWorld& w, GameEntity&, GameEntity&) { w.entry.code.reset(); }, "Serial",
       "Serial"},
      {"a crate there", [](AdmitWorld& w, GameEntity&, GameEntity&) { w.entry.crate = true; }, "Serial", "Serial"},
      // The serial walker sets no bridge-transition mark, so neither does the plan.
      {"onto a bridge cell",
       [](AdmitWorld& w, GameEntity&, GameEntity&) {
         // The path grid is derived from the terrain, so both are replaced together. Assigning to
         // the members keeps their addresses, and the view taken later sees the bridge map.
         w.terrain = crossing_map(true);
         w.cells = sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(w.terrain, nullptr);
       },
       "WalkFreshHead", "WalkFreshHead"},
      {"entering", [](AdmitWorld&, GameEntity& e, GameEntity&) { e.mission.current = 7; }, "Serial", "WalkFreshHead"},
      {"a slave", [](AdmitWorld&, GameEntity& e, GameEntity&) { e.seldom->slave.write().owner = 9; }, "Serial",
       "WalkFreshHead"},
      {"a unit", [](AdmitWorld&, GameEntity& e, GameEntity&) { e.category = EntityCategory::Unit; }, "Serial",
       "WalkFreshHead"},
      {"off the map",
       [](AdmitWorld&, GameEntity& e, GameEntity&) {
         // The walker stands in column 7, the last one, and its direction leads east to column 8,
         // outside the map.
         e.position.put_location({7 * 256 + 200, 3 * 256 + 60, 0});
       },
       "Serial", "WalkFreshHead"},
      {"a stop direction", [](AdmitWorld&, GameEntity& e, GameEntity&) { e.navigation.path_replay.directions = {8}; },
       "Serial", "WalkFreshHead"},
      {"both for one spot: the later runs serially",
       [](AdmitWorld&, GameEntity&, GameEntity& second) { second = admitted(2, 4, 4, 200, 60, 0); }, "WalkFreshHead",
       "WalkFreshHead"},
      {"both into one cell at different spots",
       [](AdmitWorld&, GameEntity&, GameEntity& second) { second = admitted(2, 4, 4, 60, 200, 0); }, "WalkFreshHead",
       "WalkFreshHead"},
  };
  for (const Case& c : cases) {
    AdmitWorld pass;
    AdmitWorld serial;
    for (AdmitWorld* w : {&pass, &serial}) {
      GameEntity first = admitted(1, 3, 3, 200, 60, 2);
      GameEntity second = admitted(2, 1, 1, 60, 200, 2);
      // The change is made before add, so the raw marks are written for the final position. Some
      // cases even replace the second walker: starting in (4, 4) and going north, it heads for
      // cell (4, 3) just as the first does.
      c.change(*w, first, second);
      w->add(std::move(first));
      w->add(std::move(second));
    }
    std::vector<pp::MovementJob> jobs;
    for (const std::uint64_t id : {1u, 2u}) {
      const auto slot = pass.store.focused_slot(id);
      jobs.push_back({id, slot.index, slot.generation, true, std::nullopt});
    }
    std::vector<pp::MovePlan> plans;
    pp::compute_movement_batch(pass.view(), jobs, plans);
    ASSERT_EQ(plans.size(), 2u);
    // These are the kinds as computed, not as applied. When both walkers want one spot, each is
    // planned against the same untouched world and gets WalkFreshHead; the clash is found only
    // when the plans are applied in order.
    EXPECT_EQ(kind_name(plans[0]), c.first) << c.name;
    EXPECT_EQ(kind_name(plans[1]), c.second) << c.name;
    pp::MoveWorld parts = pass.parts();
    const pp::BatchResult result = pp::apply_pure_movement_batch(parts, jobs, plans);
    // When both walkers want one spot, the refused one is the later, so running it after the batch
    // keeps the serial order. In the cases where the first is refused and the second applied,
    // their target cells (4, 3) and (2, 1) are far enough apart for the order not to matter.
    for (const std::size_t i : result.serial) pass.serial_turn(jobs[i].id);
    for (const auto& job : jobs) serial.serial_turn(job.id);
    EXPECT_EQ(records(pass.store), records(serial.store)) << c.name;
    EXPECT_EQ(pass.marks(), serial.marks()) << c.name;
    // Catches a plan that uses up or skips a random draw, which could leave this frame's world
    // equal and change later ones.
    EXPECT_TRUE(pass.rng.same_state_as(serial.rng)) << c.name;
  }
}

// Covers the time between computing a plan and applying it. The walker is planned into cell (4, 3)
// on an untouched map, then something happens there, and the plan may go through only if its
// result would still hold.
TEST(WalkPlan, AnAdmissionIsRefusedWhenItsCellIsClaimedOrTakenMeanwhile) {
  using sim::movement::locomotor::MovementLayer;
  struct Case {
    std::string name;
    std::function<void(AdmitWorld&, pp::ClaimedCells&)> meanwhile;
    bool applied;
  };
  const std::vector<Case> cases = {
      {"untouched", [](AdmitWorld&, pp::ClaimedCells&) {}, true},
      {"claimed", [](AdmitWorld&, pp::ClaimedCells& claimed) { claimed.claim(4, 3); }, false},
      {"another cell claimed", [](AdmitWorld&, pp::ClaimedCells& claimed) { claimed.claim(3, 4); }, true},
      {"its spot taken",
       [](AdmitWorld& w, pp::ClaimedCells&) {
         // Bit 0x04 is the very spot that the plan chose, so the plan no longer fits.
         w.raw.write_occupant(sim::occupancy::RawCell::at(4, 3), MovementLayer::Ground, 0x04, walk_fake::kOwner, true);
       },
       false},
      {"another spot taken by its house",
       [](AdmitWorld& w, pp::ClaimedCells&) {
         w.raw.write_occupant(sim::occupancy::RawCell::at(4, 3), MovementLayer::Ground, 0x10, walk_fake::kOwner, true);
       },
       true},
      {"another spot taken by another house",
       [](AdmitWorld& w, pp::ClaimedCells&) {
         // The same bit as in the case before, a spot the plan does not need, but under another
         // owner. So the owner of the marks is what turns the plan down here, not a lack of room.
         w.raw.write_occupant(sim::occupancy::RawCell::at(4, 3), MovementLayer::Ground, 0x10,
                              sim::intern::InternedId{8}, true);
       },
       false},
      {"a vehicle arrived",
       [](AdmitWorld& w, pp::ClaimedCells&) {
         w.raw.write_occupant(sim::occupancy::RawCell::at(4, 3), MovementLayer::Ground, 0x20, walk_fake::kOwner, true);
       },
       false},
  };
  for (const Case& c : cases) {
    AdmitWorld w;
    w.add(admitted(1, 3, 3, 200, 60, 2));
    const auto slot = w.store.focused_slot(1);
    const pp::MovementJob job{1, slot.index, slot.generation, true, std::nullopt};
    const pp::MovePlan plan = pp::compute_one_mover(w.view(), job);
    ASSERT_EQ(kind_name(plan), "WalkFreshHead") << c.name;
    pp::ClaimedCells claimed;
    c.meanwhile(w, claimed);
    pp::MoveWorld parts = w.parts();
    // The return value says whether the plan was applied. On a refusal nothing may be half done,
    // so the walker must still be without a head and ready for its serial turn.
    EXPECT_EQ(pp::apply_pure_one(parts, claimed, job, plan), c.applied) << c.name;
    EXPECT_EQ(walk_of(w.store, 1).head.has_value(), c.applied) << c.name;
  }
}

struct FakeBatchHost final : sim::movement::path_batch::PathBatchHost {
  // The one answer the cases vary. It holds for the whole side, so both walkers become Serial when
  // it is set. The host offers no search key and builds no search, so no path is worked out
  // through it.
  bool own_cell = false;
  bool heads_for_own_cell(std::uint64_t, std::uint8_t) const override { return own_cell; }
  std::optional<sim::movement::path_batch::FootSearchKey> foot_search_key(std::uint64_t) const override {
    return std::nullopt;
  }
  std::optional<sim::movement::path_batch::BatchedSearch> batched_search(
      std::uint64_t, const sim::movement::path_batch::WaitingRequest&, std::uint64_t) const override {
    return std::nullopt;
  }
  void start_blocked_timer(std::uint64_t) override {}
};

// The requester's Doing, read and written in the store.
struct StoreDeferral final : sim::movement::foot_path::FootDeferralWorld {
  EntityStore& store;
  explicit StoreDeferral(EntityStore& s) : store(s) {}
  bool exists(std::uint64_t id) const override { return store.get(id) != nullptr; }
  // Gives nothing for a missing walker, another category or another kind of leaf. set_doing checks
  // none of this: it dereferences the entity, and std::get throws on another leaf, so it may only
  // follow an answer from here.
  std::optional<std::int8_t> infantry_doing(std::uint64_t id) const override {
    const GameEntity* e = store.get(id);
    const auto* leaf = e != nullptr && e->category == EntityCategory::Infantry
                           ? std::get_if<sim::mission::leaf::InfantryMissionLeaf>(&e->mission_leaf)
                           : nullptr;
    return leaf != nullptr ? std::optional(static_cast<std::int8_t>(leaf->doing)) : std::nullopt;
  }
  void set_doing(std::uint64_t id, std::int8_t doing) override {
    std::get<sim::mission::leaf::InfantryMissionLeaf>(store.get_mut(id)->mission_leaf).doing = doing;
  }
};

TEST(WalkPlan, DeferredPathSearchesGiveTheWorldOfTheSerialWalker) {
  namespace batch = sim::movement::path_batch;
  struct Case {
    std::string name;
    std::function<void(std::optional<batch::PathBatch>&, FakeBatchHost&, GameEntity&)> change;
    std::string kind;
    // The second walker asks for its path as the first would unchanged.
    std::string second = "WalkDeferPath";
  };
  const std::vector<Case> cases = {
      {"deferred, its walking Doing dropped", [](auto&, auto&, GameEntity&) {}, "WalkDeferPath"},
      {"deferred, not walking",
       [](auto&, auto&, GameEntity& e) { e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = 4}; },
       "WalkDeferPath"},
      {"a remembered recursion",
       [](std::optional<batch::PathBatch>& b, auto&, GameEntity&) {
         // The batch's maps are keyed by walker id, so this entry concerns walker 1 alone and
         // walker 2 still defers as usual.
         b->left_out_recursions[1] = batch::RetryRecursion{};
       },
       "WalkDeferPath"},
      {"a ready answer is taken serially",
       [](std::optional<batch::PathBatch>& b, auto&, GameEntity&) { b->ready[1] = batch::ReadySlot{}; }, "Serial"},
      {"heads for its own cell", [](auto&, FakeBatchHost& host, GameEntity&) { host.own_cell = true; }, "Serial",
       "Serial"},
      {"no path batch", [](std::optional<batch::PathBatch>& b, auto&, GameEntity&) { b.reset(); }, "Serial", "Serial"},
  };
  // Each side owns its batch and host, because deferring a search writes into the batch. With a
  // shared one, the second run would meet the first one's request.
  struct Side {
    World world;
    std::optional<batch::PathBatch> paths = batch::PathBatch{};
    FakeBatchHost host;
  };
  for (const Case& c : cases) {
    Side pass;
    Side serial;
    for (Side* side : {&pass, &serial}) {
      for (const std::uint64_t id : {1u, 2u}) {
        GameEntity e = walking(id);
        auto& walk = *e.locomotor->runtime_payload.get_if<WalkRuntime>();
        walk.head.reset();
        walk.destination = DriveCoord{5000, 5000, 0};
        e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = 3};
        // Only walker 1 is changed, but the batch and the host belong to the whole side. That is
        // why a missing batch or an own-cell answer also alters what walker 2 is expected to get.
        if (id == 1) c.change(side->paths, side->host, e);
        walk_fake::insert(side->world.store, std::move(e));
      }
    }
    const auto serial_turn = [](Side& side, std::uint64_t id) {
      const tick::SpeedInputs inputs{side.world.speeds, kOne};
      const auto outcome =
          tick::begin_movement(side.world.store, id, static_cast<std::int32_t>(kFrame), tick::StepContext{}, inputs);
      // No request means that the tick settled the turn. Otherwise the request goes through the
      // real deferral code, which writes to the side's batch and, through the store, to the
      // walker's Doing.
      if (!outcome.path_request) return;
      StoreDeferral deferral(side.world.store);
      bool request_flag = true;
      ASSERT_TRUE(sim::movement::foot_path::foot_path_request_runs(side.paths ? &*side.paths : nullptr, &side.host,
                                                                   deferral, id, request_flag));
    };
    const auto jobs = pass.world.jobs();
    pp::ParallelMoveView view = pass.world.view();
    // The batch is handed over twice: the view reads it to see whether a search can be deferred,
    // and the parts below need it to enter the request when the plan is applied. An empty optional
    // becomes a null pointer in both.
    view.path_batch = pass.paths ? &*pass.paths : nullptr;
    view.path_host = &pass.host;
    std::vector<pp::MovePlan> plans;
    pp::compute_movement_batch(view, jobs, plans);
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(kind_name(plans[0]), c.kind) << c.name;
    EXPECT_EQ(kind_name(plans[1]), c.second) << c.name;
    pp::MoveWorld parts{pass.world.store, pass.world.slope_samples, kFrame};
    parts.path_batch = pass.paths ? &*pass.paths : nullptr;
    const pp::BatchResult result = pp::apply_pure_movement_batch(parts, jobs, plans);
    for (const std::size_t i : result.serial) serial_turn(pass, jobs[i].id);
    for (const auto& job : jobs) serial_turn(serial, job.id);
    EXPECT_EQ(records(pass.world.store), records(serial.world.store)) << c.name;
    ASSERT_EQ(pass.paths.has_value(), serial.paths.has_value());
    // Without a batch there is nothing more to compare, and the checks below would dereference an
    // empty optional.
    if (!pass.paths) continue;
    const auto text = [](const batch::PathBatch& b) { return *util::save_codec::to_json_text(b); };
    EXPECT_EQ(text(*pass.paths), text(*serial.paths)) << c.name;
    // The claim on a ready answer is compared on its own besides the saved text. The contains
    // check comes first because at throws for a missing id.
    EXPECT_EQ(pass.paths->ready.contains(1) && pass.paths->ready.at(1).claimed,
              serial.paths->ready.contains(1) && serial.paths->ready.at(1).claimed)
        << c.name;
  }
}

}  // namespace

namespace {

// The serial delay's services; a wait while the movement timer runs asks
// for none of them.
class TimedWaitServices final : public sim::world::walk_blocking::WalkBlockingServices {
 public:
  using Simulation = sim::world::Simulation;
  using FrameInputs = sim::world::frame_inputs::FrameInputs;
  bool defer_path_search(Simulation&, std::uint64_t, const sim::movement::path_batch::WaitingRequest&) override {
    // Deferring and searching are the two things a timed wait must not do, so either call fails
    // the test. The ready urgency may be asked for and finds nothing.
    ADD_FAILURE() << "defer";
    return false;
  }
  std::optional<std::int8_t> ready_code2_urgency(const Simulation&, std::uint64_t) override { return std::nullopt; }
  util::Result<bool> foot_find_path(Simulation&, FrameInputs&,
                                    const sim::world::walk_blocking::WalkFindPath&) override {
    ADD_FAILURE() << "search";
    return false;
  }
  util::Result<bool> foot_path_zone_precheck(Simulation&, std::uint64_t, const DriveCoord&) override { return true; }
  util::Result<void> walk_failed_path_receiver(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  util::Result<void> walk_short_path_receiver(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  // A reference has to be returned and the test owns no such object, so a call ends the program
  // instead of giving back something unusable.
  sim::movement::track_path::NullDestinationHost& null_destination() override { std::abort(); }
  void foot_mark_remove_with(Simulation&, std::uint64_t, bool) override {}
  void foot_mark_put(Simulation&, std::uint64_t) override {}
  void foot_set_location(Simulation&, std::uint64_t, const DriveCoord&) override {}
  const sim::pathfinding::core::PathGrid* bridges(const Simulation&) override { return nullptr; }
  util::Result<bool> walk_find_sub_cell_dest(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  util::Result<void> finish_walk_navigation(Simulation&, FrameInputs&, std::uint64_t) override { return {}; }
  void mech_crush_ahead(Simulation&, FrameInputs&, std::uint64_t) override {}
  util::Result<void> finish_failed_walk_stop(Simulation&, std::uint64_t) override { return {}; }
  util::Result<void> finish_failed_walk_after_receiver(Simulation&, std::uint64_t) override { return {}; }
  sim::world::cell_arrival::CellArrivalServices& cell_arrival() override { std::abort(); }
};

TEST(WalkPlan, AWaitForABlockedCellGivesTheWorldOfTheSerialDelay) {
  struct Case {
    std::string name;
    std::function<void(GameEntity&)> change;
    std::string kind;
  };
  const auto running = [](GameEntity& e) {
    // Started two frames ago for 9 frames, at 8 until 17, so the timer is still running in frame
    // 10 and the wait asks for no path.
    e.navigation.path_runtime.movement_timer = sim::timer::CdTimer::started(static_cast<std::int32_t>(kFrame) - 2, 9);
  };
  const std::vector<Case> cases = {
      {"first frame blocked", running, "WalkBlocked"},
      {"blocked before",
       [&](GameEntity& e) {
         running(e);
         e.navigation.path_runtime.path_blocked = true;
         // The blockage was noticed at frame 3 and its timer runs until 63. The plan has to treat
         // this differently from a first blocked frame if the serial delay does, and the records
         // show whether it leaves the running timer alike.
         e.navigation.path_runtime.blocked_timer = sim::timer::CdTimer::started(3, 60);
       },
       "WalkBlocked"},
      {"its walking Doing ends",
       [&](GameEntity& e) {
         running(e);
         e.mission_leaf = sim::mission::leaf::InfantryMissionLeaf{.doing = 3};
         e.navigation.path_runtime.scold_latch = 1;
       },
       "WalkBlocked"},
      // A run-out timer asks for a path.
      {"its timer ran out", [](GameEntity&) {}, "Serial"},
  };
  for (const Case& c : cases) {
    AdmitWorld pass;
    // Answer 2 means that the cell must be waited for, which turns the admission into a wait.
    pass.entry.code = 2;
    GameEntity walker = admitted(1, 3, 3, 200, 60, 2);
    c.change(walker);
    // Copied before the walker is moved into the pass's store, so that the serial world starts
    // from the same state, case change included.
    GameEntity copy = walker;
    pass.add(std::move(walker));
    pp::ParallelMoveView view = pass.view();
    // Set by hand, since this view is not filled from a rule set. The serial delay below gets a
    // default RuleSet, so the two have to agree wherever the delay is used.
    view.blockage_path_delay = 60;
    const auto slot = pass.store.focused_slot(1);
    const pp::MovementJob job{1, slot.index, slot.generation, true, std::nullopt};
    const pp::MovePlan plan = pp::compute_one_mover(view, job);
    ASSERT_EQ(kind_name(plan), c.kind) << c.name;
    // The run-out timer is checked for its kind only. Its serial turn would ask for a path, and
    // the services below fail the test on a search.
    if (c.kind != "WalkBlocked") continue;
    pp::MoveWorld parts = pass.parts();
    EXPECT_TRUE(pp::apply_pure_one(parts, job, plan)) << c.name;

    // The serial walker: its movement tick, then the refusal and the delay
    // of the answer 2.
    sim::world::Simulation serial = sim::world::Simulation::construct({.seed = 3, .binary_frame = kFrame});
    walk_fake::insert(serial.substrate.store, std::move(copy));
    const tick::SpeedInputs inputs{pass.speeds, kOne};
    const tick::StepContext context{&pass.terrain, &pass.cells, false};
    const auto outcome =
        tick::begin_movement(serial.substrate.store, 1, static_cast<std::int32_t>(kFrame), context, inputs);
    ASSERT_TRUE(outcome.deferred_plan) << c.name;
    // The order follows the serial walker: the tick hands back its plan, the refusal deals with
    // the animation, and then the delay runs. The single WalkBlocked plan has to cover all three.
    ASSERT_TRUE(sim::world::walk_blocking::walk_refused_animation(serial.substrate, 1));
    rules::ruleset::RuleSet rules;
    sim::world::frame_inputs::FrameInputs frame{
        .rules = rules, .effects = sim::world::frame_effects::FrameEffects{}, .tick_ms = 0, .frame_entities = {}};
    TimedWaitServices services;
    sim::world::walk_blocking::WalkRequest request;
    request.walker = 1;
    ASSERT_TRUE(sim::world::walk_blocking::walk_blocked_delay(serial, frame, request, services));
    EXPECT_EQ(records(pass.store), records(serial.substrate.store)) << c.name;
  }
}

}  // namespace
