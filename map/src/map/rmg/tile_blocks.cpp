/*
 * Loads the cell layout of a theater's tiles into blocks_, a map keyed by tile number, and answers
 * lookups, a cliff check and a digest from it. The map has to be filled first, by build or insert,
 * because the queries read what it holds at that moment. A tile that could not be loaded has no
 * entry, so block returns a null pointer for it and the cliff check can report it.
 */
#include "map/rmg/tile_blocks.h"

#include "assets/tmp_file.h"
#include "fmt/format.h"
#include "map/tileset.h"
#include "util/log.h"
#include "util/sha256.h"

namespace map::rmg::tile_blocks {

namespace {

constexpr std::string_view kLogTarget = "tilmark_map::map::rmg::tile_blocks";
constexpr std::int32_t kCliffTiles = 40;

// Appends the low byte first whatever the machine's byte order, so 0x01020304 becomes 04 03 02 01.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::string MissingCliffTile::message() const {
  return fmt::format(
      "the theater's cliff tile {} ({}) is missing or unreadable; reinstall the game or remove the mod that replaces "
      "it",
      tile, file);
}

TileBlock tile_block_from_tmp(const assets::tmp_file::TmpFile& tmp) {
  TileBlock block;
  block.width = tmp.template_width;
  block.height = tmp.template_height;
  block.cells.reserve(tmp.tiles.size());
  for (const auto& cell : tmp.tiles) {
    if (cell) {
      block.cells.push_back(TileBlockCell{cell->height_level, cell->land_type, cell->slope_type});
    } else {
      // An empty slot still takes its place, so positions stay aligned with the template: in a
      // block 3 wide, row 2, column 1 is index 7.
      block.cells.push_back(std::nullopt);
    }
  }
  return block;
}

TheaterTileBlocks TheaterTileBlocks::build(const tileset::TilesetLookup& tiles, const FetchFile& fetch) {
  TheaterTileBlocks blocks;
  for (std::size_t i = 0; i < tiles.len(); ++i) {
    const auto tile = static_cast<std::int32_t>(i);
    const auto name = tiles.filename(tile);
    if (!name) continue;
    const auto bytes = fetch(*name);
    // A tile without a name or without bytes is skipped silently; only a file that fails to parse
    // is worth a warning.
    if (!bytes) continue;
    auto tmp = assets::tmp_file::TmpFile::from_bytes(*bytes);
    if (!tmp) {
      util::log::warn(kLogTarget, "tile {} ({}) is left out of the generator's tiles: {}", tile, *name,
                      tmp.error().message());
      continue;
    }
    blocks.blocks_.emplace(tile, tile_block_from_tmp(*tmp));
  }
  return blocks;
}

const TileBlock* TheaterTileBlocks::block(std::int32_t tile) const {
  const auto it = blocks_.find(tile);
  return it == blocks_.end() ? nullptr : &it->second;
}

std::optional<MissingCliffTile> TheaterTileBlocks::missing_cliff_tile(const tileset::TilesetLookup& tiles,
                                                                      std::optional<std::uint16_t> cliff_set) const {
  if (!cliff_set) return std::nullopt;
  for (std::int32_t k = 0; k < kCliffTiles; ++k) {
    const std::int32_t t = *cliff_set + k;
    const auto name = tiles.filename(t);
    // A number without a file name is not expected to have a block, so it is passed over rather
    // than reported.
    if (!name || blocks_.contains(t)) continue;
    return MissingCliffTile{std::string(*name), t};
  }
  return std::nullopt;
}

std::string TheaterTileBlocks::multiplayer_digest() const {
  std::vector<std::uint8_t> out;
  // The explicit length keeps the closing NUL in the hashed tag; without it the view would stop
  // before that byte.
  constexpr std::string_view kTag("TILMARK RMG tile blocks v1\0", 27);
  out.insert(out.end(), kTag.begin(), kTag.end());
  for (const auto& [tile, block] : blocks_) {  // ascending tile numbers
    put_u32(out, static_cast<std::uint32_t>(tile));
    put_u32(out, block.width);
    put_u32(out, block.height);
    const std::uint64_t count = block.cells.size();
    put_u32(out, static_cast<std::uint32_t>(count));
    put_u32(out, static_cast<std::uint32_t>(count >> 32));
    for (const auto& cell : block.cells) {
      // The presence byte keeps an empty slot (0) distinct from a cell whose three values are zero
      // (1 0 0 0).
      out.push_back(cell ? 1 : 0);
      if (cell) {
        out.push_back(cell->level);
        out.push_back(cell->terrain_type);
        out.push_back(cell->ramp_type);
      }
    }
  }
  return util::sha256::sha256_hex(out);
}

}  // namespace map::rmg::tile_blocks
