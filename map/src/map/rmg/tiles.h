#pragma once

// The first tile numbers of the theater's tile sets that the generator paints
// with, and the theater's special (cliff, bridge and waterfall) ranges. The
// resolved terrain grid builds the same record from a theater's keys.

#include <cstdint>
#include <string>
#include <string_view>

#include "map/theater_general.h"

namespace map::theater {
struct TheaterData;
}
namespace map::tileset {
struct TilesetLookup;
}

namespace map::rmg::tiles {

inline constexpr std::int32_t kNoSet = -1;

struct TileIds {
  std::int32_t clear = kNoSet;
  std::int32_t ramp_base = kNoSet;
  std::int32_t ramp_smooth = kNoSet;
  std::int32_t slope_set_pieces = kNoSet;
  std::int32_t rough = kNoSet;
  std::int32_t sand = kNoSet;
  std::int32_t green = kNoSet;
  std::int32_t rough_lat = kNoSet;
  std::int32_t sand_lat = kNoSet;
  std::int32_t green_lat = kNoSet;
  std::int32_t pave_lat = kNoSet;
  std::int32_t pave = kNoSet;
  std::int32_t water_base = kNoSet;
  std::int32_t shore = kNoSet;
  std::int32_t water_bridge = kNoSet;
  std::int32_t misc_pave = kNoSet;
  std::int32_t paved_roads = kNoSet;
  std::int32_t paved_road_ends = kNoSet;
  std::int32_t medians = kNoSet;
  theater_general::TheaterCliffRanges cliffs;

  // The nineteen numbers from the keys alone; every cliff range absent.
  static TileIds from_keys(const theater_general::ResolvedTileKeys& keys);
  // The theater's keys and ranges, with a waterfall range dropped where the
  // theater INI's [General] Waterfall key names a tile set without tiles.
  static TileIds resolve(const theater_general::ResolvedTileKeys& keys,
                         const theater_general::TheaterCliffRanges& cliffs, const tileset::TilesetLookup& tilesets,
                         std::string_view theater_ini);
  static TileIds resolve(const theater::TheaterData& theater, std::string_view theater_ini);

  // Shore, plain water or a waterfall tile. An absent waterfall range counts
  // as starting at -1, so tiles -1 to 2 pass for it.
  bool is_water_shore_or_waterfall(std::int32_t tile) const;
  std::string debug() const;

  friend bool operator==(const TileIds&, const TileIds&) = default;
};

}  // namespace map::rmg::tiles
