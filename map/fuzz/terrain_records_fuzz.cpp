// Reads arbitrary bytes as the saved terrain records of a match (the first
// byte picks the record); whatever reads and passes its checks must write
// back to bytes that read to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "map/resolved_terrain/dynamic_cells.h"
#include "map/resolved_terrain/saved_terrain.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace save_codec = util::save_codec;

template <class T, class Check>
void round_trip(std::span<const std::uint8_t> input, Check&& check) {
  auto read = save_codec::deserialize<T>(input);
  if (!read || !check(read->value)) return;
  auto bytes = save_codec::serialize(read->value);
  if (!bytes) std::abort();
  auto back = save_codec::deserialize<T>(*bytes);
  if (!back || !back->rest.empty() || !(back->value == read->value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  using map::resolved_terrain::dynamic_cells::DynamicTerrainCells;
  using map::resolved_terrain::saved_terrain::SavedTerrainTemplate;
  switch (data[0] % 2) {
    case 0:
      round_trip<SavedTerrainTemplate>(body, [](const SavedTerrainTemplate& t) {
        return map::resolved_terrain::saved_terrain::validate(t).has_value();
      });
      break;
    default:
      round_trip<DynamicTerrainCells>(body, [](const DynamicTerrainCells&) { return true; });
      break;
  }
  return 0;
}
