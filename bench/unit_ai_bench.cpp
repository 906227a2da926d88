// The AI visits of one frame of 1,000 tanks on Hunt, two houses interleaved
// in rows on a 200 x 200 map: every hunter is due, scans for its greatest
// threat, takes it as its target and re-arms its dispatch timer. The frame's
// other stages are measured by the frame benchmark.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include <benchmark/benchmark.h>

#include "armed_tanks.h"

#include "rules/object_type.h"
#include "rules/ruleset/rule_set.h"
#include "rules/warhead_type.h"
#include "rules/weapon_type.h"
#include "sim/game_entity/game_entity.h"
#include "sim/game_entity/motion/locomotor.h"
#include "sim/match/open_questions/missions_and_unit_ai.h"
#include "sim/unit_ai/object_visit.h"
#include "sim/world/frame_inputs.h"
#include "sim/world/simulation.h"

namespace {

using sim::world::Simulation;

constexpr int kUnits = 1000;
constexpr std::int32_t kHunt = 15;

using armed_tanks::armed_rules;

// The authority's writes without its gates, so that the bench measures the
// AI turn: a target is stored, a queued mission commences at once.
class DirectAuthority final : public sim::unit_ai::MissionAuthority {
 public:
  bool queued_mission_commences(const Simulation& world, std::uint64_t id, std::int32_t) const override {
    const sim::game_entity::GameEntity* e = world.substrate.store.get(id);
    return e != nullptr && e->mission.queued != sim::unit_ai::kNoMission;
  }
  void mission_queue_exact(Simulation& world, std::uint64_t id, std::int32_t mission, std::int32_t) override {
    queue_mission(world, id, mission);
  }
  void clear_target_represented(Simulation& world, std::uint64_t id) override { assign_target(world, id, {}); }
  void assign_target(Simulation& world, std::uint64_t id,
                     const std::optional<sim::combat::attack_target::TargetKind>& target) override {
    if (auto* e = world.substrate.store.get_mut(id)) e->attack_target.target = target;
  }
  void assign_destination(Simulation&, std::uint64_t, const sim::combat::attack_target::TargetKind&) override {}
  void queue_mission(Simulation& world, std::uint64_t id, std::int32_t mission) override {
    if (auto* e = world.substrate.store.get_mut(id)) e->mission.queued = mission;
  }
  void mission_assign_exact(Simulation& world, std::uint64_t id, std::int32_t mission, std::int32_t) override {
    if (auto* e = world.substrate.store.get_mut(id)) e->mission.current = mission;
  }
};

// No passive scan and no deferred death: the hunters' own scans only.
class QuietScansAndDeaths final : public sim::unit_ai::TargetScans, public sim::unit_ai::UnitDeaths {
 public:
  void passive_acquire_step(Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {}
  bool unit_death_count(Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override { return false; }
};

// Alpha on even rows, Beta on odd rows, 25 tanks a row two cells apart.
Simulation armies() {
  Simulation world = Simulation::construct({.seed = 1, .map_width = 200, .map_height = 200});
  for (int i = 0; i < kUnits; ++i) {
    const int row = i / 25;
    const auto x = static_cast<std::uint16_t>(50 + (i % 25) * 2 + (row % 2));
    const auto y = static_cast<std::uint16_t>(50 + row);
    armed_tanks::add_tank(world, static_cast<std::uint64_t>(1 + i), x, y, row % 2 == 0 ? "Alpha" : "Beta", kHunt);
  }
  return world;
}

// The hunt's scans alone: found targets are not approached and nobody goes
// idle.
class StayingNeighbours final : public sim::match::open_questions::OpenUnitAiNeighbours {
 public:
  void approach_target(Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {}
  bool enter_idle_mode(Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t, bool) override {
    return false;
  }
  bool owns_foot_approach(const Simulation&, const sim::world::frame_inputs::FrameInputs&,
                          std::uint64_t) const override {
    return false;
  }
  void assign_null_destination(Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t) override {}
};

// The armies hold no buildings: nothing fires through the building
// missions.
class NoBuildingFire final : public sim::match::open_questions::OpenBuildingServices {
 public:
  bool fire_weapon(Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t, std::int32_t,
                   const std::optional<sim::combat::attack_target::TargetKind>&) override {
    return false;
  }
  bool force_fire(Simulation&, sim::world::frame_inputs::FrameInputs&, std::uint64_t, std::int32_t,
                  const sim::combat::attack_target::TargetKind&) override {
    return false;
  }
};

void BM_HuntFrame1000(benchmark::State& state) {
  const auto rules = armed_rules();
  Simulation world = armies();
  DirectAuthority authority;
  StayingNeighbours open;
  QuietScansAndDeaths quiet;
  NoBuildingFire buildings;
  sim::unit_ai::AiNeighbours neighbours{authority, quiet, open, quiet, buildings};
  std::uint64_t targeted = 0;
  std::uint64_t checksum = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kUnits; ++i) {
      auto* e = world.substrate.store.get_mut(static_cast<std::uint64_t>(1 + i));
      e->mission.dispatch_timer = {};
      e->attack_target.target.reset();
    }
    state.ResumeTiming();
    sim::world::frame_inputs::FrameInputs inputs{*rules, {}, 0, {}};
    for (int i = 0; i < kUnits; ++i) {
      auto visited = sim::unit_ai::object_ai_visit(world, inputs, static_cast<std::uint64_t>(1 + i), neighbours);
      benchmark::DoNotOptimize(visited);
    }
    checksum = 0;
    for (int i = 0; i < kUnits; ++i) {
      const auto& target = world.substrate.store.get(static_cast<std::uint64_t>(1 + i))->attack_target.target;
      targeted += target ? 1 : 0;
      const auto* entity = target ? std::get_if<sim::combat::attack_target::EntityTarget>(&*target) : nullptr;
      checksum = checksum * 1000003u + (entity != nullptr ? entity->id : 0u);
    }
  }
  state.counters["targeted_per_frame"] =
      benchmark::Counter(static_cast<double>(targeted) / static_cast<double>(state.iterations()));
  // Which target each hunter took in the last frame: a faster scan must
  // leave it as it was.
  state.counters["checksum"] = static_cast<double>(checksum & 0xFFFFFFFFu);
}
BENCHMARK(BM_HuntFrame1000)->Unit(benchmark::kMillisecond);

}  // namespace
