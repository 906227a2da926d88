// Seeds for the map state target: a small store of each kind made in code
// and written by the codec, behind its picking byte.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/combat/wave.h"
#include "sim/terrain/ore_growth.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/terrain/smudge_grid.h"
#include "sim/terrain/terrain_object.h"
#include "test_support/fuzz_seeds.h"
#include "util/save_codec/save_codec.h"

namespace {

using test_support::fuzz_seeds::Register;
using test_support::fuzz_seeds::Seed;

// Puts the picking byte in front of the serialized value, the layout the target undoes by reading
// data[0] and passing on the rest. If the writer refuses the value, the seed is still returned,
// holding the picking byte alone.
template <class T>
Seed seed(std::string name, std::uint8_t pick, const T& value) {
  std::vector<std::uint8_t> bytes{pick};
  if (auto written = util::save_codec::serialize(value)) bytes.insert(bytes.end(), written->begin(), written->end());
  return {std::move(name), std::move(bytes)};
}

sim::wave::WaveStore waves() {
  sim::wave::WaveStore store;
  for (const std::uint64_t id : {1u, 256u}) {
    // Indexing creates the entry, and the wave's own id is then set to the same key.
    sim::wave::Wave& wave = store.waves[id];
    wave.id = id;
    wave.wave_type = 1;
    wave.owner_id = 40;
    wave.target_ref = sim::combat::attack_target::EntityTarget{41};
    wave.intensity = 160;
    wave.recorded_cells = {{sim::wave::RealCell{{2, 7}}}, {sim::wave::SharedDummyCell{}}};
    wave.onyx_weapon = sim::intern::InternedId{1};
    wave.emitting_weapon_index = 1;
  }
  return store;
}

sim::ore_growth::OreGrowthState ore() {
  sim::ore_growth::OreGrowthState state;
  // The total matches the 4 by 3 map: 12 cells.
  state.total_cells = 12;
  state.map_width = 4;
  state.map_height = 3;
  state.native_rect = {4, 3};
  sim::ore_growth::NativeTiberiumClassState cls;
  cls.growth_timer = {10, 20};
  cls.growth.entries = {{3, 4, 0x3FC00000}, {1, 2, 0x40000000}};
  cls.growth.heap.size = 56;
  cls.growth.heap.slots = {0, 1};
  // Lists the same two cells as the growth entries above, (3, 4) and (1, 2), in the same order.
  cls.growth_bitmap = {{3, 4}, {1, 2}};
  state.native_tiberium.classes = {cls};
  return state;
}

sim::smudge_grid::SmudgeGrid smudges() {
  sim::smudge_grid::SmudgeGrid grid;
  grid.width = 3;
  grid.height = 2;
  // Six cells for a 3 by 2 grid, so valid indices run from 0 to 5; the write below uses 4. A
  // change to width or height has to change this count as well.
  grid.cells = util::synced::ChunkedVec<sim::smudge_grid::SmudgeCell>::filled({}, 6);
  grid.cells.write(4) = {5, 3};
  grid.objects.write()[7] = {7, 1007, 5, {256, 512, 0}, true, false};
  return grid;
}

sim::overlay_grid::OverlayGrid overlays() {
  sim::overlay_grid::OverlayGrid grid;
  grid.width = 3;
  grid.height = 2;
  grid.cells = util::synced::ChunkedVec<sim::overlay_grid::OverlayCell>::filled({}, 6);
  grid.cells.write(2) = {12, 4, sim::intern::InternedId{1}, std::nullopt};
  // Like cells, this plane has six entries, here each set to 1.
  grid.retained_neighbor_counts = util::synced::ChunkedVec<std::uint8_t>::filled(1, 6);
  return grid;
}

sim::terrain_object::TerrainObjectStore terrain() {
  sim::terrain_object::TerrainObjectStore store;
  for (const std::uint64_t id : {1u, 2u}) {
    sim::terrain_object::TerrainObjectState& object = store.objects.write()[id];
    object.stable_id = id;
    object.type_ref = sim::intern::InternedId{1};
    object.location = sim::terrain_object::CenteredLocation{{10, 20}, 0};
    object.health = 400;
    object.max_health = 400;
    // Both objects stand on cell (10, 20). The cell entry below names object 1, which links to
    // object 2, and object 2 keeps its default link.
    if (id == 1) object.next_in_cell = 2;
  }
  store.cells.write()[{10, 20}] = 1;
  store.animations[2].frame_count = 4;
  store.tiberium_spawning_cells = {{10, 20}};
  return store;
}

std::vector<Seed> map_state_seeds() {
  // The numbers 0 to 6 must follow the switch in map_state_records_fuzz, which takes the first
  // byte modulo 7; 6 reaches its default case. Smudges and overlays are wrapped in an optional
  // because the target reads those two as optionals, and a bare grid would be written as a
  // different type from the one read.
  return {
      seed("waves", 0, waves()),
      seed("wave-links", 1, sim::wave::ActiveWaveLinks{{40, 1}, {300, 256}}),
      seed("ore-config", 2, sim::ore_growth::OreGrowthConfig{true, true, false}),
      seed("ore-state", 3, ore()),
      seed("smudges", 4, std::optional(smudges())),
      seed("overlays", 5, std::optional(overlays())),
      seed("terrain-objects", 6, terrain()),
  };
}

const Register kMapStateRecords("map_state_records_fuzz", map_state_seeds);

}  // namespace
