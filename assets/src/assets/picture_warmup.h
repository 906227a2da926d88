#pragma once

// The two 16 × 16 WebP pictures libwebp decodes once per process before any
// other decode: a lossy picture with an alpha chunk (VP8X, ALPH, "VP8 ") and
// a lossless one (VP8L). Their pixels do not matter.

#include <array>
#include <cstdint>

namespace assets::picture_warmup {

extern const std::array<std::uint8_t, 128> kLossyAlphaWebp;
extern const std::array<std::uint8_t, 96> kLosslessWebp;

}  // namespace assets::picture_warmup
