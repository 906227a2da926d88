// Reads arbitrary bytes as the saved map state of a running match (the first
// byte picks the record: waves, ore growth, smudges, overlays, terrain
// objects); whatever reads and passes its checks must save again, and what
// that writes must read back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "sim/combat/wave.h"
#include "sim/terrain/ore_growth.h"
#include "sim/terrain/overlay_grid.h"
#include "sim/terrain/smudge_grid.h"
#include "sim/terrain/terrain_object.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace save_codec = util::save_codec;

template <class T>
void round_trip(std::span<const std::uint8_t> input) {
  auto read = save_codec::deserialize<T>(input);
  if (!read) return;
  auto bytes = save_codec::serialize(read->value);
  if (!bytes) std::abort();
  auto back = save_codec::deserialize<T>(*bytes);
  if (!back || !back->rest.empty()) std::abort();
  auto again = save_codec::serialize(back->value);
  if (!again || *again != *bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  switch (data[0] % 7) {
    case 0:
      round_trip<sim::wave::WaveStore>(body);
      break;
    case 1:
      round_trip<sim::wave::ActiveWaveLinks>(body);
      break;
    case 2:
      round_trip<sim::ore_growth::OreGrowthConfig>(body);
      break;
    case 3:
      round_trip<sim::ore_growth::OreGrowthState>(body);
      break;
    case 4:
      round_trip<std::optional<sim::smudge_grid::SmudgeGrid>>(body);
      break;
    case 5:
      round_trip<std::optional<sim::overlay_grid::OverlayGrid>>(body);
      break;
    default:
      round_trip<sim::terrain_object::TerrainObjectStore>(body);
      break;
  }
  return 0;
}
