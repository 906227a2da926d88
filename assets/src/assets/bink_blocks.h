#pragma once

// The pixel work of Bink video: the format's integer 8 by 8 inverse DCT and
// the fill, copy, correction and doubling of blocks. Every operation works on
// one plane given as a byte area, a start position and a stride; computed
// samples keep their low 8 bits (modulo 256, no clamping), which the format
// relies on. An area outside the plane is a broken invariant: the decoder
// checks every position it derives from input first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace assets::bink_blocks {

using CoefficientBlock = std::array<std::int32_t, 64>;  // row-major
using ResidueBlock = std::array<std::int16_t, 64>;      // row-major
using HalfBlock = std::array<std::uint8_t, 64>;         // stride 8

// The one-dimensional transform of eight values `in[in_at[k]]` into
// `out[out_at[k]]`, with each output mapped through (x + 127) >> 8 when
// `munge` is set (the row pass).
void idct8(std::span<const std::int32_t> in, const std::array<std::size_t, 8>& in_at,
           const std::array<std::size_t, 8>& out_at, std::span<std::int32_t> out, bool munge);

void bink_idct_put(std::span<std::uint8_t> plane, std::size_t start, std::size_t stride, const CoefficientBlock& block);
void bink_idct_add(std::span<std::uint8_t> plane, std::size_t start, std::size_t stride, const CoefficientBlock& block);
void fill_block(std::span<std::uint8_t> plane, std::size_t start, std::uint8_t value, std::size_t stride,
                std::size_t size);
void copy_block8(std::span<std::uint8_t> dst, std::size_t dst_start, std::span<const std::uint8_t> src,
                 std::size_t src_start, std::size_t stride);
void add_pixels8(std::span<std::uint8_t> plane, std::size_t start, const ResidueBlock& residue, std::size_t stride);
void scale_block_8x8_to_16x16(const HalfBlock& source, std::span<std::uint8_t> plane, std::size_t start,
                              std::size_t stride);

}  // namespace assets::bink_blocks
