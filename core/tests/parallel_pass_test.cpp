/*
 * Checks a movement pass that works in two steps: computing gives one plan for each job, and
 * applying carries out the pure plans and returns the indices of the jobs left for a serial turn.
 * The tests put movers in an entity store, take jobs that name a mover by id, slot and generation,
 * and compare the plans or the state after applying. The gate host answers the freeze and warp
 * questions and is called while a plan is computed, so the fakes can also act in the middle of
 * planning. A new coordinate stamped on the shared dummy during planning turns the plan into a
 * serial one, which lets one and seven workers agree. The last tests run the batch inside the
 * object pass, then check the claimed cells and the turn-complete test by themselves.
 */
#include "sim/movement/parallel_pass.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "frame_test_support.h"
#include "map/resolved_terrain/grid.h"
#include "move_plan_support.h"
#include "object_pass_support.h"
#include "sim/locomotion/drive_locomotion.h"
#include "sim/movement/path_batch.h"
#include "sim/parallel/worker_pool.h"
#include "walk_test_support.h"

namespace {

using map::entities::EntityCategory;
using rules::locomotor_type::LocomotorKind;
using sim::entity_store::EntityStore;
using sim::game_entity::GameEntity;
namespace pp = sim::movement::parallel_pass;
using move_plan_support::kind_name;

// The answers are the same for every entity, so a test that needs only some movers frozen has to
// use another gate. The fields are read at each call, and a test may change them after the view
// was made.
struct FakeGate final : pp::MoveGateHost {
  bool warp_holds = false;
  bool frozen = false;
  // Run inside zavido_frozen, on the worker computing the plan.
  std::function<void()> during_freeze_test;
  bool temporal_warp_holds(const GameEntity&) const override { return warp_holds; }
  bool zavido_frozen(const GameEntity&) const override {
    if (during_freeze_test) during_freeze_test();
    return frozen;
  }
};

// A Drive unit out of limbo at the centre of cell (1, 0).
GameEntity mover(std::uint64_t id, LocomotorKind kind = LocomotorKind::Drive) {
  // With 256 leptons to a cell, 384 is 1 * 256 + 128 and 128 is 0 * 256 + 128, the middle of
  // column 1 and row 0.
  GameEntity e = walk_fake::walker(id, kind, {384, 128, 0});
  e.category = EntityCategory::Unit;
  return e;
}

// The slot and generation are copied when the job is made. A job made before its mover is removed
// therefore stays stale, which several tests rely on.
pp::MovementJob job_of(const EntityStore& store, std::uint64_t id, bool flags = true) {
  const auto slot = store.focused_slot(id);
  return {id, slot.index, slot.generation, flags, std::nullopt};
}

// Owns what a view and the apply step refer to, so it must outlive both. Each test case builds a
// fresh one and no marks carry over.
struct World {
  EntityStore store;
  FakeGate gate;
  std::uint64_t slope_samples = 0;
  std::optional<map::resolved_terrain::grid::ResolvedTerrainGrid> terrain;

  // The terrain pointer is null until a test fills the grid, so fill it before asking for the
  // view.
  pp::ParallelMoveView view() const {
    return {store, gate, terrain ? &*terrain : nullptr, map::resolved_terrain::native_cell::SharedCellDummy{}, 77};
  }
  // The slope counter is handed over with the store, so applying a batch shows up in slope_samples
  // of this world.
  pp::MoveWorld parts() { return {store, slope_samples, 77}; }
};

// Each row changes one resting Drive unit, and the freeze test says yes in all of them. NoOp thus
// means that the mover got through the earlier tests as far as the freeze, while Skip or Serial
// means that an earlier test decided.
TEST(MovementGate, TestsRunInOrderAndTheSteadyMarkSkipsTheMarkedOnes) {
  struct Case {
    std::string name;
    std::function<void(GameEntity&)> change;
    bool steady = false;
    bool onyx = false;
    bool serial_only = false;
    bool warp_holds = false;
    std::string expected;
  };
  const auto none = [](GameEntity&) {};
  // Rows that differ only in the steady flag show which tests the mark leaves out: being warped
  // out, a temporal warp and falling turn from Skip into NoOp. Dying, not alive, no locomotor,
  // sinking and limbo still skip a steady mover. The row with both serial only and limbo gives
  // Skip, so limbo is tested first, and a Hover mover is sent to the serial turn even though its
  // type is frozen.
  const std::vector<Case> cases = {
      {"frozen mover", none, false, false, false, false, "NoOp"},
      {"dying", [](GameEntity& e) { e.death.dying = true; }, true, false, false, false, "Skip"},
      {"not alive", [](GameEntity& e) { e.lifecycle.object_alive = false; }, true, false, false, false, "Skip"},
      {"warped out", [](GameEntity& e) { e.being_warped_out = true; }, false, false, false, false, "Skip"},
      {"warped out, steady", [](GameEntity& e) { e.being_warped_out = true; }, true, false, false, false, "NoOp"},
      {"temporal warp", [](GameEntity& e) { e.temporal.write(); }, false, false, false, true, "Skip"},
      {"temporal warp, steady", [](GameEntity& e) { e.temporal.write(); }, true, false, false, true, "NoOp"},
      {"warp without temporal part", none, false, false, false, true, "NoOp"},
      {"tube below 128", [](GameEntity& e) { e.low_bridge_tube_state.emplace().tube_id = 127; }, false, false, false,
       false, "Skip"},
      {"tube 128", [](GameEntity& e) { e.low_bridge_tube_state.emplace().tube_id = 128; }, false, false, false, false,
       "NoOp"},
      {"no locomotor", [](GameEntity& e) { e.locomotor.reset(); }, true, false, false, false, "Skip"},
      {"sinking", [](GameEntity& e) { e.sinking.active = true; }, true, false, false, false, "Skip"},
      {"falling", [](GameEntity& e) { e.fall.write().falling = true; }, false, false, false, false, "Skip"},
      {"falling, steady", [](GameEntity& e) { e.fall.write().falling = true; }, true, false, false, false, "NoOp"},
      {"in limbo", [](GameEntity& e) { e.lifecycle.in_limbo = true; }, true, false, false, false, "Skip"},
      {"drop pod, Onyx plays", [](GameEntity& e) { e.begin_onyx_drop_pod(); }, false, true, false, false, "Serial"},
      {"drop pod, no Onyx", [](GameEntity& e) { e.begin_onyx_drop_pod(); }, false, false, false, false, "NoOp"},
      {"serial only", none, false, false, true, false, "Serial"},
      {"serial only, in limbo", [](GameEntity& e) { e.lifecycle.in_limbo = true; }, false, false, true, false, "Skip"},
      {"hover", [](GameEntity& e) { e.locomotor->kind = LocomotorKind::Hover; }, false, false, false, false, "Serial"},
      {"walk", [](GameEntity& e) { e.locomotor->kind = LocomotorKind::Walk; }, false, false, false, false, "NoOp"},
  };
  for (const Case& c : cases) {
    World w;
    GameEntity e = mover(5);
    c.change(e);
    walk_fake::insert(w.store, std::move(e));
    // The mark is kept by the store and not in the entity, so it can only be set once the mover
    // has been inserted.
    if (c.steady) w.store.mark_quiet(5);
    w.gate.frozen = true;
    w.gate.warp_holds = c.warp_holds;
    pp::ParallelMoveView view = w.view();
    view.zavido_plays = true;
    view.onyx_plays = c.onyx;
    view.serial_only = c.serial_only;
    EXPECT_EQ(kind_name(pp::compute_one_mover(view, job_of(w.store, 5))), c.expected) << c.name;
  }
}

TEST(MovementGate, StaleJobsSkipAndUnplannedFamiliesRunSerially) {
  World w;
  walk_fake::insert(w.store, mover(1));
  walk_fake::insert(w.store, mover(2, LocomotorKind::Walk));
  // A Walk mover that carries a piggybacked locomotor is not planned like the plain walker 2,
  // although its own kind is the same.
  GameEntity stashed = mover(3, LocomotorKind::Walk);
  stashed.locomotor->begin_piggyback(LocomotorKind::Walk, 0);
  walk_fake::insert(w.store, std::move(stashed));
  walk_fake::insert(w.store, mover(4, LocomotorKind::Mech));
  // Taken before the removal on purpose: the id, slot and generation are those of a mover that is
  // gone by the time the plan is computed.
  const pp::MovementJob deleted = job_of(w.store, 1);
  w.store.remove(1);
  walk_fake::insert(w.store, mover(6));
  // Slot and generation are right for mover 6 and only the id is wrong, which shows that the id is
  // compared too.
  pp::MovementJob wrong_id = job_of(w.store, 6);
  wrong_id.id = 9;

  const pp::ParallelMoveView view = w.view();
  EXPECT_EQ(kind_name(pp::compute_one_mover(view, deleted)), "Skip");
  EXPECT_EQ(kind_name(pp::compute_one_mover(view, wrong_id)), "Skip");
  // Three different reasons lead to the same plan: 3 has the piggyback, 4 is a Mech, and 6 is a
  // Drive unit that nothing freezes and that has no slope sample due.
  for (std::uint64_t id : {3, 4, 6}) {
    EXPECT_EQ(kind_name(pp::compute_one_mover(view, job_of(w.store, id))), "Serial") << id;
  }
  // A resting walker is planned on the pool.
  EXPECT_EQ(kind_name(pp::compute_one_mover(view, job_of(w.store, 2))), "WalkIdle");
  // A frozen type is a no-op before the family is looked at.
  w.gate.frozen = true;
  pp::ParallelMoveView frozen = w.view();
  frozen.zavido_plays = true;
  for (std::uint64_t id : {2, 3, 4, 6}) {
    EXPECT_EQ(kind_name(pp::compute_one_mover(frozen, job_of(w.store, id))), "NoOp") << id;
  }
}

// The mover is warped out and marked steady, so the two jobs differ in nothing but their flag.
// With the flag the mark hides the warp test and the freeze gives NoOp; without it the warp test
// runs and gives Skip.
TEST(MovementGate, VisitFlagsCountOnlyWhenTheJobSaysSo) {
  World w;
  GameEntity e = mover(5);
  e.being_warped_out = true;
  walk_fake::insert(w.store, std::move(e));
  w.store.mark_quiet(5);
  w.gate.frozen = true;
  pp::ParallelMoveView view = w.view();
  view.zavido_plays = true;
  EXPECT_EQ(kind_name(pp::compute_one_mover(view, job_of(w.store, 5, true))), "NoOp");
  EXPECT_EQ(kind_name(pp::compute_one_mover(view, job_of(w.store, 5, false))), "Skip");
}

// A 3 x 1 grid whose cell (1, 0) has slope 3.
map::resolved_terrain::grid::ResolvedTerrainGrid sloped_grid() {
  // With a single row the index of a cell equals its x, so cells[1] is the cell in which mover()
  // places its units.
  std::vector<map::resolved_terrain::terrain_cell::ResolvedTerrainCell> cells(3);
  for (std::uint16_t x = 0; x < 3; ++x) cells[x].rx = x;
  cells[1].slope_type = 3;
  return map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(3, 1, std::move(cells));
}

// Neither lookup is checked: the id must be in the store and its locomotor must hold a Drive
// runtime. The result refers into the stored entity.
sim::locomotion::slope_transition::SlopeTransitionState& slope_of(EntityStore& store, std::uint64_t id) {
  return store.get_mut(id)->locomotor->runtime_payload.get_if<sim::locomotion::drive_locomotion::DriveRuntime>()->slope;
}

// The first half of the expected pair says whether a transition is needed and the second is the
// slope sampled. On a bridge the cell still reads 3, but a runtime that is flat throughout counts
// as unchanged; a previous slope of 2 is enough to make it a change.
TEST(SlopeSample, ComparesTheCellSlopeWithTheRuntime) {
  struct Case {
    std::string name;
    std::function<void(GameEntity&)> change;
    std::pair<bool, std::uint8_t> expected;
  };
  using DriveRuntime = sim::locomotion::drive_locomotion::DriveRuntime;
  // The auto& return type matters: with a plain auto the lambda would return a copy, and the rows
  // below would set slopes that the sampled entity never sees.
  const auto slope = [](GameEntity& e) -> auto& { return e.locomotor->runtime_payload.get_if<DriveRuntime>()->slope; };
  const std::vector<Case> cases = {
      {"flat runtime on slope 3", [](GameEntity&) {}, {true, 3}},
      {"already on slope 3", [&](GameEntity& e) { slope(e).current_slope = 3; }, {false, 3}},
      {"bridge, runtime flat", [](GameEntity& e) { e.on_bridge.value = true; }, {false, 3}},
      {"bridge, previous slope left",
       [&](GameEntity& e) {
         e.on_bridge.value = true;
         slope(e).previous_slope = 2;
       },
       {true, 3}},
      {"structure", [](GameEntity& e) { e.category = EntityCategory::Structure; }, {false, 0}},
      {"walker", [](GameEntity& e) { e.locomotor->kind = LocomotorKind::Walk; }, {false, 0}},
      {"off the map",
       [](GameEntity& e) {
         e.position.rx = 200;
         e.position.ry = 200;
       },
       {false, 0}},
  };
  const auto grid = sloped_grid();
  for (const Case& c : cases) {
    GameEntity e = mover(5);
    c.change(e);
    EXPECT_EQ(pp::sampled_slope_change(e, &grid), c.expected) << c.name;
  }
  // Without a grid the answer is the same as for a mover off the map.
  EXPECT_EQ(pp::sampled_slope_change(mover(5), nullptr), (std::pair<bool, std::uint8_t>{false, 0}));
}

TEST(SlopeSample, AppliedPlansCountAlwaysAndStartTheTransitionWhenChanged) {
  World w;
  w.terrain = sloped_grid();
  walk_fake::insert(w.store, mover(5));
  GameEntity level = mover(6);
  // This mover already stands at slope 3, so its sample finds no change. It is the counterpart to
  // mover 5, whose runtime starts flat.
  level.locomotor->runtime_payload.get_if<sim::locomotion::drive_locomotion::DriveRuntime>()->slope.current_slope = 3;
  walk_fake::insert(w.store, std::move(level));
  for (std::uint64_t id : {5, 6}) w.store.mark_slope_sample_due(id);
  // A sleeping mover with owed visits, and a resting one.
  w.store.sleep_until(5, 500, 1);
  w.store.owe_visit(5);
  w.store.mark_quiet(6);
  // Marked due again after the quiet mark, so that mover 6 enters the batch with both bits set;
  // the check on its sleep cell below expects both.
  w.store.mark_slope_sample_due(6);

  const std::vector<pp::MovementJob> jobs = {job_of(w.store, 5), job_of(w.store, 6)};
  std::vector<pp::MovePlan> plans;
  pp::compute_movement_batch(w.view(), jobs, plans);
  // The plan carries the generation and slot of its job, which lets the apply step find the mover
  // again.
  ASSERT_EQ(plans[0], (pp::MovePlan{pp::plan::SlopeSample{true, 3, {jobs[0].generation, jobs[0].slot}}}));
  ASSERT_EQ(plans[1], (pp::MovePlan{pp::plan::SlopeSample{false, 3, {jobs[1].generation, jobs[1].slot}}}));

  pp::MoveWorld parts = w.parts();
  const pp::BatchResult result = pp::apply_pure_movement_batch(parts, jobs, plans);
  EXPECT_EQ(result, (pp::BatchResult{{1, 1}, {}}));
  // Both samples count, though only mover 5 changed slope.
  EXPECT_EQ(w.slope_samples, 2u);
  // Starting the transition wakes mover 5: the wake frame goes from 500 to 0, the owed visit is
  // dropped and its marks are cleared. Mover 6 had no change, and its marks stay as they were.
  const auto& woken = w.store.sleep_cell(jobs[0].slot);
  EXPECT_EQ(woken.wake_frame, 0u);
  EXPECT_EQ(woken.owed_visits, 0u);
  EXPECT_EQ(woken.quiet, 0);
  EXPECT_EQ(w.store.sleep_cell(jobs[1].slot).quiet, pp::kVisitSteady | pp::kVisitSlopeSampleDue);
  // The 77 comes from the MoveWorld passed to the apply step, since the plan compared above holds
  // only the change flag, the slope and the mover's slot.
  EXPECT_EQ(slope_of(w.store, 5), (sim::locomotion::slope_transition::SlopeTransitionState{0, 3, 77, 3}));
}

TEST(MovementBatch, AppliesInJobOrderAndListsTheSerialJobs) {
  World w;
  pp::MoveWorld parts = w.parts();
  // An empty batch gives an empty result, with no flags and no serial jobs.
  EXPECT_EQ(pp::apply_pure_movement_batch(parts, {}, {}), (pp::BatchResult{}));

  walk_fake::insert(w.store, mover(1));
  walk_fake::insert(w.store, mover(2, LocomotorKind::Hover));
  walk_fake::insert(w.store, mover(3));
  walk_fake::insert(w.store, mover(4, LocomotorKind::Fly));
  // Kept from before the removal, so that the batch holds a stale job between live ones.
  const pp::MovementJob removed = job_of(w.store, 3);
  w.store.remove(3);
  const std::vector<pp::MovementJob> jobs = {job_of(w.store, 1), job_of(w.store, 2), removed, job_of(w.store, 4)};
  w.gate.frozen = true;
  pp::ParallelMoveView view = w.view();
  view.zavido_plays = true;
  std::vector<pp::MovePlan> plans;
  pp::compute_movement_batch(view, jobs, plans);
  EXPECT_EQ(kind_name(plans[0]) + kind_name(plans[1]) + kind_name(plans[2]) + kind_name(plans[3]),
            "NoOpSerialSkipSerial");
  // The first list has a flag for each job and the second holds positions in the job list, not
  // ids: 1 and 3 are the movers 2 and 4. The skipped job 2 appears in neither way, being neither
  // applied nor serial.
  EXPECT_EQ(pp::apply_pure_movement_batch(parts, jobs, plans), (pp::BatchResult{{1, 0, 0, 0}, {1, 3}}));
  // Only the common prefix of jobs and plans is applied.
  EXPECT_EQ(pp::apply_pure_movement_batch(parts, jobs, std::span(plans).first(2)), (pp::BatchResult{{1, 0}, {1}}));

  // A plan whose mover left its slot finds it by id, or counts as applied.
  pp::MovePlan stale = pp::plan::SlopeSample{true, 3, {jobs[2].generation, jobs[2].slot}};
  // Job 2 names the removed mover 3, so both the slot and the id lookup come up empty. The plan
  // still reports 1 and must not be sent to the serial turn, where there would be nobody to step.
  EXPECT_EQ(pp::apply_pure_movement_batch(parts, std::span(jobs).subspan(2, 1), std::span(&stale, 1)),
            (pp::BatchResult{{1}, {}}));
}

// Held, the requests of the applied plans reach the pending list at their
// jobs' turns among the serial movers' requests; not held, at once.
TEST(MovementBatch, HeldPathRequestsAreFiledAtTheirJobsTurns) {
  namespace pb = sim::movement::path_batch;
  World w;
  walk_fake::insert(w.store, mover(9));
  walk_fake::insert(w.store, mover(4));
  walk_fake::insert(w.store, mover(6));
  const std::vector<pp::MovementJob> jobs = {job_of(w.store, 9), job_of(w.store, 4), job_of(w.store, 6)};
  // These plans are written by hand, so the test depends only on how they are applied. Jobs 0 and
  // 2 defer a path search, and job 1, mover 4, sits between them as the serial one.
  const std::vector<pp::MovePlan> plans = {pp::plan::WalkDeferPath{false, pb::kNoQueue, 0, {}}, pp::plan::Serial{},
                                           pp::plan::WalkDeferPath{false, pb::kCode2Ladder, 1, {}}};
  using Pending = std::vector<std::pair<std::uint64_t, pb::WaitingRequest>>;
  // A request that was already waiting must stay at the front in every variant below.
  const Pending before = {{2, pb::RetryRecursion{}}};

  pb::PathBatch batch;
  batch.pending = before;
  pp::MoveWorld parts = w.parts();
  parts.path_batch = &batch;
  EXPECT_EQ(pp::apply_pure_movement_batch(parts, jobs, plans), (pp::BatchResult{{1, 0, 1}, {1}}));
  EXPECT_EQ(batch.pending, (Pending{{2, pb::RetryRecursion{}}, {9, pb::NoQueue{}}, {6, pb::Code2Ladder{1}}}));

  batch.pending = before;
  pp::HeldPathRequests held;
  // From here on the apply step collects the requests in held; the flags and the serial list it
  // returns are the same as without it.
  parts.held_requests = &held;
  EXPECT_EQ(pp::apply_pure_movement_batch(parts, jobs, plans), (pp::BatchResult{{1, 0, 1}, {1}}));
  EXPECT_EQ(batch.pending, before);
  // Without a batch nothing is filed and nothing is lost.
  held.file_before(nullptr, 3);
  // The turn 3 lies past all three jobs, so with a real batch both requests would have been filed
  // by that call.
  EXPECT_FALSE(held.empty());
  // The serial mover of job 1 registers at its turn.
  held.file_before(&batch, 1);
  // Filing before turn 1 has released only the request of job 0, so mover 4 lands after 9. The
  // request of job 2 follows with file_all, which gives the order 2, 9, 4, 6.
  pb::register_deferred_path_search(&batch, 4, pb::kStraightReentry, 1);
  held.file_all(&batch);
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(
      batch.pending,
      (Pending{
          {2, pb::RetryRecursion{}}, {9, pb::NoQueue{}}, {4, pb::StraightReentry{true}}, {6, pb::Code2Ladder{1}}}));
  // Filing again adds nothing, because the held list was emptied by the first call: the size stays
  // at the one old request plus three new ones.
  held.file_all(&batch);
  EXPECT_EQ(batch.pending.size(), 4u);
}

TEST(MovementBatch, ADummyStampOfAnotherCoordinateMakesTheMoverSerial) {
  World w;
  walk_fake::insert(w.store, mover(1));
  walk_fake::insert(w.store, mover(2));
  const std::vector<pp::MovementJob> jobs = {job_of(w.store, 1), job_of(w.store, 2)};
  w.gate.frozen = true;
  pp::ParallelMoveView view = w.view();
  view.zavido_plays = true;
  // Read before any stamping, so that the first hook can stamp the very coordinate the dummy
  // already has. Such a stamp leaves the plan alone, and the frozen mover stays a NoOp.
  const auto [x, y] = view.dummy.requested_coord();
  w.gate.during_freeze_test = [&] {
    view.dummy.stamp_coord(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  };
  std::vector<pp::MovePlan> plans;
  pp::compute_movement_batch(view, jobs, plans);
  EXPECT_EQ(kind_name(plans[0]), "NoOp");
  // Both movers are still frozen, so the changed coordinate alone turns their NoOp into Serial.
  // The hook is replaced in the gate and the existing view sees it.
  w.gate.during_freeze_test = [&] { view.dummy.stamp_coord(40, 41); };
  pp::compute_movement_batch(view, jobs, plans);
  EXPECT_EQ(plans, (std::vector<pp::MovePlan>{pp::plan::Serial{}, pp::plan::Serial{}}));
  // The shared dummy kept its coordinate: the stamps went to the workers'
  // private copies.
  EXPECT_EQ(view.dummy.requested_coord(), (std::pair{x, y}));
}

// The check made again just before a serial mover steps, since things may have changed since its
// plan was computed. As in the planning gate, a steady mover is not tested for being warped out,
// but dying or no longer being alive still stops it.
TEST(MovementBatch, SerialTurnRecheck) {
  struct Case {
    std::string name;
    std::function<void(GameEntity&)> change;
    bool steady = false;
    bool expected = false;
  };
  const std::vector<Case> cases = {
      {"plain", [](GameEntity&) {}, false, true},
      {"dying", [](GameEntity& e) { e.death.dying = true; }, true, false},
      {"not alive", [](GameEntity& e) { e.lifecycle.object_alive = false; }, true, false},
      {"warped out", [](GameEntity& e) { e.being_warped_out = true; }, false, false},
      {"warped out, steady", [](GameEntity& e) { e.being_warped_out = true; }, true, true},
      {"in a tube", [](GameEntity& e) { e.low_bridge_tube_state.emplace().tube_id = 3; }, false, false},
  };
  for (const Case& c : cases) {
    World w;
    GameEntity e = mover(5);
    c.change(e);
    walk_fake::insert(w.store, std::move(e));
    // The steady flag is passed in directly here; the store carries no mark.
    EXPECT_EQ(pp::serial_turn_due(w.store, w.gate, 5, c.steady), c.expected) << c.name;
  }
  World w;
  // An id that is not in the store has no turn, steady or not.
  EXPECT_FALSE(pp::serial_turn_due(w.store, w.gate, 5, true));
}

}  // namespace

namespace {

// Frozen every third id; every fifth id's freeze test stamps the dummy
// with a coordinate of its own.
struct StampingGate final : pp::MoveGateHost {
  map::resolved_terrain::native_cell::SharedCellDummy dummy;
  bool temporal_warp_holds(const GameEntity&) const override { return false; }
  bool zavido_frozen(const GameEntity& e) const override {
    // The stamp comes before the answer, so a mover can be both frozen and stamped. Each stamping
    // id uses a coordinate of its own, and a stamp leaking from one mover to the next would change
    // plans with the way the work is split.
    if (e.stable_id % 5 == 0) dummy.stamp_coord(static_cast<std::int16_t>(e.stable_id), 3);
    return e.stable_id % 3 == 0;
  }
};

TEST(MovementBatch, PlansDoNotDependOnTheNumberOfWorkers) {
  EntityStore store;
  // The periods 3, 4, 5 and 7 overlap in different ways over 300 ids, which mixes frozen,
  // stamping, slope-sampled and Hover movers all through the batch.
  for (std::uint64_t id = 1; id <= 300; ++id) {
    walk_fake::insert(store, mover(id, id % 7 == 0 ? LocomotorKind::Hover : LocomotorKind::Drive));
    if (id % 4 == 0) store.mark_slope_sample_due(id);
  }
  std::vector<pp::MovementJob> jobs;
  for (std::uint64_t id = 1; id <= 300; ++id) jobs.push_back(job_of(store, id));
  const auto grid = sloped_grid();
  StampingGate gate;
  const pp::ParallelMoveView view{store, gate, &grid, gate.dummy, 77, false, true};

  std::vector<std::vector<pp::MovePlan>> runs;
  for (std::size_t threads : {1, 7}) {
    auto pool = sim::parallel::WorkerPool::build({threads, 0, true});
    ASSERT_TRUE(pool.has_value());
    // Declared after the pool it refers to, so it is destroyed first at the end of each round,
    // while the pool still exists.
    sim::parallel::PoolOverride use(**pool, threads, sim::parallel::Dispatch::Always);
    std::vector<pp::MovePlan> fresh;
    pp::compute_movement_batch(view, jobs, fresh);
    runs.push_back(std::move(fresh));
    // A kept buffer, longer or shorter than the batch and holding another
    // pass's plans, ends with the same plans.
    std::vector<pp::MovePlan> kept(threads == 1 ? 350 : 10, pp::MovePlan{pp::plan::Serial{true}});
    // The buffer starts with 350 entries in the first round and 10 in the second, against 300
    // jobs, so it has to shrink once and grow once.
    pp::compute_movement_batch(view, jobs, kept);
    runs.push_back(std::move(kept));
  }
  for (std::size_t run = 1; run < runs.size(); ++run) EXPECT_EQ(runs[0], runs[run]) << "run " << run;
  // Spot checks: a stamping frozen mover runs serially, a quiet frozen one is
  // a no-op.
  EXPECT_EQ(kind_name(runs[0][14]), "Serial");
  // Index i holds id i + 1. Index 14 is id 15, a multiple of both 3 and 5, whose stamp overrides
  // the freeze; index 2 is id 3, which is frozen and never stamps.
  EXPECT_EQ(kind_name(runs[0][2]), "NoOp");
  // The gate's own dummy is untouched after all four runs, although sixty ids stamp in each.
  EXPECT_EQ(gate.dummy.requested_coord(), (std::pair<std::int32_t, std::int32_t>{0, 0}));
}

}  // namespace

namespace {

using sim::world::Simulation;
using sim::world::frame_inputs::FrameInputs;
namespace fh = sim::world::frame_hosts;

// Frozen for id 9 only.
struct FrozenNine final : pp::MoveGateHost {
  bool temporal_warp_holds(const GameEntity&) const override { return false; }
  bool zavido_frozen(const GameEntity& e) const override { return e.stable_id == 9; }
};

// The object pass's fake turns over a world whose candidates are real
// movers: the movement batch is the pass of this module.
struct PassMovement final : object_pass_test::FakeObjects {
  FrozenNine gate;
  std::uint64_t slope_samples = 0;

  fh::MovementApplied run_movement_batch(Simulation& world, FrameInputs&,
                                         std::span<const fh::MoveCandidate> candidates) override {
    // Jobs are built in the order of the candidates, so the serial indices returned below are also
    // positions in the candidate list.
    std::vector<pp::MovementJob> jobs;
    for (const fh::MoveCandidate& c : candidates) jobs.push_back(job_of(world.substrate.store, c.id));
    pp::ParallelMoveView view{world.substrate.store, gate, nullptr, world.shared_cell_dummy, 40};
    view.zavido_plays = true;
    std::vector<pp::MovePlan> plans;
    pp::compute_movement_batch(view, jobs, plans);
    pp::MoveWorld parts{world.substrate.store, slope_samples, 40};
    return {pp::apply_pure_movement_batch(parts, jobs, plans).serial, {}, {}};
  }
  bool takes_locomotor_step(const Simulation& world, const fh::MoveCandidate& c) const override {
    // Asked with the steady flag off, so every test of the serial recheck applies to the
    // candidate.
    return pp::serial_turn_due(world.substrate.store, gate, c.id, false);
  }
};

TEST(MovementPassHook, TheObjectPassStepsOnlyTheRefusedMoversInJobOrder) {
  Simulation world = Simulation::construct({.seed = 11});
  world.separate_turn_streams(true);
  // All ten ids join the logic list, but only the four candidates get an entity in the store.
  for (std::uint64_t id = 1; id <= 10; ++id) world.logic.join(id);
  // The fake's candidates are 2, 3, 7 and 9: 3 is in limbo, 9 is frozen, 2
  // and 7 have no pure plan.
  for (std::uint64_t id : {2, 3, 7, 9}) {
    GameEntity e = mover(id);
    e.lifecycle.in_limbo = id == 3;
    walk_fake::insert(world.substrate.store, std::move(e));
  }
  PassMovement objects;
  FrameInputs inputs{frame_test::empty_rules(), {}, 22, {}};
  ASSERT_TRUE(sim::world::object_pass::advance_live_object_pass(world, inputs, objects));
  std::vector<std::string> movement;
  for (const std::string& line : objects.log) {
    // Cuts the last word off each line, leaving the action and the id, so the comparison does not
    // depend on what the fake logs after them.
    if (line.starts_with("step") || line.starts_with("move")) movement.push_back(line.substr(0, line.rfind(' ')));
  }
  // Mover 3 is skipped for limbo and 9 is a no-op for the freeze, so neither is stepped, and the
  // remaining two keep their order.
  EXPECT_EQ(movement, (std::vector<std::string>{"step 2", "step 7"}));
}

}  // namespace

namespace {

TEST(MovementApply, ClaimedCellsAnswerMembershipWhateverTheOrderOfClaims) {
  pp::ClaimedCells claimed;
  // Room for fewer cells than are claimed, so the set has to cope with more claims than were
  // reserved.
  claimed.reserve(2);
  // One cell is claimed twice, (5, 1) and (1, 5) are swapped coordinates, and the corner values 0
  // and 65535 make sure that no legal cell is mistaken for an empty entry.
  const std::vector<std::pair<std::uint16_t, std::uint16_t>> claims = {{5, 1},         {0, 0}, {5, 1},
                                                                       {65535, 65535}, {1, 5}, {0, 65535}};
  for (const auto& [x, y] : claims) claimed.claim(x, y);
  for (const auto& [x, y] : claims) EXPECT_TRUE(claimed.claimed(x, y)) << x << "," << y;
  // These are built from coordinates that occur in the claims, so a set that compared only x, only
  // y or a mixture of the two would answer wrongly.
  for (const auto& [x, y] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
           {1, 1}, {5, 0}, {0, 1}, {65535, 65534}, {65535, 0}, {5, 2}}) {
    EXPECT_FALSE(claimed.claimed(x, y)) << x << "," << y;
  }
}

// The mover is 5 in cell (1, 0), and its own entry there does not count against it. Another
// occupant blocks it only on the same layer, ground or bridge, and a latch of 1 lets it pass even
// then.
TEST(MovementApply, TurnCompleteNeedsTheCellToItselfOnItsLayer) {
  using sim::movement::locomotor::MovementLayer;
  struct Case {
    std::string name;
    std::uint8_t latch;
    bool on_bridge;
    std::vector<std::pair<std::uint64_t, MovementLayer>> occupants;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"alone", 0, false, {{5, MovementLayer::Ground}}, true},
      {"empty cell record", 0, false, {}, true},
      {"an infantry on the same level", 0, false, {{8, MovementLayer::Ground}, {5, MovementLayer::Ground}}, false},
      {"latched anyway", 1, false, {{8, MovementLayer::Ground}}, true},
      {"another on the deck above", 0, false, {{8, MovementLayer::Bridge}}, true},
      {"on the deck with another", 0, true, {{8, MovementLayer::Bridge}}, false},
  };
  for (const Case& c : cases) {
    World w;
    GameEntity e = mover(5);
    e.on_bridge.value = c.on_bridge;
    walk_fake::insert(w.store, std::move(e));
    sim::occupancy::OccupancyGrid grid;
    // The other occupant, 8, exists only in the occupancy grid; the store holds no entity for it.
    for (const auto& [id, layer] : c.occupants) grid.add(1, 0, id, layer, std::nullopt, false);
    const pp::MovementJob job = job_of(w.store, 5);
    EXPECT_EQ(pp::verify_turn_complete_empty(grid, w.store, 5, {job.generation, job.slot}, c.latch), c.expected)
        << c.name;
  }
  // A mover not at its slot passes.
  World w;
  sim::occupancy::OccupancyGrid grid;
  grid.add(1, 0, 8, MovementLayer::Ground, std::nullopt, false);
  // The store is empty, so the slot leads to no mover. The same occupant 8 would have blocked a
  // mover on the ground.
  EXPECT_TRUE(pp::verify_turn_complete_empty(grid, w.store, 5, {1, 0}, 0));
}

}  // namespace
