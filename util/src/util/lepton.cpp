/*
 * Converts lepton coordinates to cells, fractions and screen pixels, and finds the ground height
 * on sloped cells. Positions given as cell plus 16.16 fraction are first joined into absolute
 * leptons, then projected by screen_32 in wrapping 32-bit arithmetic; the functions that take
 * absolute leptons do the same sums in 64 bits, so the two routes differ once a product leaves the
 * 32-bit range. The functions share no mutable state, only constant tables.
 */
#include "util/lepton.h"

#include "util/native_x87/sqrt_approx.h"
#include "util/panic.h"
#include "util/wrapping.h"

namespace util::lepton {

namespace {

using native_x87::NativeF32Bits;

// Truncating division that cannot overflow (the divisors here are positive).
std::int32_t tdiv(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(a) / b);
}

// A cell is 256 leptons wide, so 128 is its middle and 64 and 192 are its quarter lines.
constexpr std::array<Offset, 5> kSpots{{{128, 128}, {64, 64}, {192, 64}, {64, 192}, {192, 192}}};

NativeF32Bits single(std::int64_t v) { return NativeF32Bits::from_bits(native_x87::i64_to_f32_bits_nearest(v)); }

// For x = 384, y = 128 and no height, sx is 256 * 30 / 256 = 30 and sy is 512 * 15 / 256 + 15 =
// 45. Height is subtracted because screen y grows downwards.
ScreenPoint screen_32(std::int32_t x, std::int32_t y, std::int32_t h) {
  std::int32_t sx = tdiv(util::wrapping::mul(util::wrapping::sub(x, y), 30), 256);
  std::int32_t sy =
      util::wrapping::add(util::wrapping::sub(tdiv(util::wrapping::mul(util::wrapping::add(x, y), 15), 256), h), 15);
  return {single(sx), single(sy)};
}

}  // namespace

// Rows 17 to 20 have no slope: base plus extra is 52 in each, a flat rise of half a standard
// level.
const RampTable kRampTable{{
    {0, 0, 0, 0, 0},       {1, 0, 0, 104, 0},     {0, 1, 0, 104, 0},     {-1, 0, 104, 104, 0}, {0, -1, 104, 104, 0},
    {1, 1, -104, 104, 0},  {-1, 1, 0, 104, 0},    {-1, -1, 104, 104, 0}, {1, -1, 0, 104, 0},   {1, 1, 0, 104, 0},
    {-1, 1, 104, 104, 0},  {-1, -1, 208, 104, 0}, {1, -1, 104, 104, 0},  {1, 1, 0, 208, 0},    {-1, 1, 104, 208, 0},
    {-1, -1, 208, 208, 0}, {1, -1, 104, 208, 0},  {0, 0, 0, 52, 52},     {0, 0, 104, 52, -52}, {0, 0, 0, 52, 52},
    {0, 0, 104, 52, -52},
}};

// Truncation puts -255 to 255 all in cell 0.
std::int32_t lepton_to_cell(std::int32_t coordinate) { return coordinate / kLeptonsPerCell; }

std::uint32_t lepton_to_cell_packed(std::int32_t coordinate) {
  // Cell -1 becomes 0x00FFFFFF.
  return static_cast<std::uint32_t>(lepton_to_cell(coordinate)) & 0x00FFFFFFu;
}

SplitAxis split_lepton_axis(std::int32_t coordinate) {
  // 300 gives cell 1 and fraction 44 * 65536; -300 gives cell -1 and fraction -44 * 65536.
  // absolute_lepton_axis reverses this as long as the cell fits 16 bits.
  std::int32_t q = coordinate / kLeptonsPerCell;
  std::int32_t within = coordinate - q * kLeptonsPerCell;
  return SplitAxis{static_cast<std::int16_t>(q), within * 65536};
}

std::int32_t absolute_lepton_axis(std::int16_t cell, std::int32_t fraction) {
  // One cell is 2^24 in 16.16 leptons, so cell 128 would already overflow 32 bits.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(cell) * (1 << 24) + fraction) / 65536);
}

Offset subcell_offset(std::uint8_t spot) { return spot < kSpots.size() ? kSpots[spot] : kSpots[0]; }

Offset subcell_lepton_offset(bool use_spot, std::uint8_t spot) {
  Offset o = subcell_offset(use_spot ? spot : 0);
  return {o[0] * 65536, o[1] * 65536};
}

ScreenPoint lepton_to_screen(std::int16_t cell_x, std::int16_t cell_y, std::int32_t fraction_x, std::int32_t fraction_y,
                             std::int8_t level) {
  std::int32_t h = level != 0 ? native_x87::adjust_for_z_standard(level * kLevelHeight) : 0;
  return screen_32(absolute_lepton_axis(cell_x, fraction_x), absolute_lepton_axis(cell_y, fraction_y), h);
}

ScreenPoint lepton_to_screen_exact_z(std::int16_t cell_x, std::int16_t cell_y, std::int32_t fraction_x,
                                     std::int32_t fraction_y, std::int32_t z) {
  std::int32_t h = z != 0 ? native_x87::adjust_for_z_standard(z) : 0;
  return screen_32(absolute_lepton_axis(cell_x, fraction_x), absolute_lepton_axis(cell_y, fraction_y), h);
}

ScreenPoint absolute_leptons_to_screen(std::int32_t x, std::int32_t y, std::int32_t z) {
  std::int64_t h = z != 0 ? native_x87::adjust_for_z_standard(z) : 0;
  std::int64_t sx = (static_cast<std::int64_t>(x) - y) * 30 / 256;
  std::int64_t sy = (static_cast<std::int64_t>(x) + y) * 15 / 256 - h + 15;
  return {single(sx), single(sy)};
}

std::array<std::int32_t, 2> project_absolute_lepton_xy(std::int32_t x, std::int32_t y) {
  return {static_cast<std::int32_t>((static_cast<std::int64_t>(x) - y) * 30 / 256),
          static_cast<std::int32_t>((static_cast<std::int64_t>(x) + y) * 15 / 256)};
}

std::int32_t native_pixel_height_leptons(std::int32_t pixel_height) {
  constexpr __int128 kInverseMultiplier = 15691591017330332;
  // 2p - 1 stands for p - 0.5 doubled, and the multiplier takes up the factor of two. A height of
  // 10 gives 19 * 3.484 = 66.2, so 66. The product passes 64 bits from a height of 295 on.
  __int128 product = (2 * static_cast<__int128>(pixel_height) - 1) * kInverseMultiplier;
  return static_cast<std::int32_t>(product / (static_cast<__int128>(1) << 52));
}

std::expected<std::int32_t, UnsupportedGroundSlope> ground_height_with_level_height(std::int8_t level,
                                                                                    std::uint8_t ramp, std::int32_t x,
                                                                                    std::int32_t y,
                                                                                    std::int32_t level_height,
                                                                                    const RampTable& ramps) {
  std::int32_t base = util::wrapping::mul(level, level_height);
  // The added 128 only shows below zero: with a level height of 104, level 1 gives 104 and level
  // -1 gives -103.
  std::int32_t g = tdiv(util::wrapping::add(util::wrapping::mul(base, 256), 128), 256);
  if (ramp == 0) return g;
  if (ramp >= ramps.size()) return std::unexpected(UnsupportedGroundSlope{ramp});
  const RampRow& row = ramps[ramp];
  std::int32_t sx = x & 0xFF;
  std::int32_t sy = y & 0xFF;
  // v is the rise within the cell, scaled by 256. On ramp 1 with level 1, level height 104 and x =
  // 64, v is 64 * 104 = 6656, below the ceiling of 26624, and the result is (6656 + 26624) / 256 =
  // 130.
  std::int32_t v = util::wrapping::add(
      util::wrapping::mul(
          util::wrapping::add(util::wrapping::mul(row.x_coefficient, sx), util::wrapping::mul(row.y_coefficient, sy)),
          level_height),
      util::wrapping::mul(util::wrapping::add(row.base, row.extra), 256));
  std::int32_t ceiling = util::wrapping::mul(row.ceiling, 256);
  // A negative ceiling would leave the clamp below without a valid range.
  if (ceiling < 0) invariant_failed("a ramp's ceiling is not negative");
  v = v < 0 ? 0 : (v > ceiling ? ceiling : v);
  return tdiv(util::wrapping::add(v, util::wrapping::mul(g, 256)), 256);
}

}  // namespace util::lepton
