/*
 * Turns packed bits into small symbols. The two constant grids are expanded by build_code_tables
 * into flat lookup tables, and HuffmanTree::read takes from the stream which table to use and how
 * to permute its symbols. Decoding then peeks as many bits as the table's longest code, looks up
 * the entry and skips only the length stored there. All steps move the one position in the
 * BitReader, so descriptors and values must be read in stream order.
 */
#include "assets/bink_bits.h"

#include <fmt/format.h>

namespace assets::bink_bits {

AssetError exhausted() { return AssetError::BinkError{"bitstream exhausted"}; }

AssetError exhausted_reading(unsigned n) {
  return AssetError::BinkError{fmt::format("bitstream exhausted reading {} bits", n)};
}

// Fields wider than 16 bits, gathered a byte at a time; the caller has
// checked that the bits are there.
std::uint32_t BitReader::read_long(unsigned n) {
  // Each round takes the rest of the current byte or of the field, whichever is less, and puts it
  // above the bits already gathered. From bit position 3, a 20-bit field is built of 5, 8 and 7
  // bits.
  std::uint32_t value = 0;
  unsigned got = 0;
  while (got < n) {
    const auto at = static_cast<std::size_t>(position_);
    const unsigned offset = at & 7;
    const unsigned take = std::min(8 - offset, n - got);
    const std::uint32_t bits = (static_cast<std::uint32_t>(data_[at >> 3]) >> offset) & ((1u << take) - 1);
    value |= bits << got;
    got += take;
    position_ += take;
  }
  return value;
}

const std::array<std::array<std::uint8_t, kCodeSymbols>, kCodeCount> kCodeLengths{{
    {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4},
    {1, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {2, 2, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {2, 3, 3, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5},
    {2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5},
    {1, 3, 3, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    {1, 2, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    {1, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6},
    {2, 2, 3, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6},
    {1, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6},
    {2, 2, 2, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6},
    {1, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7},
    {1, 3, 3, 3, 5, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
    {2, 2, 3, 3, 3, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7},
}};

const std::array<std::array<std::uint8_t, kCodeSymbols>, kCodeCount> kCodeValues{{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {0, 1, 3, 5, 7, 9, 11, 13, 15, 19, 21, 23, 25, 27, 29, 31},
    {0, 2, 1, 9, 5, 21, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31},
    {0, 2, 6, 1, 9, 5, 13, 29, 3, 19, 11, 27, 7, 23, 15, 31},
    {0, 4, 2, 6, 1, 9, 5, 13, 3, 19, 11, 27, 7, 23, 15, 31},
    {0, 4, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 23, 15, 31},
    {0, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 27, 7, 23, 15, 31},
    {0, 1, 5, 3, 19, 11, 27, 59, 7, 39, 23, 55, 15, 47, 31, 63},
    {0, 1, 3, 19, 11, 43, 27, 59, 7, 39, 23, 55, 15, 47, 31, 63},
    {0, 1, 5, 13, 3, 19, 11, 27, 7, 39, 23, 55, 15, 47, 31, 63},
    {0, 2, 1, 5, 13, 3, 19, 11, 27, 7, 23, 55, 15, 47, 31, 63},
    {0, 1, 9, 5, 13, 3, 19, 11, 27, 7, 23, 55, 15, 47, 31, 63},
    {0, 2, 1, 3, 19, 11, 27, 59, 7, 39, 23, 55, 15, 47, 31, 63},
    {0, 1, 5, 3, 7, 39, 23, 55, 15, 79, 47, 111, 31, 95, 63, 127},
    {0, 1, 5, 3, 7, 23, 55, 119, 15, 79, 47, 111, 31, 95, 63, 127},
    {0, 2, 1, 5, 3, 7, 39, 23, 55, 15, 47, 111, 31, 95, 63, 127},
}};

// A code word arrives lowest bit first, so it sits in the low bits of the index, and the bits
// above it belong to whatever follows. A symbol is therefore written to every index whose low bits
// are its code. In the second code the table is 5 bits wide: symbol 0, with the 1-bit code 0,
// fills the 16 even indexes, and symbol 1, with the 4-bit code 1, fills 1 and 17.
std::expected<VlcTable, AssetError> VlcTable::build(std::span<const std::uint8_t, kCodeSymbols> values,
                                                    std::span<const std::uint8_t, kCodeSymbols> lengths) {
  unsigned bits = 0;
  for (const std::uint8_t length : lengths) bits = std::max<unsigned>(bits, length);
  if (bits == 0 || bits > 13)
    return std::unexpected(AssetError::BinkError{fmt::format("VLC max length {} out of range", bits)});
  // A real entry has a symbol below 16 in its low half, so it cannot equal this mark.
  constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  VlcTable table;
  table.bits_ = bits;
  table.entries_.assign(std::size_t{1} << bits, kEmpty);
  for (unsigned s = 0; s < kCodeSymbols; ++s) {
    const unsigned length = lengths[s];
    if (length == 0) continue;
    // A code value wider than its length is cut to it, so no index leaves the table.
    const std::uint32_t code = values[s] & ((1u << length) - 1);
    for (std::uint32_t u = 0; u < (1u << (bits - length)); ++u) {
      table.entries_[code + (u << length)] = s | (length << 16);
    }
  }
  for (const std::uint32_t entry : table.entries_) {
    // Refusing gaps here is what lets decode_vlc look up any bit pattern without an error path.
    if (entry == kEmpty) {
      return std::unexpected(AssetError::BinkError{"VLC table has gaps \u2014 codes do not tile the code space"});
    }
  }
  return table;
}

std::expected<VlcTables, AssetError> build_code_tables() {
  VlcTables tables;
  for (unsigned i = 0; i < kCodeCount; ++i) {
    auto table = VlcTable::build(kCodeValues[i], kCodeLengths[i]);
    if (!table) return std::unexpected(std::move(table.error()));
    tables[i] = std::move(*table);
  }
  return tables;
}

std::expected<HuffmanTree, AssetError> HuffmanTree::read(BitReader& reader) {
  if (reader.end() - reader.position() < 4) return std::unexpected(AssetError::BinkError{"tree descriptor EOF"});
  HuffmanTree tree;
  tree.vlc = *reader.read_bits(4);
  // Code 0 carries no permutation: the symbols keep their default order and no more bits are read.
  if (tree.vlc == 0) return tree;
  auto explicit_list = reader.read_bit();
  if (!explicit_list) return std::unexpected(std::move(explicit_list.error()));
  if (*explicit_list) {
    auto count = reader.read_bits(3);
    if (!count) return std::unexpected(std::move(count.error()));
    std::array<bool, 16> seen{};
    unsigned filled = 0;
    // The field is the number of listed symbols minus one. A field of 1 with symbols 5 and 2 gives
    // 5, 2, 0, 1, 3, 4, 6 and so on.
    for (unsigned i = 0; i <= *count; ++i) {
      auto symbol = reader.read_bits(4);
      if (!symbol) return std::unexpected(std::move(symbol.error()));
      tree.symbols[filled++] = static_cast<std::uint8_t>(*symbol);
      seen[*symbol] = true;
    }
    // After a repeated symbol more values are unseen than places are left; the bound on filled
    // keeps the writes inside the array.
    for (unsigned v = 0; v < 16 && filled < 16; ++v) {
      if (!seen[v]) tree.symbols[filled++] = static_cast<std::uint8_t>(v);
    }
    return tree;
  }
  auto depth = reader.read_bits(2);
  if (!depth) return std::unexpected(std::move(depth.error()));
  std::array<std::uint8_t, 16> list{};
  for (unsigned i = 0; i < 16; ++i) list[i] = static_cast<std::uint8_t>(i);
  // One to four merge rounds, over runs of 1, 2, 4 and 8. A 1 bit takes the next symbol from the
  // second run, and once a run is used up the rest of the other follows without bits. In the first
  // round a 1 turns the pair 0, 1 into 1, 0.
  for (unsigned r = 0; r <= *depth; ++r) {
    const unsigned run = 1u << r;
    std::array<std::uint8_t, 16> merged{};
    for (unsigned base = 0; base < 16; base += 2 * run) {
      unsigned a = base, b = base + run, out = base;
      const unsigned a_end = base + run, b_end = base + 2 * run;
      while (a < a_end && b < b_end) {
        auto bit = reader.read_bit();
        if (!bit) return std::unexpected(std::move(bit.error()));
        merged[out++] = *bit ? list[b++] : list[a++];
      }
      while (a < a_end) merged[out++] = list[a++];
      while (b < b_end) merged[out++] = list[b++];
    }
    list = merged;
  }
  tree.symbols = list;
  return tree;
}

}  // namespace assets::bink_bits
