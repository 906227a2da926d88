/*
 * Reads a theater's numbered tile set sections into parallel lists and answers bounds-checked
 * queries on them. Parsing walks the sections in order, giving each tile the next free id and
 * appending one entry per tile and per set, so the lists stay aligned by index. Variant lists
 * start out empty; a second pass, run on the parsed result, fills them by probing the asset store
 * for lettered files. Parsing either returns the whole lookup or an error, never a partial one.
 */
#include "map/tileset.h"

#include <algorithm>

#include <fmt/format.h>

#include "assets/asset_manager/asset_store.h"
#include "rules/ini_parser/lines.h"
#include "rules/ini_parser/section.h"
#include "util/log.h"

namespace map::tileset {

namespace {

constexpr std::string_view kLogTarget = "tilmark_map::map::theater";
constexpr std::size_t kNameSize = 65;   // names keep 64 characters
constexpr std::size_t kAnimSize = 129;  // animation names keep 128

// Keys carry the tile's 1-based number within its set, padded to two digits: tile 3 reads
// "Tile03Anim", "Tile03XOffset" and so on. Without a usable animation name the other keys are not
// read.
std::optional<TileAnimAttachment> read_tile_anim(const rules::ini_parser::IniSection& section, std::uint32_t tile) {
  const std::string prefix = fmt::format("Tile{:02}", tile);
  const auto anim = section.read_name(prefix + "Anim", kAnimSize);
  if (!anim || rules::ini_parser::is_native_none_type_name(*anim)) return std::nullopt;
  TileAnimAttachment attachment;
  attachment.anim = std::string(*anim);
  attachment.x_offset = section.read_int(prefix + "XOffset", 0);
  attachment.y_offset = section.read_int(prefix + "YOffset", 0);
  attachment.attaches_to = section.read_int(prefix + "AttachesTo", -1);
  attachment.z_adjust = section.read_int(prefix + "ZAdjust", 0);
  return attachment;
}

}  // namespace

// The returned view points into file_names, so it lasts only while that entry is unchanged.
std::optional<std::string_view> TilesetLookup::filename(std::int32_t tile) const {
  if (tile < 0 || static_cast<std::size_t>(tile) >= file_names.size()) return std::nullopt;
  const auto& name = file_names[static_cast<std::size_t>(tile)];
  if (!name) return std::nullopt;
  return std::string_view(*name);
}

// Null means either an id past the end or a tile without an animation. The pointer refers into
// tile_anims and must not be kept across changes to that list.
const TileAnimAttachment* TilesetLookup::tile_anim(std::uint16_t tile) const {
  if (tile >= tile_anims.size() || !tile_anims[tile]) return nullptr;
  return &*tile_anims[tile];
}

std::optional<std::uint16_t> TilesetLookup::first_tile_of_set(std::int64_t set) const {
  if (set < 0 || static_cast<std::uint64_t>(set) >= bounds.size()) return std::nullopt;
  return bounds[static_cast<std::size_t>(set)].first_tile;
}

std::string TilesetError::message() const {
  switch (kind_) {
    case Kind::RegistryTooLarge:
      return fmt::format("Theater tileset registry needs {} tile slots, more than the supported maximum {}", value_,
                         kMaxTileIds);
    case Kind::OrdinalOverflow:
      return fmt::format("Theater tileset ordinal {} exceeds the supported maximum {}", value_, kMaxTilesetOrdinal);
  }
  return {};
}

// Stops at the first gap in the section numbers, so sections after a missing one are not read. The
// extension is given without its dot.
std::expected<TilesetLookup, TilesetError> parse_tileset_sections(const rules::ini_parser::IniFile& ini,
                                                                  std::string_view extension) {
  TilesetLookup sets;
  std::uint32_t next_tile = 0;
  std::uint32_t legacy = 0;  // wraps as the engine's 32-bit counter
  for (std::uint64_t n = 0;; ++n) {
    const rules::ini_parser::IniSection* section = ini.section(fmt::format("TileSet{:04}", n));
    if (section == nullptr) break;
    const std::int32_t tiles_in_set = section->read_int("TilesInSet", -1);
    // -1 is both the default for a missing key and an explicit end mark. Other negative counts do
    // not stop the loop; they make a set with no tiles.
    if (tiles_in_set == -1) break;
    // Tested only once a further set is known to exist, so a theater with exactly 65536 sets,
    // ordinals 0 to 65535, still loads.
    if (n == kMaxTilesetOrdinal + 1) return std::unexpected(TilesetError::ordinal_overflow(n));

    const auto file_name = section->read_name("FileName", kNameSize);
    const auto set_name = section->read_name("SetName", kNameSize);
    const auto picture_name = section->read_name("PictureFileName", kNameSize);
    const std::int32_t last_tiles_in_set = section->read_int("LastTilesInSet", -1);

    const std::uint32_t count = tiles_in_set < 0 ? 0 : static_cast<std::uint32_t>(tiles_in_set);
    // The older numbering advances by LastTilesInSet where it differs from TilesInSet. With 10
    // tiles in set 0, then TilesInSet=8 and LastTilesInSet=5 in set 1, the exception is start 15,
    // extra 3; legacy moves to 15 while next_tile moves to 18. A set that shrank records a
    // negative extra count.
    if (last_tiles_in_set == -1 || last_tiles_in_set == tiles_in_set) {
      legacy += static_cast<std::uint32_t>(tiles_in_set);
    } else {
      sets.legacy_exceptions.push_back(
          {static_cast<std::int32_t>(legacy + static_cast<std::uint32_t>(last_tiles_in_set)),
           static_cast<std::int32_t>(static_cast<std::uint32_t>(tiles_in_set) -
                                     static_cast<std::uint32_t>(last_tiles_in_set))});
      legacy += static_cast<std::uint32_t>(last_tiles_in_set);
    }
    // The sum is taken in 64 bits so a huge count cannot wrap past the limit. Passing this check
    // also keeps the 16-bit casts below lossless: a total of 65535 is accepted, 65536 is refused.
    if (static_cast<std::uint64_t>(next_tile) + count > kMaxTileIds) {
      return std::unexpected(TilesetError::registry_too_large(static_cast<std::uint64_t>(next_tile) + count));
    }

    // The name doubles as the name of the section holding the set's tile animations, so the
    // fallback is looked up there too.
    const std::string name = set_name ? std::string(*set_name) : std::string("No Name");
    sets.bounds.push_back({static_cast<std::uint16_t>(next_tile), static_cast<std::uint16_t>(count)});
    sets.set_names.push_back(name);
    sets.morphable.push_back(section->read_bool("Morphable", false));
    sets.allow_tiberium.push_back(section->read_bool("AllowTiberium", false));
    sets.allow_burrowing.push_back(section->read_bool("AllowBurrowing", true));
    sets.casts_shadow.push_back(section->read_bool("ShadowCaster", false) && section->read_int("ShadowTiles", 0) != 0);

    const rules::ini_parser::IniSection* anims = ini.section(name);
    // File numbers start at 1 while ids start at first_tile, so number i belongs to id first_tile
    // + i - 1. FileName "clear" with extension "tem" gives "clear01.tem"; from 100 on the number
    // takes three digits.
    for (std::uint32_t i = 1; i <= count; ++i) {
      if (file_name) {
        sets.file_names.push_back(fmt::format("{}{:02}.{}", *file_name, i, extension));
        sets.picture_names.push_back(picture_name ? std::optional(fmt::format("{}{:02}", *picture_name, i))
                                                  : std::nullopt);
        sets.tile_anims.push_back(anims != nullptr ? read_tile_anim(*anims, i) : std::nullopt);
      } else {
        // A set without FileName still uses up its ids. The empty entries keep later tiles at the
        // right index.
        sets.file_names.emplace_back();
        sets.picture_names.emplace_back();
        sets.tile_anims.emplace_back();
      }
      sets.variant_file_names.emplace_back();
    }
    next_tile += count;
  }
  return sets;
}

std::vector<std::string> contiguous_variant_filenames(std::string_view name,
                                                      const std::function<bool(std::string_view)>& exists) {
  std::vector<std::string> variants;
  // The letter goes before the last dot: "clear01.tem" is tried as "clear01a.tem", then
  // "clear01b.tem". If b is missing, c is not tried.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return variants;
  const std::string_view stem = name.substr(0, dot);
  const std::string_view extension = name.substr(dot + 1);
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    std::string variant = fmt::format("{}{}.{}", stem, letter, extension);
    if (!exists(variant)) break;
    variants.push_back(std::move(variant));
  }
  return variants;
}

// Expects variant_file_names to be as long as file_names, as parsing leaves it. A tile whose base
// file is absent from the store is skipped, even if lettered files exist.
void resolve_contiguous_variant_chains(TilesetLookup& sets, const assets::asset_manager::AssetStore& store) {
  const auto exists = [&store](std::string_view name) { return store.contains(name); };
  std::size_t tiles_with_variants = 0;
  std::size_t variant_files = 0;
  std::size_t longest = 0;
  for (std::size_t tile = 0; tile < sets.file_names.size(); ++tile) {
    const auto& name = sets.file_names[tile];
    if (!name || !store.contains(*name)) continue;
    sets.variant_file_names[tile] = contiguous_variant_filenames(*name, exists);
    const std::size_t chain = sets.variant_file_names[tile].size();
    if (chain == 0) continue;
    ++tiles_with_variants;
    variant_files += chain;
    // The base file counts as part of the chain, so variants a and b make a length of 3; the value
    // stays 0 when no tile has variants.
    longest = std::max(longest, chain + 1);
  }
  util::log::info(kLogTarget, "Tile variants: {} tiles with variants, {} variant files, largest chain {}",
                  tiles_with_variants, variant_files, longest);
}

}  // namespace map::tileset
