// Decodes arbitrary packed map text as [IsoMapPack5] cells and overlay
// bytes on both grid sizes, and arbitrary bytes as their block streams;
// every result stays within the budgets.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "map/packed_data.h"
#include "map/packed_overlay.h"
#include "util/base64.h"

namespace {

void decode(std::string_view text, bool large) {
  const auto cells = map::packed_data::parse_iso_map_blocks(util::base64::packed_section_bytes(text), large,
                                                            map::packed_data::iso_map_pack_budget(large));
  if (cells) {
    if (cells->cells.size() > cells->lookups.size()) std::abort();
    if (cells->lookups.size() * map::packed_data::kCellRecordSize > map::packed_data::iso_map_pack_budget(large))
      std::abort();
    const std::size_t side = map::packed_data::grid_side(large);
    for (const auto& cell : cells->cells)
      if (cell.x >= side || cell.y >= side) std::abort();
  }
  const auto overlay = map::packed_overlay::decode_overlay_blocks(util::base64::packed_section_bytes(text), large);
  if (overlay && overlay->size() > map::packed_data::grid_cells(large)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool large = (data[0] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  decode(text, large);
  // The same bytes as a block stream, past the text decoder.
  decode(util::base64::base64_encode(std::span(data + 1, size - 1)), large);
  return 0;
}
