/*
 * Decodes the IsoMapPack5 section of a map into cell records. The section's text becomes a stream
 * of bytes, BlockReader cuts it into blocks with a four-byte size header, and each block is
 * unpacked with LZO within a shared output budget. Records may straddle blocks, so unread bytes
 * are carried over to the next one. Each complete record leaves a lookup in the pack, and also a
 * cell if it falls on the grid.
 */
#include "map/packed_data.h"

#include <algorithm>
#include <string>

namespace map::packed_data {

namespace {

// Low byte first; the caller must make sure that at + 1 is inside the span.
std::uint16_t u16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::int16_t i16_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int16_t>(u16_at(bytes, at));
}

std::int32_t i32_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  // Joined as unsigned, so a high half with its top bit set doesn't disturb the shift; the sign
  // appears only in the final cast.
  const std::uint32_t value =
      static_cast<std::uint32_t>(u16_at(bytes, at)) | (static_cast<std::uint32_t>(u16_at(bytes, at + 2)) << 16);
  return static_cast<std::int32_t>(value);
}

// Appends one record at `at` to the pack.
void read_record(std::span<const std::uint8_t> bytes, std::size_t at, bool large, ParsedIsoMapPack& pack) {
  const std::int16_t raw_x = i16_at(bytes, at);
  const std::int16_t raw_y = i16_at(bytes, at + 2);
  const std::uint32_t shift = grid_shift(large);
  // Signed numbering: an x past the row's end or below 0 lands in a
  // neighbouring row.
  const std::int64_t number = static_cast<std::int64_t>(raw_y) * (std::int64_t{1} << shift) + raw_x;
  IsoMapPackLookup lookup{.cell = std::nullopt, .raw_x = raw_x, .raw_y = raw_y};
  // With a shift of 9, raw x 513 and raw y 2 give number 1537, which is cell x 1, y 3. Raw x -1 in
  // row 0 gives -1 and no cell.
  if (number >= 0 && static_cast<std::uint64_t>(number) < grid_cells(large)) {
    const auto x = static_cast<std::uint16_t>(number & ((std::int64_t{1} << shift) - 1));
    const auto y = static_cast<std::uint16_t>(number >> shift);
    lookup.cell = std::pair{x, y};
    pack.cells.push_back(MapCell{.tile_index = i32_at(bytes, at + 4),
                                 .x = x,
                                 .y = y,
                                 .sub_tile = bytes[at + 8],
                                 .level = bytes[at + 9],
                                 .legacy_ice_byte = bytes[at + 10]});
  }
  // Kept even when the record has no cell, so lookups counts every record read; the check for
  // trailing bytes relies on that.
  pack.lookups.push_back(lookup);
}

}  // namespace

// A stream that ends inside a header or payload gives nullopt, just like a clean end, and the
// partial block is dropped.
std::optional<Block> BlockReader::next() {
  std::uint8_t header[4];
  for (std::uint8_t& byte : header) {
    const auto next = bytes_.next();
    if (!next) return std::nullopt;
    byte = *next;
  }
  Block block;
  block.compressed_size = static_cast<std::uint16_t>(header[0] | (header[1] << 8));
  block.uncompressed_size = static_cast<std::uint16_t>(header[2] | (header[3] << 8));
  data_.clear();
  for (std::size_t i = 0; i < block.compressed_size; ++i) {
    const auto next = bytes_.next();
    if (!next) return std::nullopt;
    data_.push_back(*next);
  }
  // The block only views data_, which the next call clears, so it must be used before then.
  block.data = data_;
  return block;
}

std::expected<void, util::lzo::LzoError> check_iso_block(std::uint16_t uncompressed_size, std::size_t remaining) {
  if (uncompressed_size > remaining) return std::unexpected(util::lzo::LzoError(util::lzo::LzoError::OutputOverflow{}));
  return {};
}

std::expected<ParsedIsoMapPack, map_error::MapError> parse_iso_map_blocks(util::base64::PackedSectionBytes bytes,
                                                                          bool large, std::size_t budget) {
  using map_error::MapError;
  ParsedIsoMapPack pack;
  BlockReader reader(bytes);
  std::vector<std::uint8_t> pending;  // payload bytes not yet consumed
  std::vector<std::uint8_t> output;
  std::size_t remaining = budget;
  while (const auto block = reader.next()) {
    if (block->compressed_size == 0 && block->uncompressed_size == 0) break;
    // Checked before the output is sized, so a header can't claim more than the budget has left.
    if (auto checked = check_iso_block(block->uncompressed_size, remaining); !checked)
      return std::unexpected(MapError(MapError::Lzo{checked.error()}));
    output.assign(block->uncompressed_size, 0);
    const auto produced = util::lzo::lzo1x_decompress(block->data, output);
    if (!produced) return std::unexpected(MapError(MapError::Lzo{produced.error()}));
    const std::size_t take = std::min({*produced, remaining, output.size()});
    remaining -= take;
    pending.insert(pending.end(), output.begin(), output.begin() + static_cast<std::ptrdiff_t>(take));

    std::size_t at = 0;
    while (pending.size() - at >= 4) {
      // Four zero bytes end the list, and they are tested before a whole record is required, so a
      // short terminator at the end still counts. A record for raw x 0, y 0 would therefore be
      // read as the end.
      if (pending[at] == 0 && pending[at + 1] == 0 && pending[at + 2] == 0 && pending[at + 3] == 0) return pack;
      // The rest of this record is in a later block; its first bytes stay in pending.
      if (pending.size() - at < kCellRecordSize) break;
      read_record(pending, at, large, pack);
      at += kCellRecordSize;
    }
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // Reached when the blocks ran out without a terminator. No bytes left is a normal end, even with
  // no records.
  const std::size_t left = pending.size();
  if (left == 0) return pack;
  const bool all_zero = std::all_of(pending.begin(), pending.end(), [](std::uint8_t b) { return b == 0; });
  // Up to three zero bytes pass as padding, but only after at least one record. Otherwise 2 bytes
  // left report 4 expected, and 7 report a full record.
  if (!pack.lookups.empty() && left <= 3 && all_zero) return pack;
  return std::unexpected(
      MapError(MapError::CellDataTruncated{.expected = left < 4 ? 4u : kCellRecordSize, .actual = left}));
}

std::expected<ParsedIsoMapPack, map_error::MapError> read_iso_map_pack(const rules::ini_parser::IniFile& ini,
                                                                       bool large) {
  using map_error::MapError;
  const auto* section = ini.section("IsoMapPack5");
  if (section == nullptr) return std::unexpected(MapError(MapError::MissingIsoMapPack{}));
  const std::string text = section->read_packed_text();
  // An empty section gives the same error as an absent one.
  if (text.empty()) return std::unexpected(MapError(MapError::MissingIsoMapPack{}));
  return parse_iso_map_blocks(util::base64::packed_section_bytes(text), large, iso_map_pack_budget(large));
}

}  // namespace map::packed_data
