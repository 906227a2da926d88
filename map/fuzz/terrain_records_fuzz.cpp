// Reads arbitrary bytes as the saved terrain records of a match (the first
// byte picks the record and, for the bridge-fact carriers, whether the bytes
// are of the older layout without the fixed deck level); whatever reads and
// passes its checks must write back to bytes that read to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string_view>
#include <vector>

#include "map/bridge_facts.h"
#include "map/cell_grid.h"
#include "map/resolved_terrain/bridge_flags.h"
#include "map/resolved_terrain/dynamic_cells.h"
#include "map/resolved_terrain/native_cell.h"
#include "map/resolved_terrain/saved_terrain.h"
#include "util/save_codec/save_codec.h"

namespace {

namespace save_codec = util::save_codec;

constexpr std::string_view kDeckLevel[] = {"fixed_deck_level"};
constexpr save_codec::FieldList kWithoutDeckLevel[] = {{"BridgeCellFacts", kDeckLevel}};

template <class T, class Check>
void round_trip(std::span<const std::uint8_t> input, Check&& check) {
  auto read = save_codec::deserialize<T>(input);
  if (!read || !check(read->value)) return;
  auto bytes = save_codec::serialize(read->value);
  if (!bytes) std::abort();
  auto back = save_codec::deserialize<T>(*bytes);
  if (!back || !back->rest.empty() || !(back->value == read->value)) std::abort();
}

// Read under the older layout: written back for that layout, the bytes read
// to the same value; written in the current layout, they read to it too.
template <class T>
void older_round_trip(std::span<const std::uint8_t> input) {
  const save_codec::PreviousLayout older{.lacking_fields = kWithoutDeckLevel};
  std::vector<save_codec::Insertion> insertions;
  std::vector<save_codec::Removal> removals;
  auto read = save_codec::deserialize_previous_with_removals<T>(input, older, insertions, removals);
  if (!read) return;
  auto old_bytes = save_codec::serialize_older(read->value, kWithoutDeckLevel);
  if (!old_bytes) std::abort();
  insertions.clear();
  auto back = save_codec::deserialize_previous_with_removals<T>(*old_bytes, older, insertions, removals);
  if (!back || !back->rest.empty() || !(back->value == read->value)) std::abort();
  round_trip<T>(*save_codec::serialize(read->value), [](const T&) { return true; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  using map::bridge_facts::BridgeCellFacts;
  using map::cell_grid::NativeCellIdentity;
  using map::resolved_terrain::bridge_flags::RealCellBridgeFlags0x1180;
  using map::resolved_terrain::dynamic_cells::DynamicTerrainCells;
  using map::resolved_terrain::native_cell::SavedSharedCellDummy;
  using map::resolved_terrain::saved_terrain::SavedTerrainTemplate;
  const auto any = [](const auto&) { return true; };
  switch (data[0] % 9) {
    case 0:
      round_trip<SavedTerrainTemplate>(body, [](const SavedTerrainTemplate& t) {
        return map::resolved_terrain::saved_terrain::validate(t).has_value();
      });
      break;
    case 1:
      round_trip<DynamicTerrainCells>(body, any);
      break;
    case 2:
      round_trip<SavedSharedCellDummy>(body, any);
      break;
    case 3:
      round_trip<RealCellBridgeFlags0x1180>(body, any);
      break;
    case 4:
      round_trip<BridgeCellFacts>(body, any);
      break;
    case 5:
      round_trip<std::map<NativeCellIdentity, std::uint64_t>>(body, any);
      break;
    case 6:
      older_round_trip<SavedTerrainTemplate>(body);
      break;
    case 7:
      older_round_trip<DynamicTerrainCells>(body);
      break;
    default:
      older_round_trip<BridgeCellFacts>(body);
      break;
  }
  return 0;
}
