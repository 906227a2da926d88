/*
 * Rebuilds and moves square pixel blocks inside byte planes. The functions that write to a plane
 * first pass its area through require_area and then walk it row by row with raw pointers, so that
 * check is their only bounds test. The two IDCT writers share inverse_transform, which runs the
 * same eight-point transform over columns and then rows, and differ only in storing or adding the
 * result.
 */
#include "assets/bink_blocks.h"

#include <cstring>

#include "util/panic.h"
#include "util/wrapping.h"

namespace assets::bink_blocks {
namespace {

// 32-bit arithmetic with wrap-around; right shifts are arithmetic.
using util::wrapping::add;
using util::wrapping::sub;
// Fixed-point product with k scaled by 2048, so 2896 acts as about 1.414: an x of 100 gives 289600
// >> 11, which is 141. The shift rounds down, so -100 gives -142. Multiplying as unsigned makes
// overflow wrap instead of being undefined.
constexpr std::int32_t mul_shift(std::int32_t k, std::int32_t x) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(k) * static_cast<std::uint32_t>(x)) >> 11;
}

struct Eight {
  std::array<std::int32_t, 8> v;
};

// The even inputs make the a0 to a3 half, the odd ones the b half. Outputs k and 7 - k are the sum
// and difference of the same two parts, with the signs swapped for 3 and 4. Each step rounds, so
// regrouping the terms can change the pixels.
inline Eight transform(const std::array<std::int32_t, 8>& s) {
  const std::int32_t a0 = add(s[0], s[4]);
  const std::int32_t a1 = sub(s[0], s[4]);
  const std::int32_t a2 = add(s[2], s[6]);
  const std::int32_t a3 = mul_shift(2896, sub(s[2], s[6]));
  const std::int32_t a4 = add(s[5], s[3]);
  const std::int32_t a5 = sub(s[5], s[3]);
  const std::int32_t a6 = add(s[1], s[7]);
  const std::int32_t a7 = sub(s[1], s[7]);
  const std::int32_t b0 = add(a4, a6);
  const std::int32_t b1 = mul_shift(3784, add(a5, a7));
  const std::int32_t b2 = add(sub(mul_shift(-5352, a5), b0), b1);
  const std::int32_t b3 = sub(mul_shift(2896, sub(a6, a4)), b2);
  const std::int32_t b4 = sub(add(mul_shift(2217, a7), b3), b1);
  return {{add(add(a0, a2), b0), add(sub(add(a1, a3), a2), b2), add(add(sub(a1, a3), a2), b3), sub(sub(a0, a2), b4),
           add(sub(a0, a2), b4), sub(add(sub(a1, a3), a2), b3), sub(sub(add(a1, a3), a2), b2), sub(add(a0, a2), b0)}};
}

// An exact half rounds down: 128 gives 0, 129 gives 1 and -128 gives -1.
constexpr std::int32_t idct_row_munge(std::int32_t x) { return add(x, 127) >> 8; }

// The last row needs only size bytes, not a full stride: size 8 with stride 16 takes 7 * 16 + 8 =
// 120 bytes. Testing start first keeps the unsigned subtraction from wrapping.
void require_area(std::size_t plane_size, std::size_t start, std::size_t stride, std::size_t size) {
  if (size == 0) return;
  if (start > plane_size || (size - 1) * stride + size > plane_size - start) {
    util::invariant_failed("a Bink block operation stays inside its plane");
  }
}

void out_row_fill(std::array<std::int32_t, 64>& out, std::size_t r, std::int32_t v) {
  for (std::size_t k = 0; k < 8; ++k) out[8 * r + k] = v;
}

// The two-dimensional transform into row-major outputs.
std::array<std::int32_t, 64> inverse_transform(const CoefficientBlock& block) {
  std::array<std::int32_t, 64> temp{};
  for (std::size_t c = 0; c < 8; ++c) {
    std::array<std::int32_t, 8> s{};
    bool ac = false;
    for (std::size_t k = 0; k < 8; ++k) {
      s[k] = block[8 * k + c];
      if (k != 0 && s[k] != 0) ac = true;
    }
    // A column with only its first value skips the transform at no loss. If block[0] is 1000 and
    // the rest 0, column 0 of temp is all 1000, and each output becomes 1127 >> 8 = 4.
    if (!ac) {
      for (std::size_t k = 0; k < 8; ++k) temp[8 * k + c] = s[0];
      continue;
    }
    const Eight o = transform(s);
    for (std::size_t k = 0; k < 8; ++k) temp[8 * k + c] = o.v[k];
  }
  std::array<std::int32_t, 64> out;
  for (std::size_t r = 0; r < 8; ++r) {
    std::array<std::int32_t, 8> s;
    bool ac = false;
    for (std::size_t k = 0; k < 8; ++k) {
      s[k] = temp[8 * r + k];
      if (k != 0 && s[k] != 0) ac = true;
    }
    // Without AC values the transform gives s0 in every output.
    if (!ac) {
      out_row_fill(out, r, idct_row_munge(s[0]));
      continue;
    }
    const Eight o = transform(s);
    for (std::size_t k = 0; k < 8; ++k) out[8 * r + k] = idct_row_munge(o.v[k]);
  }
  return out;
}

}  // namespace

void idct8(std::span<const std::int32_t> in, const std::array<std::size_t, 8>& in_at,
           const std::array<std::size_t, 8>& out_at, std::span<std::int32_t> out, bool munge) {
  // All eight inputs are gathered before the first output is written, so in and out may share
  // storage.
  std::array<std::int32_t, 8> s{};
  for (std::size_t k = 0; k < 8; ++k) s[k] = in[in_at[k]];
  const Eight o = transform(s);
  for (std::size_t k = 0; k < 8; ++k) out[out_at[k]] = munge ? idct_row_munge(o.v[k]) : o.v[k];
}

void bink_idct_put(std::span<std::uint8_t> plane, std::size_t start, std::size_t stride,
                   const CoefficientBlock& block) {
  require_area(plane.size(), start, stride, 8);
  const auto out = inverse_transform(block);
  std::uint8_t* row = plane.data() + start;
  for (std::size_t r = 0; r < 8; ++r, row += stride) {
    for (std::size_t j = 0; j < 8; ++j) row[j] = static_cast<std::uint8_t>(out[8 * r + j]);
  }
}

// The sum is formed as an int and then cut to a byte, so 250 plus 10 is stored as 4.
void bink_idct_add(std::span<std::uint8_t> plane, std::size_t start, std::size_t stride,
                   const CoefficientBlock& block) {
  require_area(plane.size(), start, stride, 8);
  const auto out = inverse_transform(block);
  std::uint8_t* row = plane.data() + start;
  for (std::size_t r = 0; r < 8; ++r, row += stride) {
    for (std::size_t j = 0; j < 8; ++j) row[j] = static_cast<std::uint8_t>(row[j] + out[8 * r + j]);
  }
}

void fill_block(std::span<std::uint8_t> plane, std::size_t start, std::uint8_t value, std::size_t stride,
                std::size_t size) {
  require_area(plane.size(), start, stride, size);
  std::uint8_t* row = plane.data() + start;
  for (std::size_t r = 0; r < size; ++r, row += stride) std::memset(row, value, size);
}

// One stride serves both areas, so the two planes must have the same row distance. memmove allows
// a source and destination row to overlap.
void copy_block8(std::span<std::uint8_t> dst, std::size_t dst_start, std::span<const std::uint8_t> src,
                 std::size_t src_start, std::size_t stride) {
  require_area(dst.size(), dst_start, stride, 8);
  require_area(src.size(), src_start, stride, 8);
  std::uint8_t* to = dst.data() + dst_start;
  const std::uint8_t* from = src.data() + src_start;
  for (std::size_t r = 0; r < 8; ++r, to += stride, from += stride) std::memmove(to, from, 8);
}

void add_pixels8(std::span<std::uint8_t> plane, std::size_t start, const ResidueBlock& residue, std::size_t stride) {
  require_area(plane.size(), start, stride, 8);
  std::uint8_t* row = plane.data() + start;
  for (std::size_t r = 0; r < 8; ++r, row += stride) {
    for (std::size_t j = 0; j < 8; ++j) row[j] = static_cast<std::uint8_t>(row[j] + residue[8 * r + j]);
  }
}

// Each source sample fills a 2 by 2 square: source[9], row 1 and column 1, lands in rows 2 and 3,
// columns 2 and 3.
void scale_block_8x8_to_16x16(const HalfBlock& source, std::span<std::uint8_t> plane, std::size_t start,
                              std::size_t stride) {
  require_area(plane.size(), start, stride, 16);
  std::uint8_t* row = plane.data() + start;
  for (std::size_t r = 0; r < 8; ++r) {
    for (std::size_t c = 0; c < 8; ++c) {
      const std::uint8_t v = source[8 * r + c];
      row[2 * c] = row[2 * c + 1] = v;
      row[stride + 2 * c] = row[stride + 2 * c + 1] = v;
    }
    row += 2 * stride;
  }
}

}  // namespace assets::bink_blocks
