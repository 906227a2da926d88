/*
 * Turns the movement jobs of a frame into plans on worker threads, then carries the plans out one
 * at a time in job order. The compute stage reads a shared view and fills one plan slot per job;
 * the apply stage writes the world and returns the jobs left for the serial turn. A job lands in
 * that list through a Serial plan or through a pure plan refused when applied. Plans name their
 * mover by slot and generation, so the apply stage looks the entity up again before writing. Path
 * requests that plans register can be held with their job number and filed later among the serial
 * movers' own.
 */
#include "sim/movement/parallel_pass.h"

#include <algorithm>
#include <memory>
#include <type_traits>
#include <utility>

#include "map/resolved_terrain/grid.h"
#include "sim/locomotion/drive_locomotion.h"
#include "sim/locomotion/slope_transition.h"
#include "sim/movement/drive_plan.h"
#include "sim/movement/path_batch.h"
#include "sim/movement/walk_plan.h"
#include "sim/parallel/operations.h"

namespace sim::movement::parallel_pass {

namespace {

using map::entities::EntityCategory;
using rules::locomotor_type::LocomotorKind;

// How far ahead the compute stage and the apply stage fetch entities.
constexpr std::size_t kComputeLookahead = 4;
// Both distances only steer prefetching: changing them alters timing, not results.
constexpr std::size_t kApplyLookahead = 8;

// The tube id below which a low-bridge tube state holds its traveller.
constexpr std::uint16_t kTubeHoldLimit = 128;

bool dying(const GameEntity& e) { return e.death.dying; }
bool alive(const GameEntity& e) { return e.lifecycle.object_alive; }

// Gate tests 5 to 7, the ones the steady mark skips.
bool held_unless_steady(const GameEntity& e, const MoveGateHost& gate) {
  if (e.being_warped_out.value_or(false)) return true;
  const bool unit_or_aircraft = e.category == EntityCategory::Unit || e.category == EntityCategory::Aircraft;
  // Category and presence are tested first, so the host is asked only about the entities its
  // contract covers.
  if (unit_or_aircraft && e.temporal.is_present() && gate.temporal_warp_holds(e)) return true;
  const bool unit_or_infantry = e.category == EntityCategory::Unit || e.category == EntityCategory::Infantry;
  // Tube id 127 still holds the traveller; 128 does not.
  return unit_or_infantry && e.low_bridge_tube_state && e.low_bridge_tube_state->tube_id < kTubeHoldLimit;
}

MoverSlot slot_of(const MovementJob& job) { return {job.generation, job.slot}; }

// Prefetches every line of the record, unrolled: a line the apply stage
// writes is fetched for writing.
template <int kWrite, std::size_t... kLines>
void prefetch_lines(const char* bytes, std::index_sequence<kLines...>) {
  constexpr std::size_t kLine = 64;
  (__builtin_prefetch(bytes + kLines * kLine, kWrite, 3), ...);
}

// Prefetches the record of the job's entity while its handle is current: the
// job's slot finds it without the id lookup.
template <int kWrite>
void warm_at(const EntityStore& store, const MovementJob& job) {
  const GameEntity* e = store.get_slot(EntitySlot{job.generation, job.slot});
  if (e == nullptr) return;
  // Rounds up to whole lines: a record of 130 bytes would give (130 + 63) / 64 = 3.
  constexpr std::size_t kLines = (sizeof(GameEntity) + 63) / 64;
  prefetch_lines<kWrite>(reinterpret_cast<const char*>(e), std::make_index_sequence<kLines>{});
}

// Whether applying the plan writes its entity.
bool writes_entity(const MovePlan& plan) {
  if (walk_plan::is_walk_plan(plan)) return walk_plan::writes_entity(plan);
  if (drive_plan::is_track_plan(plan)) return drive_plan::writes_entity(plan);
  const auto* sample = std::get_if<plan::SlopeSample>(&plan);
  // An unchanged sample only raises the world's counter, so its entity is not worth fetching for
  // writing; the remaining kinds answer false too.
  return sample != nullptr && sample->changed;
}

}  // namespace

GameEntity* find_and_wake(EntityStore& store, std::uint64_t id, MoverSlot at) {
  // The write access below receives a bare index and no generation, so the handle must be resolved
  // and checked before it.
  const EntitySlot slot = store.resolve_slot(EntitySlot{at.generation, at.slot}, id);
  if (!slot.names_a_slot() || store.get_slot(slot) == nullptr) return nullptr;
  return &store.into_mut(slot.index);
}

// Defined by exclusion: a kind newly added to the variant counts as pure at once, and
// apply_pure_one must then handle it or it ends in the invariant failure.
bool is_pure(const MovePlan& plan) {
  return !std::holds_alternative<plan::Skip>(plan) && !std::holds_alternative<plan::Serial>(plan);
}

std::pair<bool, std::uint8_t> sampled_slope_change(const GameEntity& entity,
                                                   const map::resolved_terrain::grid::ResolvedTerrainGrid* terrain) {
  constexpr std::pair<bool, std::uint8_t> kUnchanged{false, 0};
  if (entity.category == EntityCategory::Structure || !entity.locomotor || terrain == nullptr) return kUnchanged;
  const locomotion::slope_transition::SlopeTransitionState* slope = nullptr;
  const auto& payload = entity.locomotor->runtime_payload;
  if (entity.locomotor->kind == LocomotorKind::Drive) {
    if (const auto* drive = payload.get_if<locomotion::drive_locomotion::DriveRuntime>()) slope = &drive->slope;
  } else if (entity.locomotor->kind == LocomotorKind::Ship) {
    if (const auto* ship = payload.get_if<locomotion::drive_locomotion::ShipRuntime>()) slope = &ship->slope;
  }
  // Reached with null both for another locomotor kind and for a payload that does not hold the
  // matching runtime.
  if (slope == nullptr) return kUnchanged;
  const auto index = terrain->native_fixed_cell_index(static_cast<std::int16_t>(entity.position.rx),
                                                      static_cast<std::int16_t>(entity.position.ry));
  if (!index) return kUnchanged;
  const std::uint8_t cell_slope = terrain->native_cell_ground_fields(map::cell_grid::NativeCellIdentity::real(*index));
  // On a bridge the cell's slope is not compared: runtime slopes of current 0 and previous 3 count
  // as changed there. On the ground only the current slope matters, so current 3 over a cell of
  // slope 3 is unchanged whatever the previous one was.
  const bool changed = entity.on_bridge.value ? (slope->current_slope != 0 || slope->previous_slope != 0)
                                              : cell_slope != slope->current_slope;
  return {changed, cell_slope};
}

MovePlan compute_one_mover(const ParallelMoveView& view, const MovementJob& job) {
  // 1.
  const GameEntity* e = view.store.get_slot(EntitySlot{job.generation, job.slot});
  // A slot that now holds another object drops the job altogether; it is not passed to the serial
  // stage.
  if (e == nullptr || e->stable_id != job.id) return plan::Skip{};
  // 2.
  const std::uint8_t flags = job.visit_flags_apply ? view.store.sleep_cell(job.slot).quiet : 0;
  // Steady bypasses the warp, tube, falling and pending-destination tests below. When the flags do
  // not apply they read as 0, so the full set of tests runs and no slope sample is due.
  const bool steady = (flags & kVisitSteady) != 0;
  // 3 to 11.
  if (dying(*e) || !alive(*e)) return plan::Skip{};
  if (!steady && held_unless_steady(*e, view.gate)) return plan::Skip{};
  if (!e->locomotor || e->sinking.active) return plan::Skip{};
  if (!steady && e->fall->falling) return plan::Skip{};
  if (e->in_limbo()) return plan::Skip{};
  // 12, 13.
  if (view.onyx_plays && e->onyx_drop_pod()) return plan::Serial{steady};
  // Placed after the Skip tests, so objects that may not move stay out of the serial list even in
  // this mode.
  if (view.serial_only) return plan::Serial{steady};
  // 14.
  const LocomotorKind kind = e->locomotor->active_kind();
  // Mech passes although it has no pure step: it can still end as a frozen NoOp or a slope sample,
  // and otherwise becomes Serial at the walker test below.
  if (kind != LocomotorKind::Drive && kind != LocomotorKind::Walk && kind != LocomotorKind::Ship &&
      kind != LocomotorKind::Mech) {
    return plan::Serial{steady};
  }
  // 15, 16.
  if (view.zavido_plays && view.gate.zavido_frozen(*e)) return plan::NoOp{slot_of(job)};
  // A due sample is the whole plan for this turn: even with an unchanged slope, no track or walk
  // step is computed.
  if ((flags & kVisitSlopeSampleDue) != 0) {
    const auto [changed, slope] = sampled_slope_change(*e, view.terrain);
    return plan::SlopeSample{changed, slope, slot_of(job)};
  }
  // 17.
  if (!steady && e->navigation.pending_destination_setter) return plan::Serial{steady};
  // 18.
  if (kind == LocomotorKind::Drive || kind == LocomotorKind::Ship) {
    return drive_plan::compute_track(view, job, *e, steady, kind == LocomotorKind::Ship);
  }
  if (kind != LocomotorKind::Walk || e->locomotor->piggyback) return plan::Serial{steady};
  return walk_plan::compute_walk(view, job, *e, steady);
}

namespace {

// The job's plan with its run's dummy cell detached.
MovePlan compute_dummy_checked(const ParallelMoveView& view, const MovementJob& job) {
  const map::resolved_terrain::native_cell::DetachedRun run = view.dummy.detach();
  MovePlan plan = compute_one_mover(view, job);
  // The gate's Skip and Serial read no cell; only a pure plan is replaced.
  if (run.stamped() && is_pure(plan)) {
    // A pure plan does not carry the steady mark, so it is read again here; the serial stage needs
    // it to repeat the gate the same way.
    const GameEntity* e = view.store.get_slot(EntitySlot{job.generation, job.slot});
    const std::uint8_t flags = e != nullptr && job.visit_flags_apply ? view.store.sleep_cell(job.slot).quiet : 0;
    return plan::Serial{(flags & kVisitSteady) != 0};
  }
  return plan;
}

}  // namespace

void compute_movement_batch(const ParallelMoveView& view, std::span<const MovementJob> jobs,
                            std::vector<MovePlan>& plans) {
  // Sized first, on the calling thread; the plans themselves are written by
  // whichever taker computes them, so a kept buffer is never made twice.
  plans.resize(jobs.size());
  // Taken after the resize, which may move the buffer; the index below is the distance from this
  // pointer, so it does not depend on which worker takes the plan.
  MovePlan* const first = plans.data();
  sim::parallel::for_each_mut(plans, [&](MovePlan& plan) {
    const auto i = static_cast<std::size_t>(&plan - first);
    // With 10 jobs, job 5 warms job 9 and job 6 warms nothing.
    if (i + kComputeLookahead < jobs.size()) warm_at<0>(view.store, jobs[i + kComputeLookahead]);
    // Computed in full before the old plan is destroyed, so the slot holds no dead object while
    // the computation runs.
    MovePlan made = compute_dummy_checked(view, jobs[i]);
    // The old plan goes and the new one is moved into its place, which
    // costs less than assigning across the kinds and cannot fail halfway.
    static_assert(std::is_nothrow_move_constructible_v<MovePlan>);
    std::destroy_at(&plan);
    std::construct_at(&plan, std::move(made));
  });
}

bool verify_turn_complete_empty(const occupancy::OccupancyGrid& occupancy, const EntityStore& store, std::uint64_t id,
                                MoverSlot at, std::uint8_t new_turn_latch) {
  if (new_turn_latch != 0) return true;
  const GameEntity* e = store.get_slot(EntitySlot{at.generation, at.slot});
  if (e == nullptr) return true;
  const occupancy::CellOccupancy* cell = occupancy.get(e->position.rx, e->position.ry);
  if (cell == nullptr) return true;
  const auto layer = e->on_bridge.value ? locomotor::MovementLayer::Bridge : locomotor::MovementLayer::Ground;
  // Both the id and the layer count: a mover on a bridge deck is not disturbed by an object listed
  // on the ground below it.
  return std::ranges::none_of(cell->occupants(), [&](const occupancy::CellOccupant& occupant) {
    return occupant.entity_id != id && occupant.layer == layer;
  });
}

bool apply_pure_one(MoveWorld& world, const MovementJob& job, const MovePlan& plan) {
  // An empty claim set means no earlier plan can refuse this one over a cell.
  ClaimedCells claimed;
  return apply_pure_one(world, claimed, job, plan);
}

bool apply_pure_one(MoveWorld& world, ClaimedCells& claimed, const MovementJob& job, const MovePlan& plan) {
  if (std::holds_alternative<plan::NoOp>(plan)) return true;
  if (walk_plan::is_walk_plan(plan)) return walk_plan::apply_walk(world, claimed, job, plan);
  if (drive_plan::is_track_plan(plan)) return drive_plan::apply_track(world, claimed, job, plan);
  if (const auto* sample = std::get_if<plan::SlopeSample>(&plan)) {
    // Counted whether or not the slope changed, as a serial slope-sample
    // turn counts it.
    ++world.slope_samples;
    if (!sample->changed) return true;
    if (GameEntity* e = find_and_wake(world.store, job.id, sample->at)) {
      locomotion::slope_transition::sample_process_entry(*e, sample->slope, static_cast<std::int32_t>(world.frame));
    }
    return true;
  }
  util::invariant_failed("apply_pure_one takes a pure movement plan");
}

BatchResult apply_pure_movement_batch(MoveWorld& world, std::span<const MovementJob> jobs,
                                      std::span<const MovePlan> plans) {
  // Jobs beyond the shorter span appear in neither result list.
  const std::size_t n = std::min(jobs.size(), plans.size());
  BatchResult result;
  // A 0 does not imply a serial turn: a skipped job also keeps 0 and is left out of the serial
  // list.
  result.applied.assign(n, 0);
  // Sized ahead from the plans: a fresh track claims at most three cells,
  // and every Serial plan is listed.
  std::size_t fresh = 0;
  std::size_t serial = 0;
  for (std::size_t i = 0; i < n; ++i) {
    fresh += std::holds_alternative<plan::TrackFresh>(plans[i]) ? 1 : 0;
    serial += std::holds_alternative<plan::Serial>(plans[i]) ? 1 : 0;
  }
  result.serial.reserve(serial);
  ClaimedCells claimed;
  // Two fresh tracks reserve room for 6 claims.
  claimed.reserve(3 * fresh);
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kApplyLookahead < n && writes_entity(plans[i + kApplyLookahead])) {
      warm_at<1>(world.store, jobs[i + kApplyLookahead]);
    }
    const MovePlan& plan = plans[i];
    if (std::holds_alternative<plan::Skip>(plan)) continue;
    if (std::holds_alternative<plan::Serial>(plan)) {
      result.serial.push_back(i);
    } else {
      // Marks the end of the pending list before this plan, so whatever lies past it afterwards
      // was registered by this job.
      const std::size_t before = world.path_batch != nullptr ? world.path_batch->pending.size() : 0;
      if (apply_pure_one(world, claimed, jobs[i], plan)) {
        result.applied[i] = 1;
      } else {
        result.serial.push_back(i);
      }
      if (world.held_requests != nullptr && world.path_batch != nullptr) {
        auto& pending = world.path_batch->pending;
        // If the list grew from 2 to 4 entries, entries 2 and 3 are held under job i and the list
        // is cut back to 2.
        for (std::size_t k = before; k < pending.size(); ++k) {
          world.held_requests->held.push_back({i, pending[k].first, pending[k].second});
        }
        pending.resize(before);
      }
    }
  }
  return result;
}

void HeldPathRequests::file_before(path_batch::PathBatch* batch, std::size_t job) {
  if (batch == nullptr) return;
  // Needs the held requests in ascending job order, as the batch appends them. With jobs 1, 3 and
  // 7 held, a call for job 3 files only job 1, and a later call for job 8 files 3 and 7; the
  // cursor keeps a request from being filed twice.
  for (; next < held.size() && held[next].job < job; ++next) {
    batch->pending.emplace_back(held[next].id, held[next].request);
  }
}

// Repeats part of the compute gate because applied plans and earlier serial turns may have changed
// the object since its plan was made. The lookup goes by id, so no slot needs to be current.
bool serial_turn_due(const EntityStore& store, const MoveGateHost& gate, std::uint64_t id, bool steady) {
  const GameEntity* e = store.get(id);
  if (e == nullptr || !alive(*e) || dying(*e)) return false;
  return steady || !held_unless_steady(*e, gate);
}

}  // namespace sim::movement::parallel_pass
