/*
 * Builds the text of a map file by appending one section after another to a single string. Small
 * helpers write the plain sections straight from the map's fields, while the preview, overlay and
 * cell data are first laid out as bytes, compressed in chunks and then passed to one shared
 * routine that writes base64 lines. The object lists and the derelict marks depend on each other,
 * as a mark names a structure by its key in the list. The caller's map is only read.
 */
#include "map/map_export.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "util/ascii.h"
#include "util/base64.h"
#include "util/lcw.h"
#include "util/lzo.h"

namespace map::map_export {

namespace {

using entities::EntityCategory;
using entities::MapEntity;

// Drops the control characters (U+0000 to U+001F, U+007F to U+009F, the
// latter as their two-byte UTF-8 forms) and every ';'.
std::string clean_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto b = static_cast<unsigned char>(name[i]);
    // A line break in the name would end the Name line and let the rest be read as further INI
    // lines, and ';' starts a comment in INI text.
    if (b < 32 || b == 127 || b == ';') continue;
    if (b == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        ++i;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

// The player limits are written twice, under the singular and the plural keys. The name is the one
// value that is filtered; the theater goes in as the header holds it.
void write_head(std::string& out, const map_file::MapFile& map, std::string_view name, std::uint32_t min_players,
                std::uint32_t max_players) {
  const auto& h = map.header;
  fmt::format_to(std::back_inserter(out),
                 "[Basic]\nName={}\nNewINIFormat=4\nMultiplayerOnly=1\nOfficial=no\nGameMode=standard\n"
                 "MinPlayer={}\nMaxPlayer={}\nMinPlayers={}\nMaxPlayers={}\n\n"
                 "[Map]\nTheater={}\nSize=0,0,{},{}\nLocalSize={},{},{},{}\n\n",
                 clean_name(name), min_players, max_players, min_players, max_players, h.theater, h.width, h.height,
                 h.local_size[0], h.local_size[1], h.local_size[2], h.local_size[3]);
}

void write_kept_sections(std::string& out, const rules::ini_parser::IniFile& ini) {
  for (const auto& section : ini.sections()) {
    // The kept marks are skipped because write_objects makes new ones that match the structure
    // keys written here; copying both would give two sets of marks.
    if (util::ascii::equals_ignore_case(section.name(), "TilmDerelicts")) continue;
    fmt::format_to(std::back_inserter(out), "[{}]\n", section.name());
    for (const auto& [key, written] : section.physical_entries()) {
      // The value comes from the section's lookup, not from the entry as written, and a key for
      // which the lookup has no value is left out.
      if (const auto value = section.get(key)) fmt::format_to(std::back_inserter(out), "{}={}\n", key, *value);
    }
    out += '\n';
  }
}

void write_start_header(std::string& out, const preview::PreviewSourceBounds& bounds) {
  fmt::format_to(std::back_inserter(out),
                 "[Header]\nStartX={}\nStartY={}\nWidth={}\nHeight={}\nNumberStartingPoints={}\n", bounds.origin_x,
                 bounds.origin_y, static_cast<std::uint32_t>(bounds.width), static_cast<std::uint32_t>(bounds.height),
                 bounds.start_points.size());
  // The keys count from 1, so start_points[0] becomes Waypoint1.
  for (std::size_t i = 0; i < bounds.start_points.size(); ++i)
    fmt::format_to(std::back_inserter(out), "Waypoint{}={},{}\n", i + 1, bounds.start_points[i].x,
                   bounds.start_points[i].y);
  out += '\n';
}

void write_preview(std::string& out, const preview::DecodedPreview& picture) {
  // Widened before multiplying, so that large dimensions do not wrap at 32 bits and pass the size
  // test below by accident.
  const std::uint64_t pixels = std::uint64_t{picture.width} * picture.height;
  // Returning before anything is appended keeps [Preview] and its pack together: either both are
  // written or neither is.
  if (picture.width == 0 || picture.rgba.size() != pixels * 4) return;
  fmt::format_to(std::back_inserter(out), "[Preview]\nSize=0,0,{},{}\n\n", picture.width, picture.height);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(pixels * 3);
  // Copies three bytes of every four and drops the alpha, so a 2x2 picture goes from 16 bytes to
  // 12.
  for (std::size_t at = 0; at < picture.rgba.size(); at += 4)
    rgb.insert(rgb.end(), picture.rgba.begin() + at, picture.rgba.begin() + at + 3);
  push_pack(out, "PreviewPack", util::lzo::compress_chunks(rgb, kPackChunkSize));
}

void write_waypoints(std::string& out, const waypoints::WaypointTable& table) {
  std::vector<waypoints::Waypoint> sorted;
  sorted.reserve(table.size());
  for (const auto& [number, waypoint] : table) sorted.push_back(waypoint);
  // Sorting by index makes the output independent of the order in which the table is walked.
  std::ranges::sort(sorted, {}, &waypoints::Waypoint::index);
  out += "[Waypoints]\n";
  // The cell is packed into one decimal number: ry 120 and rx 45 give 120045. This can be split
  // again only while rx stays below 1000.
  for (const auto& w : sorted)
    fmt::format_to(std::back_inserter(out), "{}={}\n", w.index, std::uint32_t{w.ry} * 1000 + w.rx);
  out += '\n';
}

void write_terrain(std::string& out, const std::vector<terrain_objects::TerrainObject>& objects) {
  out += "[Terrain]\n";
  // Here the packed cell is the key and the object's name the value, the reverse of the waypoint
  // lines, where the cell is the value.
  for (const auto& t : objects)
    fmt::format_to(std::back_inserter(out), "{}={}\n", std::uint32_t{t.ry} * 1000 + t.rx, t.name);
  out += '\n';
}

// Writes one object line. The fields are known by position alone, so their order and number must
// stay as they are. The part up to the cell is common to all categories; each case then adds its
// own tail and the line's end, so a new category needs a case here. A missing veterancy is written
// as 0.
void write_entity(std::string& out, std::size_t key, const MapEntity& e) {
  fmt::format_to(std::back_inserter(out), "{}={},{},{},{},{},", key, e.owner, e.type_name, e.health, e.rx, e.ry);
  const std::int32_t veterancy = e.veterancy.value_or(0);
  const int bridge = e.on_bridge ? 1 : 0;
  switch (e.category) {
    case EntityCategory::Structure:
      fmt::format_to(std::back_inserter(out), "{},None,1,0,{},0,0,None,None,None,1,0\n", e.facing, e.powered ? 1 : 0);
      break;
    case EntityCategory::Unit:
      fmt::format_to(std::back_inserter(out), "{},None,None,{},{},{},-1,1,0\n", e.facing, veterancy, e.group, bridge);
      break;
    case EntityCategory::Infantry:
      fmt::format_to(std::back_inserter(out), "{},None,{},None,{},{},{},1,0\n", e.subcell, e.facing, veterancy, e.group,
                     bridge);
      break;
    case EntityCategory::Aircraft:
      fmt::format_to(std::back_inserter(out), "{},None,None,{},{},1,0\n", e.facing, veterancy, e.group);
      break;
  }
}

void write_objects(std::string& out, const std::vector<MapEntity>& entities) {
  struct List {
    std::string_view section;
    EntityCategory category;
  };
  constexpr List kLists[] = {{"Structures", EntityCategory::Structure},
                             {"Units", EntityCategory::Unit},
                             {"Infantry", EntityCategory::Infantry},
                             {"Aircraft", EntityCategory::Aircraft}};
  // One pass over the entities per category, so the keys of each list start at 0 and follow the
  // entities' order. The section head waits for the first match, which keeps empty lists out of
  // the file.
  for (const List& list : kLists) {
    std::size_t key = 0;
    for (const MapEntity& e : entities) {
      if (e.category != list.category) continue;
      if (key == 0) fmt::format_to(std::back_inserter(out), "[{}]\n", list.section);
      write_entity(out, key++, e);
    }
    if (key != 0) out += '\n';
  }
  // Counts all structures, derelict or not, in the same order as the pass above, so the number
  // equals the key in [Structures]. If only the third structure is derelict, the line is 2=yes.
  std::size_t structure = 0;
  bool any = false;
  for (const MapEntity& e : entities) {
    if (e.category != EntityCategory::Structure) continue;
    if (e.structure.derelict) {
      if (!any) out += "[TilmDerelicts]\n";
      any = true;
      fmt::format_to(std::back_inserter(out), "{}=yes\n", structure);
    }
    ++structure;
  }
  if (any) out += '\n';
}

void write_overlays(std::string& out, const map_file::MapFile& map) {
  const bool large = map.header.is_large();
  const std::uint32_t shift = packed_data::grid_shift(large);
  const std::size_t side = packed_data::grid_side(large);
  // Both grids are written whole, so cells without an entry need a value: 0xFF in the overlay grid
  // and 0 in the data grid.
  std::vector<std::uint8_t> overlay(packed_data::grid_cells(large), 0xFF);
  std::vector<std::uint8_t> data(packed_data::grid_cells(large), 0);
  for (const auto& entry : map.overlay_entries) {
    // An x past the side would otherwise land in a later row, and a y past it beyond the end of
    // the vectors.
    if (entry.x >= side || entry.y >= side) continue;
    const std::size_t cell = (std::size_t{entry.y} << shift) + entry.x;
    // When two entries name the same cell, the later one wins in both grids.
    overlay[cell] = entry.overlay;
    data[cell] = entry.data;
  }
  push_pack(out, "OverlayPack", util::lcw::compress_chunks(overlay, kPackChunkSize));
  push_pack(out, "OverlayDataPack", util::lcw::compress_chunks(data, kPackChunkSize));
}

void write_cells(std::string& out, const std::vector<packed_data::MapCell>& cells) {
  std::vector<std::uint8_t> records;
  records.reserve(cells.size() * packed_data::kCellRecordSize);
  // Low byte first: 300 (0x012C) is stored as 2C 01. Bits above the sixteenth are dropped.
  auto put16 = [&](std::uint32_t v) {
    records.push_back(static_cast<std::uint8_t>(v));
    records.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  for (const auto& cell : cells) {
    put16(cell.x);
    put16(cell.y);
    // Going through the unsigned type keeps the bit pattern, so -1 becomes four FF bytes. The low
    // half goes first, which makes the whole index little-endian: 0x00012345 is stored as 45 23 01
    // 00.
    const auto tile = static_cast<std::uint32_t>(cell.tile_index);
    put16(tile & 0xFFFF);
    put16(tile >> 16);
    records.push_back(cell.sub_tile);
    records.push_back(cell.level);
    records.push_back(cell.legacy_ice_byte);
  }
  push_pack(out, "IsoMapPack5", util::lzo::compress_chunks(records, kPackChunkSize));
}

}  // namespace

// Lines are numbered from 1 and the last may be short: 150 characters give two lines of 70 and one
// of 10. Empty input leaves the section head with no lines under it.
void push_pack(std::string& out, std::string_view name, std::span<const std::uint8_t> bytes) {
  const std::string text = util::base64::base64_encode(bytes);
  fmt::format_to(std::back_inserter(out), "[{}]\n", name);
  for (std::size_t at = 0, line = 1; at < text.size(); at += kPackLineLength, ++line)
    fmt::format_to(std::back_inserter(out), "{}={}\n", line, std::string_view(text).substr(at, kPackLineLength));
  out += '\n';
}

// A null preview or null start bounds leaves out the sections made from it. The overlay and cell
// packs are written in any case, even for a map with no overlay entries.
std::string multiplayer_map_text(const map_file::MapFile& map, std::string_view name, std::uint32_t min_players,
                                 std::uint32_t max_players, const preview::DecodedPreview* preview,
                                 const preview::PreviewSourceBounds* start_bounds) {
  std::string out;
  write_head(out, map, name, min_players, max_players);
  write_kept_sections(out, map.ini);
  if (start_bounds != nullptr) write_start_header(out, *start_bounds);
  if (preview != nullptr) write_preview(out, *preview);
  write_waypoints(out, map.waypoints);
  write_terrain(out, map.terrain_objects);
  if (!map.entities.empty()) write_objects(out, map.entities);
  write_overlays(out, map);
  write_cells(out, map.cells);
  return out;
}

}  // namespace map::map_export
