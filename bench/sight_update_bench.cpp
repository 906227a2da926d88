// The sight update of 1,000 moving units on a 200 × 200 map. A unit's sight
// is refreshed when it enters a new cell: it releases its sight, moves and
// takes it again; then the planes settle and the fog refresh brings the flag
// bytes up to date. The argument is how many frames a unit takes to cross a
// cell (1: every unit enters a new cell every frame; 16: a unit at a
// vehicle's pace, the crossings spread over the frames).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "sim/vision/fog_state.h"
#include "sim/vision/object_sight.h"

namespace {

namespace vision = sim::vision;

constexpr std::uint16_t kSize = 200;
constexpr std::size_t kUnits = 1000;

bool owner_only(vision::InternedId viewer, vision::InternedId owner) { return viewer == owner; }

void BM_SightUpdate1000Units(benchmark::State& state) {
  vision::FogState fog(kSize, kSize);
  const std::vector<vision::InternedId> viewers = {vision::InternedId{0}, vision::InternedId{1}};
  struct Unit {
    std::uint16_t x, y;
    vision::InternedId owner;
  };
  std::vector<Unit> units;
  for (std::size_t i = 0; i < kUnits; ++i) {
    units.push_back({static_cast<std::uint16_t>(10 + (i * 37) % 180), static_cast<std::uint16_t>(10 + (i * 53) % 180),
                     vision::InternedId{static_cast<std::uint32_t>(i % 2)}});
  }
  auto sight = [&](std::size_t i) {
    const Unit& u = units[i];
    vision::object_sight::update_sight_for_viewers(fog, i, vision::SightGeometry{{u.x, u.y, 0}, u.owner, 6}, viewers,
                                                   owner_only, std::nullopt);
  };
  for (std::size_t i = 0; i < kUnits; ++i) sight(i);
  fog.settle_plane_writes();
  fog.mark_untracked_sight(fog.begin_sight_frame({}, std::nullopt));
  std::uint64_t frame = 0;
  const auto frames_per_cell = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    ++frame;
    for (std::size_t i = 0; i < kUnits; ++i) {
      if ((frame + i) % frames_per_cell != 0) continue;
      vision::object_sight::release_sight_event(fog, i, viewers, owner_only, std::nullopt);
      Unit& u = units[i];
      u.x = static_cast<std::uint16_t>(10 + (u.x - 10 + ((frame / frames_per_cell + i) % 2 == 0 ? 1 : 179)) % 180);
      sight(i);
    }
    fog.settle_plane_writes();
    fog.mark_untracked_sight(fog.begin_sight_frame({}, std::nullopt));
    benchmark::DoNotOptimize(fog.by_owner.get(vision::InternedId{0}));
  }
}
BENCHMARK(BM_SightUpdate1000Units)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);

}  // namespace
