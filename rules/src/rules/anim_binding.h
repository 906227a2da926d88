#pragma once

// Binds the animation types of the rules to the art registry: their
// references, which of them read art, their image states, and the frame
// counts, heights and extents of their files. Also keeps the set of
// animations whose art affects play.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/art_data.h"
#include "rules/native_processing/processed_type/references.h"
#include "rules/object_image.h"
#include "util/error.h"

namespace assets::asset_manager {
class AssetStore;
}

namespace rules::anim_binding {

// How SHP candidates are formed (as `effect_shp_candidates` takes them).
struct AnimAssetContext {
  bool skip_loads = false;
  std::string theater_extension;
  object_image::ImageTheater theater;
};

// The keys of a rules list of animation types: the upper-cased name, or for
// a name repeated from earlier in the list a NUL byte and "ANIM:{position}:
// {NAME}", so the repeat keeps a configuration of its own.
std::vector<std::string> anim_keys(std::span<const std::string_view> names);

// Copies each type's references into its configuration (types without one
// are skipped), then refreshes the play set.
void apply_anim_type_references(
    art_data::ArtRegistry& registry,
    std::span<const std::pair<std::string, native_processing::processed_type::AnimTypeReferences>> types);
// A type that reads its art takes a copy of its name's configuration; one
// that does not gets an unread configuration. Then refreshes the play set.
std::expected<void, util::Error> apply_anim_type_read_states(art_data::ArtRegistry& registry,
                                                             std::span<const std::pair<std::string, bool>> types);
// Replaces the stored image states; a configured type takes the state's
// image name.
void apply_anim_type_image_states(art_data::ArtRegistry& registry,
                                  std::span<const std::pair<std::string, object_image::ObjectImageState>> types);

// Whether a configuration can change nothing in the simulation.
bool presentation_only_config(const art_data::AnimTypeRuntimeConfig& config);
// The animations that are not presentation-only, and every animation that
// leads to one through Next, TrailerAnim, ExpireAnim or BounceAnim.
void refresh_anim_types_affecting_play(art_data::ArtRegistry& registry);

// Binds the roots and everything they lead to, adding unread configurations
// for names without one; the bound names become the scheduler's set.
std::expected<void, util::Error> bind_scheduler_anim_assets(art_data::ArtRegistry& registry,
                                                            std::span<const std::string> roots,
                                                            const assets::asset_manager::AssetStore& store,
                                                            const AnimAssetContext& context);
// The same for animation class roots not yet bound; names without a
// configuration are counted (and logged), not added.
std::uint32_t bind_anim_class_assets(art_data::ArtRegistry& registry, std::span<const std::string> roots,
                                     const assets::asset_manager::AssetStore& store, const AnimAssetContext& context);
// Finds the file of one configured animation (upper-cased name) and records
// its frame count, height, extent and end frames.
void bind_one_anim_asset(art_data::ArtRegistry& registry, std::string_view name, art_data::AnimTypeRuntimeConfig config,
                         const assets::asset_manager::AssetStore& store, const AnimAssetContext& context);

// The upper-cased animation names of every building animation, sorted.
std::vector<std::string> building_anim_roots(const art_data::ArtRegistry& registry);
// Keeps the record when it names a file, else drops the name's record.
void note_anim_folder_files(art_data::ArtRegistry& registry, std::string_view name, art_data::AnimFolderFiles files);
// True for a name outside the play set (so for any unknown name).
bool anim_presentation_only(const art_data::ArtRegistry& registry, std::string_view name);
// The configuration's image when it has one, else the name; upper-cased.
std::string resolve_anim_image_id(const art_data::ArtRegistry& registry, std::string_view name);

}  // namespace rules::anim_binding
