/*
 * Answers whether a cell's tile has damaged art and whether its pavement-connected bit is set, and
 * stores a new flag word. Reads by identity treat the dummy as undamaged, while a write to it
 * changes the grid's shared dummy.
 */
#include "map/resolved_terrain/pavement.h"

#include "map/bridge_facts.h"
#include "util/log.h"
#include "util/panic.h"

namespace map::resolved_terrain::pavement {

bool pavement_gate(const ResolvedTerrainGrid& grid, NativeCellIdentity identity) {
  const auto index = identity.real_index();
  if (!index || *index >= grid.cells.len()) return false;
  const auto& cell = grid.cells[static_cast<std::size_t>(*index)];
  if (!grid.tile_registry_len) return cell.has_damaged_data;
  const auto& heights = grid.native_tmp_draw_heights.get();
  const std::int32_t tile = cell.final_tile_index;
  // The range test comes before the narrowing, or tile 65541 would be looked up as tile 5.
  const auto found = tile >= 0 && tile <= 0xFFFF ? heights.find(static_cast<std::uint16_t>(tile)) : heights.end();
  if (found == heights.end()) {
    util::log::error(kLogTarget, "pavement update lacks resident pristine tile {}", tile);
    return false;
  }
  const auto& entries = found->second.subtiles;
  if (entries.empty()) return false;
  return entries[cell.final_sub_tile % entries.size()].second;
}

bool pavement_damaged_at(const ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y) {
  // Without the x test, x = width would read the first cell of the next row.
  if (x >= grid.width || y >= grid.height) return false;
  const std::size_t index = std::size_t{y} * grid.width + x;
  if (index >= grid.cells.len() || !grid.is_allocated(index)) return false;
  return grid.cells[index].bridge_facts.has_flag(bridge_facts::kPavementConnectedFlag);
}

// Replaces only the raw word; unlike write_native_cell_flags, it does not recompute the deck,
// direction or transition fields.
void write_pavement_flags(ResolvedTerrainGrid& grid, NativeCellIdentity identity, std::uint32_t flags) {
  const auto index = identity.real_index();
  if (!index) {
    grid.shared_cell_dummy.set_raw_flags(flags);
    return;
  }
  if (*index >= grid.cells.len()) util::invariant_failed("terrain cell index in range");
  grid.cells.at_mut(static_cast<std::size_t>(*index)).bridge_facts.raw_flags = flags;
}

}  // namespace map::resolved_terrain::pavement
