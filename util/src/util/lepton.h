#pragma once

// Leptons (256 to a cell), the infantry sub-cell spots, the isometric
// projection of lepton positions to screen pixels and the ground height on a
// slope. Integer divisions truncate toward zero.

#include <array>
#include <cstdint>
#include <expected>
#include <utility>

#include "util/native_x87.h"

namespace util::lepton {

inline constexpr std::int32_t kLeptonsPerCell = 256;
inline constexpr std::int32_t kLevelHeight = 104;

std::int32_t lepton_to_cell(std::int32_t coordinate);
// The cell with its upper 8 bits cleared.
std::uint32_t lepton_to_cell_packed(std::int32_t coordinate);

// A cell and the position within it in 16.16 fixed point; the fraction
// takes the coordinate's sign.
struct SplitAxis {
  std::int16_t cell = 0;
  std::int32_t fraction = 0;
  friend bool operator==(const SplitAxis&, const SplitAxis&) = default;
};
SplitAxis split_lepton_axis(std::int32_t coordinate);
std::int32_t absolute_lepton_axis(std::int16_t cell, std::int32_t fraction);

using Offset = std::array<std::int32_t, 2>;
// Spots 0 (centre) to 4; any other spot is the centre.
Offset subcell_offset(std::uint8_t spot);
// In 16.16 fixed point; spot 0 unless the flag is set.
Offset subcell_lepton_offset(bool use_spot, std::uint8_t spot);

// Screen pixels as singles.
using ScreenPoint = std::array<native_x87::NativeF32Bits, 2>;
ScreenPoint lepton_to_screen(std::int16_t cell_x, std::int16_t cell_y, std::int32_t fraction_x, std::int32_t fraction_y,
                             std::int8_t level);
ScreenPoint lepton_to_screen_exact_z(std::int16_t cell_x, std::int16_t cell_y, std::int32_t fraction_x,
                                     std::int32_t fraction_y, std::int32_t z);
ScreenPoint absolute_leptons_to_screen(std::int32_t x, std::int32_t y, std::int32_t z);
// The projection without height and without the +15.
std::array<std::int32_t, 2> project_absolute_lepton_xy(std::int32_t x, std::int32_t y);

// (p - 0.5) over the standard height multiplier, in fixed point.
std::int32_t native_pixel_height_leptons(std::int32_t pixel_height);

// One slope shape of a terrain cell.
struct RampRow {
  std::int32_t x_coefficient;
  std::int32_t y_coefficient;
  std::int32_t base;
  std::int32_t ceiling;
  std::int32_t extra;
};
using RampTable = std::array<RampRow, 21>;
// Ramp 0 is flat; 1 to 20 are the slopes.
extern const RampTable kRampTable;

struct UnsupportedGroundSlope {
  std::uint8_t ramp = 0;
  friend bool operator==(const UnsupportedGroundSlope&, const UnsupportedGroundSlope&) = default;
};

// The height in leptons at the low 8 bits of x and y on the ramp.
std::expected<std::int32_t, UnsupportedGroundSlope> ground_height_with_level_height(std::int8_t level,
                                                                                    std::uint8_t ramp, std::int32_t x,
                                                                                    std::int32_t y,
                                                                                    std::int32_t level_height,
                                                                                    const RampTable& ramps);

}  // namespace util::lepton
