/*
 * Works out which frames a building's rubble and buildup use, from the frame count of its image.
 * Both bind functions walk the rule set's buildings, pick either a declared picture or a list of
 * candidate file names, and get a count through the shared readers, which note what they consulted
 * in the catalog's input_files. Frame ranges and rates are then derived from that count and stored
 * under the upper-cased type id. A building without a usable count gets no entry, and the buildup
 * lookups answer with fallback values for it.
 */
#include "rules/rubble_catalogs.h"

#include <limits>
#include <optional>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "rules/art_data/image_names.h"
#include "rules/ruleset/rule_set.h"
#include "util/ascii.h"

namespace rules::rubble_catalogs {

namespace {

using object_type::ObjectCategory;
using object_type::ObjectType;
using util::native_x87::X87Chop53;
using Bytes = std::span<const std::uint8_t>;

// The largest signed 16-bit value, so a declared picture's count stays in the range a file header
// can express.
constexpr std::int32_t kPictureFrameLimit = 32767;
constexpr std::int32_t kRetailFramesPerMinute = 900;

// The signed 16-bit frame count at bytes 6 and 7.
std::optional<std::int32_t> header_frames(Bytes bytes) {
  if (bytes.size() <= 7) return std::nullopt;
  // Low byte first: 0x2C 0x01 gives 300. The value is signed, so 0xFF 0xFF gives -1 and callers
  // must expect counts of zero or below.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[6] | (bytes[7] << 8)));
}

std::int32_t picture_frames(std::uint32_t frames) {
  // Compared while still unsigned, so a huge count becomes 32767 instead of turning negative in
  // the conversion.
  return frames > static_cast<std::uint32_t>(kPictureFrameLimit) ? kPictureFrameLimit
                                                                 : static_cast<std::int32_t>(frames);
}

// The declared entry of the trimmed image (the name when it is blank), else
// of the name, when it declares a picture.
std::optional<std::pair<std::string_view, const art_data::PictureDecl*>> declared_picture(
    const art_data::ArtRegistry& art, const ObjectType& type) {
  std::string_view image = util::ascii::trim(type.image);
  if (image.empty()) image = type.id;
  auto entry = art.declared_entry(image);
  // The type's own name is tried only when the image has no entry at all; an image entry that
  // declares no picture ends the search. The returned view and pointer refer to the registry's
  // data.
  if (!entry) entry = art.declared_entry(type.id);
  if (!entry || entry->second == nullptr || !entry->second->picture) return std::nullopt;
  return std::pair{entry->first, &*entry->second->picture};
}

struct FoundFrames {
  std::string name;
  std::int32_t frames = 0;
};

// The first candidate read from the game folder that holds a frame count.
std::optional<FoundFrames> read_candidates(retail_sources::FolderFiles& folder, const std::vector<std::string>& names,
                                           retail_sources::NotedFiles& noted) {
  // The order of names is their priority. A name that cannot be read, or whose file is too short
  // for a count, passes the search on to the next one.
  for (const std::string& name : names) {
    const auto bytes = folder.read_noting(name, noted, header_frames);
    if (!bytes) continue;
    if (const auto frames = header_frames(*bytes)) return FoundFrames{name, *frames};
  }
  return std::nullopt;
}

// A declared picture's frame count, noted as the stand-in for the names.
std::optional<FoundFrames> read_picture(const art_data::ArtRegistry& art, retail_sources::FolderFiles& folder,
                                        std::string_view section, const art_data::PictureDecl& picture,
                                        const std::vector<std::string>& names,
                                        const assets::asset_manager::AssetStore& store, const TheaterArt& theater,
                                        retail_sources::NotedFiles& noted) {
  const auto header = art.picture_header(section, picture, store, theater.theater);
  std::optional<std::int32_t> frames;
  if (header) frames = picture_frames(header->frames);
  const std::vector<std::string_view> views(names.begin(), names.end());
  // Noted even when the picture has no header, then under the declared file name and without a
  // count, so a failed lookup is recorded too.
  folder.note_stand_in(header ? std::string_view(header->name) : std::string_view(picture.file), frames, views, noted,
                       header_frames);
  if (!header) return std::nullopt;
  // frames is set exactly when header is, so the dereference holds here.
  return FoundFrames{header->name, *frames};
}

std::int32_t half_kept_to_15_bits(std::int32_t frames) {
  // Keeps the low 15 bits of the half and reads bit 14 as the sign. Counts in the signed 16-bit
  // range come through unchanged (20 gives 10, -10 gives -5); beyond it the half wraps, so 32768
  // gives -16384.
  const std::uint32_t kept = static_cast<std::uint32_t>(frames / 2) & 0x7FFFu;
  return (kept & 0x4000u) != 0 ? static_cast<std::int32_t>(kept) - 0x8000 : static_cast<std::int32_t>(kept);
}

std::int32_t used_count(std::int32_t frames, bool gate, std::int32_t stages) {
  // A gate's count comes from its stages and ignores the image. The unsigned addition makes the
  // largest stage value wrap instead of overflowing a signed integer.
  if (gate) return static_cast<std::int32_t>(static_cast<std::uint32_t>(stages) + 1u);
  return half_kept_to_15_bits(frames);
}

}  // namespace

// Computes time / count * 900, truncated: a time of 0.05 over 20 frames gives 2.25, so 2. A failed
// load, division or conversion, or a result outside 32 bits, returns the smallest 32-bit integer.
// The division comes first, unlike in buildup_control; each step rounds, so swapping them could
// change the truncated result.
std::int32_t onyx_rate(std::int32_t count, util::native_x87::NativeF64Bits time) {
  constexpr std::int32_t kFailed = std::numeric_limits<std::int32_t>::min();
  const auto t = X87Chop53::load_f64(time.bits());
  if (!t) return kFailed;
  const auto quotient = X87Chop53::div(*t, X87Chop53::load_i32(count));
  if (!quotient) return kFailed;
  const auto rate = X87Chop53::ftol_i64(X87Chop53::mul(*quotient, X87Chop53::load_i32(kRetailFramesPerMinute)));
  if (!rate || *rate < std::numeric_limits<std::int32_t>::min() || *rate > std::numeric_limits<std::int32_t>::max())
    return kFailed;
  return static_cast<std::int32_t>(*rate);
}

BuildupControl buildup_control(std::int32_t frames, bool gate, std::int32_t stages,
                               util::native_x87::NativeF64Bits time) {
  const std::int32_t count = used_count(frames, gate, stages);
  // Leaves before the division, with a rate of 1 and the count passed on as it is, even when
  // negative.
  if (count <= 0) return {0, count, 1};
  // Stays 0 when a step below fails. Here the product is formed first, and a result too large for
  // 32 bits keeps its low 32 bits instead of being refused as in onyx_rate.
  std::int32_t rate = 0;
  if (const auto t = X87Chop53::load_f64(time.bits())) {
    const auto product = X87Chop53::mul(*t, X87Chop53::load_i32(kRetailFramesPerMinute));
    if (const auto quotient = X87Chop53::div(product, X87Chop53::load_i32(count))) {
      if (const auto truncated = X87Chop53::ftol_i64(*quotient)) rate = static_cast<std::int32_t>(*truncated);
    }
  }
  return {0, count, rate};
}

RubbleAssetCatalog RubbleAssetCatalog::bind(const ruleset::RuleSet& rules,
                                            const assets::asset_manager::AssetStore& store, const TheaterArt& theater) {
  RubbleAssetCatalog catalog;
  retail_sources::FolderFiles folder(store);
  const art_data::ArtRegistry& art = rules.art();
  for (const ObjectType& type : rules.all_objects()) {
    if (type.category != ObjectCategory::Building || !type.building_services.leave_rubble) continue;
    art_data::ResolvedObjectArt resolved = art.resolve_object_art(type.id, type.image);
    const std::vector<std::string> candidates =
        art_data::building_body_shp_candidates(&art, type.id, type.image, theater.extension, theater.theater);
    const auto picture = declared_picture(art, type);
    const std::optional<FoundFrames> found = picture ? read_picture(art, folder, picture->first, *picture->second,
                                                                    candidates, store, theater, catalog.input_files)
                                                     : read_candidates(folder, candidates, catalog.input_files);
    // At least eight frames are required, which also rules out negative counts before the unsigned
    // cast below.
    if (!found || found->frames <= 7) continue;
    RubbleArt rubble;
    rubble.admitted = found->name;
    rubble.art = std::move(resolved);
    // Half the count plus 3: 8 frames give 7 and 20 give 13. From eight frames up this stays below
    // the count, so it is a valid frame index.
    rubble.last_frame = static_cast<std::uint16_t>(static_cast<std::uint16_t>(found->frames) / 2 + 3);
    // Ids that differ only in case share a key, and the later type replaces the earlier.
    catalog.entries.insert_or_assign(util::ascii::uppercase(type.id), std::move(rubble));
  }
  return catalog;
}

void RubbleAssetCatalog::fold_admissions(util::state_hasher::StateHasher& hasher) const {
  // The entry count goes in ahead of the entries, followed by each key and its first frame.
  // Changing this order or the width of a write changes the resulting hash.
  hasher.write_u64(entries.size());
  for (const auto& [name, rubble] : entries) {
    util::state_hasher::hash_value(hasher, name);
    hasher.write_u16(rubble.first_frame);
  }
}

BuildupAssetCatalog BuildupAssetCatalog::bind(const ruleset::RuleSet& rules,
                                              const assets::asset_manager::AssetStore& store,
                                              const TheaterArt& theater) {
  BuildupAssetCatalog catalog;
  retail_sources::FolderFiles folder(store);
  const art_data::ArtRegistry& art = rules.art();
  const util::native_x87::NativeF64Bits general_time = rules.general.buildup_time;
  for (const ObjectType& type : rules.all_objects()) {
    if (type.category != ObjectCategory::Building) continue;
    const art_data::ArtEntry* entry = art.resolve_metadata_entry(type.id, type.image);
    if (entry == nullptr || !entry->buildup) continue;
    const std::string& buildup = *entry->buildup;
    const auto [themed, generic] = art_data::building_shp_names(buildup, theater.theater);
    const std::vector<std::string> names = {themed, generic};
    std::optional<FoundFrames> found;
    // The entry's own picture decides the source. Without one, the themed file is tried before the
    // generic one; with one, only a picture declared under the buildup's name counts, and if there
    // is none the building is skipped without trying the files.
    if (!entry->picture) {
      found = read_candidates(folder, names, catalog.input_files);
    } else if (const auto declared = art.declared_entry(buildup); declared && declared->second->picture) {
      found = read_picture(art, folder, declared->first, *declared->second->picture, names, store, theater,
                           catalog.input_files);
    }
    if (!found) continue;
    const bool gate = type.building_services.gate;
    const std::int32_t stages = entry->gate_stages;
    const std::string key = util::ascii::uppercase(type.id);
    // Without Onyx the general buildup time applies to every building and no sell rate is stored,
    // so sell_rate falls back to the control's rate.
    if (!rules.onyx_plays) {
      catalog.controls.insert_or_assign(key, buildup_control(found->frames, gate, stages, general_time));
      continue;
    }
    const std::int32_t count = used_count(found->frames, gate, stages);
    const auto& ext = type.building_type_ext();
    // Both rates stay 1 when the count is zero or negative, matching buildup_control and keeping
    // zero out of the division.
    std::int32_t rate = 1;
    std::int32_t sell = 1;
    if (count > 0) {
      const util::native_x87::NativeF64Bits build_time =
          ext.buildup_time ? util::native_x87::NativeF64Bits(*ext.buildup_time) : general_time;
      rate = onyx_rate(count, build_time);
      // The sell time falls back to the type's buildup time, and that to the general one. With 20
      // frames, a buildup time of 0.05 and no sell time, both rates are 2; a sell time of 0.1
      // makes the sell rate 4.
      sell = onyx_rate(count, ext.sell_time ? util::native_x87::NativeF64Bits(*ext.sell_time) : build_time);
    }
    catalog.sell_rates.insert_or_assign(key, sell);
    catalog.controls.insert_or_assign(key, BuildupControl{0, count, rate});
  }
  return catalog;
}

BuildupControl BuildupAssetCatalog::control(std::string_view name) const {
  const auto it = controls.find(util::ascii::uppercase(name));
  // An unknown building gets a count of 1 and a rate of 0. The name is upper-cased to match the
  // keys, so callers may pass any case.
  return it == controls.end() ? BuildupControl{0, 1, 0} : it->second;
}

std::int32_t BuildupAssetCatalog::sell_rate(std::string_view name) const {
  if (const auto it = sell_rates.find(util::ascii::uppercase(name)); it != sell_rates.end()) return it->second;
  // Element 2 of a control is its rate, so a building missing from both maps yields 0.
  return control(name)[2];
}

}  // namespace rules::rubble_catalogs
