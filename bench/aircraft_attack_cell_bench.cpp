// The aircraft attack-cell search on a generated 96 x 96 map crowded with
// 1,500 vehicles and 150 aircraft heading for cells of their own: each
// iteration runs one search, cycling through 300 targets, most of them on a
// vehicle's cell so that the search walks its rings. The time per iteration
// is the time per search. Beside it the fire-location search for the same
// targets with a weapon range of six cells.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "../core/tests/fly_world_support.h"
#include "sim/rng/sim_rng.h"
#include "sim/world_movers/aircraft_fire_location.h"

namespace {

using namespace fly_world_support;
using sim::components::DriveCoord;
using sim::components::NavTargetRef;
namespace afl = sim::world::aircraft_fire_location;

constexpr std::int32_t kSide = 96;
// The id of the aircraft that searches; the rest of the crowd is numbered from 2.
constexpr std::uint64_t kAircraft = 1;
constexpr std::size_t kVehicles = 1500;
constexpr std::size_t kOtherAircraft = 150;
constexpr std::size_t kTargets = 300;

// A small generator with a fixed start state, so both benchmarks draw from the same sequence. The
// state wraps at 2^32 by unsigned arithmetic, and the bound must be positive.
struct Lcg {
  std::uint32_t state = 12345;
  std::int32_t next(std::int32_t bound) {
    state = state * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short periods, so the lowest eight are dropped
    // before the remainder is taken.
    return static_cast<std::int32_t>((state >> 8) % static_cast<std::uint32_t>(bound));
  }
};

// Gives no coordinate for targets and the cell centre at height 0 for buildings, so lookups cost
// almost nothing in the timings.
class QuietCoordinates final : public sim::movement::foot_coordinate::NavCoordinateHost {
 public:
  std::optional<DriveCoord> target_get_coords(std::uint64_t) override { return std::nullopt; }
  util::Result<DriveCoord> structure_navigation_coordinate(const GameEntity& building,
                                                           std::optional<std::uint64_t>) override {
    return DriveCoord{centre(building.position.rx), centre(building.position.ry), 0};
  }
};

// Fixed answers for the questions the searches ask of their host, which keeps the host's own work
// out of the measurement.
class QuietServices final : public afl::AircraftFireLocationServices {
 public:
  QuietCoordinates coordinates;
  bool aircraft_strafes(const Simulation&, std::uint64_t, std::int32_t) const override { return false; }
  // A cell is 256 units wide, so this is 1536 units, the six cells of the fire-location search.
  std::int32_t weapon_range(const Simulation&, std::uint64_t, std::int32_t) const override { return 6 * 256; }
  bool uses_campaign_discovery() const override { return false; }
  std::int32_t discovery_mode(const Simulation&) const override { return 0; }
  bool player_sees_cell(const Simulation&, std::int32_t, std::int32_t) const override { return true; }
  bool team_moving_outside_playfield(const Simulation&, std::uint64_t) const override { return false; }
  sim::movement::foot_coordinate::NavCoordinateHost& nav_coordinate_host() override { return coordinates; }
  const sim::pathfinding::passability::OverlayGridHost* overlays() const override { return nullptr; }
};

// Builds the whole scene once in its constructor; the benchmarks then pass its world, rules,
// targets and services to the searches.
struct Crowd {
  std::vector<std::string> rows;
  FlyWorld fly;
  QuietServices services;
  std::vector<NavTargetRef> targets;

  Crowd() : rows(kSide, std::string(kSide, '.')), fly(false, false) {
    fly.world.install_resolved_terrain_for_new_map(grid_of({rows.begin(), rows.end()}));
    // Every cell of the map lies inside.
    fly.world.playfield_bounds = map::playfield::PlayfieldBounds{0, -100, -10, 200, 110};
    fly.add_type(ObjectCategory::Aircraft, "AIRA");
    fly.add_type(ObjectCategory::Vehicle, "TANK");
    Lcg lcg;
    fly.add(kAircraft, EntityCategory::Aircraft, 1, 1, "AIRA");
    // Vehicles take ids 2 to 1501 and the other aircraft 1502 to 1651. The object targets below
    // rely on the vehicles coming first.
    std::uint64_t id = 2;
    std::vector<std::pair<std::int32_t, std::int32_t>> vehicles;
    for (std::size_t i = 0; i < kVehicles; ++i) {
      const std::int32_t x = lcg.next(kSide);
      const std::int32_t y = lcg.next(kSide);
      fly.add(id++, EntityCategory::Unit, x, y, "TANK");
      // Cells may repeat, since nothing stops two vehicles from drawing the same one; a repeated
      // cell is also likelier to become a target.
      vehicles.emplace_back(x, y);
    }
    for (std::size_t i = 0; i < kOtherAircraft; ++i) {
      fly.add(id, EntityCategory::Aircraft, lcg.next(kSide), lcg.next(kSide), "AIRA");
      // The id moves on here and not in the add above, so both calls name the same aircraft.
      fly.head_for(id++, NavTargetRef::cell(static_cast<std::uint16_t>(lcg.next(kSide)),
                                            static_cast<std::uint16_t>(lcg.next(kSide))));
    }
    for (std::size_t i = 0; i < kTargets; ++i) {
      const auto [x, y] = vehicles[static_cast<std::size_t>(lcg.next(static_cast<std::int32_t>(kVehicles)))];
      // Every fourth target is an object: i = 3 names id 5 and i = 299 names id 301, both
      // vehicles. That makes 75 objects and 225 cells.
      targets.push_back(i % 4 == 3 ? NavTargetRef::object(2 + static_cast<std::uint64_t>(i))
                                   : NavTargetRef::cell(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)));
    }
  }
};

void BM_AttackCellSearch(benchmark::State& state) {
  // The crowd is built before the timed loop, so its setup does not count towards the time per
  // search.
  Crowd crowd;
  // The generator lives across iterations, so its state carries over from one search to the next
  // instead of starting again at the seed.
  sim::rng::SimRng rng(7);
  std::size_t next = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps the result in use, so the compiler can't drop the search as dead code.
    benchmark::DoNotOptimize(afl::aircraft_find_attack_cell(crowd.fly.world, crowd.fly.rules, kAircraft,
                                                            crowd.targets[next], 0, rng, crowd.services));
    next = (next + 1) % crowd.targets.size();
  }
}

// Uses a fresh crowd and a generator with the same seed as the attack-cell benchmark, so that both
// start from equal conditions.
void BM_FireLocationSearch(benchmark::State& state) {
  Crowd crowd;
  sim::rng::SimRng rng(7);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(afl::aircraft_find_fire_location(crowd.fly.world, crowd.fly.rules, kAircraft,
                                                              crowd.targets[next], rng, crowd.services));
    // Wraps from target 299 back to 0, so long runs average over the whole mix of cells and
    // objects.
    next = (next + 1) % crowd.targets.size();
  }
}

BENCHMARK(BM_AttackCellSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireLocationSearch)->Unit(benchmark::kMicrosecond);

}  // namespace
