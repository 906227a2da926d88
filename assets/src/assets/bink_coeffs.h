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

// Element 0 of every quantiser row, the same in both tables.
extern const std::array<std::uint32_t, 16> kQuantDc;
// Row 0 of the intra and the inter quantiser tables.
extern const QuantRow kIntraQuantRow0;
extern const QuantRow kInterQuantRow0;

// The row of quantiser q of the intra or the inter table, or nothing where
// the table's values are not in this build (rows 1 to 15).
const QuantRow* intra_quant(unsigned q);
const QuantRow* inter_quant(unsigned q);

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

// Dequantises with row q of the intra (`intra`) or the inter table. A block
// that recorded no coefficient needs only element 0 of the row, which every
// row has; any other block with a row that is not in this build fails.
std::expected<void, AssetError> dequantize(CoefficientBlock& block, bool intra, const CoeffResult& coeffs,
                                           std::span<const std::uint8_t, 64> set);

}  // namespace assets::bink_coeffs
