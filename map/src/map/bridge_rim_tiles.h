#pragma once

// The end tiles of a theater's bridges: those of the concrete high bridges,
// as its [General] keys name them (1-based tile numbers inside the concrete
// bridge set), and those of the wood bridges, read from the templates of the
// wood bridge set; and the bridge-middle tiles drawn for damaged anchors.
//
// Direction codes: 2 for a span along x, 4 for a span along y.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rules/ini_parser/section.h"

namespace assets::asset_manager {
class AssetStore;
}
namespace assets::tmp_file {
struct TmpFile;
}
namespace map::theater {
struct TheaterData;
}
namespace map::resolved_terrain::terrain_cell {
struct ResolvedTerrainCell;
}
namespace map::tile_images {
struct TileKey;
}

namespace map::bridge_rim_tiles {

struct HighBridgeRimTiles {
  std::int32_t base = -1;  // first tile of the concrete bridge set; -1: none
  std::array<std::int32_t, 2> top_left{-1, -1};
  std::array<std::int32_t, 2> bottom_right{-1, -1};
  std::array<std::int32_t, 2> top_right{-1, -1};
  std::array<std::int32_t, 2> bottom_left{-1, -1};
  std::array<std::int32_t, 2> middle{-1, -1};

  // Each key defaults to -1; a missing section gives -1 everywhere.
  static HighBridgeRimTiles read(std::int32_t base, const rules::ini_parser::IniSection* general);
  std::string debug() const;

  // The direction code of a bridge run starting on this tile cell.
  std::optional<std::uint8_t> start_direction(std::int32_t tile, std::uint8_t sub_tile) const;
  bool is_end(std::int32_t tile, std::uint8_t sub_tile, std::uint8_t direction) const;
  bool is_ramp(std::int32_t tile, std::uint8_t sub_tile) const;

  friend bool operator==(const HighBridgeRimTiles&, const HighBridgeRimTiles&) = default;

 private:
  // The tile's 1-based number inside the set; 64-bit so no tile overflows.
  std::int64_t set_number(std::int32_t tile) const { return std::int64_t{tile} - base + 1; }
  // The number is one of m to m + 3.
  bool middle_test(std::int32_t tile, std::int32_t m) const {
    const std::int64_t n = set_number(tile);
    return n >= m && n <= std::int64_t{m} + 3;
  }
  bool pair_test(std::int32_t tile, const std::array<std::int32_t, 2>& pair) const {
    const std::int64_t n = set_number(tile);
    return n == pair[0] || n == pair[1];
  }
};

struct WoodBridgeRim {
  std::uint8_t direction = 2;                  // 2 or 4
  std::optional<std::uint8_t> anchor_subtile;  // where a bridge run starts
  std::uint8_t road_subtile = 0;               // the road cell leading onto the bridge

  // The rim a wood bridge template describes; none for any other template.
  static std::optional<WoodBridgeRim> from_template(const assets::tmp_file::TmpFile& tmp);
  std::string debug() const;

  friend bool operator==(const WoodBridgeRim&, const WoodBridgeRim&) = default;
};

struct WoodBridgeRimTiles {
  std::vector<std::pair<std::int32_t, WoodBridgeRim>> rims;  // increasing tile order

  // Empty without a wood bridge set or when its set number names no set;
  // tiles whose file is missing or does not parse are passed over.
  static WoodBridgeRimTiles from_theater(const theater::TheaterData& theater,
                                         const assets::asset_manager::AssetStore& store);
  // `start` begins a run in `direction` and `before` is the road cell ahead of it.
  bool is_start(const resolved_terrain::terrain_cell::ResolvedTerrainCell& start,
                const resolved_terrain::terrain_cell::ResolvedTerrainCell& before, std::uint8_t direction) const;
  // `after` is the road cell past the end of a run in `direction`.
  bool is_end(const resolved_terrain::terrain_cell::ResolvedTerrainCell& after, std::uint8_t direction) const;
  std::string debug() const;

  friend bool operator==(const WoodBridgeRimTiles&, const WoodBridgeRimTiles&) = default;

 private:
  // The first rim of the tile with that direction.
  const WoodBridgeRim* find(std::int32_t tile, std::uint8_t direction) const;
};

// The theater's two bridge-middle values, each present only within 0 to 65535.
std::array<std::optional<std::uint16_t>, 2> bridge_middles(const theater::TheaterData& theater);

// Adds the tiles of each bridge-middle template to a tile table for drawing;
// a template that cannot be added is logged as a warning and passed over.
void inject_bridge_middle_tiles(std::set<tile_images::TileKey>& keys, std::span<const std::uint16_t> middles,
                                const assets::asset_manager::AssetStore& store, const theater::TheaterData& theater);

}  // namespace map::bridge_rim_tiles
