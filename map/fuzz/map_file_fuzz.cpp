// Reads arbitrary bytes as a stored map file and as transferred map bytes,
// and parses every map INI found; a parsed map always fits the cell grid
// and keeps its cells inside its grid.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "map/map_file.h"

namespace {

void check(const rules::ini_parser::IniFile& ini) {
  auto map = map::map_file::MapFile::from_ini(ini);
  if (!map) return;
  if (!map->header.fits_cell_grid()) std::abort();
  const std::size_t side = map::packed_data::grid_side(map->header.is_large());
  for (const auto& cell : map->cells)
    if (cell.x >= side || cell.y >= side) std::abort();
  if (map->cells.size() > map->cell_lookups.size()) std::abort();
  map->initialize_authored_home_waypoint();
  if (!map->take_authored_overlay_packs() || map->take_authored_overlay_packs()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto stored = map::map_file::ini_from_file_bytes(bytes)) check(*stored);
  if (auto sent = map::map_file::ini_from_transfer_bytes(bytes, true)) check(*sent);
  if (auto expanded = map::map_file::expanded_ini_from_file_bytes(bytes, "fuzz")) check(*expanded);
  return 0;
}
