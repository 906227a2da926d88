/*
 * Turns the RLE-zero bytes of one SHP frame into a flat, row-major plane of palette indexes. The
 * rectangle is checked against a fixed budget and against what the input could possibly produce
 * before memory is reserved. Rows are then decoded top to bottom, each one located by the length
 * prefix of the row before it. Any failure returns a parse error and no partial pixels.
 */
#include "assets/shp_decode.h"

#include <algorithm>
#include <limits>
#include <new>

#include <fmt/format.h>

namespace assets::shp_decode {

AssetError parse_error(std::string detail) { return AssetError::parse("SHP", std::move(detail)); }

std::expected<std::vector<std::uint8_t>, AssetError> decode_rle_frame(std::span<const std::uint8_t> data,
                                                                      std::uint16_t width, std::uint16_t height) {
  const std::uint64_t w = width;
  const std::uint64_t h = height;
  std::uint64_t pixels = 0;
  if (__builtin_mul_overflow(w, h, &pixels)) {
    return std::unexpected(parse_error("RLE frame dimensions overflow addressable memory"));
  }
  if (pixels > kRleFramePixelBudget) {
    return std::unexpected(parse_error(fmt::format(
        "RLE frame rectangle {}x{} is {} pixels, past the {}-pixel frame budget", w, h, pixels, kRleFramePixelBudget)));
  }
  const std::uint64_t length = data.size();
  // Each two input bytes yield at most 255 pixels.
  std::uint64_t bound = 0;
  // A zero byte with count 255 is the densest code, so 10 input bytes give a bound of 5 × 255 =
  // 1275 pixels. The odd byte lost in the division does not matter, since row prefixes take bytes
  // and yield no pixels.
  if (__builtin_mul_overflow(length / 2, std::uint64_t{255}, &bound)) bound = std::numeric_limits<std::uint64_t>::max();
  if (pixels > bound) {
    return std::unexpected(parse_error(
        fmt::format("RLE frame needs {} pixels but {} frame bytes cannot produce past {}", pixels, length, bound)));
  }

  auto allocation_error = [&] {
    return std::unexpected(parse_error(fmt::format("RLE frame could not allocate its pixels for {}x{}", w, h)));
  };
  std::vector<std::uint8_t> out;
  try {
    out.reserve(static_cast<std::size_t>(std::min(pixels, kRleInitialReservation)));
  } catch (const std::bad_alloc&) {
    return allocation_error();
  }

  std::uint64_t pos = 0;
  for (std::uint64_t row = 0; row < h; ++row) {
    // When the next row no longer fits the first reservation, the full size is reserved in one
    // step. The resize below then stays within capacity, so running out of memory is caught here
    // and not thrown there.
    if (out.capacity() - out.size() < w && out.capacity() < pixels) {
      try {
        out.reserve(static_cast<std::size_t>(pixels));
      } catch (const std::bad_alloc&) {
        return allocation_error();
      }
    }
    if (pos > std::numeric_limits<std::uint64_t>::max() - 2) {
      return std::unexpected(parse_error(fmt::format("RLE scanline {} prefix offset overflow", row)));
    }
    if (pos + 2 > length) {
      return std::unexpected(parse_error(fmt::format("RLE data truncated at scanline {} (offset {})", row, pos)));
    }
    // Little-endian, prefix included: bytes 05 00 mean three encoded bytes follow.
    const std::uint64_t n = data[pos] | (static_cast<std::uint64_t>(data[pos + 1]) << 8);
    if (n < 2) {
      return std::unexpected(
          parse_error(fmt::format("RLE scanline {} length {} is smaller than its 2-byte prefix", row, n)));
    }
    const std::uint64_t end = pos + n;
    if (end > length) {
      return std::unexpected(
          parse_error(fmt::format("RLE scanline {} extends past frame data ({} > {})", row, end, length)));
    }
    // Zero runs need no writes: the row starts zero-filled.
    const std::size_t base = out.size();
    out.resize(base + static_cast<std::size_t>(w));
    std::uint8_t* line = out.data() + base;
    std::uint64_t produced = 0;
    std::uint64_t at = pos + 2;
    while (produced < w) {
      if (at >= end) {
        return std::unexpected(
            parse_error(fmt::format("RLE scanline {} under-runs: produced {} of {} pixels", row, produced, w)));
      }
      const std::uint8_t b = data[at++];
      if (b != 0) {
        line[produced++] = b;
        continue;
      }
      if (at >= end) return std::unexpected(parse_error(fmt::format("RLE scanline {} ends inside a zero run", row)));
      const std::uint64_t count = data[at++];
      // A run is cut at the row's edge: at 8 of 10 pixels, a count of 5 adds 2. A count of 0 is
      // accepted and adds nothing.
      produced += std::min(count, w - produced);
    }
    // Continues at the declared end, so bytes left over in a full row are skipped.
    pos = end;
  }
  return out;
}

}  // namespace assets::shp_decode
