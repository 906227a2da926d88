/*
 * Measures the middle frame of the art behind scorch and crater sections, stores the sizes in the
 * registry, and feeds stored values to a state hasher. populate_anim_frame_dims has to run first,
 * since the smudge folds and anim_folder_files only read what it left in the registry. Sections
 * with a picture are measured as drawn, the others through the SHP reader. The folds go through
 * sorted containers, so their result does not depend on the order in which the registry gives its
 * entries.
 */
#include "rules/smudge_frame_dims.h"

#include <algorithm>
#include <map>
#include <vector>

#include "assets/asset_manager/asset_store.h"
#include "assets/picture_measure.h"
#include "assets/shp_file.h"
#include "rules/art_data/image_names.h"
#include "rules/retail_sources/folder_files.h"
#include "util/ascii.h"

namespace rules::smudge_frame_dims {

namespace {

using art_data::ArtEntry;
using art_data::ArtRegistry;
using Bytes = std::span<const std::uint8_t>;
// Large, not large, or unknown.
using SizeClass = std::optional<bool>;

// The measuring pass and fold_smudge_anim_dims both select by this test, so the sections that are
// measured and those that are hashed stay the same set.
bool is_smudge(const ArtEntry& entry) { return entry.scorch || entry.crater || entry.force_big_craters; }
// A crater section that also forces big craters is still measured, but its size class is neither
// noted nor folded.
bool class_matters(const ArtEntry& entry) { return (entry.scorch || entry.crater) && !entry.force_big_craters; }

// The middle frame's width and height as the SHP reader gives them.
std::optional<std::pair<std::uint16_t, std::uint16_t>> middle_frame(Bytes bytes) {
  const auto shp = assets::shp_file::ShpFile::from_bytes_with_budget(bytes, std::nullopt);
  // The empty check has to come before the indexing, as size() / 2 is 0 for an empty list and
  // would read past its end.
  if (!shp || shp->frames.empty()) return std::nullopt;
  // Integer division takes the later of the two middle frames when the count is even: 20 frames
  // give index 10, 5 give index 2 and 1 gives index 0.
  const assets::shp_file::ShpFrame& frame = shp->frames[shp->frames.size() / 2];
  return std::pair(frame.width, frame.height);
}

// Bytes that do not read as an SHP give an unknown class, which is kept apart from "not large".
SizeClass shp_class(Bytes bytes) {
  const auto frame = middle_frame(bytes);
  if (!frame) return std::nullopt;
  return art_data::smudge_frame_is_large(frame->first, frame->second);
}

// Saturates instead of wrapping: 70000 becomes 65535, where the cast alone would give 4464.
std::uint16_t clamp16(std::uint32_t value) { return static_cast<std::uint16_t>(std::min<std::uint32_t>(value, 65535)); }

// The measuring loop works from these copies, so it can change registry entries without an
// iteration over the registry still being open.
struct Smudge {
  std::string name;
  std::string image;
  bool class_matters = false;
};

}  // namespace

// Collects the sections first and measures them afterwards. Each collected section adds to exactly
// one of the two returned counts, and one that cannot be measured keeps the frame_dims it already
// had.
std::pair<std::uint32_t, std::uint32_t> populate_anim_frame_dims(ArtRegistry& registry,
                                                                 const assets::asset_manager::AssetStore& store,
                                                                 const anim_binding::AnimAssetContext& context) {
  std::vector<Smudge> smudges;
  for (const auto& [name, entry] : registry.iter_entries()) {
    if (!is_smudge(*entry)) continue;
    smudges.push_back({std::string(name), anim_binding::resolve_anim_image_id(registry, name), class_matters(*entry)});
  }
  retail_sources::FolderFiles folder(store);
  retail_sources::NotedFiles recorded;
  std::uint32_t measured = 0;
  std::uint32_t failed = 0;
  for (const Smudge& smudge : smudges) {
    // The name came from this same registry and the loop removes no entries, which the unchecked
    // find relies on.
    ArtEntry& entry = registry.entries.find(smudge.name)->second;
    const std::vector<std::string> candidates = art_data::effect_shp_candidates(
        context.skip_loads, &registry, smudge.name, smudge.image, context.theater_extension, context.theater);
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    if (entry.picture) {
      const auto header = registry.picture_header(smudge.name, *entry.picture, store, context.theater);
      if (header) {
        if (const auto bytes = store.get_ref(header->name)) {
          // The same middle rule as for SHP files: 9 frames give index 4.
          size = assets::picture_measure::drawn_size(*bytes, header->frames / 2,
                                                     static_cast<std::int32_t>(header->size[0]),
                                                     static_cast<std::int32_t>(header->size[1]));
        }
      }
      // This also runs when no size was found; the file is then passed on with class 0.
      if (smudge.class_matters) {
        // Unknown (0), not large (1) or large (2); an int, as GCC misjudges
        // an optional bool here.
        std::int32_t used_class = 0;
        if (size) {
          used_class = art_data::smudge_frame_is_large(static_cast<std::int32_t>(size->first),
                                                       static_cast<std::int32_t>(size->second))
                           ? 2
                           : 1;
        }
        // The views borrow from candidates, which stays unchanged until this turn of the loop
        // ends.
        const std::vector<std::string_view> views(candidates.begin(), candidates.end());
        // Without a header the picture's own file name is used. The lambda puts the retail bytes
        // on the same 0, 1, 2 scale as used_class, so both sides share one encoding.
        folder.note_stand_in(header ? std::string_view(header->name) : std::string_view(entry.picture->file),
                             used_class, views, recorded, [](Bytes retail) {
                               const SizeClass size_class = shp_class(retail);
                               return size_class ? (*size_class ? 2 : 1) : 0;
                             });
      }
      if (size) {
        entry.frame_dims = {clamp16(size->first), clamp16(size->second)};
        ++measured;
      } else {
        ++failed;
      }
      // A picture section ends here whether or not it was measured; it does not fall back to the
      // SHP candidates.
      continue;
    }
    std::optional<Bytes> bytes;
    // The first candidate the store contains settles the search. If that file then yields no
    // frame, the section counts as failed and later candidates are not tried.
    for (const std::string& candidate : candidates) {
      if (!store.contains(candidate)) continue;
      bytes = smudge.class_matters ? folder.read_noting(candidate, recorded, shp_class) : store.get_ref(candidate);
      break;
    }
    const auto frame = bytes ? middle_frame(*bytes) : std::nullopt;
    if (!frame) {
      ++failed;
      continue;
    }
    // SHP dimensions are already 16 bits wide, so they need no clamp, unlike the drawn sizes
    // above.
    entry.frame_dims = {frame->first, frame->second};
    ++measured;
  }
  // Replaces the earlier set, so names noted by a previous run do not linger.
  registry.anim_frame_dims = std::move(recorded);
  return {measured, failed};
}

void fold_smudge_anim_dims(const ArtRegistry& registry, util::state_hasher::StateHasher& hasher) {
  std::map<std::string_view, const ArtEntry*> smudges;
  for (const auto& [name, entry] : registry.iter_entries()) {
    if (is_smudge(*entry)) smudges.emplace(name, entry);
  }
  hasher.write_u64(smudges.size());
  for (const auto& [name, entry] : smudges) {
    util::state_hasher::hash_value(hasher, name);
    hasher.write_u8(entry->scorch ? 1 : 0);
    hasher.write_u8(entry->crater ? 1 : 0);
    hasher.write_u8(entry->force_big_craters ? 1 : 0);
    hasher.write_u16(entry->frame_dims[0]);
    hasher.write_u16(entry->frame_dims[1]);
  }
}

// Hashes only the class, so two different sizes of the same class give the same result here, while
// fold_smudge_anim_dims tells them apart.
void fold_smudge_frame_classes(const ArtRegistry& registry, util::state_hasher::StateHasher& hasher) {
  std::map<std::string_view, bool> classes;
  for (const auto& [name, entry] : registry.iter_entries()) {
    if (!class_matters(*entry)) continue;
    classes.emplace(name, art_data::smudge_frame_is_large(entry->frame_dims[0], entry->frame_dims[1]));
  }
  hasher.write_u64(classes.size());
  for (const auto& [name, large] : classes) {
    util::state_hasher::hash_value(hasher, name);
    hasher.write_u8(large ? 1 : 0);
  }
}

namespace {

// The given names are upper-cased but the registry's own are taken as they stand, so a name in
// both merges only if the registry holds it in upper case.
std::set<std::string, std::less<>> bound_names(const ArtRegistry& registry, std::span<const std::string> names) {
  std::set<std::string, std::less<>> set(registry.anim_types_affecting_play.begin(),
                                         registry.anim_types_affecting_play.end());
  for (const std::string& name : names) set.insert(util::ascii::uppercase(name));
  return set;
}

// The leading marker keeps a missing value apart from a stored 0: none writes just 0, while a
// stored 0 writes 1 and then 0.
void fold_optional(util::state_hasher::StateHasher& hasher, const std::optional<std::int32_t>& value) {
  hasher.write_i64(value ? 1 : 0);
  if (value) hasher.write_i32(*value);
}

}  // namespace

void fold_anim_frame_bounds(const ArtRegistry& registry, std::span<const std::string> names,
                            util::state_hasher::StateHasher& hasher) {
  const auto set = bound_names(registry, names);
  hasher.write_u64(set.size());
  for (const std::string& name : set) {
    util::state_hasher::hash_value(hasher, name);
    const art_data::AnimTypeRuntimeConfig* config = registry.anim_configs.get(name);
    hasher.write_i64(config != nullptr ? 1 : 0);
    // A name without a config has still added its text and a 0, so it is not the same as a name
    // left out.
    if (config == nullptr) continue;
    fold_optional(hasher, config->loaded_frame_count);
    fold_optional(hasher, config->loaded_half_frames);
    hasher.write_i32(config->end);
    hasher.write_i32(config->loop_end);
  }
}

// Frame height files are taken for `further` alone, and its frame count files are added only if it
// is also among the bound names.
std::set<std::string, std::less<>> anim_folder_files(const ArtRegistry& registry, std::span<const std::string> names,
                                                     std::optional<std::string_view> further) {
  std::set<std::string, std::less<>> files;
  for (const std::string& name : bound_names(registry, names)) {
    if (auto it = registry.anim_folder_files.find(name); it != registry.anim_folder_files.end()) {
      files.insert(it->second.frame_count_files.begin(), it->second.frame_count_files.end());
    }
  }
  if (further) {
    if (auto it = registry.anim_folder_files.find(util::ascii::uppercase(*further));
        it != registry.anim_folder_files.end()) {
      files.insert(it->second.frame_height_files.begin(), it->second.frame_height_files.end());
    }
  }
  // The smudge files are added whatever names were asked for.
  files.insert(registry.anim_frame_dims.begin(), registry.anim_frame_dims.end());
  return files;
}

}  // namespace rules::smudge_frame_dims
