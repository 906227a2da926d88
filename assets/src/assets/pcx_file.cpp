/*
 * Reads PCX images of one or three 8-bit planes and writes three-plane ones. The from_bytes
 * variants differ just in the policy they hand to from_bytes_with_policy, which checks the header,
 * splits off the palette, unpacks the scan through decode_pcx_rle and lays the rows out as indices
 * or interleaved RGB. Sizes are checked before the scan is unpacked, because the row helpers copy
 * without bounds checks of their own. Strict transfer mode refuses leftover data and nonzero
 * padding that the other calls tolerate.
 */
#include "assets/pcx_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "util/error.h"

namespace assets::pcx_file {
namespace {

// Little-endian; both bytes must exist, which the length check against kHeaderSize ensures for the
// header fields.
std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr std::size_t kPaletteTail = kVgaPaletteSize + 1;                  // marker 12 and 768 bytes
constexpr std::size_t kPaletteMinLength = kHeaderSize + kPaletteTail - 1;  // 896
// The format can hold runs of up to 63; with 47 the highest run byte is 192 + 47 = 239.
constexpr std::size_t kEncoderMaxRun = 47;

}  // namespace

AssetError pcx_error(std::string detail) { return AssetError::parse("PCX", std::move(detail)); }

std::expected<std::vector<std::uint8_t>, AssetError> decode_pcx_rle(std::span<const std::uint8_t> encoded,
                                                                    std::uint64_t expected, bool strict_transfer) {
  const std::uint64_t n = encoded.size();
  // A two-byte run yields at most 63 bytes.
  const std::uint64_t bound = n + (n / 2) * 61;
  // Each run adds at most 61 bytes beyond its own two: 10 encoded bytes reach 10 + 5 x 61 = 315.
  // Testing this first stops a false header size before memory is taken for it.
  if (expected > bound) {
    return std::unexpected(pcx_error(
        fmt::format("PCX scan needs {} bytes but {} encoded bytes cannot expand past {}", expected, n, bound)));
  }
  std::vector<std::uint8_t> out;
  try {
    out.resize(static_cast<std::size_t>(expected));
  } catch (const std::bad_alloc&) {
    return std::unexpected(pcx_error(fmt::format("PCX scan of {} bytes cannot be allocated", expected)));
  }
  std::uint64_t written = 0;  // may pass `expected` by a final run
  std::size_t at = 0;
  while (written < expected && at < encoded.size()) {
    const std::uint8_t b = encoded[at++];
    // Below 192 a byte stands for itself; from 192 its low six bits are a count for the next byte,
    // so 197, 7 gives five sevens.
    if (b < 192) {
      out[static_cast<std::size_t>(written++)] = b;
      continue;
    }
    if (at >= encoded.size()) return std::unexpected(pcx_error("Truncated PCX RLE run"));
    const std::uint8_t value = encoded[at++];
    const std::uint64_t count = b & 0x3F;
    if (count == 0 && strict_transfer) return std::unexpected(pcx_error("Empty transfer PCX RLE run"));
    // A run may cross the end: with 10 expected, 8 written and a run of 5, two bytes are stored
    // and written becomes 13. The strict test below then refuses it.
    const std::uint64_t kept = std::min(count, expected - written);
    std::memset(out.data() + written, value, static_cast<std::size_t>(kept));
    written += count;
  }
  if (written < expected) return std::unexpected(pcx_error("PCX RLE stream ended early"));
  if (strict_transfer && (written != expected || at != encoded.size())) {
    return std::unexpected(pcx_error("Unreferenced transfer PCX data"));
  }
  return out;
}

std::vector<std::uint8_t> trim_paletted_scanlines(std::span<const std::uint8_t> decoded, std::size_t width,
                                                  std::size_t height, std::size_t bytes_per_line) {
  std::vector<std::uint8_t> out(width * height);
  // bytes_per_line must be at least width, and decoded must hold height x bytes_per_line bytes;
  // the excess of each row is dropped.
  for (std::size_t y = 0; y < height; ++y) {
    std::memcpy(out.data() + y * width, decoded.data() + y * bytes_per_line, width);
  }
  return out;
}

std::vector<std::uint8_t> decode_direct_rgb_scanlines(std::span<const std::uint8_t> decoded, std::size_t width,
                                                      std::size_t height, std::size_t bytes_per_line) {
  std::vector<std::uint8_t> out(width * height * 3);
  std::uint8_t* o = out.data();
  for (std::size_t y = 0; y < height; ++y) {
    // A row is stored as a full red line, then green, then blue. With 4 bytes per line, row 2
    // starts at 24, its green at 28 and its blue at 32.
    const std::uint8_t* line = decoded.data() + y * 3 * bytes_per_line;
    for (std::size_t x = 0; x < width; ++x) {
      *o++ = line[x];
      *o++ = line[bytes_per_line + x];
      *o++ = line[2 * bytes_per_line + x];
    }
  }
  return out;
}

std::expected<PcxFile, AssetError> PcxFile::from_bytes(std::span<const std::uint8_t> bytes) {
  return from_bytes_with_policy(bytes, PcxPolicy{});
}

std::expected<PcxFile, AssetError> PcxFile::from_bytes_bounded(std::span<const std::uint8_t> bytes,
                                                               std::uint64_t budget) {
  return from_bytes_with_policy(bytes, PcxPolicy{.strict_transfer = false, .budget = budget});
}

std::expected<PcxFile, AssetError> PcxFile::from_transfer_bytes(std::span<const std::uint8_t> bytes) {
  return from_bytes_with_policy(bytes, PcxPolicy{.strict_transfer = true, .budget = std::nullopt});
}

std::expected<PcxFile, AssetError> PcxFile::from_bytes_with_policy(std::span<const std::uint8_t> bytes,
                                                                   const PcxPolicy& policy) {
  const std::size_t length = bytes.size();
  if (length < kHeaderSize) return std::unexpected(pcx_error("PCX too short"));
  if (bytes[0] != 10 || bytes[2] != 1 || bytes[3] != 8) return std::unexpected(pcx_error("Unsupported PCX header"));
  const std::uint8_t planes = bytes[65];
  if (planes != 1 && planes != 3) return std::unexpected(pcx_error("Only 1-plane or 3-plane PCX is supported"));
  const std::uint16_t xmin = u16_at(bytes, 4);
  const std::uint16_t ymin = u16_at(bytes, 6);
  const std::uint16_t xmax = u16_at(bytes, 8);
  const std::uint16_t ymax = u16_at(bytes, 10);
  // Bounds are inclusive, so 0 to 319 is 320 wide. A difference of 0xFFFF would mean 65,536, which
  // does not fit the 16-bit width.
  if (xmax < xmin || xmax - xmin == 0xFFFF) return std::unexpected(pcx_error("Invalid PCX width"));
  if (ymax < ymin || ymax - ymin == 0xFFFF) return std::unexpected(pcx_error("Invalid PCX height"));
  const std::size_t width = static_cast<std::size_t>(xmax - xmin) + 1;
  const std::size_t height = static_cast<std::size_t>(ymax - ymin) + 1;
  const std::size_t bytes_per_line = u16_at(bytes, 66);
  if (bytes_per_line < width) return std::unexpected(pcx_error("Invalid PCX bytes per line"));
  // Strict mode allows padding to an even length and no more: width 5 may use 5 or 6 bytes.
  if (policy.strict_transfer && bytes_per_line > width + (width & 1)) {
    return std::unexpected(pcx_error("Unreferenced transfer PCX row data"));
  }
  // Computed in 64 bits: 65,535 x 3 x 65,535 is past the 32-bit range.
  const std::uint64_t expected = static_cast<std::uint64_t>(height) * planes * bytes_per_line;
  if (policy.budget && *policy.budget < expected) {
    return std::unexpected(pcx_error("Decoded scan exceeds the presentation byte budget"));
  }

  PcxFile file;
  file.width = static_cast<std::uint16_t>(width);
  file.height = static_cast<std::uint16_t>(height);
  file.direct_rgb = planes == 3;
  const std::span<const std::uint8_t> whole = bytes.subspan(kHeaderSize);
  // The length test keeps the marker position at or after the header's end, so the subtraction for
  // before_palette cannot wrap.
  const bool marker = length > kPaletteMinLength && bytes[length - kPaletteTail] == 12;
  const std::span<const std::uint8_t> before_palette =
      marker ? bytes.subspan(kHeaderSize, length - kPaletteTail - kHeaderSize) : whole;
  if (planes == 1) {
    if (!marker) return std::unexpected(pcx_error("Missing PCX VGA palette"));
    std::copy_n(bytes.end() - kVgaPaletteSize, kVgaPaletteSize, file.palette.begin());
  }
  auto decoded = decode_pcx_rle(before_palette, expected, policy.strict_transfer);
  // A three-plane file has no palette; a scan byte of 12 that happens to lie
  // where a palette marker would does not cut the scan short.
  if (!decoded && planes == 3 && marker) {
    // The retry unpacks the tail as scan data too; if it fails as well, the first error is the one
    // returned.
    if (auto retry = decode_pcx_rle(whole, expected, policy.strict_transfer)) decoded = std::move(retry);
  }
  if (!decoded) return std::unexpected(std::move(decoded.error()));
  if (policy.strict_transfer && bytes_per_line != width) {
    for (std::size_t line = 0; line < height * planes; ++line) {
      // One byte per row is enough to test, since the earlier strict check limits padding to one.
      if ((*decoded)[line * bytes_per_line + width] != 0) {
        return std::unexpected(pcx_error("Nonzero transfer PCX row padding"));
      }
    }
  }
  file.pixels = planes == 1 ? trim_paletted_scanlines(*decoded, width, height, bytes_per_line)
                            : decode_direct_rgb_scanlines(*decoded, width, height, bytes_per_line);
  return file;
}

std::vector<std::uint8_t> PcxFile::to_rgba(std::optional<std::uint8_t> transparent_index) const {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> out(count * 4);
  std::uint8_t* o = out.data();
  for (std::size_t i = 0; i < count; ++i, o += 4) {
    if (direct_rgb) {
      std::memcpy(o, pixels.data() + 3 * i, 3);
      o[3] = 255;
    } else {
      const std::uint8_t index = pixels[i];
      std::memcpy(o, palette.data() + 3 * static_cast<std::size_t>(index), 3);
      // transparent_index has effect here alone; direct RGB pixels stay opaque.
      o[3] = transparent_index && *transparent_index == index ? 0 : 255;
    }
  }
  return out;
}

std::expected<std::vector<std::uint8_t>, AssetError> encode_direct_rgb(std::uint16_t width, std::uint16_t height,
                                                                       std::span<const std::uint8_t> rgb) {
  const std::size_t w = width;
  const std::size_t h = height;
  if (rgb.size() != w * 3 * h) return std::unexpected(pcx_error("RGB buffer does not match the given dimensions"));
  // A zero size would make w - 1 or h - 1 wrap to 65,535 in the header.
  if (w == 0 || h == 0) return std::unexpected(pcx_error("PCX dimensions must be non-zero"));
  std::vector<std::uint8_t> out(kHeaderSize, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 8;
  // The minimum bounds stay zero, so the inclusive maximum is size minus one.
  put16(out, 8, static_cast<std::uint16_t>(w - 1));
  put16(out, 10, static_cast<std::uint16_t>(h - 1));
  put16(out, 12, width);
  put16(out, 14, height);
  out[65] = 3;
  put16(out, 66, width);
  put16(out, 68, 1);
  put16(out, 70, width);
  put16(out, 72, height);
  out.reserve(kHeaderSize + rgb.size() + rgb.size() / 8);
  std::vector<std::uint8_t> line(w);
  for (std::size_t y = 0; y < h; ++y) {
    for (std::size_t plane = 0; plane < 3; ++plane) {
      // Gathers one plane of one row, so no run crosses from one plane or row to another.
      for (std::size_t x = 0; x < w; ++x) line[x] = rgb[(y * w + x) * 3 + plane];
      for (std::size_t p = 0; p < w;) {
        const std::uint8_t value = line[p];
        std::size_t m = 1;
        while (m < kEncoderMaxRun && p + m < w && line[p + m] == value) ++m;
        // A lone value of 192 or more would read back as a run byte, so 200 is written as 193,
        // 200, while a lone 7 stays one byte.
        if (m > 1 || value >= 192) out.push_back(static_cast<std::uint8_t>(192 + m));
        out.push_back(value);
        p += m;
      }
    }
  }
  return out;
}

}  // namespace assets::pcx_file
