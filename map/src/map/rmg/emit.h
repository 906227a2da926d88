#pragma once

// Turns the generator's finished grid and lists into the map record every
// other map also becomes: the [Map] header, the cells in screen order, the
// overlays and their data pack, terrain objects, neutral structures and the
// start waypoints.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "map/entities.h"
#include "map/map_file.h"
#include "map/rmg/forward.h"

namespace map::rmg::options {
struct RmgOptions;
}

namespace map::rmg::emit {

// A terrain object or a placed building: a name on a cell.
struct NamedCell {
  std::string name;
  std::int16_t x = 0;
  std::int16_t y = 0;
  friend bool operator==(const NamedCell&, const NamedCell&) = default;
};

struct StartMarker {
  std::uint8_t player = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  friend bool operator==(const StartMarker&, const StartMarker&) = default;
};

// 1 SNOW, 2 URBAN, 3 DESERT, 4 NEWURBAN, every other value TEMPERATE.
std::string_view theater_name(std::int32_t theater);

// The [Map] header and nothing else, with empty authored overlay packs and
// an INI without sections.
map_file::MapFile empty_map_file(const options::RmgOptions& options, std::int32_t width, std::int32_t height);

// A full-strength, powered "Neutral" object.
entities::MapEntity neutral_entity(std::string_view name, entities::EntityCategory category, std::uint16_t x,
                                   std::uint16_t y, std::uint8_t facing);

// Appends the grid's cells and overlays, the terrain objects inside the map,
// the placed buildings as structures and one waypoint per marker.
void populate(map_file::MapFile& map, const grid::RmgGrid& grid, std::span<const NamedCell> terrain,
              std::span<const NamedCell> placed_buildings, std::span<const StartMarker> markers);

}  // namespace map::rmg::emit
