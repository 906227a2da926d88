// 2,000 vehicles advancing one frame along their drive tracks: each pays
// its points from a movement budget, moves to each paid point, turns its
// body, chains into the next curve at the end of a track or starts a fresh
// one, and takes the residual step with the budget left over.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "sim/game_entity/motion/facing_class.h"
#include "sim/locomotion/drive_track.h"
#include "sim/locomotion/track_process.h"

namespace {

namespace drive_track = sim::locomotion::drive_track;
using sim::locomotion::track_process::ProcessPhase;
using sim::locomotion::track_process::TrackProcess;
using sim::locomotion::track_process::TrackProgress;

struct Vehicle {
  TrackProgress progress;
  std::array<std::int32_t, 3> at{};
  std::array<std::int32_t, 2> origin{};
  sim::movement::facing_class::FacingClass body;
  std::int32_t speed = 0;
};

std::vector<Vehicle> fleet() {
  std::vector<Vehicle> vehicles(2000);
  for (std::size_t i = 0; i < vehicles.size(); ++i) {
    Vehicle& v = vehicles[i];
    const auto row = static_cast<std::uint32_t>((i * 7) % 64);
    v.progress = TrackProgress{
        .turn_index = row, .cursor = static_cast<std::uint32_t>(i % 11), .reversed = false, .residual = 0};
    v.origin = {static_cast<std::int32_t>(i % 50) * 256 + 128, static_cast<std::int32_t>(i / 50) * 256 + 128};
    v.at = {v.origin[0], v.origin[1], 0};
    v.body.rot_per_frame = 0x400;
    v.speed = 12 + static_cast<std::int32_t>(i % 20);
  }
  return vehicles;
}

void advance(Vehicle& v, std::int32_t frame) {
  TrackProcess process;
  process.budget = v.speed;
  process.ground_rows = true;
  for (;;) {
    const auto& row = drive_track::kTrackControl[v.progress.turn_index];
    const std::uint8_t track = row.column(0);
    if (track == 0) {
      // No track on this row: start a straight one.
      v.progress = TrackProgress{.turn_index = 0, .cursor = 0, .reversed = false, .residual = 0};
      continue;
    }
    process.track = track;
    const auto paid = process.pay_current(v.progress);
    if (paid.outcome == sim::locomotion::track_process::kShortOfBudget ||
        paid.outcome == sim::locomotion::track_process::kNoPoint) {
      break;
    }
    const auto point = drive_track::transform_track_point(paid.x, paid.y, paid.facing, row.flags);
    const std::array<std::int32_t, 2> reached = {v.origin[0] + point.x, v.origin[1] + point.y};
    v.body.set(static_cast<std::uint16_t>(point.facing << 8), frame);
    if (paid.outcome == sim::locomotion::track_process::kPaidTerminal) {
      process.adjust_terminal_budget({v.at[0], v.at[1]}, reached);
      process.phase = ProcessPhase::Ready;
      // The next cell: a fresh row from the end facing toward a turn.
      const auto next =
          drive_track::select_drive_track(row.end_facing, static_cast<std::uint8_t>(row.end_facing + 32), 0);
      v.origin = {reached[0] + 256, reached[1]};
      v.progress =
          TrackProgress{.turn_index = next ? next->turn_index : 0, .cursor = 0, .reversed = false, .residual = 0};
      continue;
    }
    v.at = {reached[0], reached[1], v.at[2]};
    ++v.progress.cursor;
    process.phase = ProcessPhase::Ready;
  }
  v.progress.residual = process.budget;
  if (const auto step = v.progress.residual_step(true, v.at, v.origin)) v.at = step->after;
}

void BM_AdvanceTracks2000Vehicles(benchmark::State& state) {
  std::vector<Vehicle> vehicles = fleet();
  std::int32_t frame = 0;
  for (auto _ : state) {
    for (Vehicle& v : vehicles) advance(v, frame);
    ++frame;
    benchmark::DoNotOptimize(vehicles.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(vehicles.size()));
}
BENCHMARK(BM_AdvanceTracks2000Vehicles)->Unit(benchmark::kMicrosecond);

}  // namespace
