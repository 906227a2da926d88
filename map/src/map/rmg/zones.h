#pragma once

// Which cells of a generated map a ground unit can reach: a zone class per
// cell, grouped into zones and components by the theater's zone builder; the
// component of the largest zone is the reference ground. Also the cliff-back
// test and the land recalculation that placement phases share.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "map/rmg/forward.h"

namespace map::rmg::zones {

inline constexpr std::uint8_t kOpen = 0;
inline constexpr std::uint8_t kCrushable = 1;
inline constexpr std::uint8_t kWall = 2;
inline constexpr std::uint8_t kBeach = 3;
inline constexpr std::uint8_t kWater = 4;
inline constexpr std::uint8_t kImpassable = 6;
inline constexpr std::uint8_t kOutside = 7;

struct OverlayZoneFacts {
  bool early_land = false;  // the overlay decides the cell's land by itself
  bool has_class = false;
  std::uint8_t zone_class = kOpen;
  std::uint8_t land = 0;
  friend bool operator==(const OverlayZoneFacts&, const OverlayZoneFacts&) = default;
};

// (x, y, width, height) of the playable area.
struct LocalRect {
  std::int32_t x = 2;
  std::int32_t y = 5;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct ZoneInputs {
  std::array<bool, 16> wheel_impassable{};
  std::span<const OverlayZoneFacts> overlay_facts;
  std::int32_t map_width = 0;
  LocalRect local;
  std::uint8_t cliff_back = 0;
};

// The usable-area test with height: a ramp cell near the top counts one
// level higher.
bool in_playable_area(std::int32_t map_width, const LocalRect& local, std::int32_t x, std::int32_t y, std::int8_t level,
                      std::uint8_t ramp);

// A neighbour at (0, -1), (-1, 0), (2, 2), (1, 1), (-1, 1) or (1, -1) stands
// four or more levels above the cell.
bool behind_cliff(grid::RmgGrid& grid, std::int32_t x, std::int32_t y);
// The land type index of a generated cell; Clear outside the map.
std::uint8_t recalc_land(grid::RmgGrid& grid, const tile_blocks::TileBlocks& blocks, std::uint8_t cliff_back,
                         bool early, std::uint8_t given_land, std::int32_t x, std::int32_t y);
// The TMP terrain type of the cell's tile and sub-tile; 0 without a block.
std::uint8_t terrain_type_of(const tile_blocks::TileBlocks& blocks, std::uint32_t tile, std::uint8_t sub_tile);

struct ZoneError {
  std::uint64_t value = 0;  // the zone or component number that does not fit
  std::string message() const;
  friend bool operator==(const ZoneError&, const ZoneError&) = default;
};

struct ZoneField {
  std::vector<std::uint8_t> classes;            // scratch layout: y x stride + x
  std::vector<std::int16_t> zone_of_cell;       // 0 = no zone
  std::vector<std::int16_t> component_of_zone;  // entry 0 is -1
  std::uint64_t stride = 0;
  std::uint16_t reference_zone = 0;
  std::int16_t reference_component = 0;

  // Open ground in the reference component; stray coordinates are clamped
  // into the list.
  bool is_reference_ground(std::int32_t x, std::int32_t y) const;
};

// With `ground_only` only open-ground zones join components. A map whose zone
// or component numbers do not fit 16 bits is refused.
std::expected<ZoneField, ZoneError> compute(grid::RmgGrid& grid, const tile_blocks::TileBlocks& blocks,
                                            const ZoneInputs& inputs, bool ground_only);

}  // namespace map::rmg::zones
