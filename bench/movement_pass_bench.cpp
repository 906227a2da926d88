// The movement pass's compute and apply stages over 50, 500 and 2,000
// movers, with no helper and with 3 (on a pool of the production shape), on a
// generated 200 × 200 map: every second one an infantry walker, half of
// them crossing into the next cell, a quarter admitted into the next cell
// from their path, an eighth stepping inside their cell, a sixteenth
// waiting for a held cell with their movement timer run out and a sixteenth
// taking a ready batched route; the others Drive movers, half of them
// driving a straight track (half of those inside their cell, half into the
// cell ahead) and half parked, a quarter of the parked ones facing a path
// north and starting a fresh track into the free cell ahead past a
// crushable fence, another
// quarter with a destination but no path step, waiting for the search the
// path batch defers; a third due a slope sample, a third frozen. Reports the allocations of one pass, which grow only
// with the fresh tracks (each plan keeps its block and steps a copy of its mover) and the deferred searches, the movers
// left for the serial step, the drive-track steps, with those that cross a cell, the fresh tracks and the waits for a
// deferred search.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "allocation_count.h"

#include "map/resolved_terrain/grid.h"
#include "rules/object_type.h"
#include "rules/overlay_types.h"
#include "sim/movement/foot_path.h"
#include "sim/movement/parallel_pass.h"
#include "sim/movement/path_batch.h"
#include "sim/movement/track_speed.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/parallel/worker_pool.h"
#include "sim/pathfinding/core.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::game_entity::GameEntity;
namespace pp = sim::movement::parallel_pass;

constexpr std::uint16_t kSide = 200;

struct ThirdFrozen final : pp::MoveGateHost {
  bool temporal_warp_holds(const GameEntity&) const override { return false; }
  bool zavido_frozen(const GameEntity& e) const override { return e.stable_id % 3 == 1; }
};

// The type of every Drive mover.
const rules::object_type::ObjectType& rover() {
  static const rules::object_type::ObjectType type = [] {
    rules::object_type::ObjectType t;
    t.category = rules::object_type::ObjectCategory::Vehicle;
    t.movement.speed = 40;
    return t;
  }();
  return type;
}

struct FixedSpeed final : sim::movement::foot_speed::SpeedHost {
  std::optional<std::array<util::native_x87::NativeF32Bits, 3>> country_speed_mults(
      sim::intern::InternedId) const override {
    return std::nullopt;
  }
  std::int32_t veterancy_speed(const sim::movement::foot_speed::VeterancySpeedInputs&,
                               const GameEntity&) const override {
    return 6 * 65536 * 15;
  }
  std::optional<util::native_x87::NativeF64Bits> speed_modifier(const GameEntity&) const override {
    return std::nullopt;
  }
  const rules::object_type::ObjectType* object_type(const GameEntity& e) const override {
    return e.category == map::entities::EntityCategory::Unit ? &rover() : nullptr;
  }
};

// Crossings change no overlay and no house's discovery here.
struct ClearCrossings final : pp::WalkCrossHost {
  bool on_ground_layer(const GameEntity&) const override { return true; }
  bool cell_recalc_clean(std::uint16_t, std::uint16_t) const override { return true; }
  bool discovery_is_noop(const GameEntity&, std::uint16_t, std::uint16_t) const override { return true; }
};

bool walks(std::uint64_t id) { return id % 2 == 0; }
// A sixteenth of the movers wait for their next cell.
bool held(std::uint64_t id) { return id % 16 == 6; }
// And a sixteenth have a batched route ready.
bool routed(std::uint64_t id) { return id % 16 == 14; }

// Every cell may be entered at once, except by the waiting walkers, and
// holds no crate.
struct OpenEntry final : pp::WalkEntryHost {
  std::optional<std::uint8_t> foot_entry_code(const GameEntity& walker, map::cell_grid::NativeCellIdentity,
                                              std::uint8_t) const override {
    return held(walker.stable_id) ? 2 : 0;
  }
  bool crate_pickup_due(const GameEntity&, std::uint16_t, std::uint16_t) const override { return false; }
};

// The track speed of every Drive mover: 10 leptons a frame at full speed.
struct FixedTrackSpeed final : sim::movement::track_speed::TrackSpeedHost {
  std::int32_t adjusted_speed(const GameEntity&) const override { return 10 * 65536 * 15; }
  std::int32_t world_z_leptons(const GameEntity&) const override { return 0; }
  bool cell_has_bridge(sim::movement::ground_pose::WorldXy) const override { return false; }
  std::optional<std::int32_t> ground_surface_z(sim::movement::ground_pose::WorldXy, bool) const override {
    return std::nullopt;
  }
  std::optional<sim::movement::track_speed::ModuleSpeedFactor> module_speed_factor(const GameEntity&) const override {
    return std::nullopt;
  }
};

// Searches are never due for a walker's own cell, and every key matches.
struct SameKeys final : sim::movement::path_batch::PathBatchHost {
  bool heads_for_own_cell(std::uint64_t, std::uint8_t) const override { return false; }
  std::optional<sim::movement::path_batch::FootSearchKey> foot_search_key(std::uint64_t) const override {
    return sim::movement::path_batch::FootSearchKey{};
  }
  std::optional<sim::movement::path_batch::BatchedSearch> batched_search(
      std::uint64_t, const sim::movement::path_batch::WaitingRequest&, std::uint64_t) const override {
    return std::nullopt;
  }
  void start_blocked_timer(std::uint64_t) override {}
};

// Every goal may be entered and needs no redirect.
struct OpenGoals final : sim::movement::foot_path::FootPathHost {
  using Cell = sim::movement::foot_path::Cell;
  std::optional<sim::movement::foot_path::FootRequester> requester(std::uint64_t) const override {
    sim::movement::foot_path::FootRequester requester;
    requester.type_zone = rules::locomotor_type::MovementZone::Invalid;
    return requester;
  }
  sim::movement::foot_path::RedirectThresholds thresholds() const override { return {}; }
  util::Result<bool> can_reach_navigation_cell(std::uint64_t, Cell, rules::locomotor_type::MovementZone,
                                               bool) const override {
    return true;
  }
  bool has_map_cells() const override { return true; }
  util::Result<std::uint8_t> foot_can_enter_with_facts(std::uint64_t, Cell) const override { return 0; }
  util::Result<std::optional<Cell>> nearby_passable_cell(std::uint64_t, Cell,
                                                         rules::locomotor_type::MovementZone) const override {
    return std::optional<Cell>{};
  }
  util::Result<std::int32_t> estimate_zone_cost(std::uint64_t, Cell, bool, Cell, bool) const override { return 0; }
  std::uint32_t raw_cell_flags(Cell) const override { return 0; }
  bool ground_building_at(Cell) const override { return false; }
};

// Half of the Drive movers drive north on the straight track of row 0,
// from its first point, toward the centre of the cell north of theirs.
bool drives(std::uint64_t id) { return id % 4 == 1; }
// Half of those stand on the last point of their cell; the next point
// enters the cell ahead.
bool drives_across(std::uint64_t id) { return id % 8 == 5; }
constexpr std::uint32_t kPointBeforeCrossing = 10;
// A sixteenth of the movers are parked Drive movers with a path two cells
// north, facing it.
bool starts_fresh(std::uint64_t id) { return id % 16 == 3; }
// And a sixteenth are parked Drive movers with a destination three cells
// north and no path step left, whose search the path batch defers.
bool awaits_search(std::uint64_t id) { return id % 16 == 11; }

// Every cell may be entered by a Drive mover at once and holds no crate,
// and a fresh track runs at full speed. A crushable fence (overlay 1) lies
// on every cell whose x + y is even, so each fresh track north meets one in
// its next cell or the one after and goes straight.
struct OpenTrackEntry final : pp::TrackEntryHost {
  rules::overlay_types::OverlayTypeFlags fence;
  OpenTrackEntry() { fence.crushable = true; }
  std::optional<std::uint8_t> track_entry_code(const GameEntity&, map::cell_grid::NativeCellIdentity, std::uint8_t,
                                               std::int32_t) const override {
    return 0;
  }
  std::optional<std::int32_t> track_overlay(std::uint16_t x, std::uint16_t y) const override {
    return (x + y) % 2 == 0 ? std::optional<std::int32_t>(1) : std::nullopt;
  }
  const rules::overlay_types::OverlayTypeFlags* track_overlay_type(std::int32_t overlay) const override {
    return overlay == 1 ? &fence : nullptr;
  }
  std::optional<util::native_x87::NativeF64Bits> fresh_track_target(const GameEntity&, std::int32_t, std::uint16_t,
                                                                    std::uint16_t) const override {
    return util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
  }
  bool crate_marked(std::uint16_t, std::uint16_t) const override { return false; }
};

// Half of the walkers start 4 leptons short of their cell's east edge.
bool crosses(std::uint64_t id) { return id % 4 == 0; }
// A quarter have no head yet and walk their path east, from the north-east
// quarter of their cell; so do the waiting and routed walkers.
bool admitted(std::uint64_t id) { return id % 8 == 2; }
bool headless(std::uint64_t id) { return admitted(id) || held(id) || routed(id); }

map::resolved_terrain::grid::ResolvedTerrainGrid generated_map() {
  std::vector<map::resolved_terrain::terrain_cell::ResolvedTerrainCell> cells(std::size_t{kSide} * kSide);
  for (std::uint16_t y = 0; y < kSide; ++y) {
    for (std::uint16_t x = 0; x < kSide; ++x) {
      auto& cell = cells[std::size_t{y} * kSide + x];
      cell.rx = x;
      cell.ry = y;
      cell.slope_type = static_cast<std::uint8_t>((x * 7 + y * 13) % 5);
    }
  }
  return map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(kSide, kSide, std::move(cells));
}

sim::parallel::WorkerPool& production_pool() {
  static auto* pool = sim::parallel::WorkerPool::build(sim::parallel::worker_pool()).value().release();
  return *pool;
}

void BM_MovementPass(benchmark::State& state) {
  const auto movers = static_cast<std::uint64_t>(state.range(0));
  sim::parallel::PoolOverride over(production_pool(), static_cast<std::size_t>(state.range(1)));
  const auto grid = generated_map();
  const auto cells = sim::pathfinding::core::PathGrid::from_resolved_terrain_with_bridges(grid, nullptr);
  sim::entity_store::EntityStore store;
  std::uint64_t seed = 0x243F6A8885A308D3ull;
  for (std::uint64_t id = 1; id <= movers; ++id) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    GameEntity e;
    e.stable_id = id;
    e.category = walks(id) ? map::entities::EntityCategory::Infantry : map::entities::EntityCategory::Unit;
    const auto x = static_cast<std::int32_t>((seed >> 33) % kSide);
    const auto y = static_cast<std::int32_t>((seed >> 45) % (kSide - 1)) + 1;
    if (drives(id)) {
      const std::int32_t back = drives_across(id) ? 11 * static_cast<std::int32_t>(kPointBeforeCrossing) : 0;
      e.position.put_location({x * 256 + 128, (y - 1) * 256 + 128 + 245 - back, 0});
    } else if (headless(id)) {
      e.position.put_location({x * 256 + 200, y * 256 + 60, 0});
      e.navigation.path_replay.directions = {static_cast<std::uint8_t>(routed(id) ? 255 : 2), 255};
    } else {
      e.position.put_location({x * 256 + (crosses(id) ? 252 : 40), y * 256 + 128, 0});
    }
    sim::movement::locomotor::LocomotorState locomotor;
    locomotor.kind = walks(id) ? LocomotorKind::Walk : LocomotorKind::Drive;
    locomotor.runtime_payload = sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(locomotor.kind, 0);
    if (auto* walk = locomotor.runtime_payload.get_if<sim::locomotion::runtime_payload::WalkRuntime>()) {
      if (headless(id)) {
        walk->destination = sim::components::DriveCoord{(x + 5) * 256, y * 256, 0};
      } else {
        walk->head = crosses(id) ? sim::components::DriveCoord{(x + 1) * 256 + 128, y * 256 + 128, 0}
                                 : sim::components::DriveCoord{x * 256 + 240, y * 256 + 128, 0};
      }
    }
    if (!walks(id)) {
      locomotor.ensure_installed_track_state();
      e.foot_speed.set_speed_fraction(65536);
    }
    if (awaits_search(id)) {
      e.navigation.path_replay.directions = {255};
      locomotor.store_track_destination(false, sim::components::DriveCoord{x * 256 + 128, (y - 3) * 256 + 128, 0});
    }
    if (starts_fresh(id)) {
      e.navigation.path_replay.directions = {0, 0, 255};
      locomotor.store_track_destination(false, sim::components::DriveCoord{x * 256 + 128, (y - 2) * 256 + 128, 0});
    }
    if (drives(id)) {
      const sim::components::DriveCoord head{x * 256 + 128, (y - 1) * 256 + 128, 0};
      const std::uint32_t cursor = drives_across(id) ? kPointBeforeCrossing + 1 : 0;
      // Those about to cross carry the budget of a point from their last frame.
      const std::int32_t residual = drives_across(id) ? 8 : 0;
      locomotor.store_track_progress(false, sim::locomotion::track_process::TrackProgress{
                                                .turn_index = 0, .cursor = cursor, .residual = residual});
      locomotor.store_track_head(false, head);
      locomotor.store_track_destination(false, head);
      locomotor.store_track_valid(false, true);
    }
    e.locomotor = std::move(locomotor);
    e.lifecycle.in_limbo = false;
    e.lifecycle.cell_marked = true;
    store.insert_with_hot(std::move(e), sim::entity_store::HotRow{});
  }
  std::vector<sim::movement::ground_pose::Position> starts;
  for (std::uint64_t id = 1; id <= movers; ++id) starts.push_back(store.get(id)->position);
  std::vector<sim::locomotion::track_process::TrackProgress> tracks;
  for (std::uint64_t id = 1; id <= movers; ++id) {
    tracks.push_back(
        store.get(id)->locomotor->track_progress(false).value_or(sim::locomotion::track_process::TrackProgress{}));
  }
  sim::occupancy::OccupancyGrid occupancy;
  const auto list_walkers = [&] {
    occupancy = sim::occupancy::OccupancyGrid{};
    for (std::uint64_t id = 2; id <= movers; id += 2) {
      occupancy.add_with_slot(starts[id - 1].rx, starts[id - 1].ry, id, store.focused_slot(id),
                              sim::movement::locomotor::MovementLayer::Ground, std::nullopt, false);
    }
    // The fresh starters last, first in their cells.
    for (std::uint64_t id = 3; id <= movers; id += 16) {
      occupancy.add_with_slot(starts[id - 1].rx, starts[id - 1].ry, id, store.focused_slot(id),
                              sim::movement::locomotor::MovementLayer::Ground, std::nullopt, false);
    }
  };
  std::vector<pp::MovementJob> jobs;
  for (std::uint64_t id = 1; id <= movers; ++id) {
    const auto slot = store.focused_slot(id);
    jobs.push_back({id, slot.index, slot.generation, true, std::nullopt});
  }
  const ThirdFrozen gate;
  const FixedSpeed speeds;
  const FixedTrackSpeed track_speeds;
  const ClearCrossings crossings;
  const OpenEntry entry;
  const OpenTrackEntry track_entry;
  sim::occupancy::RawCellOccupationGrid raw;
  sim::movement::path_batch::PathBatch batch;
  const SameKeys keys;
  const OpenGoals goals;
  std::uint64_t slope_samples = 0;
  std::uint64_t allocations = 0;
  std::size_t serial = 0;
  std::size_t track_steps = 0;
  std::size_t track_crossings = 0;
  std::size_t track_fresh = 0;
  std::size_t track_waits = 0;
  std::uint32_t frame = 0;
  double t_compute = 0, t_apply = 0;
  // Kept from pass to pass, as the object pass keeps it.
  std::vector<pp::MovePlan> plans;
  for (auto _ : state) {
    state.PauseTiming();
    // The walkers start each pass from their first point, so every pass
    // steps them as the first did.
    for (std::uint64_t id = 2; id <= movers; id += 2) {
      GameEntity& e = *store.get_mut(id);
      e.position = starts[id - 1];
      if (headless(id))
        e.locomotor->runtime_payload.get_if<sim::locomotion::runtime_payload::WalkRuntime>()->head.reset();
      if (held(id) || routed(id)) e.navigation.path_runtime = {};
      if (routed(id)) {
        // Reset in place, so the installed route reuses the path's storage.
        e.navigation.path_replay.directions.assign(1, 255);
        e.navigation.path_replay.cursor = 0;
        e.navigation.path_replay.reference_cell.reset();
      }
    }
    batch = {};
    batch.pending.reserve(movers);
    for (std::uint64_t id = 14; id <= movers; id += 16) {
      batch.ready[id] = sim::movement::path_batch::ReadySlot{.key = sim::movement::path_batch::FootSearchKey{},
                                                             .answer = sim::movement::path_batch::Route{2}};
    }
    list_walkers();
    // The raw marks start empty at the size a running match's grid has: a
    // mark at the far corner grows it, and lifting the mark prunes its cell.
    raw = sim::occupancy::RawCellOccupationGrid{};
    const auto corner = sim::occupancy::RawCell::at(kSide - 1, kSide - 1);
    raw.write_occupant(corner, sim::movement::locomotor::MovementLayer::Ground, 1, std::nullopt, true);
    raw.write_occupant(corner, sim::movement::locomotor::MovementLayer::Ground, 1, std::nullopt, false);
    // The drivers too start each pass from their track's first point, and
    // are listed in no cell.
    for (std::uint64_t id = 1; id <= movers; id += 4) {
      GameEntity& e = *store.get_mut(id);
      e.position = starts[id - 1];
      e.locomotor->store_track_progress(false, tracks[id - 1]);
    }
    // The fresh starters stand parked again before their path.
    for (std::uint64_t id = 3; id <= movers; id += 16) {
      GameEntity& e = *store.get_mut(id);
      e.position = starts[id - 1];
      e.navigation.path_replay.cursor = 0;
      e.locomotor->store_track_progress(false, tracks[id - 1]);
      e.locomotor->store_track_head(false, std::nullopt);
      e.locomotor->store_track_valid(false, false);
    }
    for (std::uint64_t id = 3; id <= movers; id += 3) store.mark_slope_sample_due(id);
    state.ResumeTiming();
    const std::uint64_t before = bench_alloc::count();
    pp::ParallelMoveView view{store, gate, &grid, grid.shared_cell_dummy_handle(), frame, false, true};
    view.speeds = &speeds;
    view.track_speeds = &track_speeds;
    view.crossing = &crossings;
    view.occupancy = &occupancy;
    view.raw = &raw;
    view.entry = &entry;
    view.rules_speed = util::native_x87::NativeF64Bits::from_bits(0x3FF0000000000000ull);
    view.path_grid = &cells;
    view.path_batch = &batch;
    view.path_host = &keys;
    view.foot_paths = &goals;
    view.blockage_path_delay = 60;
    view.path_delay = 15;
    view.track_entry = &track_entry;
    const auto t0 = std::chrono::steady_clock::now();
    pp::compute_movement_batch(view, jobs, plans);
    const auto t1 = std::chrono::steady_clock::now();
    pp::MoveWorld world{store, slope_samples, frame, &occupancy};
    world.raw = &raw;
    world.terrain = &grid;
    world.path_grid = &cells;
    world.path_batch = &batch;
    const pp::BatchResult result = pp::apply_pure_movement_batch(world, jobs, plans);
    const auto t2 = std::chrono::steady_clock::now();
    t_compute += std::chrono::duration<double, std::micro>(t1 - t0).count();
    t_apply += std::chrono::duration<double, std::micro>(t2 - t1).count();
    benchmark::DoNotOptimize(result.serial.data());
    serial = result.serial.size();
    track_steps = static_cast<std::size_t>(std::ranges::count_if(
        plans, [](const pp::MovePlan& p) { return std::holds_alternative<pp::plan::TrackStep>(p); }));
    track_crossings = static_cast<std::size_t>(std::ranges::count_if(plans, [](const pp::MovePlan& p) {
      const auto* step = std::get_if<pp::plan::TrackStep>(&p);
      return step != nullptr && step->crossing.code != pp::plan::TrackCrossing::kNone;
    }));
    track_fresh = static_cast<std::size_t>(std::ranges::count_if(
        plans, [](const pp::MovePlan& p) { return std::holds_alternative<pp::plan::TrackFresh>(p); }));
    track_waits = static_cast<std::size_t>(std::ranges::count_if(plans, [](const pp::MovePlan& p) {
      const auto* stop = std::get_if<pp::plan::TrackStop>(&p);
      return stop != nullptr && stop->request_kind != sim::movement::path_batch::kNoRequest;
    }));
    allocations = bench_alloc::count() - before;
    ++frame;
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * movers));
  state.counters["allocations_per_pass"] = static_cast<double>(allocations);
  state.counters["serial_per_pass"] = static_cast<double>(serial);
  state.counters["track_steps_per_pass"] = static_cast<double>(track_steps);
  state.counters["track_crossings_per_pass"] = static_cast<double>(track_crossings);
  state.counters["track_fresh_per_pass"] = static_cast<double>(track_fresh);
  state.counters["track_waits_per_pass"] = static_cast<double>(track_waits);
  state.counters["compute_us_per_pass"] = t_compute / static_cast<double>(state.iterations());
  state.counters["apply_us_per_pass"] = t_apply / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MovementPass)
    ->ArgNames({"movers", "helpers"})
    ->ArgsProduct({{50, 500, 2000}, {0, 3}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
