#pragma once

// The bit stream of Bink packets: least significant bit first, values
// assembled from their first bit up. The sixteen fixed prefix codes of the
// video format decode through flat lookup tables; a `HuffmanTree` picks one
// code and a symbol permutation per value stream and plane.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "assets/error.h"

namespace assets::bink_bits {

// "bitstream exhausted" and "bitstream exhausted reading {n} bits".
AssetError exhausted();
AssetError exhausted_reading(unsigned n);

class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> data)
      : data_(data), end_(static_cast<std::int64_t>(data.size()) * 8) {}

  std::expected<bool, AssetError> read_bit() {
    if (end_ - position_ < 1) return std::unexpected(exhausted());
    const auto at = static_cast<std::size_t>(position_++);
    return ((data_[at >> 3] >> (at & 7)) & 1) != 0;
  }
  // n is 0 to 32; 0 bits read as 0 and consume nothing.
  std::expected<std::uint32_t, AssetError> read_bits(unsigned n) {
    if (end_ - position_ < static_cast<std::int64_t>(n)) return std::unexpected(exhausted_reading(n));
    if (n <= 16) {
      const std::uint32_t v = peek_bits(n);
      position_ += n;
      return v;
    }
    return read_long(n);
  }

  // The next `n` bits (0 to 16) without consuming them; bits past the end
  // read as 0.
  std::uint32_t peek_bits(unsigned n) const {
    if (n == 0 || position_ < 0 || position_ >= end_) return 0;
    // Up to 16 bits span at most three bytes; bytes past the end read as 0.
    const auto at = static_cast<std::size_t>(position_);
    const std::size_t byte = at >> 3;
    std::uint32_t window = data_[byte];
    if (byte + 1 < data_.size()) window |= static_cast<std::uint32_t>(data_[byte + 1]) << 8;
    if (byte + 2 < data_.size()) window |= static_cast<std::uint32_t>(data_[byte + 2]) << 16;
    return (window >> (at & 7)) & ((1u << n) - 1);
  }
  // Moves on by `n` bits; the position may pass the end, which the next
  // bounded read reports.
  void skip_bits(unsigned n) { position_ += n; }

  std::int64_t position() const { return position_; }
  std::int64_t end() const { return end_; }
  // Bits left to read; 0 once the position reaches or passes the end.
  std::int64_t bits_left() const { return position_ >= end_ ? 0 : end_ - position_; }
  void seek(std::int64_t position) { position_ = position; }
  // To the next multiple of 32 bits from the start, unless already on one.
  void align_32() { position_ = (position_ + 31) & ~std::int64_t{31}; }

 private:
  std::uint32_t read_long(unsigned n);

  std::span<const std::uint8_t> data_;
  std::int64_t position_ = 0;
  std::int64_t end_ = 0;
};

inline constexpr unsigned kCodeCount = 16;
inline constexpr unsigned kCodeSymbols = 16;

// The format's sixteen codes: per code, the length and the value of each
// symbol's code word.
extern const std::array<std::array<std::uint8_t, kCodeSymbols>, kCodeCount> kCodeLengths;
extern const std::array<std::array<std::uint8_t, kCodeSymbols>, kCodeCount> kCodeValues;

class VlcTable {
 public:
  static std::expected<VlcTable, AssetError> build(std::span<const std::uint8_t, kCodeSymbols> values,
                                                   std::span<const std::uint8_t, kCodeSymbols> lengths);

  // Never fails: a short stream reads missing bits as 0 and the position
  // may pass the end.
  std::uint8_t decode_vlc(BitReader& reader) const {
    const std::uint32_t entry = entries_[reader.peek_bits(bits_)];
    reader.skip_bits(entry >> 16);
    return static_cast<std::uint8_t>(entry & 0xFFFF);
  }

  unsigned bits() const { return bits_; }

 private:
  unsigned bits_ = 0;
  std::vector<std::uint32_t> entries_;  // symbol | length << 16
};

using VlcTables = std::array<VlcTable, kCodeCount>;

// The sixteen tables of the format's codes, in code order.
std::expected<VlcTables, AssetError> build_code_tables();

struct HuffmanTree {
  std::uint32_t vlc = 0;
  std::array<std::uint8_t, 16> symbols{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

  static std::expected<HuffmanTree, AssetError> read(BitReader& reader);

  std::uint8_t decode(const VlcTables& tables, BitReader& reader) const {
    return symbols[tables[vlc].decode_vlc(reader) & 15];
  }
};

}  // namespace assets::bink_bits
