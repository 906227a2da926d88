/*
 * Reads the TMP files of chosen tiles into a catalog and serves recalculation and drawing from
 * memory. for_tiles keeps two results per tile: a head, which recalculation sees through metadata
 * and which may be refused for an unsupported effect, and the list of files as read, which drawing
 * uses through file. The variant choice shares one table, filled on first need. The grid functions
 * at the end take the catalog from the grid, so it must be attached first. Writing a tile,
 * recalculating the cell and refreshing its presentation are separate steps, each reading what the
 * cell holds by then.
 */
#include "map/resolved_terrain/recalc_catalog.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "assets/asset_manager/asset_store.h"
#include "assets/tmp_file.h"
#include "rules/overlay_types.h"
#include "util/log.h"

namespace map::resolved_terrain::recalc_catalog {

namespace {

using rules::terrain_rules::as_index;
using rules::terrain_rules::LandType;

constexpr std::int32_t kNoTile = 0xFFFF;
// Sub-tiles are passed as 8-bit numbers, so 256 entries cover every index a caller can form.
constexpr std::size_t kMaxResidentEntries = 256;
// With the head file in front this makes at most 255 files, which is the largest count select can
// hold in 8 bits.
constexpr std::size_t kMaxVariantFiles = 254;
constexpr std::size_t kMaxRegisteredName = 24;

// The file name up to its last ".", at most 24 bytes.
std::string registered_name(std::string_view name) {
  // Only the last extension goes: "a.b.tem" becomes "a.b". The cut to 24 bytes comes after it, so
  // the extension never uses up the limit.
  if (const auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name.substr(0, kMaxRegisteredName));
}

// A tile in no set, or in a set past the end of the flags, counts as unflagged.
bool flag_of(const std::vector<bool>& flags, std::optional<std::uint16_t> set) {
  return set && *set < flags.size() && flags[*set];
}

// The radar colours of sub-tile s in one file: its entry, a null pointer
// past the entries, else refused.
CatalogResult<RadarColorMetadata> radar_of(const ResidentBridgeTmp& file, std::uint16_t tile, std::uint8_t s) {
  // Parsed entries win. The raw words are consulted only past them: in a file of 4 entries,
  // sub-tile 6 looks at word 6, where zero gives default colours and any other value, or no such
  // word, is refused.
  if (s < file.entries.size()) {
    const TileMetadata& e = file.entries[s];
    return RadarColorMetadata{e.radar_left, e.radar_right, e.subtile_entry_valid.value_or(false)};
  }
  if (s < file.raw_pointer_words.size() && file.raw_pointer_words[s] == 0) return RadarColorMetadata{};
  return std::unexpected(BridgeRecalcCatalogError::unsupported(tile, kRadarPointerEffect));
}

// The template size of a metadata entry, a value past i32 counting as 0.
std::int32_t template_side(std::uint32_t cells) {
  // The 0 matters to select, which answers variant 0 for a template without a positive width and
  // height.
  return cells > static_cast<std::uint32_t>(INT32_MAX) ? 0 : static_cast<std::int32_t>(cells);
}

// Shared by all catalogs of the process, so the warning in saved_variant appears once in a run and
// not once per tile or map.
std::atomic<bool> saved_variant_warned{false};

}  // namespace

std::string BridgeRecalcCatalogError::message() const {
  switch (kind_) {
    case Kind::Uncached:
      return fmt::format("bridge Recalc has no resident metadata for registered tile {}", tile_);
    case Kind::Unavailable:
      return fmt::format("bridge Recalc tile {} is unavailable: {}", tile_, text_);
    case Kind::Unsupported:
      return fmt::format("bridge Recalc tile {} requires unsupported {}", tile_, text_);
    case Kind::InvalidReplacement:
      return fmt::format("bridge tile replacement requires a valid resident tile/subtile, received {}/{}", tile_,
                         sub_tile_);
  }
  return {};
}

// Unlike message, this prints the fields in a struct-like form. The {:?} format quotes and escapes
// the text, and the doubled braces come out as single ones.
std::string BridgeRecalcCatalogError::debug() const {
  switch (kind_) {
    case Kind::Uncached:
      return fmt::format("Uncached {{ tile: {} }}", tile_);
    case Kind::Unavailable:
      return fmt::format("Unavailable {{ tile: {}, reason: {:?} }}", tile_, text_);
    case Kind::Unsupported:
      return fmt::format("Unsupported {{ tile: {}, effect: {:?} }}", tile_, text_);
    case Kind::InvalidReplacement:
      return fmt::format("InvalidReplacement {{ tile: {}, sub: {} }}", tile_, sub_tile_);
  }
  return {};
}

// A missing file, a parse failure and a template without tiles are all reported as Unavailable. A
// returned file therefore has at least one entry, which the later "% entries.size()" and front()
// calls depend on.
CatalogResult<ResidentBridgeTmp> read_resident_tmp(const assets::asset_manager::AssetStore& store,
                                                   const rules::terrain_rules::TerrainRules& rules, std::uint16_t tile,
                                                   std::string_view file_name,
                                                   std::optional<std::uint16_t> tileset_index) {
  const auto bytes = store.get(file_name);
  if (!bytes) return std::unexpected(BridgeRecalcCatalogError::unavailable(tile, fmt::format("missing {}", file_name)));
  // The span only views the bytes held above, which must stay alive until the pointer words have
  // been read below.
  const std::span<const std::uint8_t> data(*bytes);
  const auto file = assets::tmp_file::TmpFile::from_bytes(data);
  if (!file) {
    return std::unexpected(
        BridgeRecalcCatalogError::unavailable(tile, fmt::format("{}: {}", file_name, file.error().message())));
  }
  const std::size_t n = file->tiles.size();
  if (n == 0) {
    return std::unexpected(
        BridgeRecalcCatalogError::unavailable(tile, fmt::format("{}: empty TMP template", file_name)));
  }
  // The index is narrowed to 8 bits, so callers must pass at most 255; both uses below are capped
  // for that.
  const auto merged = [&](std::size_t index) {
    TileMetadata m;
    m.tileset_index = tileset_index;
    tile_metadata::merge_tmp_file_metadata(m, *file, static_cast<std::uint8_t>(index), &rules);
    return m;
  };
  ResidentBridgeTmp out;
  const std::size_t count = std::min(n, kMaxResidentEntries);
  out.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.entries.push_back(merged(i));
  // The answer for sub-tiles past the entries is merged from the first index beyond them: 4 tiles
  // use index 4. The cap of 255 matters only from 256 tiles on, where each 8-bit sub-tile has its
  // own entry and this one is not reached.
  out.invalid_subtile = merged(std::min<std::size_t>(n, kMaxResidentEntries - 1));
  // The parse refuses files shorter than the header.
  const std::size_t words = std::min((data.size() - assets::tmp_file::kTemplateHeaderSize) / 4, kMaxResidentEntries);
  out.raw_pointer_words.reserve(words);
  // The words continue past the template's own tile count into whatever bytes follow, up to 256
  // words. With 42 bytes after the header there are 10 words and the last 2 bytes are dropped.
  for (std::size_t w = 0; w < words; ++w) {
    const std::size_t at = assets::tmp_file::kTemplateHeaderSize + 4 * w;
    // Assembled byte by byte as little-endian, so neither alignment nor the host's byte order
    // matters: 10 02 00 00 reads as 0x210. Widening before the shift keeps the top byte out of the
    // sign bit of an int.
    out.raw_pointer_words.push_back(std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
                                    std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24);
  }
  return out;
}

std::shared_ptr<const BridgeRecalcCatalog> BridgeRecalcCatalog::for_tiles(
    const theater::TheaterData& theater, const assets::asset_manager::AssetStore& store,
    const rules::terrain_rules::TerrainRules& rules, bool lat_on, std::uint8_t cliff_back_mode,
    std::span<const std::uint32_t> tiles) {
  std::shared_ptr<BridgeRecalcCatalog> catalog(new BridgeRecalcCatalog());
  BridgeRecalcCatalog& c = *catalog;
  const tileset::TilesetLookup& sets = theater.tilesets;
  const std::size_t registered = sets.len();

  c.registered_names_.reserve(registered);
  c.inputs_.permissions.reserve(registered);
  // Every registered tile gets an element in both lists, an empty name if it has none, because
  // both are indexed by tile number. Files are read only for the requested tiles below.
  for (std::size_t t = 0; t < registered; ++t) {
    const auto name = sets.filename(static_cast<std::int32_t>(t));
    c.registered_names_.push_back(name ? registered_name(*name) : std::string());
    c.inputs_.permissions.push_back(tile_metadata::current_tile_permissions(theater, static_cast<std::int32_t>(t)));
  }

  for (const std::uint32_t source : tiles) {
    // Numbers that do not fit the 16-bit key or are not registered are dropped without an error; a
    // later metadata call decides what they mean.
    if (source > 0xFFFF || source >= registered) continue;
    const auto t = static_cast<std::uint16_t>(source);
    // The request list may repeat tiles, as one taken from the cells does. Testing before the
    // reads keeps each tile's files from being read again.
    if (c.heads_.contains(t)) continue;
    const auto set = tile_metadata::first_set_containing(sets, t);
    const auto read = [&](std::string_view name) -> ResidentTmpResult {
      auto file = read_resident_tmp(store, rules, t, name, set);
      if (!file) return std::unexpected(std::move(file).error());
      return std::make_shared<const ResidentBridgeTmp>(std::move(*file));
    };
    const auto pristine = sets.filename(t);
    const ResidentTmpResult head_read =
        pristine ? read(*pristine)
                 : ResidentTmpResult(std::unexpected(BridgeRecalcCatalogError::unavailable(t, "no pristine filename")));

    // The refusals below replace this copy only, so head_read still holds the file for drawing.
    // The first matching effect is the one reported, and shadow or animation also replaces a read
    // error.
    ResidentTmpResult head = head_read;
    if (flag_of(sets.casts_shadow, set)) {
      head = std::unexpected(BridgeRecalcCatalogError::unsupported(t, kShadowEffect));
    } else if (sets.tile_anim(t) != nullptr) {
      head = std::unexpected(BridgeRecalcCatalogError::unsupported(t, kAnimationEffect));
    } else if (head_read && std::ranges::any_of((*head_read)->entries, [](const TileMetadata& e) {
                 // One Tunnel entry anywhere refuses the whole tile, even for its other sub-tiles.
                 // Entries exist only after a successful read, hence the check of head_read first.
                 return e.land_type == as_index(LandType::Tunnel);
               })) {
      head = std::unexpected(BridgeRecalcCatalogError::unsupported(t, kTubeEffect));
    }

    // File 0 is the head as read, without the refusals. Failed reads keep their place in the list,
    // so that a variant number always equals its position.
    std::vector<ResidentTmpResult> files{head_read};
    if (t < sets.variant_file_names.size()) {
      const auto& variants = sets.variant_file_names[t];
      const std::size_t count = std::min(variants.size(), kMaxVariantFiles);
      for (std::size_t v = 0; v < count; ++v) files.push_back(read(variants[v]));
    }
    // Both maps gain the tile together, so a tile found in one is also in the other.
    c.heads_.try_emplace(t, std::move(head));
    c.files_.try_emplace(t, std::move(files));
  }

  c.selector_ = std::make_shared<tile_variant_selector::TableSlot>();
  // With LAT off both configurations stay empty, and runtime_state hands that absence on to the
  // recalculation.
  if (lat_on) {
    const auto& keys = theater.tile_keys;
    c.lat_config_ = lat::LatConfig::from_tile_keys(keys);
    // An absent ramp key becomes -1, while a present key is widened from its own type.
    c.slope_config_ = lat::SlopeFixupConfig{keys.ramp_base ? std::int32_t{*keys.ramp_base} : -1,
                                            keys.ramp_smooth ? std::int32_t{*keys.ramp_smooth} : -1};
  }
  c.terrain_rules_ = rules;
  c.cliff_back_impassability_ = cliff_back_mode;
  // The order carries meaning: automatic_tube_direction derives the facing from the position of
  // the matching start, 2, 4, 6 or 0.
  c.inputs_.tube_starts = {theater.tunnels, theater.track_tunnels, theater.dirt_tunnels, theater.dirt_track_tunnels};
  if (theater.wood_bridge_set) c.wood_bridge_start_ = sets.first_tile_of_set(*theater.wood_bridge_set);
  if (c.wood_bridge_start_) c.inputs_.wood_bridge_set_start = *c.wood_bridge_start_;
  // A plain pointer, because the function is stored inside the catalog itself and an owning one
  // would keep the catalog alive forever. A copy of the inputs must therefore not outlive the
  // catalog.
  const BridgeRecalcCatalog* self = catalog.get();
  c.inputs_.metadata = [self](std::int32_t tile, std::uint8_t sub_tile) -> util::Result<std::optional<TileMetadata>> {
    const auto found = self->metadata(tile, sub_tile);
    if (!found) return std::unexpected(util::Error(found.error()));
    // The entry is copied out, and a null pointer, meaning no tile, becomes an empty optional and
    // not an error.
    return *found ? std::optional<TileMetadata>(**found) : std::nullopt;
  };
  return catalog;
}

// There are three outcomes: null for a number that names no tile, an error for a registered tile
// that was not loaded or was refused, else a pointer into the catalog that is valid only as long
// as the catalog lives.
CatalogResult<const TileMetadata*> BridgeRecalcCatalog::metadata(std::int32_t tile, std::uint8_t sub_tile) const {
  // The negative test must come before the cast, which would turn -1 into a huge unsigned number.
  if (tile < 0 || tile == kNoTile || static_cast<std::size_t>(tile) >= tile_count()) return nullptr;
  const auto head = heads_.find(static_cast<std::uint16_t>(tile));
  if (head == heads_.end()) return std::unexpected(BridgeRecalcCatalogError::uncached(tile));
  if (!head->second) return std::unexpected(head->second.error());
  const ResidentBridgeTmp& file = **head->second;
  // A sub-tile past the entries is no error; it gets the entry merged from beyond the last tile.
  return sub_tile < file.entries.size() ? &file.entries[sub_tile] : &file.invalid_subtile;
}

// Variant 0 is the head file. The result may be an error stored when the catalog was built, so a
// variant within the count can still be unreadable.
ResidentTmpResult BridgeRecalcCatalog::file(std::uint16_t tile, std::uint8_t variant) const {
  const auto found = files_.find(tile);
  if (found == files_.end()) return std::unexpected(BridgeRecalcCatalogError::uncached(tile));
  if (variant >= found->second.size()) {
    return std::unexpected(
        BridgeRecalcCatalogError::unavailable(tile, fmt::format("missing registered TMP file {}", variant)));
  }
  return found->second[variant];
}

// Counts the slots, failed reads included. A loaded tile has at least 1, and an unloaded one gives
// none, not 0.
std::optional<std::size_t> BridgeRecalcCatalog::file_count(std::uint16_t tile) const {
  const auto found = files_.find(tile);
  if (found == files_.end()) return std::nullopt;
  return found->second.size();
}

// Brings a stored variant back into range: with 3 files, 0 to 2 stay and 3 becomes 0. For a tile
// that was not loaded there is nothing to compare with, so the number passes unchanged.
std::uint8_t BridgeRecalcCatalog::saved_variant(std::uint16_t tile, std::uint8_t variant) const {
  const auto count = file_count(tile);
  if (!count || variant < *count) return variant;
  if (!saved_variant_warned.exchange(true)) {
    util::log::warn(kLogTarget,
                    "saved terrain: tile {} variant {} exceeds its {} registered TMP files; drawing such cells with "
                    "the first file",
                    tile, variant, *count);
  }
  return 0;
}

std::uint8_t BridgeRecalcCatalog::select(const ResidentBridgeTmp& head, std::size_t files, std::uint8_t sub_tile,
                                         std::uint16_t x, std::uint16_t y, VariantTableHost& host) const {
  // The sub-tile wraps around the entries, so 5 in a file of 4 takes the template size from entry
  // 1. The unwrapped sub-tile still goes to the selector below.
  const TileMetadata& entry = head.entries[sub_tile % head.entries.size()];
  const std::int32_t width = template_side(entry.template_width_cells);
  const std::int32_t height = template_side(entry.template_height_cells);
  if (width <= 0 || height <= 0 || files == 0) return 0;
  const auto count = static_cast<std::uint8_t>(files);
  tile_variant_selector::VariantTable table{};
  // Up to 4 files the zeroed table is passed on and the host is not asked for one. Above that the
  // table comes from the shared slot, and the host is notified only when fill_once reports true.
  if (count > 4) {
    if (selector_->fill_once([&] { return host.variant_table(); })) host.filled_variant_table();
    table = *selector_->table();
  }
  return tile_variant_selector::select_from_table(table, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                                  sub_tile, width, height, count);
}

CatalogResult<std::uint8_t> BridgeRecalcCatalog::select_loaded_variant(const ResolvedTerrainCell& cell,
                                                                       std::uint16_t fallback_tile,
                                                                       VariantTableHost& host) const {
  const std::int32_t own = cell.final_tile_index;
  // A cell without a usable tile of its own uses the fallback tile, and then skips both shortcuts
  // below and goes straight to select.
  const bool valid = own >= 0 && own != kNoTile && static_cast<std::size_t>(own) < tile_count();
  const auto tile = valid ? static_cast<std::uint16_t>(own) : fallback_tile;
  const auto head = file(tile, 0);
  if (!head) return std::unexpected(head.error());
  // The count is present here because file succeeded for the same tile.
  const std::size_t files = *file_count(tile);
  const ResidentBridgeTmp& h = **head;
  if (valid) {
    if (files < 2) return std::uint8_t{0};
    if (h.entries[cell.final_sub_tile % h.entries.size()].has_damaged_data) {
      // For a damaged-capable tile the cell's bridge flag picks the file, not its position: raw
      // flags of 0x2000 give 1 and 0x1000 give 0. File slot 1 exists, since fewer than 2 files
      // returned above.
      return std::uint8_t{(cell.bridge_facts.raw_flags & 0x2000) != 0 ? std::uint8_t{1} : std::uint8_t{0}};
    }
  }
  return select(h, files, cell.final_sub_tile, cell.rx, cell.ry, host);
}

CatalogResult<BridgePresentation> BridgeRecalcCatalog::presentation(std::uint16_t tile, std::uint8_t sub_tile,
                                                                    std::uint8_t draw_sub_tile, std::uint16_t x,
                                                                    std::uint16_t y, bool fallback,
                                                                    VariantTableHost& host) const {
  const auto head = file(tile, 0);
  if (!head) return std::unexpected(head.error());
  const std::size_t files = *file_count(tile);
  const ResidentBridgeTmp& h = **head;
  const bool damaged = h.entries[sub_tile % h.entries.size()].has_damaged_data;
  // The condition of the ?: is the whole "or" expression. A fallback always goes through select;
  // otherwise only an undamaged tile with several files does, and the rest use file 0.
  const std::uint8_t variant = fallback || (files > 1 && !damaged) ? select(h, files, sub_tile, x, y, host) : 0;
  return presentation_for_variant(tile, sub_tile, draw_sub_tile, fallback, variant);
}

CatalogResult<BridgePresentation> BridgeRecalcCatalog::presentation_for_variant(
    std::uint16_t tile, std::uint8_t sub_tile, std::uint8_t draw_sub_tile, bool fallback, std::uint8_t variant) const {
  const auto head = file(tile, 0);
  if (!head) return std::unexpected(head.error());
  const ResidentBridgeTmp& h = **head;
  BridgePresentation out;
  out.variant = variant;
  // Read from the head file whichever variant is drawn, and kept false for a fallback, which also
  // suppresses the damaged radar below.
  out.has_damaged_data = !fallback && h.entries[sub_tile % h.entries.size()].has_damaged_data;

  const auto chosen = file(tile, variant);
  if (!chosen) return std::unexpected(chosen.error());
  const ResidentBridgeTmp& v = **chosen;
  // Two sub-tiles are in play: the offsets follow the drawn one, wrapped around the entries, while
  // the radar colours follow the cell's own one, unwrapped, so that radar_of can tell when it lies
  // past the entries.
  const TileMetadata& drawn = v.entries[draw_sub_tile % v.entries.size()];
  out.render_offset_x = drawn.render_offset_x;
  out.render_offset_y = drawn.render_offset_y;
  auto radar = radar_of(v, tile, sub_tile);
  if (!radar) return std::unexpected(std::move(radar).error());
  out.radar = *radar;

  // An error for file 1 is stored in the result and does not end the call, so the cell can still
  // be drawn when only its damaged colours are unavailable.
  if (*file_count(tile) >= 2 && out.has_damaged_data) {
    const auto damaged = file(tile, 1);
    out.damaged_radar = damaged ? radar_of(**damaged, tile, sub_tile)
                                : CatalogResult<RadarColorMetadata>(std::unexpected(damaged.error()));
  }
  return out;
}

tile_variant_selector::VariantTable SelectionContextHost::variant_table() {
  // A one-cell template with eight variants reads each entry as it is.
  tile_variant_selector::VariantTable table{};
  for (std::int16_t y = 0; y < 8; ++y) {
    for (std::int16_t x = 0; x < 8; ++x) {
      // Rows run along x: x = 3, y = 2 is stored at 19. The 64 calls must keep this layout for the
      // table to match the positions it was read from.
      table[static_cast<std::size_t>(x + 8 * y)] = context_.select_variant(x, y, 0, 1, 1, 8);
    }
  }
  return table;
}

namespace {

// Only the outer error fails the conversion. An error nested in the damaged radar is carried on as
// its message text, in place of the colours.
util::Result<presentation_refresh::TilePresentation> as_tile_presentation(CatalogResult<BridgePresentation> result) {
  if (!result) return std::unexpected(util::Error(result.error()));
  presentation_refresh::TilePresentation out;
  if (result->damaged_radar) {
    if (*result->damaged_radar) {
      out.damaged_radar = **result->damaged_radar;
    } else {
      out.damaged_radar = result->damaged_radar->error().message();
    }
  }
  out.render_offset_x = result->render_offset_x;
  out.render_offset_y = result->render_offset_y;
  out.radar = result->radar;
  out.has_damaged_data = result->has_damaged_data;
  out.variant = result->variant;
  return out;
}

}  // namespace

util::Result<presentation_refresh::TilePresentation> ResidentPresentationCatalog::presentation(
    std::uint16_t tile, std::uint8_t sub_tile, std::uint8_t draw_sub_tile, std::uint16_t x, std::uint16_t y,
    bool fallback, tile_variant_selector::TileVariantSelectionContext& selector) const {
  SelectionContextHost host(selector);
  return as_tile_presentation(catalog_.presentation(tile, sub_tile, draw_sub_tile, x, y, fallback, host));
}

util::Result<presentation_refresh::TilePresentation> ResidentPresentationCatalog::presentation_for_variant(
    std::uint16_t tile, std::uint8_t sub_tile, std::uint8_t draw_sub_tile, bool fallback, std::uint8_t variant) const {
  return as_tile_presentation(catalog_.presentation_for_variant(tile, sub_tile, draw_sub_tile, fallback, variant));
}

const presentation_refresh::TileTemplate* ResidentPresentationCatalog::presentation_template(std::uint16_t tile) const {
  // Built on first request and kept in the map, although the method is const. The map holds owning
  // pointers, so a returned template stays in place while others are added, for as long as this
  // object lives.
  if (const auto found = templates_.find(tile); found != templates_.end()) return found->second.get();
  const auto count = catalog_.file_count(tile);
  if (!count) return nullptr;
  auto made = std::make_unique<presentation_refresh::TileTemplate>();
  made->file_count = *count;
  // If the first file could not be read, the template still reports its file count but has no
  // cells, and is kept that way.
  if (const auto first = catalog_.file(tile, 0)) made->first_file_cells = (*first)->entries;
  const auto* out = made.get();
  templates_.try_emplace(tile, std::move(made));
  return out;
}

util::Result<std::pair<std::uint8_t, std::uint8_t>> ResidentPresentationCatalog::first_file_dimensions(
    std::uint16_t tile) const {
  const auto first = catalog_.file(tile, 0);
  if (!first) return util::fail("{}", first.error().debug());
  const TileMetadata& entry = (*first)->entries.front();
  // Clamped, not wrapped: 300 cells give 255, where a bare cast would give 44.
  const auto side = [](std::uint32_t cells) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(cells, 255)); };
  return std::pair{side(entry.template_width_cells), side(entry.template_height_cells)};
}

// Gives one tile per cell visited, repeats included, since for_tiles skips those. A cell without a
// usable tile contributes the clear tile, or tile 0 when the theater has no clear key.
std::vector<std::uint32_t> allocated_cell_tiles(const ResolvedTerrainGrid& grid, const theater::TheaterData& theater) {
  const std::size_t registered = theater.tilesets.len();
  const std::uint32_t clear = theater.tile_keys.clear.value_or(0);
  std::vector<std::uint32_t> tiles;
  for (const ResolvedTerrainCell& cell : grid.iter()) {
    const std::int32_t t = cell.final_tile_index;
    const bool usable = t >= 0 && t != kNoTile && static_cast<std::size_t>(t) < registered;
    tiles.push_back(usable ? static_cast<std::uint32_t>(t) : clear);
  }
  return tiles;
}

std::vector<std::uint32_t> registered_tiles(const theater::TheaterData& theater) {
  std::vector<std::uint32_t> tiles(theater.tilesets.len());
  for (std::size_t t = 0; t < tiles.size(); ++t) tiles[t] = static_cast<std::uint32_t>(t);
  return tiles;
}

namespace {

// The runtime recalculation's inputs from the catalog.
recalc::LoadCellRecalcState runtime_state(const BridgeRecalcCatalog& catalog, const OverlayTypeRegistry& overlays,
                                          const std::optional<playfield::PlayfieldBounds>& bounds) {
  // The state keeps plain pointers into the catalog and the overlay registry, so both must outlive
  // it. The load-only fields stay at their defaults.
  recalc::LoadCellRecalcState state;
  state.catalog = &catalog.recalc_inputs();
  state.terrain_rules = &catalog.terrain_rules();
  state.lat = catalog.lat_config();
  state.slope_fixup = catalog.slope_config();
  state.cliff_back_mode = catalog.cliff_back_impassability();
  state.overlay_types = &overlays;
  state.playfield = bounds;
  return state;
}

}  // namespace

// Every check comes before the single write, so on any error the grid is unchanged.
std::expected<void, LoadCellRecalcError> write_resident_bridge_tile(ResolvedTerrainGrid& grid, std::size_t i,
                                                                    std::int32_t tile, std::int32_t overlay_identity,
                                                                    const OverlayTypeRegistry& overlays) {
  // The shared pointer is copied so that the catalog, and the entry pointer taken from it, stays
  // valid for the whole call.
  const std::shared_ptr<const BridgeRecalcCatalog> catalog = grid.bridge_recalc_catalog;
  if (!catalog) return std::unexpected(LoadCellRecalcError::missing_resident_inputs());
  const ResolvedTerrainCell* cell = grid.cells.get(i);
  if (cell == nullptr) return std::unexpected(LoadCellRecalcError::cell_index_out_of_range(i));
  const std::uint8_t sub_tile = cell->final_sub_tile;
  const auto found = catalog->metadata(tile, sub_tile);
  if (!found) return std::unexpected(LoadCellRecalcError::bridge_catalog(found.error().message()));
  // The cell keeps its sub-tile, so the new tile must have a valid entry at that same number.
  // Comparing the optional with true refuses an unset flag as well as a false one.
  if (*found == nullptr || (*found)->subtile_entry_valid != true) {
    return std::unexpected(
        LoadCellRecalcError::bridge_catalog(BridgeRecalcCatalogError::invalid_replacement(tile, sub_tile).message()));
  }
  // -1 stands for no overlay and skips both tests. Otherwise 0 to 254 must have registered flags,
  // so 255 fails on its range before the narrowing.
  if (overlay_identity != -1) {
    if (overlay_identity < -1 || overlay_identity > 254) {
      return std::unexpected(LoadCellRecalcError::non_native_overlay_identity(overlay_identity));
    }
    const auto overlay = static_cast<std::uint8_t>(overlay_identity);
    if (overlays.flags(overlay) == nullptr) {
      return std::unexpected(LoadCellRecalcError::unresolved_overlay_type(overlay));
    }
  }
  // Only the tile number changes; the derived attributes still belong to the former tile until the
  // cell is recalculated.
  grid.cells.at_mut(i).final_tile_index = tile;
  return {};
}

std::expected<LoadCellRecalcOutcome, LoadCellRecalcError> recalc_resident_bridge_cell(
    ResolvedTerrainGrid& grid, std::size_t i, std::int32_t overlay_identity, std::uint8_t overlay_state,
    std::int32_t level, const OverlayTypeRegistry& overlays, const std::optional<playfield::PlayfieldBounds>& bounds) {
  const std::shared_ptr<const BridgeRecalcCatalog> catalog = grid.bridge_recalc_catalog;
  if (!catalog) return std::unexpected(LoadCellRecalcError::missing_resident_inputs());
  const ResolvedTerrainCell* cell = grid.cells.get(i);
  if (cell == nullptr) return std::unexpected(LoadCellRecalcError::cell_index_out_of_range(i));
  // Asked up front so that a refused or unloaded tile ends here as a BridgeCatalog error with the
  // catalog's own text. A cell without a tile yields null, which is no error, and goes on.
  if (const auto current = catalog->metadata(cell->final_tile_index, cell->final_sub_tile); !current) {
    return std::unexpected(LoadCellRecalcError::bridge_catalog(current.error().message()));
  }
  recalc::LoadCellRecalcState state = runtime_state(*catalog, overlays, bounds);
  return recalc::recalc_cell_attributes(grid, state, i, overlay_identity, overlay_state, level);
}

std::expected<void, LoadCellRecalcError> refresh_resident_bridge_presentation(
    ResolvedTerrainGrid& grid, std::size_t i, tile_variant_selector::TileVariantSelectionContext* selector) {
  const std::shared_ptr<const BridgeRecalcCatalog> catalog = grid.bridge_recalc_catalog;
  if (!catalog) return std::unexpected(LoadCellRecalcError::missing_resident_inputs());
  // Lives for this one call, so its template cache starts empty each time, while the files
  // themselves stay in the catalog.
  const ResidentPresentationCatalog presentations(*catalog);
  return presentation_refresh::refresh_cell_presentation(grid, presentations, i, selector);
}

bool recalc_resident_bridge_cell_is_noop(const ResolvedTerrainGrid& grid, std::size_t i, std::int32_t overlay_identity,
                                         std::uint8_t overlay_state, const OverlayTypeRegistry& overlays,
                                         const std::optional<playfield::PlayfieldBounds>& bounds) {
  const std::shared_ptr<const BridgeRecalcCatalog> catalog = grid.bridge_recalc_catalog;
  const ResolvedTerrainCell* cell = grid.cells.get(i);
  // Without a catalog or a cell there is nothing to recalculate, hence true. A metadata error
  // below gives false instead, so that a caller who skips no-ops still makes the real call and
  // receives the error.
  if (!catalog || cell == nullptr) return true;
  if (!catalog->metadata(cell->final_tile_index, cell->final_sub_tile)) return false;
  recalc::LoadCellRecalcState state = runtime_state(*catalog, overlays, bounds);
  return recalc::recalc_resident_cell_is_noop(grid, state, i, overlay_identity, overlay_state);
}

}  // namespace map::resolved_terrain::recalc_catalog
