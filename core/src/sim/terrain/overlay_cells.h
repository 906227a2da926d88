#pragma once

// Reading and writing one cell of the overlay grid. A cell off the grid
// reads as the shared empty record, and a write there does nothing and
// answers false. Writers that change what lies on a cell list it dirty.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "sim/terrain/overlay_grid.h"

namespace sim::overlay_grid {

const OverlayCell& cell_at(const OverlayGrid& grid, std::int32_t x, std::int32_t y);

// Every cell that holds an overlay, in index order: x, y, overlay, data.
struct OccupiedEntry {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t overlay_id = 0;
  std::uint8_t overlay_data = 0;
  friend bool operator==(const OccupiedEntry&, const OccupiedEntry&) = default;
};
std::vector<OccupiedEntry> occupied_entries(const OverlayGrid& grid);

// Resets the whole cell; whether it held an overlay, and which.
std::pair<bool, std::optional<std::uint8_t>> clear_overlay(OverlayGrid& grid, std::int32_t x, std::int32_t y);
// Only on a cell holding an overlay.
bool set_overlay_data(OverlayGrid& grid, std::int32_t x, std::int32_t y, std::uint8_t value);
// Not listed dirty.
bool set_wall_owner(OverlayGrid& grid, std::int32_t x, std::int32_t y, std::optional<InternedId> owner);
bool set_rubble_building_type(OverlayGrid& grid, std::int32_t x, std::int32_t y, std::optional<InternedId> type);
// Whether or not the cell holds an overlay.
bool write_crate_mark_data_field(OverlayGrid& grid, std::int32_t x, std::int32_t y, std::uint8_t value);
// 255 stands for none. False when the cell already holds that identity;
// not listed dirty.
bool write_bridge_overlay_identity(OverlayGrid& grid, std::int32_t x, std::int32_t y, std::uint8_t id);

}  // namespace sim::overlay_grid
