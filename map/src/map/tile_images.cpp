/*
 * Decodes the tile cells a map uses into RGBA images, keyed by tile, sub tile and variant. Callers
 * gather keys with collect_used_tiles, may add whole templates through inject_template_tiles, and
 * pass them to load_tile_images. That function groups the keys by tile, opens each tile's base
 * file and variants, and lets decode_cells fill the map. Where a tile names a picture,
 * TilePicture::load checks it against the TMP slots, and the TMP pixels remain the fallback.
 * Problems with single files are logged and counted, and loading goes on with the next tile.
 */
#include "map/tile_images.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

#include "assets/asset_manager/asset_store.h"
#include "assets/picture_file.h"
#include "assets/picture_measure.h"
#include "rules/art_problems.h"
#include "util/log.h"

namespace map::tile_images {

namespace {

using assets::asset_manager::AssetStore;
using assets::tmp_file::TmpFile;
using assets::tmp_file::TmpTile;

constexpr std::string_view kLogTarget = "tilmark_map::map::theater";
// Limits each sample list in the log; the counters still cover everything.
constexpr std::size_t kSamples = 16;
// Sub tiles are stored in one byte, so slots from 256 on could not be addressed by a key.
constexpr std::size_t kMaxTemplateSlots = 256;
constexpr std::uint32_t kMaxPictureScale = 8;

// The failure counters grow by cells, while the sample lists hold one entry per tile. `loaded`
// includes the variants, so it can exceed the number of cells needed.
struct Counts {
  std::size_t loaded = 0;
  std::size_t variants = 0;
  std::size_t empty = 0;
  std::size_t blank = 0;
  std::size_t missing = 0;
  std::size_t out_of_range = 0;
  std::size_t parse_errors = 0;
  std::vector<std::uint16_t> out_of_range_samples;
  std::vector<std::uint16_t> blank_samples;
  std::vector<std::string> missing_samples;
};

template <class T>
void sample(std::vector<T>& samples, T value) {
  if (samples.size() < kSamples) samples.push_back(std::move(value));
}

// Base "road" gives road.png without a letter and roadb.png with 'b'.
std::string picture_file(std::string_view base, std::optional<char> letter) {
  return letter ? fmt::format("{}{}.png", base, *letter) : fmt::format("{}.png", base);
}

// Decodes the used cells of one file into (tile, s, variant).
void decode_cells(const TmpFile& tmp, const std::optional<TilePicture>& picture, const std::vector<std::uint8_t>& subs,
                  const assets::pal_file::Palette& palette, std::uint16_t tile, std::uint8_t variant,
                  std::string_view file, std::map<TileKey, TileImage>& out, Counts& counts) {
  // Multiplied in 64 bits, so that a large template size cannot wrap before the check below.
  const std::uint64_t slots = static_cast<std::uint64_t>(tmp.template_width) * tmp.template_height;
  for (const std::uint8_t sub : subs) {
    // A template with no slots would make the modulo below divide by zero.
    if (slots == 0 || slots > 0xFFFF'FFFFu) {
      ++counts.empty;
      continue;
    }
    // Sub tiles beyond the template wrap around: in a 2x2 template, sub tile 5 reads slot 1.
    const std::size_t slot = static_cast<std::size_t>(sub % slots);
    // A template may leave slots unfilled, so this counts as empty and is not logged as an error.
    if (slot >= tmp.tiles.size() || !tmp.tiles[slot]) {
      ++counts.empty;
      continue;
    }
    const TmpTile& cell = *tmp.tiles[slot];
    std::optional<std::vector<std::uint8_t>> rgba;
    if (picture) {
      // The slot number also serves as the frame number, which TilePicture::load makes possible by
      // requiring one frame per slot.
      rgba = assets::picture_measure::shrunk_region(picture->frames, slot, picture->scale, cell.width, cell.height);
    }
    // Reached without a picture and also when the picture gives no region for this slot, so a
    // single cell can fall back to TMP pixels.
    if (!rgba) {
      auto converted = tmp.tile_to_rgba(slot, palette);
      if (!converted) {
        util::log::warn(kLogTarget, "RGBA convert error {} sub {}: {}", file, sub, converted.error().message());
        // The cell gets no entry in the map, and the other cells of the file are still decoded.
        continue;
      }
      rgba = std::move(*converted);
    }
    // The key keeps the requested sub tile and not the wrapped slot, so a lookup with the map's
    // own numbers finds the image. Depth, size and origin come from the TMP cell even when the
    // colours come from a picture.
    out[TileKey{tile, sub, variant}] =
        TileImage{std::move(*rgba), cell.depth, cell.width, cell.height, cell.origin_x, cell.origin_y};
    ++counts.loaded;
    if (variant != 0) ++counts.variants;
  }
}

std::string join_samples(const auto& samples) {
  std::string text;
  for (const auto& s : samples) text += fmt::format("{}{}", text.empty() ? "" : ", ", s);
  return text;
}

}  // namespace

std::optional<TilePicture> TilePicture::load(const AssetStore& store, std::string_view name,
                                             std::span<const std::optional<TmpTile>> slots) {
  // Starting at 1 keeps the division below valid when all slots are empty. The largest used cell
  // sets the size a frame must be a multiple of.
  std::uint32_t cell_width = 1;
  std::uint32_t cell_height = 1;
  for (const auto& slot : slots) {
    if (!slot) continue;
    cell_width = std::max(cell_width, slot->width);
    cell_height = std::max(cell_height, slot->height);
  }
  // Yields either the picture or the reason it was refused, so that all refusals share the one
  // report below.
  const auto reason = [&]() -> std::variant<TilePicture, std::string> {
    auto found = assets::picture_file::find_picture(name, [&store](std::string_view n) { return store.get(n); });
    if (!found) return std::string("the file is not found");
    auto frames = assets::picture_frames::PictureFrames::decode(found->value);
    if (!frames) return frames.error().message();
    const std::uint64_t width = frames->width;
    const std::uint64_t scale = width / cell_width;
    // Width and height must be the same whole multiple of the cell. For 60x30 cells, 120x60 is
    // accepted at scale 2, while width 130 fails because 2 * 60 is 120. The first test rules out
    // scale 0, and empty slots need a frame too.
    if (width >= cell_width && scale <= kMaxPictureScale && width == scale * cell_width &&
        frames->height == scale * cell_height && frames->frames.size() == slots.size()) {
      return TilePicture{std::move(*frames), static_cast<std::uint32_t>(scale)};
    }
    return fmt::format("{}x{} with {} frames is not {} frames of a whole multiple of {}x{}", frames->width,
                       frames->height, frames->frames.size(), slots.size(), cell_width, cell_height);
  }();
  if (auto* picture = std::get_if<TilePicture>(&reason)) {
    util::log::info(kLogTarget, "Tile picture {}: {} cells at {}x", name, slots.size(), picture->scale);
    return std::move(*picture);
  }
  // A refused picture is logged and reported, and the empty result tells the caller to use the TMP
  // pixels.
  const std::string& why = std::get<std::string>(reason);
  util::log::warn(kLogTarget, "Tile picture {} cannot be drawn: {}", name, why);
  rules::art_problems::report(name, "PictureFileName=", fmt::format("{} cannot be drawn ({})", name, why),
                              "the tile's TMP pixels are drawn");
  return std::nullopt;
}

TileKeys collect_used_tiles(std::span<const UsedCell> cells) {
  TileKeys keys;
  for (const UsedCell& cell : cells) {
    // Negative tile numbers mark cells without a tile to load, and the cast below would turn them
    // into large ids.
    if (cell.tile < 0) continue;
    // Keys are made with variant 0; load_tile_images adds the variants itself.
    keys.insert(TileKey{static_cast<std::uint16_t>(cell.tile), cell.sub_tile, 0});
  }
  return keys;
}

// Adds a key for each filled slot of the tile's template, whether or not a map cell uses it. All
// failures return before the first insert, so the keys are unchanged on error.
util::Result<void> inject_template_tiles(TileKeys& keys, std::uint16_t tile, const tileset::TilesetLookup& sets,
                                         const AssetStore& store) {
  const auto file = sets.filename(tile);
  if (!file) return util::fail("no entry in TilesetLookup");
  const auto bytes = store.get(*file);
  if (!bytes) return util::fail("TMP {} missing from MIX archives", *file);
  const auto tmp = TmpFile::from_bytes(*bytes);
  if (!tmp) return util::fail("TMP {} failed to parse: {}", *file, tmp.error().message());
  const std::size_t count = std::min(tmp->tiles.size(), kMaxTemplateSlots);
  for (std::size_t i = 0; i < count; ++i) {
    if (tmp->tiles[i]) keys.insert(TileKey{tile, static_cast<std::uint8_t>(i), 0});
  }
  return {};
}

std::optional<std::vector<std::uint16_t>> BridgeMiddleTiles::from_theater(const theater::TheaterData& theater) {
  if (!theater.high_bridge_rim_tiles) return std::nullopt;
  const auto& middle = theater.high_bridge_rim_tiles->middle;
  const auto valid = [](std::int32_t v) { return v >= 0 && v <= 65'535; };
  // Rejects out-of-range offsets before any arithmetic is done with them.
  if (!valid(middle[0]) || !valid(middle[1])) return std::nullopt;
  const auto& sets = theater.tilesets;
  std::vector<std::uint16_t> tiles;
  for (const auto set : {theater.bridge_set, theater.wood_bridge_set}) {
    // The set number indexes the bounds directly, so a set the theater lacks has to be skipped
    // first.
    if (!set || *set >= sets.set_count()) continue;
    // The offsets count from 1, hence the minus one: with first tile 500 and offset 3, the base is
    // 499 and the five tiles are 502 to 506. The signed 64-bit type lets the base be -1 for first
    // tile 0.
    const std::int64_t base = static_cast<std::int64_t>(sets.bounds[*set].first_tile) - 1;
    for (const std::int32_t m : middle) {
      // Offset 0 means there is no run to add.
      if (m == 0) continue;
      for (std::int64_t k = 0; k < 5; ++k) {
        const std::int64_t tile = base + m + k;
        if (tile < 0 || static_cast<std::uint64_t>(tile) >= sets.len()) continue;
        const auto id = static_cast<std::uint16_t>(tile);
        // Runs may overlap, as offsets 1 and 3 do, so each id is kept once, in first-found order.
        if (std::find(tiles.begin(), tiles.end(), id) == tiles.end()) tiles.push_back(id);
      }
    }
  }
  // Callers get either an empty optional or a list with at least one tile.
  if (tiles.empty()) return std::nullopt;
  return tiles;
}

std::map<TileKey, TileImage> load_tile_images(const AssetStore& store, const tileset::TilesetLookup& sets,
                                              const assets::pal_file::Palette& palette, const TileKeys& used) {
  // Grouping by tile means each tile's files are read and parsed once, however many of its cells
  // are used.
  std::map<std::uint16_t, std::vector<std::uint8_t>> by_tile;
  // The key's own variant is dropped, because the loop below decodes the same sub tiles for the
  // base and its variants.
  for (const TileKey& key : used) by_tile[key.tile_id].push_back(key.sub_tile);

  std::map<TileKey, TileImage> images;
  Counts counts;
  bool logged_first = false;
  for (const auto& [tile, subs] : by_tile) {
    // Ids past the end of the lookup are counted apart from blank slots, which lie inside it but
    // have no file.
    if (tile >= sets.len()) {
      counts.out_of_range += subs.size();
      sample(counts.out_of_range_samples, tile);
      continue;
    }
    const auto file = sets.filename(tile);
    if (!file) {
      counts.blank += subs.size();
      sample(counts.blank_samples, tile);
      continue;
    }
    const auto bytes = store.get(*file);
    if (!bytes) {
      counts.missing += subs.size();
      sample(counts.missing_samples, std::string(*file));
      util::log::trace(kLogTarget, "TMP not found: {} (tile_id {})", *file, tile);
      continue;
    }
    const auto tmp = TmpFile::from_bytes(*bytes);
    if (!tmp) {
      counts.parse_errors += subs.size();
      util::log::warn(kLogTarget, "TMP parse error {}: {}", *file, tmp.error().message());
      continue;
    }
    // The picture list may be shorter than the tile list; tiles past its end have no picture.
    const std::optional<std::string> picture_name =
        tile < sets.picture_names.size() ? sets.picture_names[tile] : std::nullopt;
    std::optional<TilePicture> picture;
    if (picture_name) picture = TilePicture::load(store, picture_file(*picture_name, std::nullopt), tmp->tiles);
    // Logs the dimensions of the first TMP that parses, once per call.
    if (!logged_first) {
      logged_first = true;
      util::log::info(kLogTarget, "First TMP '{}': tile_width={}, tile_height={}, template={}x{}", *file,
                      tmp->tile_width, tmp->tile_height, tmp->template_width, tmp->template_height);
    }
    // The base file must be decoded as variant 0, since the variants below are numbered from 1.
    decode_cells(*tmp, picture, subs, palette, tile, 0, *file, images, counts);

    static const std::vector<std::string> kNoVariants;
    const auto& variants = tile < sets.variant_file_names.size() ? sets.variant_file_names[tile] : kNoVariants;
    for (std::size_t k = 1; k <= variants.size(); ++k) {
      const std::string& variant_file = variants[k - 1];
      const auto variant_bytes = store.get(variant_file);
      if (!variant_bytes) {
        util::log::warn(kLogTarget, "Resolved TMP variant disappeared during atlas load: {}", variant_file);
        // Stops at the first variant that cannot be read or parsed, so later ones do not leave a
        // gap in the variant numbers. The images decoded so far are kept.
        break;
      }
      const auto variant_tmp = TmpFile::from_bytes(*variant_bytes);
      if (!variant_tmp) {
        util::log::warn(kLogTarget, "TMP parse error {}: {}", variant_file, variant_tmp.error().message());
        break;
      }
      const auto variant = static_cast<std::uint8_t>(k);
      std::optional<TilePicture> variant_picture;
      if (picture_name) {
        // Variant 1 takes 'a' and variant 3 takes 'c'; from 26 on the letter stays at 'z'.
        const std::optional<char> letter =
            variant == 0 ? std::nullopt : std::optional(static_cast<char>('a' + std::min<std::size_t>(k - 1, 25)));
        // Each variant's picture is checked against that variant's own slots, so one may fall back
        // to TMP pixels while the others keep their pictures.
        variant_picture = TilePicture::load(store, picture_file(*picture_name, letter), variant_tmp->tiles);
      }
      decode_cells(*variant_tmp, variant_picture, subs, palette, tile, variant, variant_file, images, counts);
    }
  }

  std::size_t needed = 0;
  // Counts the requested cells before variants, to set against the totals in the log line.
  for (const auto& [tile, subs] : by_tile) needed += subs.size();
  util::log::info(kLogTarget,
                  "Tile loading: {} loaded ({} variants), {} empty cells (expected), {} blank slots, {} missing files, "
                  "{} out-of-range, {} parse errors (of {} needed)",
                  counts.loaded, counts.variants, counts.empty, counts.blank, counts.missing, counts.out_of_range,
                  counts.parse_errors, needed);
  if (!counts.out_of_range_samples.empty()) {
    util::log::info(kLogTarget, "Out-of-range tile ids (of {} tile ids): {}", sets.len(),
                    join_samples(counts.out_of_range_samples));
  }
  if (!counts.blank_samples.empty()) {
    util::log::info(kLogTarget, "Blank tile slots: {}", join_samples(counts.blank_samples));
  }
  if (!counts.missing_samples.empty()) {
    util::log::info(kLogTarget, "Missing tile files: {}", join_samples(counts.missing_samples));
  }
  return images;
}

}  // namespace map::tile_images
