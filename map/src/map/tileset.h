#pragma once

// The tile sets of a theater INI: sections TileSet0000, TileSet0001, ... read
// in order into one flat list of tiles. A tile id is an index into that list,
// numbered set after set; a set number is an index into the per-set lists.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/ini_parser/file.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace map::tileset {

inline constexpr std::uint32_t kMaxTileIds = 65'535;
inline constexpr std::uint32_t kMaxTilesetOrdinal = 65'535;

struct TilesetBounds {
  std::uint16_t first_tile = 0;
  std::uint16_t count = 0;
  friend bool operator==(const TilesetBounds&, const TilesetBounds&) = default;
};

struct TileAnimAttachment {
  std::string anim;  // at most 128 characters
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  std::int32_t attaches_to = -1;  // -1: none
  std::int32_t z_adjust = 0;
  friend bool operator==(const TileAnimAttachment&, const TileAnimAttachment&) = default;
};

// Tiles a set gained after an older numbering of the theater.
struct LegacyTileIndexException {
  std::int32_t legacy_start = 0;  // where the added tiles would begin in the older numbering
  std::int32_t extra_count = 0;
  friend bool operator==(const LegacyTileIndexException&, const LegacyTileIndexException&) = default;
};

// The per-tile lists hold one entry per tile id; set s covers the tile ids
// [bounds[s].first_tile, bounds[s].first_tile + bounds[s].count).
struct TilesetLookup {
  // per tile
  std::vector<std::optional<std::string>> file_names;
  std::vector<std::vector<std::string>> variant_file_names;
  std::vector<std::optional<std::string>> picture_names;
  std::vector<std::optional<TileAnimAttachment>> tile_anims;
  // per set
  std::vector<TilesetBounds> bounds;
  std::vector<std::string> set_names;
  std::vector<bool> morphable;
  std::vector<bool> allow_tiberium;
  std::vector<bool> allow_burrowing;
  std::vector<bool> casts_shadow;

  std::vector<LegacyTileIndexException> legacy_exceptions;

  std::size_t len() const { return file_names.size(); }
  std::size_t set_count() const { return bounds.size(); }
  // None for a negative or out-of-range tile, or a tile without a file.
  std::optional<std::string_view> filename(std::int32_t tile) const;
  const TileAnimAttachment* tile_anim(std::uint16_t tile) const;
  // The first tile of set k when 0 <= k < set_count().
  std::optional<std::uint16_t> first_tile_of_set(std::int64_t set) const;
};

// The two ways the tile sets can exceed the registry.
class TilesetError {
 public:
  enum class Kind : std::uint8_t { RegistryTooLarge, OrdinalOverflow };

  static TilesetError registry_too_large(std::uint64_t needed) { return {Kind::RegistryTooLarge, needed}; }
  static TilesetError ordinal_overflow(std::uint64_t ordinal) { return {Kind::OrdinalOverflow, ordinal}; }

  Kind kind() const { return kind_; }
  // The attempted tile count or the set ordinal.
  std::uint64_t value() const { return value_; }
  std::string message() const;

  friend bool operator==(const TilesetError&, const TilesetError&) = default;

 private:
  TilesetError(Kind kind, std::uint64_t value) : kind_(kind), value_(value) {}
  Kind kind_;
  std::uint64_t value_;
};

std::expected<TilesetLookup, TilesetError> parse_tileset_sections(const rules::ini_parser::IniFile& ini,
                                                                  std::string_view extension);

// The lettered variants of a file name that `exists` accepts, "a" to "z" in
// order up to the first missing letter; none for a name without ".".
std::vector<std::string> contiguous_variant_filenames(std::string_view name,
                                                      const std::function<bool(std::string_view)>& exists);

// Fills every tile's variant list from the files the store resolves.
void resolve_contiguous_variant_chains(TilesetLookup& sets, const assets::asset_manager::AssetStore& store);

}  // namespace map::tileset
