/*
 * Projects resolved terrain into the per-cell facts of the path grid, and keeps the counts of
 * blocker sources around each cell. Building the grid, refreshing one cell and checking one cell
 * all go through the same projection, so a refresh that is not forced closed gives what a full
 * build would from the same terrain and bridge state. Level and bridge bit are kept twice, in the
 * cell and in lists of their own, and the bridge count follows the bits; all of them have to
 * change together. The blocker counts are separate from the grid and move by one or by
 * differences, modulo 256.
 */
#include "sim/pathfinding/core.h"

#include <algorithm>
#include <bit>

#include "map/bridge_facts.h"
#include "rules/terrain_rules.h"
#include "util/panic.h"

namespace sim::pathfinding::core {

namespace {

using map::bridge_facts::BridgeStampFamily;
using rules::terrain_rules::as_index;
using rules::terrain_rules::LandType;

constexpr std::uint32_t kRenderStateMask = 0xFFFFFF;

// Walkability of the ground layer from one of the two walk-blocked flags.
bool ground_open(const ResolvedTerrainCell& cell, bool is_bridge, bool deck_intact, bool walk_blocked) {
  // An intact deck opens the cell whatever lies under it. With the deck broken, rock closes the
  // cell and other land falls back on its blocked flag.
  const bool rock = cell.land_type == as_index(LandType::Rock);
  if (is_bridge) {
    if (rock) return deck_intact;
    return deck_intact || !walk_blocked;
  }
  // Off a bridge, a ramp is tested before the blocked flag: it opens the cell even on rock, while
  // rock without a ramp stays closed. Of the remaining land, a blocked cell is open only if it is
  // water.
  const bool ramp = cell.bridge_walkable && cell.bridge_transition;
  if (rock || ramp) return ramp;
  if (walk_blocked) return cell.land_type == as_index(LandType::Water);
  return true;
}

}  // namespace

ProjectedPathCell project_terrain_path_cell(const ResolvedTerrainCell& cell, const BridgeRenderStateHost* bridges) {
  const auto& facts = cell.bridge_facts;
  const bool structural = facts.has_structural_bridge();
  const bool is_bridge =
      structural || (cell.has_bridge_deck && cell.bridge_layer.has_value() && facts.family == BridgeStampFamily::None);
  // Structural bridges keep this true and never ask the bridge state. A broken deck does not clear
  // is_bridge; it only takes away the deck's walkability and transition and the opening it gave
  // the ground.
  bool deck_intact = true;
  if (is_bridge && !structural) {
    // The top byte is masked off before the comparison: 0x0101FFFF reads as 0x01FFFF and is
    // intact, 0x01020000 reads as 0x020000 and is broken.
    deck_intact = bridges != nullptr && (bridges->cell_render_state(cell.rx, cell.ry, facts.raw_flags) &
                                         kRenderStateMask) < kBrokenDeckRenderState;
  }

  ProjectedPathCell out;
  PathCell& path = out.cell;
  path.tube = cell.tube_index ? std::optional<std::uint16_t>(cell.tube_index->value) : std::nullopt;
  path.open = !cell.overlay_blocks && !cell.terrain_object_blocks &&
              ground_open(cell, is_bridge, deck_intact, cell.ground_walk_blocked);
  path.deck_walkable = cell.bridge_walkable && (!is_bridge || deck_intact);
  path.is_bridge = is_bridge;
  path.deck_flag = facts.has_flag(map::bridge_facts::kDeckOwnerFlag);
  path.deck_transition = cell.bridge_transition && (!is_bridge || deck_intact);
  path.low_bridge_tube = cell.is_low_bridge_tube_cell();
  path.level = static_cast<std::int8_t>(cell.level);
  path.deck_level = cell.bridge_deck_level;
  path.slope_type = cell.slope_type;
  // Uses the base blocked flag and leaves out the terrain-object block, but a blocking overlay
  // closes this view as well.
  out.base_open = !cell.overlay_blocks && ground_open(cell, is_bridge, deck_intact, cell.base_ground_walk_blocked);
  if (cell.terrain_object_occupation) {
    // The low three bits move up to bits 2 to 4: an occupation of 5 gives 20, and 15 is cut to 7
    // and gives 28. Without an occupation the bits stay 0.
    out.occupation_bits =
        static_cast<std::uint8_t>((static_cast<std::uint32_t>(*cell.terrain_object_occupation) & 7) * 4);
  }
  return out;
}

PathGrid PathGrid::from_resolved_terrain_with_bridges(const ResolvedTerrainGrid& terrain,
                                                      const BridgeRenderStateHost* bridges) {
  PathGrid grid;
  grid.width_ = terrain.width;
  grid.height_ = terrain.height;
  const std::size_t count = std::size_t{terrain.width} * terrain.height;
  grid.cells_.assign(count, PathCell{});
  grid.occupation_bits_.assign(count, 0);
  grid.base_open_.assign(count, 0);
  grid.levels_.assign(count, 0);
  // Rounded up to whole words: 65 cells take two.
  grid.bridge_cells_.assign((count + 63) / 64, 0);
  for (const ResolvedTerrainCell& cell : terrain.iter()) {
    const std::size_t index = std::size_t{cell.ry} * terrain.width + cell.rx;
    if (index >= count) continue;
    grid.store(index, project_terrain_path_cell(cell, bridges));
  }
  // Levels and bridge bits are read back from the finished cells, so cells the terrain never
  // supplied are covered too and the copies agree with the cells.
  for (std::size_t i = 0; i < count; ++i) {
    grid.levels_[i] = grid.cells_[i].level;
    if (grid.cells_[i].is_bridge) grid.bridge_cells_[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  grid.bridge_count_ = 0;
  for (const std::uint64_t word : grid.bridge_cells_)
    grid.bridge_count_ += static_cast<std::uint32_t>(std::popcount(word));
  return grid;
}

// Writes three of the five lists; level, bridge bit and bridge count are left to the caller.
void PathGrid::store(std::size_t index, const ProjectedPathCell& projected) {
  cells_[index] = projected.cell;
  occupation_bits_[index] = projected.occupation_bits;
  base_open_[index] = projected.base_open ? 1 : 0;
}

bool PathGrid::refresh_resolved_cell(const ResolvedTerrainCell& cell, const BridgeRenderStateHost* bridges,
                                     bool force_closed) {
  if (cell.rx >= width_ || cell.ry >= height_) return false;
  const std::size_t index = std::size_t{cell.ry} * width_ + cell.rx;
  if (index >= cells_.size()) util::invariant_failed("path grid cell index in range");
  ProjectedPathCell projected = project_terrain_path_cell(cell, bridges);
  levels_[index] = projected.cell.level;
  const std::uint64_t bit = std::uint64_t{1} << (index % 64);
  std::uint64_t& word = bridge_cells_[index / 64];
  const bool was_bridge = (word & bit) != 0;
  // The xor is right only because the bit is known to differ; an unchanged cell must leave both
  // bit and count alone.
  if (projected.cell.is_bridge != was_bridge) {
    word ^= bit;
    bridge_count_ = projected.cell.is_bridge ? bridge_count_ + 1 : bridge_count_ - 1;
  }
  // Closing touches only the two open flags. Level, bridge bit and deck facts keep their projected
  // values.
  if (force_closed) {
    projected.cell.open = false;
    projected.base_open = false;
  }
  store(index, projected);
  return true;
}

// Repeats the refresh without writing, so it needs the same bridge state and force_closed as that
// refresh. A cell outside the grid is reported as not current, although a refresh cannot change
// that.
bool PathGrid::resolved_cell_is_current(const ResolvedTerrainCell& cell, const BridgeRenderStateHost* bridges,
                                        bool force_closed) const {
  if (cell.rx >= width_ || cell.ry >= height_) return false;
  const std::size_t index = std::size_t{cell.ry} * width_ + cell.rx;
  ProjectedPathCell expected = project_terrain_path_cell(cell, bridges);
  if (force_closed) {
    expected.cell.open = false;
    expected.base_open = false;
  }
  return at(index) == expected.cell && occupation_bits_[index] == expected.occupation_bits &&
         (base_open_[index] != 0) == expected.base_open && levels_[index] == expected.cell.level &&
         is_bridge_cell(index) == expected.cell.is_bridge;
}

std::optional<std::vector<std::pair<std::uint16_t, std::uint16_t>>> PathGrid::diff_cells(const PathGrid& old_grid,
                                                                                         const PathGrid& new_grid) {
  if (old_grid.width_ != new_grid.width_ || old_grid.height_ != new_grid.height_) return std::nullopt;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> changed;
  const std::size_t count = std::min(old_grid.cells_.size(), new_grid.cells_.size());
  // An entry present in only one of the lists counts as a difference.
  const auto byte_differs = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, std::size_t i) {
    const bool in_a = i < a.size();
    const bool in_b = i < b.size();
    return in_a != in_b || (in_a && a[i] != b[i]);
  };
  for (std::size_t i = 0; i < count; ++i) {
    // Levels and bridge bits need no comparison of their own, since both mirror fields of the
    // cell.
    if (old_grid.cells_[i] != new_grid.cells_[i] ||
        byte_differs(old_grid.occupation_bits_, new_grid.occupation_bits_, i) ||
        byte_differs(old_grid.base_open_, new_grid.base_open_, i)) {
      // Undoes the row-major index: at width 10, index 23 is (3, 2). A grid of width 0 has no
      // cells, so the division is not reached.
      changed.emplace_back(static_cast<std::uint16_t>(i % old_grid.width_),
                           static_cast<std::uint16_t>(i / old_grid.width_));
    }
  }
  return changed;
}

std::optional<PathCell> PathGrid::cell(std::uint16_t x, std::uint16_t y) const {
  // Each axis is checked, because an x past the width would otherwise land in the next row.
  if (x >= width_ || y >= height_) return std::nullopt;
  return at(std::size_t{y} * width_ + x);
}

const PathCell& PathGrid::at(std::size_t index) const {
  if (index >= cells_.size()) util::invariant_failed("path grid cell index in range");
  return cells_[index];
}

std::uint8_t PathGrid::occupation_bits(std::size_t index) const {
  if (index >= occupation_bits_.size()) util::invariant_failed("path grid cell index in range");
  return occupation_bits_[index];
}

bool PathGrid::base_open(std::size_t index) const {
  if (index >= base_open_.size()) util::invariant_failed("path grid cell index in range");
  return base_open_[index] != 0;
}

std::int8_t PathGrid::level(std::size_t index) const {
  if (index >= levels_.size()) util::invariant_failed("path grid cell index in range");
  return levels_[index];
}

bool PathGrid::is_bridge_cell(std::size_t index) const {
  // Checked against the cell count and not the words, whose last one may have spare bits: 70 cells
  // leave 58 unused.
  if (index >= cells_.size()) util::invariant_failed("path grid cell index in range");
  return ((bridge_cells_[index / 64] >> (index % 64)) & 1) != 0;
}

BlockerNeighborCounts BlockerNeighborCounts::zeroed(std::uint16_t width, std::uint16_t height) {
  return BlockerNeighborCounts{std::vector<std::uint8_t>(std::size_t{width} * height, 0), width, height};
}

void BlockerNeighborCounts::add_to_neighbours(std::uint16_t x, std::uint16_t y, std::uint8_t delta) {
  for (std::int32_t dy = -1; dy <= 1; ++dy) {
    for (std::int32_t dx = -1; dx <= 1; ++dx) {
      if (dx == 0 && dy == 0) continue;
      // Signed 32-bit arithmetic lets 0 - 1 be -1 and be skipped instead of wrapping to 65535. A
      // source at (0, 0) in a larger plane reaches just three cells.
      const std::int32_t nx = std::int32_t{x} + dx;
      const std::int32_t ny = std::int32_t{y} + dy;
      if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
      const std::size_t index = static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx);
      if (index >= counts.size()) util::invariant_failed("blocker count index in range");
      counts[index] = static_cast<std::uint8_t>(counts[index] + delta);
    }
  }
}

void BlockerNeighborCounts::add_single_cell_neighbor_source(std::uint16_t x, std::uint16_t y) {
  add_to_neighbours(x, y, 1);
}

void BlockerNeighborCounts::remove_single_cell_neighbor_source(std::uint16_t x, std::uint16_t y) {
  // A count of 3 becomes 258, stored as 2. Each removal must match an earlier add, or a count of 0
  // turns into 255.
  add_to_neighbours(x, y, 0xFF);  // -1 modulo 256
}

void BlockerNeighborCounts::apply_retained_difference(std::vector<std::uint8_t>& previous,
                                                      std::span<const std::span<const std::uint8_t>> current) {
  std::size_t current_len = 0;
  for (const auto chunk : current) current_len += chunk.size();
  // Checked before anything is written, and it keeps every index in the loop below within both
  // lists.
  if (previous.size() != counts.size() || current_len != counts.size()) {
    util::invariant_failed("retained wall-neighbor plane must match pathfinding dimensions");
  }
  std::size_t i = 0;
  for (const auto chunk : current) {
    for (const std::uint8_t now : chunk) {
      // Only the change is added, so what single sources put into the count stays: count 5 with
      // previous 2 and now 3 becomes 6. Storing the new value makes a second call with the same
      // plane change nothing.
      counts[i] = static_cast<std::uint8_t>(counts[i] + now - previous[i]);
      previous[i] = now;
      ++i;
    }
  }
}

}  // namespace sim::pathfinding::core
