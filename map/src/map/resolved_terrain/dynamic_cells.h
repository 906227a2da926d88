#pragma once

// The cells of a match changed at run time in ways a rebuild of the grid
// cannot reproduce (bridge writes on real cells, terrain dents, cliff
// collapses, ice runs): each cell's latest values keyed by its coordinate,
// ordered by x and then y. The world records a cell after each such change,
// folds the collection into the state hash, saves it with the world map and
// applies it to the restored grid after a load.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "map/bridge_facts.h"
#include "map/resolved_terrain/bridge_layer.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "util/save_codec/forms.h"
#include "util/state_hasher.h"

namespace map::resolved_terrain::grid {
struct ResolvedTerrainGrid;
}

namespace map::resolved_terrain::dynamic_cells {

using terrain_cell::RadarColor;
using terrain_cell::RampDirection;
using terrain_cell::ResolvedTerrainCell;
using terrain_cell::SpeedCostProfile;

inline constexpr std::string_view kHashSection = "dynamic-terrain-cells-v2";

// The 35 fields of a cell that a recording keeps, in the cell's order.
struct DynamicTerrainCellState {
  std::int32_t final_tile_index = 0;
  std::uint8_t final_sub_tile = 0;
  bool is_wood_bridge_repair_tile = false;
  std::uint8_t level = 0;
  bool filled_clear = false;
  std::optional<std::uint16_t> tileset_index;
  std::uint8_t land_type = 0;
  std::uint8_t slope_type = 0;
  std::uint8_t template_height = 0;
  std::int8_t height_in_pixels = 0;
  std::int32_t render_offset_x = 0;  // hashed as 0
  std::int32_t render_offset_y = 0;  // hashed as 0
  SpeedCostProfile speed_costs;
  bool accepts_smudge = false;
  bool allows_tiberium = false;
  std::uint8_t variant = 0;  // hashed as 0
  bool has_ramp = false;
  std::optional<RampDirection> canonical_ramp;
  bool ground_walk_blocked = false;
  bool overlay_blocks = false;
  std::optional<std::uint8_t> overlay_zone_type;
  std::uint8_t zone_type = 0;
  bool base_ground_walk_blocked = false;
  bool base_build_blocked = false;
  std::uint8_t base_land_type = 0;
  SpeedCostProfile base_speed_costs;
  bool has_bridge_deck = false;
  bool bridge_walkable = false;
  bool bridge_transition = false;
  std::uint8_t bridge_deck_level = 0;
  std::optional<bridge_layer::BridgeLayer> bridge_layer;
  bridge_facts::BridgeCellFacts bridge_facts;
  RadarColor radar_left{};   // hashed as zeros
  RadarColor radar_right{};  // hashed as zeros
  bool has_damaged_data = false;

  static DynamicTerrainCellState of(const ResolvedTerrainCell& cell);
  // Its fields into the cell; `level` and the nine fields a state lacks stay.
  void write_into_except_level(ResolvedTerrainCell& cell) const;

  friend bool operator==(const DynamicTerrainCellState&, const DynamicTerrainCellState&) = default;

  static constexpr std::string_view kSavedName = "DynamicTerrainCellState";
  template <class V>
  void fields(V& v) {
    using util::save_codec::VisitKind;
    if constexpr (V::kKind == VisitKind::Walk) {
      v.field("speed_costs", speed_costs);
      v.field("base_speed_costs", base_speed_costs);
      v.field("bridge_facts", bridge_facts);
    } else {
      terrain_cell::cell_fields<false>([&v](std::string_view name, auto& member) { v.field(name, member); }, *this);
    }
  }
};

using CellKey = std::pair<std::uint16_t, std::uint16_t>;  // x, y

class DynamicTerrainCells {
 public:
  using Entries = std::map<CellKey, DynamicTerrainCellState>;

  // Stores the cell's state under its (rx, ry), replacing an earlier one.
  void record(const ResolvedTerrainCell& cell);
  void clear() { entries_.clear(); }
  const Entries& entries() const { return entries_; }
  void restore(Entries entries) { entries_ = std::move(entries); }

  // In key order; stops at the first cell the grid refuses and returns its
  // coordinate.
  std::optional<CellKey> apply_to(grid::ResolvedTerrainGrid& grid) const;
  // The entry count, then per entry x, y and the state (render offsets,
  // variant and radar colours as zeros). The caller folds the section tag.
  void hash_simulation(util::state_hasher::StateHasher& hasher) const;

  friend bool operator==(const DynamicTerrainCells&, const DynamicTerrainCells&) = default;

 private:
  Entries entries_;
};

// The tag as the world's state hash folds it before the collection: its
// length as a u64, then its bytes.
void hash_section_tag(util::state_hasher::StateHasher& hasher);

// Writes a recorded state into the grid's cell at (x, y). Refused (false)
// outside the rectangle or on a cell not allocated. A changed tile marks the
// cell's radar colour valid.
bool apply_dynamic_cell_state(grid::ResolvedTerrainGrid& grid, std::uint16_t x, std::uint16_t y,
                              const DynamicTerrainCellState& state);

}  // namespace map::resolved_terrain::dynamic_cells

// Saved as the map from the coordinate pair to the state.
template <>
struct util::save_codec::ProxyForm<map::resolved_terrain::dynamic_cells::DynamicTerrainCells> {
  using Proxy = map::resolved_terrain::dynamic_cells::DynamicTerrainCells::Entries;
  static const Proxy& to_proxy(const map::resolved_terrain::dynamic_cells::DynamicTerrainCells& cells) {
    return cells.entries();
  }
  static void from_proxy(map::resolved_terrain::dynamic_cells::DynamicTerrainCells& cells, Proxy&& entries) {
    cells.restore(std::move(entries));
  }
};
