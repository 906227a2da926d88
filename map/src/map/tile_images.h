#pragma once

// The RGBA images of the tile cells a match draws: the keys of the cells the
// map uses or may place later, decoded from the theater's TMP files or from
// high-resolution replacement pictures where the theater names them.
//
// Nothing here fails as a whole: a missing, unreadable or unconvertible file
// or cell is counted, logged and left out.

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "assets/pal_file.h"
#include "assets/picture_frames.h"
#include "assets/tmp_file.h"
#include "map/theater.h"
#include "map/tileset.h"
#include "util/error.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace map::tile_images {

// One cell of one tile file; ordered by (tile, sub-tile, variant).
struct TileKey {
  std::uint16_t tile_id = 0;
  std::uint8_t sub_tile = 0;
  std::uint8_t variant = 0;  // 0: the base file; k: the k-th lettered variant

  std::uint32_t packed() const {
    return static_cast<std::uint32_t>(tile_id) | (static_cast<std::uint32_t>(sub_tile) << 16) |
           (static_cast<std::uint32_t>(variant) << 24);
  }
  friend auto operator<=>(const TileKey&, const TileKey&) = default;
};

struct TileImage {
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint8_t> depth;
  std::uint32_t width = 0;  // including any extra image of the cell
  std::uint32_t height = 0;
  std::int32_t offset_x = 0;  // top-left corner relative to the cell's diamond; 0 or negative
  std::int32_t offset_y = 0;
  friend bool operator==(const TileImage&, const TileImage&) = default;
};

// A high-resolution picture of a whole template: one frame per cell slot,
// `scale` (1 to 8) times the size of the template's largest cell.
struct TilePicture {
  assets::picture_frames::PictureFrames frames;
  std::uint32_t scale = 1;

  // None (logged and reported as an art problem) when the picture is
  // missing, does not decode or does not fit the template.
  static std::optional<TilePicture> load(const assets::asset_manager::AssetStore& store, std::string_view name,
                                         std::span<const std::optional<assets::tmp_file::TmpTile>> slots);
};

struct UsedCell {
  std::int32_t tile = 0;
  std::uint8_t sub_tile = 0;
};

using TileKeys = std::set<TileKey>;

// Variant-0 keys of every cell with a tile.
TileKeys collect_used_tiles(std::span<const UsedCell> cells);

// Adds (tile, i, 0) for every non-empty cell slot i of the tile's template;
// the keys are unchanged on error.
util::Result<void> inject_template_tiles(TileKeys& keys, std::uint16_t tile, const tileset::TilesetLookup& sets,
                                         const assets::asset_manager::AssetStore& store);

// The tiles that hold bridgehead anchors and their damaged states.
struct BridgeMiddleTiles {
  static std::optional<std::vector<std::uint16_t>> from_theater(const theater::TheaterData& theater);
};

std::map<TileKey, TileImage> load_tile_images(const assets::asset_manager::AssetStore& store,
                                              const tileset::TilesetLookup& sets,
                                              const assets::pal_file::Palette& palette, const TileKeys& used);

}  // namespace map::tile_images
