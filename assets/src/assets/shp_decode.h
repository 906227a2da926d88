#pragma once

// The RLE-zero row decoder of SHP(v2) frames: each row starts with its u16
// length (counting itself); a non-zero byte is one pixel, a zero byte is
// followed by a count of zero pixels.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "assets/error.h"

namespace assets::shp_decode {

// Largest RLE frame rectangle, in pixels.
inline constexpr std::uint64_t kRleFramePixelBudget = 16777216;
// Largest first reservation; the output grows to its exact size as rows come.
inline constexpr std::uint64_t kRleInitialReservation = 4194304;

// A ParseError of format "SHP".
AssetError parse_error(std::string detail);

// Decodes a width × height frame from `data` (its bytes to the end of the
// file); the result holds exactly width × height palette indexes.
std::expected<std::vector<std::uint8_t>, AssetError> decode_rle_frame(std::span<const std::uint8_t> data,
                                                                      std::uint16_t width, std::uint16_t height);

}  // namespace assets::shp_decode
