#pragma once

// The coefficients of Bink DCT blocks and the corrections of residue blocks,
// both coded bit plane by bit plane from the top magnitude bit down, with new
// non-zero positions found through a work list of groups of four; and the
// dequantiser with its tables.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "assets/bink_bits.h"
#include "assets/bink_blocks.h"
#include "assets/error.h"

namespace assets::bink_coeffs {

using bink_bits::BitReader;
using bink_blocks::CoefficientBlock;
using bink_blocks::ResidueBlock;

// Coefficient number c lives at block position kScanOrder[c].
extern const std::array<std::uint8_t, 64> kScanOrder;

using QuantRow = std::array<std::uint32_t, 64>;  // indexed by coefficient number

// The intra and the inter quantiser tables, one row per quantiser number
// (defined in bink_quant_tables.cpp).
extern const std::array<QuantRow, 16> kIntraQuant;
extern const std::array<QuantRow, 16> kInterQuant;

struct CoeffResult {
  unsigned quantiser = 0;
  unsigned count = 0;  // coefficient numbers recorded in `set`
};

// Fills the block's coefficients other than element 0, recording the
// coefficient numbers in the order set; gives the quantiser number.
std::expected<CoeffResult, AssetError> read_dct_coeffs(BitReader& reader, CoefficientBlock& block,
                                                       std::array<std::uint8_t, 64>& set);

// Fills a cleared residue block within a budget of `budget` values.
std::expected<void, AssetError> read_residue(BitReader& reader, ResidueBlock& block, int budget);

// Scales element 0 and the recorded coefficients in place, 32-bit products
// with wrap-around, shifted right by 11.
void unquantize_dct_coeffs(CoefficientBlock& block, const QuantRow& row, unsigned count,
                           std::span<const std::uint8_t, 64> set);

}  // namespace assets::bink_coeffs

namespace assets::bink_coeffs {

// Dequantises with row q of the intra (`intra`) or the inter table.
void dequantize(CoefficientBlock& block, bool intra, const CoeffResult& coeffs, std::span<const std::uint8_t, 64> set);

}  // namespace assets::bink_coeffs
