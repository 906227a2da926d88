#pragma once

// The cell layout of every tile template of a theater, read once from its
// TMP files for the phases that stamp whole tiles; the check that the
// theater's cliff tiles are all there; and the digest peers compare.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace assets::tmp_file {
struct TmpFile;
}
namespace map::tileset {
struct TilesetLookup;
}

namespace map::rmg::tile_blocks {

struct TileBlockCell {
  std::uint8_t level = 0;
  std::uint8_t terrain_type = 0;
  std::uint8_t ramp_type = 0;
  friend bool operator==(const TileBlockCell&, const TileBlockCell&) = default;
};

struct TileBlock {
  std::vector<std::optional<TileBlockCell>> cells;  // row by row; empty slots absent
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const TileBlock&, const TileBlock&) = default;
};

// The blocks the phases stamp. Contract: the answer for a tile never
// changes during a generation; safe to read from several threads.
class TileBlocks {
 public:
  virtual ~TileBlocks() = default;
  virtual const TileBlock* block(std::int32_t tile) const = 0;
};

struct MissingCliffTile {
  std::string file;
  std::int32_t tile = 0;
  std::string message() const;
  friend bool operator==(const MissingCliffTile&, const MissingCliffTile&) = default;
};

TileBlock tile_block_from_tmp(const assets::tmp_file::TmpFile& tmp);

// The bytes of a named file, or nothing.
using FetchFile = std::function<std::optional<std::span<const std::uint8_t>>(std::string_view name)>;

class TheaterTileBlocks final : public TileBlocks {
 public:
  // Every tile whose TMP file exists and parses; a file that does not parse
  // is logged and left out.
  static TheaterTileBlocks build(const tileset::TilesetLookup& tiles, const FetchFile& fetch);

  const TileBlock* block(std::int32_t tile) const override;
  std::size_t size() const { return blocks_.size(); }
  void insert(std::int32_t tile, TileBlock block) { blocks_[tile] = std::move(block); }

  // The first of the forty cliff tiles from `cliff_set` that has a file name
  // but no block.
  std::optional<MissingCliffTile> missing_cliff_tile(const tileset::TilesetLookup& tiles,
                                                     std::optional<std::uint16_t> cliff_set) const;
  // SHA-256 in lowercase hexadecimal over the blocks in tile order.
  std::string multiplayer_digest() const;

 private:
  std::map<std::int32_t, TileBlock> blocks_;
};

}  // namespace map::rmg::tile_blocks
