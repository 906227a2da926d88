/*
 * Binds terrain types to their art in two walks over the same list. The first replays each type's
 * stored read passes to settle its radar colour and writes that into the type object itself. The
 * second works out which file draws the type and how many frames it has, and gathers the results
 * in the returned catalog. The lookups and the hash then use only the catalog's map, with names
 * normalised the same way on both sides.
 */
#include "rules/terrain_asset_catalog.h"

#include <algorithm>
#include <array>
#include <utility>

#include "assets/asset_manager/asset_store.h"
#include "assets/picture_frames.h"
#include "assets/picture_measure.h"
#include "assets/shp_file.h"
#include "rules/art_data.h"
#include "rules/ini_value.h"
#include "rules/theater.h"
#include "util/ascii.h"
#include "util/log.h"

namespace rules::terrain_asset_catalog {

namespace {

constexpr std::string_view kTarget = "rules::terrain_asset_catalog";
// One less than this is used, so at most 63 characters of a RadarColor value are parsed.
constexpr std::size_t kRadarColorBuffer = 64;
// The largest count a 16-bit field can hold; picture headers are capped to it before the narrowing
// cast in bind.
constexpr std::uint32_t kFrameCountMax = 65535;

using Bytes = std::span<const std::uint8_t>;
using terrain_object_type::TerrainObjectType;

ini_value::Rgb rgb(const std::array<std::uint8_t, 3>& color) { return {color[0], color[1], color[2]}; }

// The colour the image draws on the radar, none without readable art.
std::optional<ini_value::Rgb> image_radar_color(const art_data::ArtRegistry& art,
                                                const assets::asset_manager::AssetStore& store, std::string_view image,
                                                object_image::ImageTheater theater) {
  // A declared picture decides the colour alone: if it can't be found, decoded or averaged, the
  // result is none and the SHP is not tried.
  if (const auto declared = art.declared_entry(image); declared && declared->second->picture) {
    const auto found = art.find_picture(declared->first, declared->second->picture->file, theater,
                                        [&](std::string_view candidate) { return store.get_shared(candidate); });
    if (!found) return std::nullopt;
    const auto frames = assets::picture_frames::PictureFrames::decode(found->second.as_slice());
    if (!frames) return std::nullopt;
    const auto mean = assets::picture_measure::mean_color(*frames, 0);
    if (!mean) return std::nullopt;
    return rgb(*mean);
  }
  const auto bytes = store.get_ref(std::string(image) + ".SHP");
  if (!bytes) return std::nullopt;
  const auto color = assets::shp_file::ShpFile::frame_radar_color_from_bytes(*bytes, 0);
  if (!color) return std::nullopt;
  return rgb(*color);
}

// Used both directly and as the frame counter handed to the folder reader, so both judge an SHP by
// the same test.
std::optional<std::uint32_t> shp_frames(Bytes bytes) {
  const auto frames = assets::shp_file::ShpFile::frame_count_from_bytes(bytes);
  if (!frames) return std::nullopt;
  return *frames;
}

// The type's name stands in twice: when the image is blank, and when the image has no art entry.
// An image entry that exists but declares no picture ends the search without trying the name.
std::optional<std::pair<std::string_view, const art_data::PictureDecl*>> declared_picture(
    const art_data::ArtRegistry& art, const TerrainObjectType& type) {
  std::string_view image = util::ascii::trim(type.image);
  if (image.empty()) image = type.name;
  auto entry = art.declared_entry(image);
  if (!entry) entry = art.declared_entry(type.name);
  if (!entry || entry->second == nullptr || !entry->second->picture) return std::nullopt;
  return std::pair{entry->first, &*entry->second->picture};
}

// Bind and the lookups must share this form, so that " tree01" finds the binding stored under
// "TREE01".
std::string key_of(std::string_view name) { return util::ascii::uppercase(util::ascii::trim(name)); }

}  // namespace

std::string_view theater_name_of_extension(std::string_view extension) {
  for (const theater::TheaterDef& def : theater::kTheaters) {
    if (util::ascii::equals_ignore_case(def.extension, extension)) return def.name;
  }
  return {};
}

TerrainAssetCatalog TerrainAssetCatalog::bind(const std::vector<TerrainObjectType*>& types,
                                              const art_data::ArtRegistry& art,
                                              const assets::asset_manager::AssetStore& store,
                                              std::string_view theater_extension, bool restored) {
  const object_image::ImageTheater theater =
      object_image::ImageTheater::from_name(theater_name_of_extension(theater_extension));
  // Failures are cached as well as colours, so an image shared by several types or passes is
  // examined once per bind.
  std::map<std::string, std::optional<ini_value::Rgb>> image_colors;
  for (TerrainObjectType* type : types) {
    ini_value::Rgb color{};
    // The colour carries over from pass to pass, and one that yields nothing leaves the earlier
    // value standing. Within a pass the image goes first, so a valid RadarColor overrides it.
    for (const terrain_object_type::TerrainRadarColorReadPass& read : type->reads) {
      if (read.image) {
        const std::string image = util::ascii::uppercase(*read.image);
        auto it = image_colors.find(image);
        if (it == image_colors.end())
          it = image_colors.emplace(image, image_radar_color(art, store, image, theater)).first;
        if (it->second) color = *it->second;
      }
      if (read.radar_color) {
        // The cut comes before the trim, so leading blanks use up part of the limit.
        const std::string_view text = util::ascii::trim(
            std::string_view(*read.radar_color).substr(0, std::min(read.radar_color->size(), kRadarColorBuffer - 1)));
        std::array<std::int32_t, 3> fields{};
        // Fewer than three numbers leave the colour as it was. The casts keep the low eight bits:
        // 300 becomes 44 and -1 becomes 255.
        if (ini_value::scan_int_fields(text, fields) == 3) {
          color = {static_cast<std::uint8_t>(fields[0]), static_cast<std::uint8_t>(fields[1]),
                   static_cast<std::uint8_t>(fields[2])};
        }
      }
    }
    type->radar_color = color;
  }

  TerrainAssetCatalog catalog;
  retail_sources::FolderFiles folder(store);
  for (const TerrainObjectType* type : types) {
    const std::string key = key_of(type->name);
    // A type with a blank name gets no binding, though its radar colour has been set above.
    if (key.empty()) continue;
    // Theater art is named after the type and other art after its image: type TREE01 with
    // extension "tem" gives "TREE01.tem".
    const std::string file = type->theater ? type->name + "." + std::string(theater_extension) : type->image + ".SHP";
    const auto picture = declared_picture(art, *type);
    const bool animated_spawner = type->spawns_tiberium && type->is_animated;
    std::optional<std::uint32_t> frames;
    if (picture) {
      const auto header = art.picture_header(picture->first, *picture->second, store, theater);
      // A header of 70000 frames is held at 65535. An unreadable header leaves the count empty,
      // and the plain SHP is not tried instead.
      if (header) frames = std::min(header->frames, kFrameCountMax);
      // Only animated spawners go through the folder notes, because theirs is the only frame count
      // the binding keeps.
      if (animated_spawner) {
        const std::array<std::string_view, 1> candidates = {file};
        folder.note_stand_in(header ? std::string_view(header->name) : std::string_view(picture->second->file), frames,
                             candidates, catalog.input_files, shp_frames);
      }
    } else if (animated_spawner) {
      if (const auto bytes = folder.read_noting(file, catalog.input_files, shp_frames)) frames = shp_frames(*bytes);
    } else if (const auto bytes = store.get_ref(file)) {
      // For these types the count merely shows that the SHP is readable; the number itself is
      // dropped.
      frames = shp_frames(*bytes);
    }
    if (animated_spawner && !frames) {
      util::log::warn(kTarget, "Terrain spawner [{}] has no valid SHP {}; no validated midpoint is available", key,
                      file);
    }
    TerrainShapeBinding binding;
    if (animated_spawner && frames) binding.frame_count = static_cast<std::uint16_t>(*frames);
    // The name stored is the SHP's even when a declared picture supplied the frames.
    if (frames && type->has_image && (!restored || type->theater)) binding.shape_filename = file;
    // Names that differ only in case or outer blanks share a key, and the later type in the list
    // wins.
    catalog.bindings.insert_or_assign(key, std::move(binding));
  }
  return catalog;
}

// None can mean an unknown name or a type bound without a count; callers can't tell the two apart
// here.
std::optional<std::uint16_t> TerrainAssetCatalog::frame_count(std::string_view name) const {
  const auto it = bindings.find(key_of(name));
  return it == bindings.end() ? std::nullopt : it->second.frame_count;
}

std::optional<std::string> TerrainAssetCatalog::shape_filename(std::string_view name) const {
  const auto it = bindings.find(key_of(name));
  return it == bindings.end() ? std::nullopt : it->second.shape_filename;
}

// The number of counted entries goes first, and bindings without a count are skipped in both
// steps, so the two must use the same test. The map's sorted keys fix the order.
void TerrainAssetCatalog::hash(util::state_hasher::StateHasher& hasher) const {
  const auto counted =
      std::ranges::count_if(bindings, [](const auto& entry) { return entry.second.frame_count.has_value(); });
  hasher.write_u64(static_cast<std::uint64_t>(counted));
  for (const auto& [key, binding] : bindings) {
    if (!binding.frame_count) continue;
    util::state_hasher::hash_value(hasher, key);
    hasher.write_u16(*binding.frame_count);
  }
}

}  // namespace rules::terrain_asset_catalog
