/*
 * Builds a map record in two stages. First empty_map_file sets the header, an INI without sections
 * and an empty overlay-pack slot; then populate walks the grid along its screen rows and appends
 * cells, overlays, objects and waypoints. The order matters: populate stops on a failed invariant
 * when the grid holds an overlay and the pack slot was never set.
 */
#include "map/rmg/emit.h"

#include <vector>

#include "map/rmg/grid.h"
#include "map/rmg/options.h"
#include "util/panic.h"

namespace map::rmg::emit {

std::string_view theater_name(std::int32_t theater) {
  switch (theater) {
    case 1:
      return "SNOW";
    case 2:
      return "URBAN";
    case 3:
      return "DESERT";
    case 4:
      return "NEWURBAN";
    default:
      return "TEMPERATE";
  }
}

map_file::MapFile empty_map_file(const options::RmgOptions& options, std::int32_t width, std::int32_t height) {
  map_file::MapFile map;
  map.header.theater = std::string(theater_name(options.theater));
  map.header.fill = "Clear";
  map.header.level = 0;
  // The playable rectangle keeps a border of 2 columns at each side, 5 rows above and 7 below: a
  // request for 80 by 60 gives a map of 84 by 72 with local_size {2, 5, 80, 60}.
  map.header.width = static_cast<std::uint32_t>(width + 4);
  map.header.height = static_cast<std::uint32_t>(height + 12);
  map.header.local_size = {2, 5, width, height};
  map.authored_overlay_packs = packed_overlay::AuthoredOverlayPacks{};
  auto ini = rules::ini_parser::IniFile::from_str("");
  if (!ini) util::invariant_failed("the empty text parses as an INI without sections");
  map.ini = std::move(*ini);
  return map;
}

entities::MapEntity neutral_entity(std::string_view name, entities::EntityCategory category, std::uint16_t x,
                                   std::uint16_t y, std::uint8_t facing) {
  entities::MapEntity entity;
  entity.owner = "Neutral";
  entity.type_name = std::string(name);
  entity.health = 256;
  entity.rx = x;
  entity.ry = y;
  entity.category = category;
  entity.facing = facing;
  entity.subcell = 0;
  entity.powered = true;
  entity.structure.derelict = false;
  return entity;
}

void populate(map_file::MapFile& map, const grid::RmgGrid& grid, std::span<const NamedCell> terrain,
              std::span<const NamedCell> placed_buildings, std::span<const StartMarker> markers) {
  const std::int32_t mw = grid.map_width();
  const std::int32_t limit = grid.diamond_limit();
  const std::uint64_t side = grid.side();
  const auto& cells = grid.cells();
  std::vector<packed_overlay::OverlayDataPack::CellData> overlay_data;

  // Screen rows are the diagonals x + y, walked west to east; they hold MW
  // and MW - 1 cells in turn.
  std::int32_t x = 1;
  std::int32_t y = mw;
  // t counts the steps left in the current row. With mw = 4 the first row is (1, 4), (2, 3), (3,
  // 2), (4, 1).
  std::int32_t t = mw - 1;
  while (grid::in_diamond(x, y, mw, limit)) {
    if (x >= 0 && y >= 0 && static_cast<std::uint64_t>(x) < side && static_cast<std::uint64_t>(y) < side) {
      // Cells are stored by diagonal, then by x, not by y and x: with side 10 the cell (3, 2) is
      // at 5 * 10 + 3 = 53.
      const std::uint64_t at = static_cast<std::uint64_t>(x + y) * side + static_cast<std::uint64_t>(x);
      if (at >= cells.size()) util::invariant_failed("an emitted cell lies inside the generator grid");
      const grid::GridCell& cell = cells[at];
      const auto cx = static_cast<std::uint16_t>(x);
      const auto cy = static_cast<std::uint16_t>(y);
      map.cells.push_back(packed_data::MapCell{cell.tile == grid::kNoTile ? -1 : static_cast<std::int32_t>(cell.tile),
                                               cx, cy, cell.sub_tile, cell.level, 0});
      // An overlay of -1 means none. The data byte goes both into the entry and into the list for
      // the raw pack, so the two agree.
      if (cell.overlay != -1) {
        map.overlay_entries.push_back(packed_overlay::OverlayEntry{
            cx, cy, static_cast<std::uint8_t>(static_cast<std::uint32_t>(cell.overlay) & 0xFFu), cell.overlay_data});
        overlay_data.push_back({cx, cy, cell.overlay_data});
      }
    }
    if (t > 0) {
      ++x;
      --y;
      --t;
    } else {
      // End of a row: v is 1 after a long row and 0 after a short one. With mw = 4, (4, 1) gives v
      // = 1 and leads to (2, 4) with 3 cells to walk; (4, 2) gives v = 0 and leads to (2, 5) with
      // 4 cells.
      const std::int32_t v = (mw - (x + y)) & 1;
      const std::int32_t next_x = y + v;
      y = x + 1 - v;
      x = next_x;
      t = mw - v - 1;
    }
  }

  if (!overlay_data.empty()) {
    if (!map.authored_overlay_packs) util::invariant_failed("new RMG map retains its raw overlay-pack slot");
    map.authored_overlay_packs->data = packed_overlay::OverlayDataPack::from_cells(std::move(overlay_data));
  }

  // An object off the map has no cell of its own: its [Terrain] key would
  // alias another object's, so it is left out.
  for (const NamedCell& object : terrain) {
    if (!grid.contains(object.x, object.y)) continue;
    map.terrain_objects.push_back(terrain_objects::TerrainObject{static_cast<std::uint16_t>(object.x),
                                                                 static_cast<std::uint16_t>(object.y), object.name});
  }
  for (const NamedCell& building : placed_buildings)
    map.entities.push_back(neutral_entity(building.name, entities::EntityCategory::Structure,
                                          static_cast<std::uint16_t>(building.x),
                                          static_cast<std::uint16_t>(building.y), 0));
  // Waypoints are keyed by player, so a second marker for the same player replaces the first.
  for (const StartMarker& marker : markers)
    map.waypoints[marker.player] = waypoints::Waypoint{marker.player, marker.x, marker.y};
}

}  // namespace map::rmg::emit
