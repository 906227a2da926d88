/*
 * Unpacks the value streams of a Bink plane into byte buffers, from which block decoding draws.
 * One zeroed allocation is split into equal areas, one per bundle, each with a write cursor for
 * the refills and a read cursor for the consumers. start_plane must come first: it sets the count
 * widths, reads the Huffman trees and rewinds the cursors. start_row then tops up each bundle that
 * has run dry, and the values are taken out between rows. The reader, the cursors and the last
 * high color nibble carry state from call to call, so the order of reads is part of the format.
 */
#include "assets/bink_bundles.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "util/error.h"

#include "util/panic.h"

namespace assets::bink_bundles {
namespace {

AssetError bink_error(std::string text) { return AssetError::BinkError{std::move(text)}; }

}  // namespace

// Repeat lengths for block-type symbols 12 to 15, indexed by symbol minus 12.
const std::array<std::uint8_t, 4> kRleLengths{4, 8, 12, 32};

// Entries are positions from 0 to 63, so each can index a 64-value block directly.
const std::array<std::array<std::uint8_t, 64>, 16> kPatternScans{{
    {0,  8,  16, 24, 32, 40, 48, 56, 57, 49, 41, 33, 25, 17, 9,  1,  2,  10, 18, 26, 34, 42,
     50, 58, 59, 51, 43, 35, 27, 19, 11, 3,  4,  12, 20, 28, 36, 44, 52, 60, 61, 53, 45, 37,
     29, 21, 13, 5,  6,  14, 22, 30, 38, 46, 54, 62, 63, 55, 47, 39, 31, 23, 15, 7},
    {59, 58, 57, 56, 48, 49, 50, 51, 43, 42, 41, 40, 32, 33, 34, 35, 27, 26, 25, 24, 16, 17,
     18, 19, 11, 10, 9,  8,  0,  1,  2,  3,  4,  5,  6,  7,  15, 14, 13, 12, 20, 21, 22, 23,
     31, 30, 29, 28, 36, 37, 38, 39, 47, 46, 45, 44, 52, 53, 54, 55, 63, 62, 61, 60},
    {25, 17, 18, 26, 27, 19, 11, 3,  2,  10, 9,  1,  0,  8,  16, 24, 32, 40, 48, 56, 57, 49,
     41, 42, 50, 58, 59, 51, 43, 35, 34, 33, 29, 21, 22, 30, 31, 23, 15, 7,  6,  14, 13, 5,
     4,  12, 20, 28, 36, 44, 52, 60, 61, 53, 45, 46, 54, 62, 63, 55, 47, 39, 38, 37},
    {3,  11, 2,  10, 1,  9,  0,  8,  16, 24, 17, 25, 18, 26, 19, 27, 35, 43, 34, 42, 33, 41,
     32, 40, 48, 56, 49, 57, 50, 58, 51, 59, 60, 52, 61, 53, 62, 54, 63, 55, 47, 39, 46, 38,
     45, 37, 44, 36, 28, 20, 29, 21, 30, 22, 31, 23, 15, 7,  14, 6,  13, 5,  12, 4},
    {24, 25, 16, 17, 8,  9,  0,  1,  2,  3,  10, 11, 18, 19, 26, 27, 28, 29, 20, 21, 12, 13,
     4,  5,  6,  7,  14, 15, 22, 23, 30, 31, 39, 38, 47, 46, 55, 54, 63, 62, 61, 60, 53, 52,
     45, 44, 37, 36, 35, 34, 43, 42, 51, 50, 59, 58, 57, 56, 49, 48, 41, 40, 33, 32},
    {0,  1,  2,  3,  8,  9,  10, 11, 16, 17, 18, 19, 24, 25, 26, 27, 32, 33, 34, 35, 40, 41,
     42, 43, 48, 49, 50, 51, 56, 57, 58, 59, 4,  5,  6,  7,  12, 13, 14, 15, 20, 21, 22, 23,
     28, 29, 30, 31, 36, 37, 38, 39, 44, 45, 46, 47, 52, 53, 54, 55, 60, 61, 62, 63},
    {6,  7,  15, 14, 13, 5,  12, 4,  3,  11, 2,  10, 9,  1,  0,  8,  16, 24, 17, 25, 18, 26,
     19, 27, 20, 28, 21, 29, 22, 30, 23, 31, 39, 47, 38, 46, 37, 45, 36, 44, 35, 43, 34, 42,
     33, 41, 32, 40, 49, 48, 56, 57, 58, 50, 59, 51, 60, 52, 61, 53, 54, 55, 63, 62},
    {0,  1,  2,  3,  4,  5,  6,  7,  15, 14, 13, 12, 11, 10, 9,  8,  16, 17, 18, 19, 20, 21,
     22, 23, 31, 30, 29, 28, 27, 26, 25, 24, 32, 33, 34, 35, 36, 37, 38, 39, 47, 46, 45, 44,
     43, 42, 41, 40, 48, 49, 50, 51, 52, 53, 54, 55, 63, 62, 61, 60, 59, 58, 57, 56},
    {0,  8,  9,  1,  2,  3,  11, 10, 18, 19, 27, 26, 25, 17, 16, 24, 32, 40, 41, 33, 34, 35,
     43, 42, 50, 49, 48, 56, 57, 58, 59, 51, 52, 60, 61, 62, 63, 55, 54, 53, 45, 44, 36, 37,
     38, 46, 47, 39, 31, 23, 22, 30, 29, 28, 20, 21, 13, 12, 4,  5,  6,  14, 15, 7},
    {24, 25, 16, 17, 8,  9,  0,  1,  2,  3,  10, 11, 18, 19, 26, 27, 28, 29, 20, 21, 12, 13,
     4,  5,  6,  7,  14, 15, 22, 23, 30, 31, 38, 39, 46, 47, 54, 55, 62, 63, 60, 61, 52, 53,
     44, 45, 36, 37, 34, 35, 42, 43, 50, 51, 58, 59, 56, 57, 48, 49, 40, 41, 32, 33},
    {0,  8,  1,  9,  2,  10, 3,  11, 19, 27, 18, 26, 17, 25, 16, 24, 32, 40, 33, 41, 34, 42,
     35, 43, 51, 59, 50, 58, 49, 57, 48, 56, 60, 52, 61, 53, 62, 54, 63, 55, 47, 39, 46, 38,
     45, 37, 44, 36, 31, 23, 30, 22, 29, 21, 28, 20, 12, 4,  13, 5,  14, 6,  15, 7},
    {0,  8,  16, 24, 25, 26, 27, 19, 11, 3,  2,  1,  9,  17, 18, 10, 4,  12, 20, 28, 29, 30,
     31, 23, 15, 7,  6,  5,  13, 21, 22, 14, 36, 44, 52, 60, 61, 62, 63, 55, 47, 39, 38, 37,
     45, 53, 54, 46, 32, 40, 48, 56, 57, 58, 59, 51, 43, 35, 34, 33, 41, 49, 50, 42},
    {0,  8,  9,  1,  2,  3,  11, 10, 19, 27, 26, 18, 17, 16, 24, 25, 33, 32, 40, 41, 42, 34,
     35, 43, 51, 59, 58, 50, 49, 57, 56, 48, 52, 60, 61, 53, 54, 62, 63, 55, 47, 39, 38, 46,
     45, 44, 36, 37, 29, 28, 20, 21, 22, 30, 31, 23, 14, 15, 7,  6,  5,  13, 12, 4},
    {24, 16, 8,  0,  1,  2,  3,  11, 19, 27, 26, 25, 17, 10, 9,  18, 28, 20, 12, 4,  5,  6,
     7,  15, 23, 31, 30, 29, 21, 14, 13, 22, 60, 52, 44, 36, 37, 38, 39, 47, 55, 63, 62, 61,
     53, 46, 45, 54, 56, 48, 40, 32, 33, 34, 35, 43, 51, 59, 58, 57, 49, 42, 41, 50},
    {0,  8,  9,  1,  2,  10, 18, 17, 16, 24, 25, 26, 27, 19, 11, 3,  7,  6,  14, 15, 23, 22,
     21, 13, 5,  4,  12, 20, 28, 29, 30, 31, 63, 62, 54, 55, 47, 46, 45, 53, 61, 60, 52, 44,
     36, 37, 38, 39, 56, 48, 49, 57, 58, 50, 42, 41, 40, 32, 33, 34, 35, 43, 51, 59},
    {0,  1,  8,  9,  16, 17, 24, 25, 32, 33, 40, 41, 48, 49, 56, 57, 58, 59, 50, 51, 42, 43,
     34, 35, 26, 27, 18, 19, 10, 11, 2,  3,  4,  5,  12, 13, 20, 21, 28, 29, 36, 37, 44, 45,
     52, 53, 60, 61, 62, 63, 54, 55, 46, 47, 38, 39, 30, 31, 22, 23, 14, 15, 6,  7},
}};

// Bits needed to write x: 511 gives 9, 512 gives 10 and 0 gives 0.
unsigned count_bits(std::uint32_t x) { return static_cast<unsigned>(std::bit_width(x)); }

// Each bundle gets 64 bytes per block. With 10 blocks an area is 640 bytes, and bundle 2 covers
// offsets 1280 up to 1920. The cursors are offsets into the whole storage, not into the bundle's
// own area.
ValueStreams::ValueStreams(std::size_t blocks) {
  const std::size_t per_stream = 64 * blocks;
  size_ = kBundleCount * per_stream;
  // calloc may return null for a size of 0, which would look like a failed allocation, so at least
  // one byte is asked for.
  storage_.reset(static_cast<std::uint8_t*>(std::calloc(size_ == 0 ? 1 : size_, 1)));
  if (!storage_) util::invariant_failed("the Bink value storage can be allocated");
  for (std::size_t k = 0; k < kBundleCount; ++k) {
    bundles_[k].start = bundles_[k].write = bundles_[k].read = k * per_stream;
    bundles_[k].end = (k + 1) * per_stream;
  }
}

std::expected<void, AssetError> ValueStreams::start_plane(BitReader& reader, unsigned plane_width,
                                                          unsigned block_columns) {
  // The width of each count field follows from the plane's size, so a wrong width or column count
  // puts every later read out of step. A plane 640 wide with 80 block columns gives per_block =
  // bits of 80 + 511 = 591, which is 10, and 13 bits for the third bundle, from 5120 + 511 = 5631.
  // The array is in bundle index order.
  const std::uint32_t wide = std::max(plane_width, 8u);
  const unsigned per_block = count_bits((wide + 7) / 8 + 511);
  const std::array<unsigned, kBundleCount> widths{per_block,
                                                  count_bits((wide + 7) / 16 + 511),
                                                  count_bits(block_columns * 64 + 511),
                                                  count_bits(block_columns * 8 + 511),
                                                  per_block,
                                                  per_block,
                                                  per_block,
                                                  per_block,
                                                  count_bits(block_columns * 48 + 511)};
  for (std::size_t k = 0; k < kBundleCount; ++k) {
    Bundle& b = bundles_[k];
    b.count_width = widths[k];
    // The color bundle's high-nibble trees stand in the stream before its own tree, which decodes
    // the low nibbles.
    if (k == index(BundleKind::Colors)) {
      for (HuffmanTree& tree : high_trees_) {
        TILMARK_TRY(auto read, HuffmanTree::read(reader));
        tree = read;
      }
      last_high_ = 0;
    }
    // The DC bundles are stored as plain bit fields, so no tree descriptor exists for them;
    // reading one would shift everything after it.
    if (k != index(BundleKind::IntraDc) && k != index(BundleKind::InterDc)) {
      TILMARK_TRY(auto read, HuffmanTree::read(reader));
      b.tree = read;
    }
    // Rewinding drops what the previous plane left, and clearing finished lets refill_count read
    // counts again.
    b.write = b.read = b.start;
    b.finished = false;
  }
  return {};
}

// The refills follow the order of the data in the stream and must not be rearranged. A bundle that
// is finished or still has unread values takes no bits here. The first error ends the row, with
// the earlier bundles already filled.
std::expected<void, AssetError> ValueStreams::start_row(BitReader& reader, bool version_k) {
  using K = BundleKind;
  TILMARK_TRY_VOID(refill_block_types(reader, bundles_[index(K::BlockTypes)], version_k));
  TILMARK_TRY_VOID(refill_block_types(reader, bundles_[index(K::SubBlockTypes)], version_k));
  TILMARK_TRY_VOID(refill_colors(reader, bundles_[index(K::Colors)]));
  TILMARK_TRY_VOID(refill_patterns(reader, bundles_[index(K::Patterns)]));
  TILMARK_TRY_VOID(refill_motion(reader, bundles_[index(K::XOffsets)]));
  TILMARK_TRY_VOID(refill_motion(reader, bundles_[index(K::YOffsets)]));
  TILMARK_TRY_VOID(refill_dcs(reader, bundles_[index(K::IntraDc)], false));
  TILMARK_TRY_VOID(refill_dcs(reader, bundles_[index(K::InterDc)], true));
  TILMARK_TRY_VOID(refill_runs(reader, bundles_[index(K::Runs)]));
  return {};
}

// Returns false only in strict mode, when fewer than 64 bytes of the storage remain, and then
// leaves the cursor alone. Otherwise the cursor moves on by 64 even if it passes the end, which is
// why read is compared with size_ before the subtraction.
bool ValueStreams::next_colors64(std::uint8_t* out, bool strict) {
  Bundle& b = bundles_[index(BundleKind::Colors)];
  const bool whole = b.read <= size_ && size_ - b.read >= 64;
  if (strict && !whole) return false;
  if (whole) {
    std::memcpy(out, storage_.get() + b.read, 64);
  } else {
    for (std::size_t i = 0; i < 64; ++i) out[i] = byte_at(b.read + i);
  }
  b.read += 64;
  return true;
}

// A result of 0 means there is nothing to decode now. No count field is present while values are
// unread, so none is read then. A stored count of 0 closes the bundle until the next start_plane.
std::expected<std::uint32_t, AssetError> ValueStreams::refill_count(BitReader& reader, Bundle& b) {
  if (b.finished || b.read < b.write) return 0;
  auto t = reader.read_bits(b.count_width);
  if (!t) return std::unexpected(std::move(t.error()));
  if (*t == 0) b.finished = true;
  return *t;
}

std::expected<void, AssetError> ValueStreams::refill_block_types(BitReader& reader, Bundle& b, bool version_k) {
  TILMARK_TRY(auto count, refill_count(reader, b));
  std::uint32_t t = count;
  if (t == 0) return {};
  if (version_k) {
    // In this variant the count is stored XORed with 187: a raw 184 means 3 values. A raw 187
    // would become 0, so it closes the bundle as a plain 0 does.
    if (t == 187) {
      b.finished = true;
      return {};
    }
    t ^= 187;
  }
  if (b.write + t > b.end) return std::unexpected(bink_error("Too many block type values"));
  if (reader.bits_left() < 1) return std::unexpected(bink_error("read_block_types EOF"));
  std::uint8_t* out = storage_.get() + b.write;
  // A set bit means one 4-bit value for the whole batch. It is stored as it is, so 12 to 15 are
  // not repeat codes on this path.
  if (*reader.read_bit()) {
    TILMARK_TRY(auto v, reader.read_bits(4));
    std::memset(out, static_cast<int>(v), t);
  } else {
    // A repeat symbol that comes first repeats 0.
    std::uint8_t last = 0;
    std::uint32_t stored = 0;
    while (stored < t) {
      const std::uint8_t s = b.tree.decode(tables_, reader);
      if (s < 12) {
        out[stored++] = s;
        last = s;
        continue;
      }
      const std::uint32_t run = kRleLengths[s - 12];
      // A run must fit in what is left and is not cut short. With t = 10, symbol 3 and then 13
      // store nine 3s; another repeat symbol now fails, because the shortest run is 4 and one
      // place is left.
      if (t - stored < run) return std::unexpected(bink_error("block-type RLE out of bounds"));
      std::memset(out + stored, last, run);
      stored += run;
    }
  }
  // The cursor moves only after the whole batch is decoded, so a failed batch never becomes
  // readable.
  b.write += t;
  return {};
}

std::expected<void, AssetError> ValueStreams::refill_colors(BitReader& reader, Bundle& b) {
  TILMARK_TRY(auto count, refill_count(reader, b));
  const std::uint32_t t = count;
  if (t == 0) return {};
  if (b.write + t > b.end) return std::unexpected(bink_error("Too many color values"));
  if (reader.bits_left() < 1) return std::unexpected(bink_error("read_colors EOF"));
  std::uint8_t* out = storage_.get() + b.write;
  // The previous high nibble picks the tree for the next one, and the choice carries over from row
  // to row within a plane. High 10 and low 5 make 165, and the next color starts with
  // high_trees_[10]. The high nibble has to be read first.
  auto color = [&] {
    const std::uint8_t high = high_trees_[last_high_].decode(tables_, reader);
    last_high_ = high;
    const std::uint8_t low = b.tree.decode(tables_, reader);
    return static_cast<std::uint8_t>(high * 16 + low);
  };
  if (*reader.read_bit()) {
    std::memset(out, color(), t);
  } else {
    for (std::uint32_t i = 0; i < t; ++i) {
      // A color takes two codes of at least one bit each. A longer code can still run past the
      // end, where the missing bits read as 0.
      if (reader.bits_left() < 2) return std::unexpected(bink_error("read_colors EOF mid-stream"));
      out[i] = color();
    }
  }
  b.write += t;
  return {};
}

std::expected<void, AssetError> ValueStreams::refill_patterns(BitReader& reader, Bundle& b) {
  TILMARK_TRY(auto count, refill_count(reader, b));
  const std::uint32_t t = count;
  if (t == 0) return {};
  if (b.write + t > b.end) return std::unexpected(bink_error("Too many pattern values"));
  std::uint8_t* out = storage_.get() + b.write;
  for (std::uint32_t i = 0; i < t; ++i) {
    if (reader.bits_left() < 2) return std::unexpected(bink_error("read_patterns EOF"));
    // Both nibbles come from the same tree, the low one first, unlike colors: 3 and then 12 make
    // 195.
    const std::uint8_t low = b.tree.decode(tables_, reader);
    const std::uint8_t high = b.tree.decode(tables_, reader);
    out[i] = static_cast<std::uint8_t>(low + high * 16);
  }
  b.write += t;
  return {};
}

std::expected<void, AssetError> ValueStreams::refill_motion(BitReader& reader, Bundle& b) {
  TILMARK_TRY(auto count, refill_count(reader, b));
  const std::uint32_t t = count;
  if (t == 0) return {};
  if (b.write + t > b.end) return std::unexpected(bink_error("Too many motion values"));
  if (reader.bits_left() < 1) return std::unexpected(bink_error("read_motion_values EOF"));
  std::uint8_t* out = storage_.get() + b.write;
  // A sign bit follows only a magnitude other than zero. Negative values are stored as two's
  // complement bytes, so -3 becomes 253 and must be read back as signed.
  auto signed_value = [&](std::uint32_t v) -> std::expected<std::uint8_t, AssetError> {
    if (v == 0) return std::uint8_t{0};
    TILMARK_TRY(auto sign, reader.read_bit());
    return static_cast<std::uint8_t>(sign ? -static_cast<int>(v) : static_cast<int>(v));
  };
  if (*reader.read_bit()) {
    TILMARK_TRY(auto magnitude, reader.read_bits(4));
    TILMARK_TRY(auto v, signed_value(magnitude));
    std::memset(out, v, t);
  } else {
    for (std::uint32_t i = 0; i < t; ++i) {
      TILMARK_TRY(auto v, signed_value(b.tree.decode(tables_, reader)));
      out[i] = v;
    }
  }
  b.write += t;
  return {};
}

// DC values are 16 bits wide and take two bytes each, low byte first. The first is stored in full,
// as 11 unsigned bits or as 10 bits plus a sign if nonzero; the others are differences from the
// value before. Unlike the other refills, write moves with every stored value.
std::expected<void, AssetError> ValueStreams::refill_dcs(BitReader& reader, Bundle& b, bool signed_first) {
  TILMARK_TRY(auto count, refill_count(reader, b));
  const std::uint32_t t = count;
  if (t == 0) return {};
  const unsigned first_bits = signed_first ? 10 : 11;
  if (reader.bits_left() < first_bits) return std::unexpected(bink_error("read_dcs EOF at first value"));
  auto v = static_cast<std::int32_t>(*reader.read_bits(first_bits));
  if (signed_first && v != 0) {
    TILMARK_TRY(auto sign, reader.read_bit());
    if (sign) v = -v;
  }
  if (b.end - b.write < 2) return std::unexpected(bink_error("DC buffer full"));
  std::uint8_t* storage = storage_.get();
  auto store = [&](std::int32_t value) {
    storage[b.write] = static_cast<std::uint8_t>(value & 0xFF);
    storage[b.write + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    b.write += 2;
  };
  store(v);
  // Differences come in groups of up to eight sharing one 4-bit width: a count of 10 is the first
  // value, a group of 8 and a group of 1. Width 0 repeats the current value through the group.
  for (std::uint32_t i = 1; i < t; i += 8) {
    const std::uint32_t group = std::min<std::uint32_t>(8, t - i);
    if ((b.end - b.write) / 2 < group) return std::unexpected(bink_error("DC run out of bounds"));
    TILMARK_TRY(auto width, reader.read_bits(4));
    for (std::uint32_t j = 0; j < group; ++j) {
      if (width != 0) {
        TILMARK_TRY(auto d, reader.read_bits(width));
        auto delta = static_cast<std::int32_t>(d);
        if (delta != 0) {
          TILMARK_TRY(auto sign, reader.read_bit());
          if (sign) delta = -delta;
        }
        v += delta;
        // A difference has at most 15 bits, so the sum cannot overflow 32 bits before this test,
        // which keeps v within the two bytes store writes.
        if (v < -32768 || v > 32767) return std::unexpected(bink_error(fmt::format("DC value out of range: {}", v)));
      }
      store(v);
    }
  }
  return {};
}

// Run symbols are stored directly, without the repeat codes of block types. A stream that ends
// inside the coded list raises no error here, since decoding goes on with zero bits.
std::expected<void, AssetError> ValueStreams::refill_runs(BitReader& reader, Bundle& b) {
  TILMARK_TRY(auto count, refill_count(reader, b));
  const std::uint32_t t = count;
  if (t == 0) return {};
  if (b.write + t > b.end) return std::unexpected(bink_error("Run value went out of bounds"));
  if (reader.bits_left() < 1) return std::unexpected(bink_error("read_runs EOF"));
  std::uint8_t* out = storage_.get() + b.write;
  if (*reader.read_bit()) {
    TILMARK_TRY(auto v, reader.read_bits(4));
    std::memset(out, static_cast<int>(v), t);
  } else {
    for (std::uint32_t i = 0; i < t; ++i) out[i] = b.tree.decode(tables_, reader);
  }
  b.write += t;
  return {};
}

}  // namespace assets::bink_bundles
