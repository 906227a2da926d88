// The drive-track point runner for 500 units on a 64 x 64 map, one frame per
// iteration: each unit pays its points from its budget, is placed on each
// (marks, raw bits and occupancy kept in step), and at the end of its
// straight track is armed for the next cell, turning back near the map's
// edge. The world's unbuilt neighbours answer at once (no arrival flags, no
// idle mode, nothing in the cells).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "map/resolved_terrain/grid.h"
#include "rules/ruleset/rule_set.h"
#include "sim/entity_store/entity_store.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/locomotion/runtime_payload.h"
#include "sim/movement/bump_crush.h"
#include "sim/movement/foot_mark.h"
#include "sim/occupancy/occupancy_grid.h"
#include "sim/world/simulation.h"
#include "sim/world_movers/track_points.h"

namespace {

using rules::locomotor_type::LocomotorKind;
using sim::components::DriveCoord;
using sim::entity_store::EntityCategory;
using sim::entity_store::GameEntity;
using sim::world::Simulation;
using sim::world::frame_hosts::StepResult;
using sim::world::frame_inputs::FrameInputs;
using sim::world::track_marks::CellObject;
using sim::world::track_marks::DirectDamage;
namespace tp = sim::world::track_points;

// Runs the track point runner over a lasting fleet and reports the points covered per frame. Fleet
// builds the world, the quiet services and one heading per unit; each iteration focuses the store
// on a unit, runs its points, then lets Fleet::rearm give it a new track if the old one ended.
// Positions and tracks carry over from one iteration to the next. The services answer with fixed
// values, which keeps the neighbours' work out of the measured time.
constexpr std::size_t kUnits = 500;
constexpr std::uint16_t kSide = 64;
// Row 0 drives north along raw track 1, row 36 south.
constexpr std::uint32_t kNorth = 0;
constexpr std::uint32_t kSouth = 36;

// Fixed answers with no lookup: no two ids count as allied, and nothing is invulnerable or an open
// gate.
class QuietCrush final : public sim::movement::bump_crush::CrushHost {
 public:
  bool is_allied(sim::intern::InternedId, sim::intern::InternedId) const override { return false; }
  bool invulnerable(const GameEntity&, std::int32_t) const override { return false; }
  bool is_open_gate(std::uint64_t) const override { return false; }
};

class QuietMarks final : public sim::movement::foot_mark::FootMarkHost {
 public:
  bool on_ground_display_layer(const GameEntity&) const override { return true; }
  void discover_at_cell(std::uint64_t, std::uint16_t, std::uint16_t) override {}
  void foot_mark_raw(std::uint64_t, bool) override {}
  void recalc_track_cell(std::uint64_t) override {}
  void release_locomotor_occupation(std::uint64_t) override {}
  void stop_receiving_animation(std::uint64_t) override {}
};

class QuietServices final : public tp::TrackPointsServices {
 public:
  // Owned here because crush_host and foot_mark_host hand out references to these two members,
  // which hold only as long as the services object lives.
  QuietCrush crush;
  QuietMarks marks;

  // Empty for every cell, so units of one column that come upon each other are not reported as
  // cell contents.
  std::vector<CellObject> cell_objects(const Simulation&, std::uint16_t, std::uint16_t, bool) const override {
    return {};
  }
  const sim::movement::bump_crush::CrushHost& crush_host() const override { return crush; }
  void commit_noncombat_aoe_receiver(Simulation&, const rules::ruleset::RuleSet&, std::uint64_t, std::int32_t,
                                     sim::intern::InternedId, std::uint16_t, std::uint16_t) override {}
  void commit_direct_damage_receiver(Simulation&, const rules::ruleset::RuleSet&, const DirectDamage&) override {}
  const sim::pathfinding::core::PathGrid* bridges() const override { return nullptr; }
  sim::movement::foot_mark::FootMarkHost& foot_mark_host() override { return marks; }
  StepResult<std::uint8_t> per_cell_process(Simulation&, FrameInputs&, std::uint64_t, std::uint8_t) override {
    return std::uint8_t{0};
  }
  StepResult<std::uint8_t> foot_can_enter(const Simulation&, std::uint64_t, std::int32_t, std::int32_t, std::uint8_t,
                                          std::int32_t) override {
    return std::uint8_t{0};
  }
  StepResult<> uncloak_contacts_at_cell(Simulation&, FrameInputs&, std::uint64_t, std::int32_t, std::int32_t) override {
    return {};
  }
  void request_gate_open_for_cell(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  void scatter_blocked_track_list(Simulation&, std::uint64_t, std::int32_t, std::int32_t) override {}
  bool pickup_crate(Simulation&, FrameInputs&, std::int32_t, std::int32_t, std::uint64_t) override { return true; }
  bool enter_idle_mode(Simulation&, FrameInputs&, std::uint64_t) override { return false; }
  StepResult<bool> track_reached_destination(const Simulation&, std::uint64_t, bool) override { return false; }
  bool cell_overlay_is_wall(const Simulation&, std::uint16_t, std::uint16_t) const override { return false; }
  bool is_crusher(const Simulation&, std::uint64_t) const override { return false; }
  void set_vehicle_crush(Simulation&, std::uint64_t) override {}
  void clear_at_rest(Simulation&, std::uint64_t) override {}
  void tilt_forward(Simulation&, std::uint64_t) override {}
};

map::resolved_terrain::grid::ResolvedTerrainGrid open_map() {
  // One entry per cell, 4,096 in all, in row-major order: cell (3, 2) is at 2 * 64 + 3 = 131. The
  // loops write into each entry the coordinates that match its index.
  std::vector<map::resolved_terrain::terrain_cell::ResolvedTerrainCell> cells(std::size_t{kSide} * kSide);
  for (std::uint16_t y = 0; y < kSide; ++y) {
    for (std::uint16_t x = 0; x < kSide; ++x) {
      cells[std::size_t{y} * kSide + x].rx = x;
      cells[std::size_t{y} * kSide + x].ry = y;
    }
  }
  return map::resolved_terrain::grid::ResolvedTerrainGrid::from_cells(kSide, kSide, std::move(cells));
}

// A cell is 256 units wide, so adding 128 gives its middle: cell (2, 20) becomes (640, 5248, 0).
DriveCoord centre(std::int32_t x, std::int32_t y) { return {x * 256 + 128, y * 256 + 128, 0}; }

// Puts the unit on the row's track toward the head-to cell.
void arm(GameEntity& e, std::uint32_t row, const DriveCoord& head) {
  // Cursor and residual restart at zero, so nothing is carried over from a track that ended. The
  // three stores pass the same false as the track_progress read in rearm; keep them alike, so that
  // rearm reads back what is stored here.
  e.locomotor->store_track_progress(false, {.turn_index = row, .cursor = 0, .reversed = false, .residual = 0});
  e.locomotor->store_track_head(false, head);
  e.locomotor->store_track_destination(false, head);
}

struct Fleet {
  Simulation world = Simulation::construct({.seed = 1});
  rules::ruleset::RuleSet rules;
  QuietServices services;
  // Initialised from rules, which must therefore stay declared above it: members are built in
  // declaration order.
  FrameInputs inputs{.rules = rules, .effects = {}, .tick_ms = 0, .frame_entities = {}};
  std::vector<std::uint32_t> rows;

  // Places the units in 10 rows of 50, the rows three cells apart and clear of the turning edges:
  // unit 0 stands at (2, 20), unit 499 at (51, 47). All are armed northward, in step with the
  // kNorth that fills rows.
  Fleet() : rows(kUnits, kNorth) {
    world.install_resolved_terrain_for_new_map(open_map());
    for (std::size_t i = 0; i < kUnits; ++i) {
      const auto x = static_cast<std::int32_t>(2 + (i % 50));
      const auto y = static_cast<std::int32_t>(20 + (i / 50) * 3);
      GameEntity e;
      // Ids run from 1 to 500 while rows is indexed from 0, hence the i + 1 in rearm and in the
      // benchmark loop.
      e.stable_id = i + 1;
      e.category = EntityCategory::Unit;
      e.lifecycle.object_alive = true;
      e.lifecycle.in_limbo = false;
      const DriveCoord at = centre(x, y);
      e.position.put_location({at.x, at.y, 0});
      e.locomotor = sim::movement::locomotor::LocomotorState{
          .kind = LocomotorKind::Drive,
          .runtime_payload =
              sim::locomotion::runtime_payload::LocomotorRuntimePayload::for_kind(LocomotorKind::Drive, 0)};
      e.locomotor->ensure_installed_track_state();
      // Needs the locomotor in place, since arm writes through it, and has to come before the
      // insertion, which moves the entity away.
      arm(e, kNorth, centre(x, y - 1));
      sim::entity_store::HotRow hot;
      hot.foot_occupation_enabled = true;
      world.substrate.store.insert_with_hot(std::move(e), hot);
    }
  }

  // Arms a unit whose track ended for the next cell, turning back near an
  // edge.
  void rearm(std::size_t i) {
    GameEntity* e = world.substrate.store.get_mut(i + 1);
    const auto progress = e->locomotor->track_progress(false);
    // A turn index other than kNone means the unit is still on its track, so it is left alone.
    if (!progress || progress->turn_index != sim::locomotion::track_process::TrackProgress::kNone) return;
    const std::int32_t x = e->position.rx;
    const std::int32_t y = e->position.ry;
    // The row changes only near the edges and is remembered in between. At y = 2 a northbound unit
    // switches to kSouth and heads for y = 3; it keeps that row until y = 61, where it turns back
    // toward 60.
    if (y <= 2) rows[i] = kSouth;
    if (y >= kSide - 3) rows[i] = kNorth;
    arm(*e, rows[i], centre(x, rows[i] == kNorth ? y - 1 : y + 1));
  }
};

void BM_TrackPoints500Units(benchmark::State& state) {
  Fleet fleet;
  std::uint64_t points = 0;
  for (auto _ : state) {
    for (std::size_t i = 0; i < kUnits; ++i) {
      // As the object pass does before an object's turn.
      fleet.world.substrate.store.focus_on(i + 1);
      // The budgets run from 20 to 27 with i % 8, so the units do not all get the same one.
      const auto report = tp::try_run_track_points_observed(fleet.world, fleet.services, {i + 1, false, false},
                                                            20 + static_cast<std::int32_t>(i % 8), fleet.inputs, false);
      if (report) points += report->points;
      fleet.rearm(i);
    }
  }
  benchmark::DoNotOptimize(points);
  // kAvgIterations divides the running total by the iterations, which gives the points of the
  // whole fleet per frame.
  state.counters["points"] = benchmark::Counter(static_cast<double>(points), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kUnits));
}
BENCHMARK(BM_TrackPoints500Units)->Unit(benchmark::kMicrosecond);

}  // namespace
