#pragma once

// The packed data sections of a map file. [IsoMapPack5], [OverlayPack] and
// [OverlayDataPack] hold base64 text (read by the lenient packed-section
// decoder) of a block stream: per block a u16 compressed size C, a u16
// uncompressed size U (little-endian) and C bytes of LZO1X or LCW data. The
// outputs of the blocks form the pack's payload; for [IsoMapPack5] a list of
// 11-byte cell records. Everything is decoded in one pass: the text, the
// blocks and the records advance together, and a block never takes more
// than its declared 64 KiB.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "map/map_error.h"
#include "rules/ini_parser/file.h"
#include "util/base64.h"
#include "util/lzo.h"

namespace map::packed_data {

inline constexpr std::size_t kLineValueCut = 127;
inline constexpr std::size_t kCellRecordSize = 11;

// Cells are numbered y * 2^shift + x on a 512 x 512 grid, or 1024 x 1024 on
// a large map.
constexpr std::uint32_t grid_shift(bool large) { return large ? 10 : 9; }
constexpr std::size_t grid_side(bool large) { return std::size_t{1} << grid_shift(large); }
constexpr std::size_t grid_cells(bool large) { return grid_side(large) * grid_side(large); }

// Total uncompressed [IsoMapPack5] bytes accepted: 11 per cell plus 4 for
// the closing record (2,883,588 or 11,534,340).
constexpr std::size_t iso_map_pack_budget(bool large) { return kCellRecordSize * grid_cells(large) + 4; }

// One kept cell record, its cell after numbering.
struct MapCell {
  std::int32_t tile_index = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint8_t sub_tile = 0;
  std::uint8_t level = 0;
  std::uint8_t legacy_ice_byte = 0;
  friend bool operator==(const MapCell&, const MapCell&) = default;
};

// One record read, in the grid or not: its cell (none outside the grid)
// and its coordinates as written.
struct IsoMapPackLookup {
  std::optional<std::pair<std::uint16_t, std::uint16_t>> cell;
  std::int16_t raw_x = 0;
  std::int16_t raw_y = 0;
  friend bool operator==(const IsoMapPackLookup&, const IsoMapPackLookup&) = default;
};

struct ParsedIsoMapPack {
  std::vector<MapCell> cells;
  std::vector<IsoMapPackLookup> lookups;  // one per record, in record order
};

// One block of a block stream; `data` lives until the next call of next().
struct Block {
  std::uint16_t compressed_size = 0;
  std::uint16_t uncompressed_size = 0;
  std::span<const std::uint8_t> data;
};

// Reads blocks from decoded packed text.
class BlockReader {
 public:
  explicit BlockReader(util::base64::PackedSectionBytes bytes) : bytes_(bytes) {}

  // The next block, or nothing when the stream ends inside a header or
  // inside the block's data (a quiet stop, not an error).
  std::optional<Block> next();

 private:
  util::base64::PackedSectionBytes bytes_;
  std::vector<std::uint8_t> data_;
};

// The budget check of one [IsoMapPack5] block: U may not pass the remaining
// budget, else the LZO output-overflow error.
std::expected<void, util::lzo::LzoError> check_iso_block(std::uint16_t uncompressed_size, std::size_t remaining);

// Decodes the block stream of [IsoMapPack5] and its cell records within
// `budget` uncompressed bytes. Fails with Lzo (a block's budget check or
// codec) or CellDataTruncated (the records end inside one).
std::expected<ParsedIsoMapPack, map_error::MapError> parse_iso_map_blocks(util::base64::PackedSectionBytes bytes,
                                                                          bool large, std::size_t budget);

// [IsoMapPack5] of a map with the budget of its size class; a missing
// section or empty packed text is MissingIsoMapPack.
std::expected<ParsedIsoMapPack, map_error::MapError> read_iso_map_pack(const rules::ini_parser::IniFile& ini,
                                                                       bool large);

}  // namespace map::packed_data
