#pragma once

// The nine value streams of a Bink plane. At the start of every block row
// each stream is refilled from the bit stream with the values the row will
// take; blocks then take values in order. All streams share one zero-filled
// storage block sized once per decoder.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>

#include "assets/bink_bits.h"
#include "assets/error.h"

namespace assets::bink_bundles {

using bink_bits::BitReader;
using bink_bits::HuffmanTree;
using bink_bits::VlcTables;

enum class BundleKind : std::uint8_t {
  BlockTypes,
  SubBlockTypes,
  Colors,
  Patterns,
  XOffsets,
  YOffsets,
  IntraDc,
  InterDc,
  Runs,
};
inline constexpr std::size_t kBundleCount = 9;

// Run lengths of the block-type codes 12 to 15.
extern const std::array<std::uint8_t, 4> kRleLengths;
// The visiting orders of run blocks: sample n is row n / 8, column n % 8.
extern const std::array<std::array<std::uint8_t, 64>, 16> kPatternScans;

struct Bundle {
  std::size_t start = 0;  // the stream's range in the storage, in bytes
  std::size_t end = 0;
  std::size_t write = 0;
  std::size_t read = 0;
  unsigned count_width = 0;
  HuffmanTree tree;
  bool finished = false;
};

// bits(x): the number of bits needed to write x.
unsigned count_bits(std::uint32_t x);

class ValueStreams {
 public:
  // Storage for a plane of `blocks` 8 by 8 blocks: 64 bytes per block per
  // stream. The pages are zero-filled lazily.
  explicit ValueStreams(std::size_t blocks);

  // Count widths, trees and rewound positions for a plane `plane_width`
  // samples and `block_columns` blocks wide.
  std::expected<void, AssetError> start_plane(BitReader& reader, unsigned plane_width, unsigned block_columns);
  // The refills of one block row, in stream order.
  std::expected<void, AssetError> start_row(BitReader& reader, bool version_k);

  std::uint8_t next_byte(BundleKind kind) { return byte_at(bundles_[index(kind)].read++); }
  std::int8_t next_offset(BundleKind kind) { return static_cast<std::int8_t>(next_byte(kind)); }
  std::int16_t next_dc(BundleKind kind) {
    Bundle& b = bundles_[index(kind)];
    const auto lo = byte_at(b.read), hi = byte_at(b.read + 1);
    b.read += 2;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
  }
  // The next 64 colour bytes; fails without moving when the storage holds
  // fewer than 64 bytes from the read position and `strict` is set, and
  // reads missing bytes as 0 otherwise.
  bool next_colors64(std::uint8_t* out, bool strict);

  const Bundle& bundle(BundleKind kind) const { return bundles_[index(kind)]; }
  const VlcTables& tables() const { return tables_; }
  std::size_t storage_size() const { return size_; }

  void set_tables(VlcTables tables) { tables_ = std::move(tables); }

 private:
  static std::size_t index(BundleKind kind) { return static_cast<std::size_t>(kind); }
  std::uint8_t byte_at(std::size_t at) const { return at < size_ ? storage_.get()[at] : 0; }

  std::expected<void, AssetError> refill_block_types(BitReader& reader, Bundle& b, bool version_k);
  std::expected<void, AssetError> refill_colors(BitReader& reader, Bundle& b);
  std::expected<void, AssetError> refill_patterns(BitReader& reader, Bundle& b);
  std::expected<void, AssetError> refill_motion(BitReader& reader, Bundle& b);
  std::expected<void, AssetError> refill_dcs(BitReader& reader, Bundle& b, bool signed_first);
  std::expected<void, AssetError> refill_runs(BitReader& reader, Bundle& b);
  // Reads the refill count unless the stream is finished or still holds
  // values; nothing when there is nothing to do.
  std::expected<std::uint32_t, AssetError> refill_count(BitReader& reader, Bundle& b);

  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, Free> storage_;
  std::size_t size_ = 0;
  std::array<Bundle, kBundleCount> bundles_{};
  std::array<HuffmanTree, 16> high_trees_{};
  std::uint8_t last_high_ = 0;
  VlcTables tables_{};
};

}  // namespace assets::bink_bundles
