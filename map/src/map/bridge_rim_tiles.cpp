/*
 * Recognises the tile cells where bridge runs start and end, for two kinds of bridge. Concrete
 * bridges are matched by tile numbers that read takes from an INI section, compared with the
 * tile's 1-based number inside its set. Wood bridges have no such keys: from_theater loads each
 * template of the wood set, from_template derives a rim from its shape and cells, and the later
 * tests look that rim up by tile and direction. The last two functions prepare the bridge-middle
 * tiles for drawing.
 */
#include "map/bridge_rim_tiles.h"

#include <fmt/format.h>

#include "assets/asset_manager/asset_store.h"
#include "assets/tmp_file.h"
#include "map/resolved_terrain/terrain_cell.h"
#include "map/theater.h"
#include "map/tile_images.h"
#include "rules/terrain_rules.h"
#include "util/log.h"

namespace map::bridge_rim_tiles {

HighBridgeRimTiles HighBridgeRimTiles::read(std::int32_t base, const rules::ini_parser::IniSection* general) {
  HighBridgeRimTiles rim;
  rim.base = base;
  if (general == nullptr) return rim;
  // Each stem names two keys: "BridgeMiddle" reads BridgeMiddle1 and BridgeMiddle2. The corner
  // tests accept either number of a pair, but for middle the first belongs to direction 2 and the
  // second to direction 4.
  const auto pair = [general](std::string_view stem) {
    return std::array{general->read_int(fmt::format("{}1", stem), -1), general->read_int(fmt::format("{}2", stem), -1)};
  };
  rim.top_left = pair("BridgeTopLeft");
  rim.bottom_right = pair("BridgeBottomRight");
  rim.top_right = pair("BridgeTopRight");
  rim.bottom_left = pair("BridgeBottomLeft");
  rim.middle = pair("BridgeMiddle");
  return rim;
}

std::string HighBridgeRimTiles::debug() const {
  return fmt::format(
      "HighBridgeRimTiles {{ base: {}, top_left: [{}, {}], bottom_right: [{}, {}], top_right: [{}, {}], "
      "bottom_left: [{}, {}], middle: [{}, {}] }}",
      base, top_left[0], top_left[1], bottom_right[0], bottom_right[1], top_right[0], top_right[1], bottom_left[0],
      bottom_left[1], middle[0], middle[1]);
}

// The sub-tile selects both the test and the direction. With base 100 and middle[0] 5, tile 106
// has set number 7, inside 5 to 8, so sub-tile 5 gives direction 2; tile 109 has number 10 and
// gives nothing.
std::optional<std::uint8_t> HighBridgeRimTiles::start_direction(std::int32_t tile, std::uint8_t sub_tile) const {
  bool passes = false;
  std::uint8_t direction = 2;
  switch (sub_tile) {
    case 5:
      passes = middle_test(tile, middle[0]);
      break;
    case 7:
      passes = middle_test(tile, middle[1]), direction = 4;
      break;
    case 8:
      passes = pair_test(tile, top_left);
      break;
    case 12:
      passes = pair_test(tile, top_right), direction = 4;
      break;
    default:
      break;
  }
  if (!passes) return std::nullopt;
  return direction;
}

// Takes the code start_direction returned for the run. A middle template can hold both ends: for
// direction 2 a run starts on sub-tile 5 and ends on sub-tile 4 of the same number range.
bool HighBridgeRimTiles::is_end(std::int32_t tile, std::uint8_t sub_tile, std::uint8_t direction) const {
  if (direction == 4) return sub_tile == 2 && (pair_test(tile, bottom_left) || middle_test(tile, middle[1]));
  if (direction == 2) return sub_tile == 4 && (pair_test(tile, bottom_right) || middle_test(tile, middle[0]));
  return false;
}

// Joins the end cells of the middle templates (2 and 4) with the start cells of the top pairs (8
// and 12); the bottom pairs are not ramps here.
bool HighBridgeRimTiles::is_ramp(std::int32_t tile, std::uint8_t sub_tile) const {
  switch (sub_tile) {
    case 2:
      return middle_test(tile, middle[1]);
    case 4:
      return middle_test(tile, middle[0]);
    case 8:
      return pair_test(tile, top_left);
    case 12:
      return pair_test(tile, top_right);
    default:
      return false;
  }
}

namespace {

// Present, with damaged data, height 4 and a road terrain code.
bool fits(const assets::tmp_file::TmpFile& tmp, std::size_t index) {
  // Template cells can be empty, so both checks must come before the dereference.
  if (index >= tmp.tiles.size() || !tmp.tiles[index]) return false;
  const auto& tile = *tmp.tiles[index];
  return tile.has_damaged_data && tile.height_level == 4 &&
         rules::terrain_rules::tmp_terrain_to_land_type(tile.land_type) == rules::terrain_rules::LandType::Road;
}

}  // namespace

// Sub-tiles are numbered row by row, so index is row * w + column. The long side of 5 runs across
// the bridge and the short side, 2 or 3, along it; a short side of 3 has room for the anchor cell
// and makes a start rim, while 2 makes an end rim.
std::optional<WoodBridgeRim> WoodBridgeRim::from_template(const assets::tmp_file::TmpFile& tmp) {
  const std::uint32_t w = tmp.template_width;
  const std::uint32_t h = tmp.template_height;
  WoodBridgeRim rim;
  std::uint32_t k = 0;
  std::array<std::size_t, 6> cells{};
  if (h == 5 && (w == 2 || w == 3)) {
    rim.direction = 2;
    k = w;
    // Rows 1 to 3 of the first two columns: for w = 3 these are 3, 6, 9, 4, 7 and 10.
    cells = {w, 2 * w, 3 * w, w + 1, 2 * w + 1, 3 * w + 1};
  } else if (w == 5 && (h == 2 || h == 3)) {
    rim.direction = 4;
    k = h;
    // The same block turned: columns 1 to 3 of the first two rows, so 1, 2, 3, 6, 7 and 8.
    cells = {1, 2, 3, w + 1, w + 2, w + 3};
  } else {
    return std::nullopt;
  }
  for (const std::size_t index : cells) {
    if (!fits(tmp, index)) return std::nullopt;
  }
  if (k == 2) {
    // The middle cell of the first line: 4 in a 2 by 5 template, 2 in a 5 by 2 one. The anchor
    // stays empty, which is what marks an end rim.
    rim.road_subtile = static_cast<std::uint8_t>(cells[1]);
    return rim;
  }
  // Row 2, column 2: sub-tile 8 for w = 3 and 12 for w = 5. It must lie lower than the height 4 of
  // the road cells.
  const std::size_t anchor = 2 * std::size_t{w} + 2;
  if (anchor >= tmp.tiles.size() || !tmp.tiles[anchor]) return std::nullopt;
  if (!tmp.tiles[anchor]->has_damaged_data || tmp.tiles[anchor]->height_level > 3) return std::nullopt;
  rim.anchor_subtile = static_cast<std::uint8_t>(anchor);
  // The cell one step before the anchor along the run, which is sub-tile 7 in both shapes.
  rim.road_subtile = static_cast<std::uint8_t>(cells[4]);
  return rim;
}

std::string WoodBridgeRim::debug() const {
  return fmt::format("WoodBridgeRim {{ direction: {}, anchor_subtile: {}, road_subtile: {} }}", direction,
                     anchor_subtile ? fmt::format("Some({})", *anchor_subtile) : std::string("None"), road_subtile);
}

WoodBridgeRimTiles WoodBridgeRimTiles::from_theater(const theater::TheaterData& theater,
                                                    const assets::asset_manager::AssetStore& store) {
  WoodBridgeRimTiles out;
  const auto& sets = theater.tilesets;
  if (!theater.wood_bridge_set || *theater.wood_bridge_set >= sets.set_count()) return out;
  const auto& bounds = sets.bounds[*theater.wood_bridge_set];
  for (std::size_t i = 0; i < bounds.count; ++i) {
    // Summed in 64 bits so the range test sees the true number before it is narrowed for the
    // lookup.
    const std::uint64_t tile = std::uint64_t{bounds.first_tile} + i;
    if (tile > 0xFFFF || tile >= sets.len()) continue;
    const auto file = sets.filename(static_cast<std::int32_t>(tile));
    if (!file) continue;
    const auto bytes = store.get(*file);
    if (!bytes) continue;
    const auto tmp = assets::tmp_file::TmpFile::from_bytes(*bytes);
    if (!tmp) continue;
    if (const auto rim = WoodBridgeRim::from_template(*tmp))
      out.rims.emplace_back(static_cast<std::int32_t>(tile), *rim);
  }
  return out;
}

// The result points into rims and is valid only while that vector is unchanged. It is null for a
// tile with no rim or one of the other direction.
const WoodBridgeRim* WoodBridgeRimTiles::find(std::int32_t tile, std::uint8_t direction) const {
  for (const auto& [t, rim] : rims) {
    if (t == tile && rim.direction == direction) return &rim;
  }
  return nullptr;
}

// Both cells must lie on the same tile number. For a 3 by 5 template in direction 2, start is
// sub-tile 8 and before is sub-tile 7.
bool WoodBridgeRimTiles::is_start(const resolved_terrain::terrain_cell::ResolvedTerrainCell& start,
                                  const resolved_terrain::terrain_cell::ResolvedTerrainCell& before,
                                  std::uint8_t direction) const {
  const WoodBridgeRim* rim = find(start.final_tile_index, direction);
  if (rim == nullptr || !rim->anchor_subtile) return false;
  return start.final_sub_tile == *rim->anchor_subtile && before.final_tile_index == start.final_tile_index &&
         before.final_sub_tile == rim->road_subtile;
}

bool WoodBridgeRimTiles::is_end(const resolved_terrain::terrain_cell::ResolvedTerrainCell& after,
                                std::uint8_t direction) const {
  const WoodBridgeRim* rim = find(after.final_tile_index, direction);
  return rim != nullptr && !rim->anchor_subtile && after.final_sub_tile == rim->road_subtile;
}

std::string WoodBridgeRimTiles::debug() const {
  std::string out = "WoodBridgeRimTiles [";
  for (std::size_t i = 0; i < rims.size(); ++i) {
    out += fmt::format("{}({}, {})", i == 0 ? "" : ", ", rims[i].first, rims[i].second.debug());
  }
  return out + "]";
}

std::array<std::optional<std::uint16_t>, 2> bridge_middles(const theater::TheaterData& theater) {
  std::array<std::optional<std::uint16_t>, 2> out;
  if (!theater.high_bridge_rim_tiles) return out;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::int32_t m = theater.high_bridge_rim_tiles->middle[i];
    // The range test precedes the cast, so -1 from an unset key stays absent instead of turning
    // into 65535.
    if (m >= 0 && m <= 0xFFFF) out[i] = static_cast<std::uint16_t>(m);
  }
  return out;
}

void inject_bridge_middle_tiles(std::set<tile_images::TileKey>& keys, std::span<const std::uint16_t> middles,
                                const assets::asset_manager::AssetStore& store, const theater::TheaterData& theater) {
  for (const std::uint16_t tile : middles) {
    const auto added = tile_images::inject_template_tiles(keys, tile, theater.tilesets, store);
    if (!added) {
      util::log::warn(theater::kLogTarget,
                      "Bridge anchor variant tile_id {}: {}; cell will render as native tile_id on damage", tile,
                      added.error().message());
    }
  }
}

}  // namespace map::bridge_rim_tiles
